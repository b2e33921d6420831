// What the Game builds once the root package is in: everything the set-up makes, in its order, the
// camera settings taken only of their class, missing textures left to the defaults, the four
// picking shapes, and the scene's render target kept when the multisample setting does not change.

#include <gtest/gtest.h>

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleRenderer.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "Render/Geometry.h"
#include "Render/PostFX.h"
#include "Render/RenderTarget.h"
#include "lobby/OnlineQueue.h"
#include "menus/QueueHudController.h"
#include "app/MatchTranscript.h"
#include "app/tests/RootPackageGame.h"
#include "match/MatchController.h"
#include "online/GameSetup.h"
#include "world/LevelScene.h"

#include <memory>
#include <vector>

namespace
{
uint64_t Name(const char* text)
{
    return HashedName(text).Value();
}

// What the game had made at the moment the renderer was handed the fog and the shadow bias.
struct Snapshot
{
    bool taken = false;
    bool properties = false;
    bool particles = false;
    bool postEffects = false;
    bool online = false;
    bool scene = false;
    bool shapes = false;
};

class RecordingSceneRenderer : public SceneRenderer
{
public:
    RecordingSceneRenderer(RenderDevice& device, const Game*& game) : SceneRenderer(device), m_game(game) {}

    void SetFog(const FogSettings& fog) override
    {
        Take(atFog);
        SceneRenderer::SetFog(fog);
    }
    void SetShadowBias(float bias) override
    {
        Take(atShadowBias);
        SceneRenderer::SetShadowBias(bias);
    }

    Snapshot atFog;
    Snapshot atShadowBias;

private:
    void Take(Snapshot& snapshot) const
    {
        snapshot.taken = true;
        snapshot.properties = g_generalProperties != nullptr;
        snapshot.particles = m_game->GetParticleRenderer() != nullptr;
        snapshot.postEffects = m_game->GetPostFX() != nullptr;
        snapshot.online = OnlineQueue::Instance() != nullptr;
        snapshot.scene = m_game->GetScene().IsLoaded();
        snapshot.shapes = FindCollisionShape(*m_game->GetRootScope(), Name("TileToppingCollisionShape")).IsLoaded();
    }

    const Game*& m_game;
};

class SceneSetUp : public testing::Test
{
protected:
    void SetUp() override
    {
        renderer = std::make_unique<RecordingSceneRenderer>(*services.device, observed);
        game = std::make_unique<Game>(services.device, 320, 240);
        game->SetSceneRenderer(renderer.get());
        observed = game.get();
    }

    void TearDown() override
    {
        game.reset();
        renderer.reset();
    }

    // Starts the load; what is filed in the root scope before pumping is there when the set-up runs.
    void StartLoad() { game->LoadPackage(String(RootPackageServices::PackagePath().c_str())); }
    void FinishLoad() { ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(*game)); }

    ReflectedObject* AddCameraSettingsObject(const char* className)
    {
        const uint64_t scopeId = (*game->GetRootScope())->GetId();
        ResourceGroup* table = SerialisableManager::Get()->CreateGroup(scopeId, Name("CameraSettings"));
        ResourceHandle handle =
            static_cast<SerialisableTable*>(table)->CreateObject(Name(className), Name("CameraSettings"));
        return GetSerialisableObject(handle);
    }

    RootPackageServices services;
    const Game* observed = nullptr;
    std::unique_ptr<RecordingSceneRenderer> renderer;
    std::unique_ptr<Game> game;
};

