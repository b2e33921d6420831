// The particle scene: which list each emitter lands in, the priority order, the callbacks chosen by
// the particle quality, and what reaches the renderer; with a renderer that runs the callbacks in
// its frame order and writes down every draw.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include "Core/ResourceScope.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleScene.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <map>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Made before the records and gone after them: the configurations hold texture references.
struct TextureScope
{
    // The managers come first, then the scope, then a group under the scope's id, then the one
    // texture that the emitters name by the same hash.
    TextureScope()
    {
        CreateGeometryAndTextureManagers();
        scope = ResourceScope::Create(HashText("Effects"));
        GetTextureManager()->CreateGroup(scope->GetId(), 0);
        static_cast<TextureGroup*>(GetTextureManager()->GetGroup(scope->GetId(), 0))
            ->CreateTexture(HashText("spark.tga"), 4, 4);
    }
    // The scope is deleted while the managers still exist, the reverse of the constructor.
    ~TextureScope()
    {
        delete scope;
        DestroyGeometryAndTextureManagers();
    }
    ResourceScope* scope = nullptr;
};

// Runs the callbacks as the device renderer's frame does: the low-resolution pass, then the
// additive and the main callback at full resolution.
class RecordingRenderer : public ParticleRendererInterface
{
public:
    // Writes a heading with the callbacks that were supplied, then runs them. The heading tells an
    // absent callback from one that is there but draws nothing.
    void RenderFrame(RenderTarget&, const ParticleDrawCallback& additive,
                     const ParticleDrawCallback& lowResolution, const ParticleDrawCallback& main,
                     const ResourceHandle&) override
    {
        lines.push_back(std::string("frame") + (additive ? " additive" : "") + (lowResolution ? " low" : "") +
                        (main ? " main" : ""));
        Run("low", lowResolution);
        Run("additive", additive);
        Run("main", main);
    }
    void DrawPlain(const ParticleRenderView& view, Texture* texture, int blendMode, const CameraData& camera) override
    {
        Draw("plain", view, texture, blendMode, camera);
    }
    void DrawSoft(const ParticleRenderView& view, Texture* texture, int blendMode, const CameraData& camera,
                  float contrastPower, float fallOffDistance) override
    {
        // Both floats are cut to whole numbers for the text, so contrast 3.0 and distance 5.0 read
        // "soft 3 5". Tests should use whole values, since 3.7 would also read 3.
        Draw("soft " + std::to_string(int(contrastPower)) + " " + std::to_string(int(fallOffDistance)), view,
             texture, blendMode, camera);
    }

    // Maps the start of an emitter's x positions to its name. A view carries no emitter, so this
    // address is what identifies it; the map must be refilled whenever the arrays may have moved.
    std::map<const float*, std::string> names;
    const CameraData* expectedCamera = nullptr;
    Lines lines;

private:
    void Run(const char* what, const ParticleDrawCallback& callback)
    {
        // An absent callback leaves no line. For the others Invoke comes back into DrawPlain or
        // DrawSoft, whose lines are indented under this one.
        if (callback)
        {
            lines.push_back(what);
            callback->Invoke(*this);
        }
    }
    void Draw(const std::string& how, const ParticleRenderView& view, Texture* texture, int blendMode,
              const CameraData& camera)
    {
        // Compares addresses: the scene has to pass on the caller's camera itself, not a copy.
        EXPECT_EQ(&camera, expectedCamera);
        EXPECT_NE(texture, nullptr);
        // An address missing from the map yields an empty name, which then shows up as a mismatch
        // in the expected lines.
        lines.push_back("  " + names[view.positionX] + " " + how + " blend " + std::to_string(blendMode));
    }
};

// Satisfies Render's parameter without a device; RecordingRenderer ignores the target it is given.
class NullTarget : public RenderTarget
{
public:
    NullTarget() : RenderTarget(1) {}
    void Bind(RenderDevice&) override {}
    void Unbind(RenderDevice&) override {}
    float GetAspectRatio(RenderDevice&) const override { return 1.0f; }
    uint32_t GetWidth() const override { return 64; }
    uint32_t GetHeight() const override { return 64; }
};

struct EmitterSpec
{
    const char* name;
    int32_t blendMode;
    int32_t priority;
    bool lowResolution;
};

class Scenes : public ::testing::Test
{
protected:
    // Runs after the members are built, so the records can resolve textures in a scope that
    // already holds spark.tga.
    Scenes() { m_records.Table().OnPackageLoaded(m_textures.scope); }
    void TearDown() override { SetParticleQuality(0); }

