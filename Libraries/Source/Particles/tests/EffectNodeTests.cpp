// Effect nodes: the system placed by the node, removal after the update that finds the effect
// ended, the finished notification, and clones that carry no effect.
#include "Core/Colour.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/Scene.h"

#include <gtest/gtest.h>

namespace
{
// Liveness is a plain flag here, so a test picks the update at which an effect ends instead of
// waiting for emitters to run out.
class ScriptedSystem : public ParticleSystem
{
public:
    ScriptedSystem() : ParticleSystem(nullptr) {}
    bool IsAlive() override { return alive; }
    bool alive = true;
};

class ScriptedFactory : public ParticleSystemFactory
{
public:
    // The new system is handed to the caller through the reference, and a raw pointer to it stays
    // behind in last. The pointer covers the newest system only: with two effects, a test must
    // copy it before adding the second.
    void Create(ParticleSystem*& system, const ResourceScope*, uint64_t, uint64_t) const override
    {
        last = new ScriptedSystem();
        system = last;
    }
    mutable ScriptedSystem* last = nullptr;
};

class EffectNodes : public ::testing::Test
{
protected:
    ScriptedFactory factory;
    // The scene gets the address of the scripted factory, which is why nodes added below receive
    // ScriptedSystems. The factory is declared first, so it is destroyed after the scene that uses
    // it.
    Scene scene{HashedName("match"), GetSceneObjectFactory(), &factory};
    SharedPtr<ParticleScene> particles{new ParticleScene()};
};

TEST_F(EffectNodes, AnEndedEffectLeavesAfterTheUpdateThatFoundItEnded)
{
    SceneNode* holder = scene.GetRootNode()->AddTransformNode(HashedName("tile"));
    holder->SetTranslation(Vector3(4.0f, 0.0f, 0.0f));
    EffectNode* smoke = AddEffectNode(holder, HashedName("smoke"), nullptr, {1, 2}, particles);
    // Taken now, since creating dust makes last point at the system of dust.
    ScriptedSystem* smokeSystem = factory.last;
    EffectNode* dust = AddEffectNode(holder, HashedName("dust"), nullptr, {1, 3}, particles);
    EXPECT_EQ(holder->GetTypedList(kEffectList).Size(), 2u);
    EXPECT_EQ(particles->GetSystems().Size(), 2u);
    EXPECT_EQ(scene.GetEffects().Size(), 2u);

    scene.UpdateTransforms();
    // The effect has no offset of its own, so its system lands where the holder is, at x = 4.
    EXPECT_EQ(smokeSystem->GetTransform().GetTranslation().x, 4.0f);

    // The tick of this update finds it ended; the removal comes after every effect has ticked.
    smokeSystem->alive = false;
    scene.UpdateTransforms();
    EXPECT_EQ(holder->GetNumChildren(), 1u);
    EXPECT_EQ(holder->GetChild(0), dust);
    EXPECT_EQ(scene.GetEffects().Size(), 1u);
    ASSERT_EQ(particles->GetSystems().Size(), 1u);
    // Counts alone would not show which system went; the one left must belong to dust.
    EXPECT_EQ(particles->GetSystems()[0], dust->GetParticleSystem());
    (void)smoke;
}

TEST_F(EffectNodes, ANotifiedEffectEndsOnItsFinishedSignal)
{
    NotifiedEffectNode* clouds = AddNotifiedEffectNode(scene.GetRootNode(), HashedName("clouds"), nullptr, {1, 4},
                                                       particles);
    EXPECT_EQ(scene.GetRootNode()->GetTypedList(kNotifiedEffectList).Size(), 1u);
    clouds->SetParticleColour(Colour(1.0f, 0.5f, 0.5f, 1.0f));
    factory.last->alive = false; // not what this kind watches
    scene.UpdateTransforms();
    EXPECT_EQ(scene.GetRootNode()->GetNumChildren(), 1u);
    factory.last->GetFinishedSignal().Emit();
    // The signal sets the finished state at once, before another update; the node's departure is
    // checked after the next one.
    EXPECT_TRUE(clouds->IsFinished());
    scene.UpdateTransforms();
    EXPECT_EQ(scene.GetRootNode()->GetNumChildren(), 0u);
    EXPECT_TRUE(particles->GetSystems().IsEmpty());
}

TEST_F(EffectNodes, AnEndedEffectBelowAnotherEndedOneIsRemovedOnce)
{
    EffectNode* outer = AddEffectNode(scene.GetRootNode(), HashedName("outer"), nullptr, {1, 2}, particles);
    ScriptedSystem* outerSystem = factory.last;
    // The inner node hangs below the outer one and both end in the same update. Removing the outer
    // node takes its subtree along, so the inner one, also found ended, must not be removed a
    // second time.
    AddEffectNode(outer, HashedName("inner"), nullptr, {1, 3}, particles);
    outerSystem->alive = false;
    // By now last is the inner system, as it was created after the outer one.
    factory.last->alive = false;
    scene.UpdateTransforms();
    EXPECT_EQ(scene.GetRootNode()->GetNumChildren(), 0u);
    EXPECT_TRUE(scene.GetEffects().IsEmpty());
    EXPECT_TRUE(particles->GetSystems().IsEmpty());
}

TEST_F(EffectNodes, ClonesSkipEffects)
{
    SceneNode* model = scene.GetRootNode()->AddTransformNode(HashedName("model"));
    AddEffectNode(model, HashedName("smoke"), nullptr, {1, 2}, particles);
    model->AddTransformNode(HashedName("arm"));
    SceneNode* copy = model->Clone(scene.GetRootNode(), false);
    // The one child is the copy of arm. Smoke was left out, and no second system was created for
    // it.
    EXPECT_EQ(copy->GetNumChildren(), 1u);
    EXPECT_EQ(particles->GetSystems().Size(), 1u);
    // A direct copy of an effect carries none and leaves at the next update.
    model->GetChild(0)->Clone(copy, false);
    // The bare copy still registers with the scene, giving two effects until the update drops it.
    // The child then left under copy is arm.
    EXPECT_EQ(scene.GetEffects().Size(), 2u);
    scene.UpdateTransforms();
    EXPECT_EQ(copy->GetNumChildren(), 1u);
    EXPECT_EQ(scene.GetEffects().Size(), 1u);
}
} // namespace