TEST_F(SceneSetUp, TheLoadedPackageGetsEverythingTheMenusAndTheMatchExpect)
{
    StartLoad();
    EXPECT_FALSE(game->IsSceneReady());
    FinishLoad();
    const ResourceScope* scope = *game->GetRootScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetId(), Name("Game"));

    // Records, the audio record requested, the fog and shadow values of "general".
    ASSERT_NE(g_generalProperties, nullptr);
    EXPECT_NE(AudioProperties::Get(), nullptr);
    const Vector3 fogColour = GetGeneralFogColour();
    EXPECT_EQ(game->GetFogColour()->x, fogColour.x);
    EXPECT_EQ(game->GetFogColour()->z, fogColour.z);
    const FogSettings& fog = renderer->GetFog();
    EXPECT_EQ(fog.colour.y, fogColour.y);
    EXPECT_EQ(fog.falloffV, 0.0f);
    EXPECT_EQ(fog.rangeStart, GetGeneralFogPlaneTop());
    EXPECT_EQ(fog.rangeEnd, GetGeneralFogPlaneBottom());
    EXPECT_EQ(renderer->GetShadowBias(), GetGeneralShadowBias());

    // The package's fog, noise and vignette textures reach the renderer and the post effect.
    EXPECT_FALSE(fog.texture.IsEmpty());
    ASSERT_NE(game->GetPostFX(), nullptr);
    EXPECT_NE(game->GetPostFX()->GetNoiseTexture(), services.device->GetDefaultTexture(0));
    EXPECT_NE(game->GetPostFX()->GetVignetteTexture(), services.device->GetDefaultTexture(0));
    EXPECT_NE(game->GetPostFX()->GetNoiseTexture(), game->GetPostFX()->GetVignetteTexture());
    // The day's look ships in the package: its "CameraSettings" object, with a curve to follow.
    ASSERT_NE(game->GetCameraSettings(), nullptr);
    EXPECT_GT(game->GetCameraSettings()->GetCurveWidth(), 0.0f);

    // The online system with its queue (telling the Game) and overlay.
    ASSERT_NE(game->GetOnlineSystem(), nullptr);
    ASSERT_NE(OnlineQueue::Instance(), nullptr);
    EXPECT_EQ(&OnlineQueue::Instance()->GetOnlineSystem(), game->GetOnlineSystem());
    EXPECT_EQ(&OnlineQueue::Instance()->GetListener(), static_cast<MatchStartListener*>(game.get()));
    ASSERT_NE(QueueHudController::Instance(), nullptr);
    EXPECT_EQ(QueueHudController::Instance()->GetDevice(), services.device);

    // The scene in its group, with the particle factory.
    Scene* scene = game->GetScene().Get<Scene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(FindScene(scope, Name("KZRScope"), HashedName("KZRScene")), scene);
    EXPECT_EQ(scene->GetParticleSystemFactory(), &GetParticleSystemFactory());

    // The particle renderer draws with the scope's particle geometry group.
    ASSERT_NE(game->GetParticleRenderer(), nullptr);
    EXPECT_EQ(&game->GetParticleRenderer()->GetGeometryGroup(),
              GetGeometryManager()->GetGroup(scope->GetId(), Name("ParticleGeometryGroup")));
    EXPECT_TRUE(game->GetArrowGeometry().IsLoaded());
    EXPECT_TRUE(game->GetArrowMaterials().IsLoaded());
    EXPECT_TRUE(game->GetRedArrowMaterials().IsLoaded());
    EXPECT_NE(game->GetArrowMaterials().GetEntry(), game->GetRedArrowMaterials().GetEntry());

    // Destroying the Game drops what it filed under the root scope.
    game.reset();
    EXPECT_EQ(GetCollisionShapeManager()->FindScopeTable(Name("Game")), nullptr);
    EXPECT_EQ(QueueHudController::Instance(), nullptr);
    EXPECT_EQ(OnlineQueue::Instance(), nullptr);
}

TEST_F(SceneSetUp, ASecondLoadDropsWhatDrewWithTheFirstScopeAndSetsUpAgain)
{
    StartLoad();
    FinishLoad();
    StartLoad();
    // Until the new package is in, nothing is left to draw with the particle geometry of the
    // scope just dropped, as a level scene's frame would.
    EXPECT_FALSE(game->IsSceneReady());
    if (ParticleRenderer* stale = game->GetParticleRenderer())
    {
        const float zero[1] = {0.0f};
        const float one[1] = {1.0f};
        const uint32_t white[1] = {0xFFFFFFFFu};
        PerspectiveCameraData camera;
        stale->DrawPlain(ParticleRenderView{zero, zero, one, white, one, zero, 1}, nullptr, 1, camera);
        ADD_FAILURE() << "the particle renderer outlived its geometry group";
    }
    FinishLoad();
    const ResourceScope* scope = *game->GetRootScope();
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(game->GetParticleRenderer(), nullptr);
    EXPECT_EQ(&game->GetParticleRenderer()->GetGeometryGroup(),
              GetGeometryManager()->GetGroup(scope->GetId(), Name("ParticleGeometryGroup")));
    Scene* scene = game->GetScene().Get<Scene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(FindScene(scope, Name("KZRScope"), HashedName("KZRScene")), scene);
    EXPECT_NE(game->GetCameraSettings(), nullptr);
    EXPECT_TRUE(game->GetArrowGeometry().IsLoaded());
    EXPECT_TRUE(FindCollisionShape(*game->GetRootScope(), Name("CannonBarrackCollisionShape")).IsLoaded());
}

