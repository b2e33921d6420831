// A four-player 5 × 4 board of the models package drawn by the level scene on OpenGL, with the time
// of day locked at morning and evening, on the post-effect path and on the plain path with
// antialiasing.

#include "GoldenImage.h"

#include "Core/FileSystem.h"
#include "Core/FloatPair.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/Random.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "Core/tests/PumpFileSystem.h"
#include "Particles/BezierCurve.h"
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
#include "world/MoveArrow.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::string kPackage = std::string(VELLMOOR_BINARY_DIR) + "/data/Models.OstrinResourcePC_Linux";

// What the game hands the level scene for drawing: its scene target, its post effect and its device.
class GameDisplay : public LevelSceneDisplay
{
public:
    RenderTarget* GetSceneTarget() override { return target; }
    PostEffect* GetPostEffect() override { return effect; }
    Colour GetClearColour() const override { return Colour(0.0f, 0.0f, 0.0f, 1.0f); }
    RenderDevice* GetRenderDevice() override { return device; }
    ArrowResources GetArrowResources() const override { return arrow; }

    ArrowResources arrow;
    RenderTarget* target = nullptr;
    PostEffect* effect = nullptr;
    RenderDevice* device = nullptr;
};

class LevelImage : public ::testing::TestWithParam<std::tuple<float, bool>>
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
        RegisterParticleTypes();
        Vegetation::RegisterProperties();
        PostProcessSettings::RegisterProperties();
        CameraSettings::RegisterProperties();
        device = CreateImageTestDevice(kWidth, kHeight);
        InitialiseParticles(*device);
        CreateParticleRenderer(particles, *device, *device->GetGeometryGroup());
        scope = ResourceScope::Create(HashText("Game"));
        ASSERT_TRUE(std::filesystem::exists(kPackage)) << kPackage << " (built by the content target)";
        bool loaded = false;
        struct Done
        {
            bool* flag;
            void OnLoaded() { *flag = true; }
        } done{&loaded};
        LoadPackage(scope, kPackage.c_str(), MakeDelegate(&done, &Done::OnLoaded), device);
        ASSERT_TRUE(PumpFileSystemUntil([&] { return loaded; }));

        // Four computer players in the corners, each on a tile with a walker; the rest neutral, one
        // to three layers high.
        controller = std::make_unique<MatchController>(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
        controller->SetResourceScope(scope);
        auto* session = new MatchSession(controller->GetGameMode(), 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i),
                               i == 0 ? firstPlayerType : kPlayerComputer, false, i == 0, 0);
        }
        auto* board = new Board(5, 4, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            Tile& tile = *board->GetTile(t);
            tile.SetState(kTileStanding);
            tile.SetNumLayers(1 + t % 3);
        }
        const uint32_t corners[4] = {0, 4, 15, 19};
        for (uint32_t p = 0; p < 4; ++p)
        {
            Tile& tile = *board->GetTile(corners[p]);
            tile.SetOwner(static_cast<int32_t>(p));
            tile.SetNumTotalSoldiers(2);
        }
        session->SetBoard(board);
        controller->SetMatchSession(session);

        renderer.reset(CreateSceneRenderer(*device));
        effect.reset(CreatePostFX(*device));
        // As the game sets it up: the noise and vignette of the package.
        effect->SetTextures(
            FindTexture(scope, HashText("Graphics/Textures/PostEffects/noise.tga"), 0).Get<Texture>(),
            FindTexture(scope, HashText("Graphics/Textures/PostEffects/vignette.tga"), 0).Get<Texture>());
        sceneTarget = device->GetRenderTargetPool()->Acquire(HashText("SceneTarget"), kWidth, kHeight,
                                                             kTargetFormatRgba8, 0, 1);
        display.target = sceneTarget.Get<RenderTargetTexture>();
        display.effect = effect.get();
        display.device = device;
        // As the game makes them once its scene is set up.
        display.arrow.geometry = CreateArrowGeometry(scope, *device);
        display.arrow.material = CreateArrowMaterials(scope);
        display.arrow.redMaterial = CreateRedArrowMaterials(scope);
    }

    void TearDown() override
    {
        if (device == nullptr)
        {
            return;
        }
        scene.reset();
        display.arrow = ArrowResources();
        controller.reset();
        effect.reset();
        renderer.reset();
        delete particles;
        ShutdownParticles();
        sceneTarget = ResourceHandle();
        delete scope;
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        DestroyAnimationManager();
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        SDL_Quit();
    }

    // The scene as the game sets it up for a match, its time of day locked; the day's post-process
    // settings, null when the package has none.
    PostProcessSettings* SetUpLockedScene(float time, bool postEffects)
    {
        // Plants, tile turns and effects draw from the thread's presentation stream: the same start
        // for every case, whichever ran before it in the process.
        Core::srand(1);
        scene = std::make_unique<LevelScene>(controller.get(), nullptr);
        scene->SetDisplay(&display);
        scene->SetUpScene(0, 0.0f, nullptr);
        PostProcessSettings* settings = scene->GetPostProcessSettings();
        if (settings == nullptr)
        {
            return nullptr;
        }
        settings->SetTimeLocked(true);
        settings->SetLockedTime(time);
        scene->SetGraphicsSettings(postEffects, postEffects ? 0 : 1, 1, 1, 0);
        scene->FinishIntroCamera();
        return settings;
    }

    std::vector<uint8_t> DrawFrame()
    {
        device->BeginScene();
        scene->Render(renderer.get(), particles, device);
        device->EndScene();
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        return ReadBackFrame(*device, kWidth, kHeight);
    }

    PlayerType firstPlayerType = kPlayerComputer;
    ScopedGameProperties properties;
    RenderDevice* device = nullptr;
    ParticleRenderer* particles = nullptr;
    ResourceScope* scope = nullptr;
    std::unique_ptr<MatchController> controller;
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<PostFX> effect;
    ResourceHandle sceneTarget;
    GameDisplay display;
    std::unique_ptr<LevelScene> scene;
};

