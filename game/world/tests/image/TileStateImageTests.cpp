// One tile through a match, drawn by the level scene on OpenGL after each step: a harvester, a
// cannon, a barracks beside it, a capture, the sink to one layer and the break. One picture a step,
// at a locked morning on the post-effect path.

#include "GoldenImage.h"

#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/Random.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/WideString.h"
#include "Core/tests/PumpFileSystem.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/GpuBuffers.h"
#include "Render/Material.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Takes a single tile through six cumulative steps and compares the frame after each with its own
// golden image. The fixture loads the models package, builds a small match by hand and creates
// what the scene draws with; the test then makes one LevelScene and keeps it for the whole series.
// A step changes the model's Tile first and then tells the matching TileNode, after which the
// scene is updated, rendered and read back. Because state carries over, adding, removing or moving
// a step can change the pictures that follow it.
constexpr int kTileStateWidth = 1280;
constexpr int kTileStateHeight = 720;
// The centre of the 3 x 3 board: row 1, column 1, so 1 * 3 + 1 = 4.
constexpr uint32_t kMiddle = 4;
const std::string kTileStatePackage = std::string(VELLMOOR_BINARY_DIR) + "/data/Models.OstrinResourcePC_Linux";

// What the game hands the level scene for drawing: its scene target, its post effect and its device.
class TileStateGameDisplay : public LevelSceneDisplay
{
public:
    RenderTarget* GetSceneTarget() override { return target; }
    PostEffect* GetPostEffect() override { return effect; }
    Colour GetClearColour() const override { return Colour(0.0f, 0.0f, 0.0f, 1.0f); }
    RenderDevice* GetRenderDevice() override { return device; }

    // Borrowed from the fixture, which fills these at the end of SetUp and frees what they point
    // to in TearDown.
    RenderTarget* target = nullptr;
    PostEffect* effect = nullptr;
    RenderDevice* device = nullptr;
};

// Owns the engine objects, the match and the scene for the one test. The raw pointers are deleted
// by hand in TearDown, where the order matters: scene, match and drawing objects first, then the
// scope, the device and the managers.
class TileStateImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        CreateAnimationManager();
        // The types and properties are registered before the package load further down.
        RegisterParticleTypes();
        Vegetation::RegisterProperties();
        PostProcessSettings::RegisterProperties();
        CameraSettings::RegisterProperties();
        device = CreateImageTestDevice(kTileStateWidth, kTileStateHeight);
        InitialiseParticles(*device);
        CreateParticleRenderer(particles, *device, *device->GetGeometryGroup());
        scope = ResourceScope::Create(HashText("Game"));
        // A failure here skips the test body but not TearDown, which finds the remaining members
        // null or empty and has nothing to release for them.
        ASSERT_TRUE(std::filesystem::exists(kTileStatePackage)) << kTileStatePackage << " (built by the content target)";
        bool loaded = false;
        // The delegate points at this local and its flag, so it has to be called before SetUp
        // returns; the pump below waits for that.
        struct Done
        {
            bool* flag;
            void OnLoaded() { *flag = true; }
        } done{&loaded};
        LoadPackage(scope, kTileStatePackage.c_str(), MakeDelegate(&done, &Done::OnLoaded), device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return loaded; }));

        // Two players; a 3 x 3 board of neutral land two layers high around the tile the series
        // builds on, player 0's, three layers high in the middle.
        controller = std::make_unique<MatchController>(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
        controller->SetResourceScope(scope);
        // The session and the board are created with new and handed on, the board to the session
        // and the session to the controller. The fixture keeps no pointer to either and does not
        // delete them itself. The second player is there to take the tile in the capture step.
        auto* session = new MatchSession(controller->GetGameMode(), 2);
        session->AddPlayer(0, WideString(u"p"), kFactionKangaroo, kPlayerComputer, false, true, 0);
        session->AddPlayer(1, WideString(u"q"), kFactionKartel, kPlayerComputer, false, false, 1);
        auto* board = new Board(3, 3, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            Tile& tile = *board->GetTile(t);
            tile.SetState(kTileStanding);
            tile.SetNumLayers(2);
        }
        // Changed after the loop, which gives this tile the same two layers as the others. With
        // three it stands above its neighbours, and the later sink to one puts it below them.
        Tile& middle = *board->GetTile(kMiddle);
        middle.SetNumLayers(3);
        middle.SetOwner(0);
        // Total and active start equal. The capture step clears the active count alone, so the
        // tile still has its two soldiers afterwards.
        middle.SetNumTotalSoldiers(2);
        middle.SetNumActiveSoldiers(2);
        session->SetBoard(board);
        controller->SetMatchSession(session);

        renderer.reset(CreateSceneRenderer(*device));
        effect.reset(CreatePostFX(*device));
        // As the game sets it up: the noise and vignette of the package.
        effect->SetTextures(
            FindTexture(scope, HashText("Graphics/Textures/PostEffects/noise.tga"), 0).Get<Texture>(),
            FindTexture(scope, HashText("Graphics/Textures/PostEffects/vignette.tga"), 0).Get<Texture>());
        // The handle holds the pooled target until TearDown clears it; the display gets the raw
        // pointer.
        sceneTarget = device->GetRenderTargetPool()->Acquire(HashText("SceneTarget"), kTileStateWidth, kTileStateHeight,
                                                             kTargetFormatRgba8, 0, 1);
        display.target = sceneTarget.Get<RenderTargetTexture>();
        display.effect = effect.get();
        display.device = device;
    }

    void TearDown() override
    {
        // Still null after a skip, when SetUp has not yet created any of the managers destroyed
        // below.
        if (device == nullptr)
        {
            return;
        }
        // The scene goes first because it was given raw pointers to the controller and the
        // display.
        scene.reset();
        controller.reset();
        effect.reset();
        renderer.reset();
        delete particles;
        ShutdownParticles();
        // Cleared while the device whose pool supplied the target still exists.
        sceneTarget = ResourceHandle();
        delete scope;
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        // From here the managers go in the reverse of the order in which SetUp created them.
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        SDL_Quit();
    }

    // Constructed with the fixture, so it is in place before SetUp builds the match and lasts
    // until after TearDown.
    ScopedGameProperties properties;
    RenderDevice* device = nullptr;
    ParticleRenderer* particles = nullptr;
    ResourceScope* scope = nullptr;
    std::unique_ptr<MatchController> controller;
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<PostFX> effect;
    ResourceHandle sceneTarget;
    TileStateGameDisplay display;
    // Made by the test body, but kept here so that TearDown can destroy it ahead of the
    // controller.
    std::unique_ptr<LevelScene> scene;
};