TEST_F(SceneSetUp, TheStepsRunInTheirOrder)
{
    StartLoad();
    FinishLoad();
    // Records and particles before the fog; the shadow bias right after it; post effects, online
    // services, the scene and the shapes only later.
    ASSERT_TRUE(renderer->atFog.taken);
    EXPECT_TRUE(renderer->atFog.properties);
    EXPECT_TRUE(renderer->atFog.particles);
    ASSERT_TRUE(renderer->atShadowBias.taken);
    for (const Snapshot* snapshot : {&renderer->atFog, &renderer->atShadowBias})
    {
        EXPECT_FALSE(snapshot->postEffects);
        EXPECT_FALSE(snapshot->online);
        EXPECT_FALSE(snapshot->scene);
        EXPECT_FALSE(snapshot->shapes);
    }
    // And the scene is ready only once all of it is there.
    EXPECT_TRUE(game->IsSceneReady());
    EXPECT_TRUE(FindCollisionShape(*game->GetRootScope(), Name("CannonBarrackCollisionShape")).IsLoaded());
}

TEST_F(SceneSetUp, CameraSettingsAreTakenOnlyOfTheirClass)
{
    StartLoad();
    ReflectedObject* right = AddCameraSettingsObject("CameraSettings");
    ASSERT_NE(right, nullptr);
    FinishLoad();
    EXPECT_EQ(game->GetCameraSettings(), right);

    // Another class under the name leaves none, also where the set-up had found one before.
    ASSERT_NE(AddCameraSettingsObject("PostProcessSettings"), nullptr);
    game->SetUpScene();
    EXPECT_EQ(game->GetCameraSettings(), nullptr);
}

TEST_F(SceneSetUp, TheSameMultisampleKeepsTheTargetAndAnotherReplacesIt)
{
    RenderTarget* first = game->GetSceneRenderTarget();
    ASSERT_NE(first, nullptr);
    const uint32_t pooled = services.device->GetRenderTargetPool()->GetEntries().Count();
    game->SetMultisample(0);
    EXPECT_EQ(game->GetSceneRenderTarget(), first);
    EXPECT_EQ(game->GetMultisample(), 0);

    game->SetMultisample(2);
    EXPECT_EQ(game->GetMultisample(), 2);
    ASSERT_NE(game->GetSceneRenderTarget(), nullptr);
    EXPECT_NE(game->GetSceneRenderTarget(), first);
    EXPECT_EQ(services.device->GetRenderTargetPool()->GetEntries().Count(), pooled) << "the old one returned";
    RenderTarget* second = game->GetSceneRenderTarget();
    game->SetMultisample(2);
    EXPECT_EQ(game->GetSceneRenderTarget(), second);
}

// A match's level scene reads the game's display already while it is set up: the debug lines'
// geometry, made at set-up, is made for the game's device (the null display has none), and the
// debug menu's theme choice (the game's debug value) overrides the match's theme.
TEST_F(SceneSetUp, TheLevelSceneIsSetUpOnTheGamesDisplay)
{
    StartLoad();
    FinishLoad();
    // Debug value, then the theme the scene is set up with for a match of theme 1.
    const struct
    {
        int32_t debugValue;
        int32_t theme;
    } cases[] = {{0, 1}, {1, 0}, {3, 2}, {4, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.debugValue);
        game->SetDebugValue(c.debugValue);
        Vector<int32_t> order;
        GameSetup* setup = CreateComputerMatchSetup(24, {2, 1, 2, 0}, order);
        ASSERT_NE(setup, nullptr);
        OwnedPtr<MatchController> match;
        game->MakeMatchController(match, setup, order, 0, MatchSetupRecord{kGameModeLocal, 1, 0.0f}, true, 7, 0, 0,
                                  0);
        ASSERT_NE(match.Get(), nullptr);
        ASSERT_TRUE(match->IsConstructed());
        EXPECT_EQ(match->GetLevelScene()->GetVisualTheme(), c.theme);
        const auto* lines = static_cast<const GeometryGroup*>(
            GetGeometryManager()->GetGroup((*game->GetRootScope())->GetId(), HashText("DebugLineHelperScope")));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->GetDevice(), services.device);
    }
}

// The picking shapes, probed by rays in a collision world: a tile's topping is a flat hexagon
// 29.0 × 25.0 at y = 0, its pillar the hexagon's sides down to -200 without a lid or a floor, and
// walkers and cannons stand in a 7.5 box.
class PickingShapes : public SceneSetUp
{
protected:
    void SetUp() override
    {
        SceneSetUp::SetUp();
        StartLoad();
        FinishLoad();
    }
    void TearDown() override
    {
        for (CollisionObject* object : objects)
        {
            delete object;
        }
        world.reset();
        SceneSetUp::TearDown();
    }

