// Animation look-up with its fallbacks and the controller's binding rules.

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Animation.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/SceneNode.h"

#include <gtest/gtest.h>

namespace
{
class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateAnimationManager();
        root = ResourceScope::Create(1);
        child = root->CreateChild(2);
    }
    void TearDown() override
    {
        root->Destroy();
        delete root;
        DestroyAnimationManager();
    }
    Animation* Add(uint64_t scope, uint64_t group, const char* name, float duration)
    {
        auto* animations = static_cast<AnimationGroup*>(GetAnimationManager()->CreateGroup(scope, group));
        Animation* animation = animations->CreateAnimation(HashText(name)).Get<Animation>();
        animation->SetDuration(duration);
        return animation;
    }

    ResourceScope* root = nullptr;
    ResourceScope* child = nullptr;
};

TEST_F(AnimationFixture, FindFallsBackToGroupZeroAndToTheParentScope)
{
    Add(1, HashText("shake"), "shake", 2.0f);
    Add(2, 0, "sway", 3.0f);
    ResourceHandle shake = FindAnimation(child, HashText("shake"));
    ASSERT_TRUE(shake.IsLoaded());
    EXPECT_FLOAT_EQ(shake.Get<Animation>()->GetDuration(), 2.0f);
    EXPECT_TRUE(FindAnimation(child, HashText("sway")).IsLoaded());
    EXPECT_FALSE(FindAnimation(root, HashText("sway")).IsLoaded());
    EXPECT_FALSE(FindAnimation(child, HashText("absent")).IsLoaded());
}

TEST_F(AnimationFixture, BindingRules)
{
    Animation* clip = Add(1, HashText("clip"), "clip", 1.0f);
    clip->AddTrack(HashCombine(HashText("n"), HashText("Translation")), PropertyType::Float);
    clip->AddTrack(HashCombine(HashText("n"), HashText("Scale")), PropertyType::Vector3);
    ResourceHandle handle = FindAnimation(root, HashText("clip"));
    AnimationController controller;
    controller.AddInstance(handle, 0.0f, 1.0f, 1.0f, false);
    controller.AddInstance(handle, 0.5f, 1.0f, 1.0f, false);
    // The first of two instances of the same animation is the one found.
    EXPECT_FLOAT_EQ(controller.FindInstance(HashText("clip"))->GetTime(), 0.0f);
    EXPECT_EQ(controller.FindInstance(HashText("other")), nullptr);

    TransformNode node(HashedName("n"));
    EXPECT_FALSE(controller.CanBind(HashText("n"), HashText("Translation"), PropertyType::Vector3));
    EXPECT_TRUE(controller.CanBind(HashText("n"), HashText("Scale"), PropertyType::Vector3));
    controller.Bind(HashText("n"), HashText("Scale"), &node,
                    node.GetClassDescriptor().FindProperty(HashText("Scale")));
    EXPECT_FALSE(controller.CanBind(HashText("n"), HashText("Scale"), PropertyType::Vector3));
    EXPECT_TRUE(controller.IsBound(HashText("n"), HashText("Scale")));

    controller.Update(0.25f);
    EXPECT_FLOAT_EQ(controller.FindInstance(HashText("clip"))->GetTime(), 0.25f);
    controller.Update(0.0f);
    EXPECT_FLOAT_EQ(controller.FindInstance(HashText("clip"))->GetTime(), 0.25f);
    controller.Rewind();
    EXPECT_FLOAT_EQ(controller.FindInstance(HashText("clip"))->GetTime(), 0.0f);
}
} // namespace