TEST_P(LevelImage, AFourPlayerBoardAtALockedTime)
{
    const float time = std::get<0>(GetParam());
    const bool postEffects = std::get<1>(GetParam());
    ASSERT_NE(SetUpLockedScene(time, postEffects), nullptr);
    // The controller's frame timer has not run, so the frame moves nothing but the locked time.
    ASSERT_EQ(controller->GetFrameSeconds(), 0.0f);
    scene->Update();

    const std::vector<uint8_t> rgba = DrawFrame();
    const std::string name =
        std::string("level_") + (time < 0.5f ? "025" : "075") + (postEffects ? "_post" : "_plain_aa");
    EXPECT_TRUE(MatchesGolden(name.c_str(), rgba, kWidth, kHeight));
}

// The bright pass keeps only what is some eight times its threshold or more, so no 8-bit texel
// blooms above a threshold of about 0.12: under 0.08 the sunlit tops glow into the gaps beside them.
TEST_F(LevelImage, BrightTopsBloomUnderALowThreshold)
{
    PostProcessSettings* settings = SetUpLockedScene(0.25f, true);
    ASSERT_NE(settings, nullptr);
    scene->Update();
    const std::vector<uint8_t> plain = DrawFrame();

    auto constant = [](float value)
    {
        auto curve = std::make_unique<BezierCurve>();
        Vector<FloatPair> points;
        points.PushBack({0.0f, value});
        points.PushBack({1.0f, value});
        curve->SetControlPoints(points);
        curve->Bake();
        return curve;
    };
    const std::unique_ptr<BezierCurve> threshold = constant(0.08f);
    const std::unique_ptr<BezierCurve> bloom = constant(1.0f);
    BezierCurve* const dayThreshold = settings->GetBrightPassTresholdCurve();
    BezierCurve* const dayBloom = settings->GetBloomIntensityCurve();
    settings->SetBrightPassTresholdCurve(threshold.get());
    settings->SetBloomIntensityCurve(bloom.get());
    const std::vector<uint8_t> bloomed = DrawFrame();
    settings->SetBrightPassTresholdCurve(dayThreshold);
    settings->SetBloomIntensityCurve(dayBloom);
    EXPECT_TRUE(MatchesGolden("level_025_bloom", bloomed, kWidth, kHeight));

    // The dark gaps and sides beside the sunlit tops take their glow.
    uint32_t lit = 0;
    for (size_t at = 0; at < plain.size(); at += 4)
    {
        lit += plain[at] < 100 && bloomed[at] >= plain[at] + 16 ? 1u : 0u;
    }
    EXPECT_GT(lit, 500u);
}

// The local player at the front left chooses a move from its corner to a tile two columns on: the
// arched arrow, the indicator over the target with the win marker, and a second player's grey
// waiting-mode indicator over its own focus.
class SelectionImage : public LevelImage
{
public:
    SelectionImage() { firstPlayerType = kPlayerLocalHuman; }
};

TEST_F(SelectionImage, TheMoveArrowAndTheIndicators)
{
    ASSERT_NE(SetUpLockedScene(0.25f, true), nullptr);
    ASSERT_NE(scene->GetArrowModelNode(), nullptr);

    MatchSession& session = *controller->GetMatchSession();
    Board& board = *session.GetBoard();
    Player& local = *session.GetPlayer(0);
    Tile* target = board.GetTile(7);
    local.SetFocussedTile(target, 0);
    PlayerSelectionVisual& selection = scene->GetPlayerSelectionVisual(0);
    selection.MoveIndicatorToFocus(target->GetNumLayers(), 0.0f);
    selection.SetIndicatorVisible(0, true);
    selection.SetIndicatorVisible(3, true);
    scene->Update();
    selection.SetArrowVisible(true);
    selection.ShowArrow(0, 7);
    selection.SetArrowMode(0);
    EXPECT_TRUE(selection.IsIndicatorVisible(3));
    EXPECT_FALSE(selection.IsIndicatorVisible(4));

    Player& other = *session.GetPlayer(3);
    other.SetFocussedTile(board.GetTile(13), 0);
    PlayerSelectionVisual& waiting = scene->GetPlayerSelectionVisual(3);
    waiting.MoveIndicatorToFocus(board.GetTile(13)->GetNumLayers(), 0.0f);
    waiting.SetIndicatorVisible(0, true);
    EXPECT_TRUE(waiting.IsIndicatorVisible(0));
    scene->Update();

    EXPECT_TRUE(MatchesGolden("selection_arrow", DrawFrame(), kWidth, kHeight));

    // The red arrow of a move that fails.
    selection.SetArrowMode(1);
    EXPECT_TRUE(MatchesGolden("selection_arrow_red", DrawFrame(), kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(Level, LevelImage, ::testing::Combine(::testing::Values(0.25f, 0.75f), ::testing::Bool()));
} // namespace