    CollisionObject* Add(const char* shape)
    {
        CollisionObject* object = CreateCollisionObject(*game->GetRootScope(), Name(shape), 0, {}, true);
        if (object != nullptr)
        {
            objects.push_back(object);
            world->AddObject(object);
        }
        return object;
    }

    std::unique_ptr<CollisionWorld> world = std::make_unique<CollisionWorld>();
    std::vector<CollisionObject*> objects;
};

TEST_F(PickingShapes, ARayFromAboveHitsTheToppingAndNeverAPillarLid)
{
    CollisionObject* topping = Add("TileToppingCollisionShape");
    CollisionObject* pillar = Add("TilePillarCollisionShape");
    ASSERT_NE(topping, nullptr);
    ASSERT_NE(pillar, nullptr);
    for (uint32_t mode : {0u, 1u, 2u})
    {
        CollisionHit hit;
        ASSERT_EQ(world->RayTest({2.0f, 100.0f, 3.0f}, {2.0f, -300.0f, 3.0f}, hit, nullptr, mode, {}), 0u) << mode;
        EXPECT_EQ(hit.object, topping) << mode;
        EXPECT_FLOAT_EQ(hit.point.y, 0.0f);
    }
    // Without the topping the same ray passes through the pillar: it has no caps.
    CollisionHit hit;
    Vector<CollisionObject*> withoutTopping;
    withoutTopping.PushBack(topping);
    EXPECT_EQ(world->RayTest({2.0f, 100.0f, 3.0f}, {2.0f, -300.0f, 3.0f}, hit, nullptr, 0, withoutTopping), 1u);
}

TEST_F(PickingShapes, ExtentsOfTheShapes)
{
    const struct
    {
        const char* shape;
        Vector3 from;
        Vector3 to;
        bool hits;
        float along; // the coordinate of the hit along the ray's axis
    } cases[] = {
        // Topping: 29.0 wide, 25.0 deep, at y = 0.
        {"TileToppingCollisionShape", {14.4f, 10, 0}, {14.4f, -10, 0}, true, 0.0f},
        {"TileToppingCollisionShape", {14.6f, 10, 0}, {14.6f, -10, 0}, false, 0.0f},
        {"TileToppingCollisionShape", {0, 10, 12.4f}, {0, -10, 12.4f}, true, 0.0f},
        {"TileToppingCollisionShape", {0, 10, 12.6f}, {0, -10, 12.6f}, false, 0.0f},
        // Pillar sides: x ±14.5, z ±12.5, from 0 down to -200.
        {"TilePillarCollisionShape", {-100, -1, 0}, {0, -1, 0}, true, -14.5f},
        {"TilePillarCollisionShape", {100, -199, 0}, {0, -199, 0}, true, 14.5f},
        {"TilePillarCollisionShape", {0, -100, 100}, {0, -100, 0}, true, 12.5f},
        {"TilePillarCollisionShape", {0, -100, -100}, {0, -100, 0}, true, -12.5f},
        {"TilePillarCollisionShape", {-100, -201, 0}, {0, -201, 0}, false, 0.0f},
        {"TilePillarCollisionShape", {-100, 1, 0}, {0, 1, 0}, false, 0.0f},
        // Boxes: 7.5 on each side, standing on y = 0.
        {"WalkerCollisionShape", {3.7f, 100, 3.7f}, {3.7f, -100, 3.7f}, true, 7.5f},
        {"WalkerCollisionShape", {3.8f, 100, 0}, {3.8f, -100, 0}, false, 0.0f},
        {"CannonBarrackCollisionShape", {-100, 7.4f, 0}, {0, 7.4f, 0}, true, -3.75f},
        {"CannonBarrackCollisionShape", {-100, 7.6f, 0}, {0, 7.6f, 0}, false, 0.0f},
        {"CannonBarrackCollisionShape", {0, -100, 0}, {0, 100, 0}, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shape << " from " << c.from.x << ", " << c.from.y << ", " << c.from.z);
        for (CollisionObject* object : objects)
        {
            delete object;
        }
        objects.clear();
        ASSERT_NE(Add(c.shape), nullptr);
        CollisionHit hit;
        const uint32_t result = world->RayTest(c.from, c.to, hit, nullptr, 0, {});
        ASSERT_EQ(result, c.hits ? 0u : 1u);
        if (!c.hits)
        {
            continue;
        }
        const float along = c.from.x != c.to.x ? hit.point.x : (c.from.z != c.to.z ? hit.point.z : hit.point.y);
        EXPECT_NEAR(along, c.along, 1e-3f);
    }
}
} // namespace