    // Sets the properties before Bind, which makes the emitter ready to run, and notes the name
    // under which its draws will be listed.
    ParticleEmitterConfiguration* Emitter(const EmitterSpec& spec)
    {
        ParticleEmitterConfiguration* c = m_records.Emitter();
        c->SetBlendMode(spec.blendMode);
        c->SetSortingPriority(spec.priority);
        c->SetUseLowResolutionRenderer(spec.lowResolution);
        c->SetParticleTexture(HashText("spark.tga"));
        m_records.Bind(c);
        m_names[c] = spec.name;
        return c;
    }
    // One system of these emitters, added to the scene and run for a frame so that each has a particle.
    ParticleSystem* AddSystem(const std::vector<EmitterSpec>& specs)
    {
        std::vector<ParticleEmitterConfiguration*> configurations;
        for (const EmitterSpec& spec : specs)
        {
            configurations.push_back(Emitter(spec));
        }
        auto* system = new ParticleSystem(m_records.System(configurations));
        m_scene.Add(system);
        return system;
    }
    // One frame at a given quality, returned as text. The lines come back by value, so two calls
    // can be compared with each other.
    Lines Render(int quality)
    {
        SetParticleQuality(quality);
        // A tenth of a second gives the running emitters their particles. Calling Render again
        // advances the scene further.
        m_scene.Update(0.1f);
        // Rebuilt after the update because growing arrays may have moved, which would leave old
        // addresses under the wrong name.
        m_renderer.names.clear();
        for (ParticleSystem* system : m_scene.GetSystems())
        {
            for (ParticleEmitter* emitter : system->GetEmitters())
            {
                m_renderer.names[emitter->GetParticles().positionX.Begin()] = m_names[emitter->GetConfiguration()];
            }
        }
        m_renderer.lines.clear();
        m_renderer.expectedCamera = &m_camera;
        m_scene.Render(m_renderer, m_target, m_camera, m_depth);
        return m_renderer.lines;
    }

    // The order of these members is needed: destruction runs from the bottom up, so the scene and
    // its systems go before the records they refer to, and the records before the textures.
    TextureScope m_textures;
    ParticleRecords m_records;
    std::map<const ParticleEmitterConfiguration*, std::string> m_names;
    ParticleScene m_scene;
    RecordingRenderer m_renderer;
    NullTarget m_target;
    PerspectiveCameraData m_camera;
    ResourceHandle m_depth;
};

// Even an empty scene supplies its callbacks: three at quality 0, the main one alone at quality 2.
TEST_F(Scenes, NoSystemsStillRendersAFrame)
{
    EXPECT_EQ(Render(0), (Lines{"frame additive low main", "low", "additive", "main"}));
    EXPECT_EQ(Render(2), (Lines{"frame main", "main"}));
    EXPECT_EQ(m_scene.GetParticleCount(), 0u);
}

TEST_F(Scenes, MainListBySortingPriorityLowResolutionAdditiveInGatheringOrder)
{
    AddSystem({{"p5a", 3, 5, false}, {"p0", 3, 0, false}, {"p5b", 3, 5, false}, {"neg", 3, -1, false}});
    AddSystem({{"add5", 1, 5, true}, {"add0", 1, 0, true}, {"low9", 3, 9, true}, {"low2", 3, 2, true}});
    const Lines drawn = Render(1);
    // low2 comes before low9, so the low-resolution list is sorted as well, while add5 stays ahead
    // of add0 as gathered. In the main list p5a and p5b keep their order, and neg with -1 comes
    // last instead of first.
    EXPECT_EQ(drawn, (Lines{"frame additive low main", "low", "  low2 plain blend 3", "  low9 plain blend 3",
                            "additive", "  add5 plain blend 1", "  add0 plain blend 1", "main",
                            "  p0 plain blend 3", "  p5a plain blend 3", "  p5b plain blend 3",
                            "  neg plain blend 3"}));
    EXPECT_EQ(m_scene.GetParticleCount(), 8u);
}

TEST_F(Scenes, MainListGroupsBySystemThenBlendMode)
{
    AddSystem({{"a4", 4, 0, false}, {"a0", 0, 0, false}, {"a2", 2, 0, false}});
    AddSystem({{"b1", 1, 0, false}});
    // Within the first system the order becomes 0, 2, 4. b1 with blend mode 1 still follows a4
    // with 4, so the system counts before the blend mode.
    EXPECT_EQ(Render(2), (Lines{"frame main", "main", "  a0 plain blend 0", "  a2 plain blend 2",
                                "  a4 plain blend 4", "  b1 plain blend 1"}));
}