TEST_F(TileStateImage, OneTileThroughAMatch)
{
    // Seeded once, before the scene is built, so the whole series draws the same random numbers in
    // each run.
    Core::srand(1);
    scene = std::make_unique<LevelScene>(controller.get(), nullptr);
    scene->SetDisplay(&display);
    scene->SetUpScene(0, 0.0f, nullptr);
    PostProcessSettings* settings = scene->GetPostProcessSettings();
    ASSERT_NE(settings, nullptr);
    // A locked clock gives the six pictures the same light.
    settings->SetTimeLocked(true);
    settings->SetLockedTime(0.3f);
    scene->SetGraphicsSettings(true, 0, 1, 1, 0);
    scene->FinishIntroCamera();
    // Nothing here sets a frame time. While it is zero, the pictures do not depend on how fast the
    // machine runs the steps.
    ASSERT_EQ(controller->GetFrameSeconds(), 0.0f);
    // The scene frames the small board large, so one tile fills a good part of the picture.
    MatchSession& session = *controller->GetMatchSession();
    // The tile is the match's record and the node is what the scene draws for it. Both are fetched
    // by the same index, and the steps have to change both.
    Tile& tile = *session.GetBoard()->GetTile(kMiddle);
    TileNode* node = scene->GetTileNodeSlot(kMiddle);
    ASSERT_NE(node, nullptr);

    struct Step
    {
        const char* name;
        // A plain function pointer, so a step's lambda cannot capture anything and works on the
        // two arguments alone.
        void (*apply)(Tile&, TileNode&);
    };
    const Step steps[] = {
        {"tile_state_1_harvester",
         [](Tile& t, TileNode& n) {
             t.AddHarvester();
             t.SetHarvesterActive(true);
             n.AddHarvesterModel();
         }},
        {"tile_state_2_cannon",
         [](Tile& t, TileNode& n) {
             t.AddCannon();
             t.SetCannonActive(true);
             n.AddCannonModel();
         }},
        {"tile_state_3_barracks",
         [](Tile& t, TileNode& n) {
             t.AddBarrack();
             t.SetBarrackActive(true);
             n.AddBarrackModel();
         }},
        // Taken by player 1: the buildings stand idle under their new owner.
        {"tile_state_4_capture",
         [](Tile& t, TileNode& n) {
             t.SetOwner(1);
             t.SetHarvesterActive(false);
             t.SetCannonActive(false);
             t.SetBarrackActive(false);
             t.SetNumActiveSoldiers(0);
             // RebuildTile takes no arguments, so the new owner and the idle buildings have to be
             // set on the tile before this call.
             n.RebuildTile();
         }},
        {"tile_state_5_one_layer",
         [](Tile& t, TileNode& n) {
             // Down from three layers, with the neighbours still at two.
             t.SetNumLayers(1);
             n.RebuildTile();
         }},
        {"tile_state_6_break",
         [](Tile& t, TileNode& n) {
             // The break comes last, because the steps before it build on a standing tile.
             t.SetState(kTileCollapsing);
             n.BreakTile(0, 10);
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.apply(tile, *node);
        // Two frames: the first applies the looks, the second draws with the transforms it updated.
        scene->Update();
        scene->Update();
        device->BeginScene();
        scene->Render(renderer.get(), particles, device);
        device->EndScene();
        // This check and the golden one below do not stop the loop, so a single run reports each
        // step whose picture differs.
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        const std::vector<uint8_t> rgba = ReadBackFrame(*device, kTileStateWidth, kTileStateHeight);
        EXPECT_TRUE(MatchesGolden(step.name, rgba, kTileStateWidth, kTileStateHeight));
    }
}
} // namespace