TEST_F(Scenes, QualityChoosesTheListsOfEachCallback)
{
    AddSystem({{"main", 3, 0, false},
               {"low-blended", 3, 0, true},
               {"low-additive", 1, 0, true},
               {"low-opaque", 0, 0, true},
               {"low-multiply", 2, 0, true},
               {"low-premultiplied", 4, 0, true}});
    // Low-resolution emitters of blend modes 0, 2 and 4 are in no list at any quality.
    const Lines split = {"frame additive low main", "low",  "  low-blended plain blend 3",
                         "additive",                "  low-additive plain blend 1",
                         "main",                    "  main plain blend 3"};
    EXPECT_EQ(Render(0), split);
    EXPECT_EQ(Render(1), split);
    // With one callback the low-resolution lists are drawn by it at full resolution, ahead of the
    // main list: "main" comes last although it was added first and the priorities are equal.
    EXPECT_EQ(Render(2), (Lines{"frame main", "main", "  low-blended plain blend 3", "  low-additive plain blend 1",
                                "  main plain blend 3"}));
    // A quality above 2 behaves like 2.
    EXPECT_EQ(Render(7), Render(2));
}

TEST_F(Scenes, EmittersChooseTheirDrawAndHiddenSystemsDrawNothing)
{
    ParticleSystem* shown = AddSystem({{"plain", 1, 0, false}, {"soft", 3, 0, false}, {"none", 3, 0, false}});
    ParticleSystem* hidden = AddSystem({{"hidden", 3, 0, false}});
    const Vector<ParticleEmitter*>& emitters = shown->GetEmitters();
    // The configurations are changed after the system was built, so the mode is read when drawing:
    // 1 gives a soft draw, 2 none, and the untouched first emitter a plain one.
    emitters[1]->GetConfiguration()->SetRenderMode(1);
    emitters[1]->GetConfiguration()->SetContrastPower(3.0f);
    emitters[1]->GetConfiguration()->SetFallOffDistance(5.0f);
    emitters[2]->GetConfiguration()->SetRenderMode(2);
    hidden->GetConfiguration()->SetHidden(true);
    EXPECT_EQ(Render(2), (Lines{"frame main", "main", "  plain plain blend 1", "  soft soft 3 5 blend 3"}));
    // The undrawn emitter "none" still counts its particle; the hidden system adds nothing to the
    // 3.
    EXPECT_EQ(m_scene.GetParticleCount(), 3u);

    m_scene.Remove(shown);
    EXPECT_EQ(m_scene.GetSystems().Size(), 1u);
    EXPECT_EQ(m_scene.GetSystems()[0], hidden);
    EXPECT_EQ(Render(2), (Lines{"frame main", "main"}));
}

TEST_F(Scenes, OnlyBoundTexturedEmittersReachTheRenderer)
{
    ParticleSystem* system = AddSystem({{"drawn", 3, 0, false}, {"untextured", 3, 0, false}});
    // No texture of this name was created, so the lookup fails and the emitter is left out.
    system->GetEmitters()[1]->GetConfiguration()->SetParticleTexture(HashText("missing.tga"));
    // Waiting for its package: alive, but neither run nor drawn.
    ParticleEmitterConfiguration* waiting = m_records.Emitter();
    m_names[waiting] = "waiting";
    m_scene.Add(new ParticleSystem(m_records.System({waiting})));
    EXPECT_EQ(Render(2), (Lines{"frame main", "main", "  drawn plain blend 3"}));
    EXPECT_TRUE(m_scene.GetSystems()[1]->IsAlive());
}

TEST(EmitterPriority, NegativePrioritiesLastEqualOnesInOrder)
{
    ParticleRecords records;
    // 256 and 65536 have a low byte of 0, so an order that looked at the low byte alone would
    // place them level with priority 0. 1 and 256 appear twice to show that equal ones keep their
    // order.
    const int32_t priorities[] = {256, -1, 0, 65536, 1, 256, -256, 0x7FFFFFFF, 1};
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    Vector<ParticleEmitter*> list;
    for (int32_t priority : priorities)
    {
        ParticleEmitterConfiguration* c = records.Emitter();
        c->SetSortingPriority(priority);
        emitters.push_back(std::make_unique<ParticleEmitter>(c));
        list.PushBack(emitters.back().get());
    }
    SortEmittersByPriority(list);
    // Storage positions in drawing order.
    const size_t expected[] = {2, 4, 8, 0, 5, 3, 7, 6, 1};
    ASSERT_EQ(list.Size(), std::size(expected));
    for (size_t i = 0; i < list.Size(); ++i)
    {
        EXPECT_EQ(list[i], emitters[expected[i]].get()) << i;
    }
}
} // namespace
