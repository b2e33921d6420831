// A frame of the development match in fixed steps, drawn by the whole Game on the display's device
// through the scene renderer, the particles and the post effects, as the window shows it.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Particles/ParticleModule.h"
#include "Render/DebugText.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "match/DebugMenuState.h"
#include "match/MatchController.h"
#include "progress/GameSettings.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
// The colour and the depth, as the main loop clears after presenting.
constexpr uint32_t kFrameClearTargetAndDepth = 3;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;
// Updates into the match: five seconds at the fixed step, in the first computer turn.
constexpr uint32_t kFrameUpdate = 150;

// The frame drawn at the given update of the development match (level 24, seed 7, fixed steps);
// beforeLast runs once, just before the last update. With settings, the game is given those read at
// start-up, as configure leaves them.
std::vector<uint8_t> DrawDevelopmentMatch(const std::function<void(Game&)>& beforeLast,
                                          const std::function<void(GameSettings&)>& configure = nullptr)
{
    RootPackageServices services(CreateOpenGlBackend(), kFrameWidth, kFrameHeight);
    EXPECT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    CreateDebugText(*services.device, false, 1);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    std::vector<uint8_t> frame;
    std::unique_ptr<GameSettings> settings;
    if (configure != nullptr)
    {
        settings = std::make_unique<GameSettings>(kFrameWidth, kFrameHeight);
        configure(*settings);
    }
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  settings.get(), nullptr, BackBufferSize{kFrameWidth, kFrameHeight});
        EXPECT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {2, 1, 2, 0};
        options.seed = 7;
        options.fixedSteps = true;
        DevelopmentMatch match(options, game, out, stderr);
        // Only a safety net: in fixed steps nothing waits for the clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        bool lastPrepared = false;
        while (match.GetMatchUpdates() < kFrameUpdate && !game.IsQuitRequested() &&
               std::chrono::steady_clock::now() < deadline)
        {
            if (!lastPrepared && match.GetMatchUpdates() + 1 == kFrameUpdate)
            {
                beforeLast(game);
                lastPrepared = true;
            }
            match.Update();
            game.Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Every frame of the match is drawn, as in the window.
            if (game.GetState() == kGameStateInMatch)
            {
                game.Draw();
                if (game.IsFrameRendered())
                {
                    // As the main loop does: the frame's debug text over everything else.
                    FlushDebugText();
                    services.device->Present();
                    // At the back buffer's size: a test may change the mode on the way.
                    const BackBufferTarget& back = services.device->GetBackBufferTarget();
                    frame = ReadBackFrame(*services.device, static_cast<int>(back.GetWidth()),
                                          static_cast<int>(back.GetHeight()));
                    services.device->Clear(game.GetClearColour(), kFrameClearTargetAndDepth);
                }
            }
            FileSystem::Update();
        }
        EXPECT_EQ(match.GetMatchUpdates(), kFrameUpdate);
    }
    std::fclose(out);
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    DestroyDebugText();
    ShutdownParticles();
    return frame;
}

TEST(MatchFrame, DrawsTheDevelopmentMatchInFixedSteps)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<uint8_t> frame = DrawDevelopmentMatch([](Game&) {});
    EXPECT_TRUE(MatchesGolden("match-level24-seed7", frame, kFrameWidth, kFrameHeight));
}

TEST(MatchFrame, DrawsTheOpenDebugMenuOverTheBoard)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<uint8_t> frame = DrawDevelopmentMatch([](Game& game) {
        InteractionStateMachine* machine = game.GetMatchController()->GetInteractionStateMachine();
        ASSERT_NE(machine, nullptr);
        static_cast<DebugMenuState*>(machine->GetState(kInteractionDebugMenu))->Refresh();
    });
    EXPECT_TRUE(MatchesGolden("match-level24-seed7-debug-menu", frame, kFrameWidth, kFrameHeight));
}

TEST(MatchFrame, DrawsWithoutShadowsParticlesAndPostEffectsWhenTheSettingsSaySo)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<uint8_t> frame = DrawDevelopmentMatch([](Game&) {},
                                                            [](GameSettings& settings)
                                                            {
                                                                settings.SetShadow(0);
                                                                settings.SetParticle(0);
                                                                settings.SetPostEffect(0);
                                                            });
    EXPECT_TRUE(MatchesGolden("match-level24-seed7-settings-low", frame, kFrameWidth, kFrameHeight));
}

// One graphics level lowered from the defaults at a time, each with a golden of its own.
struct LoweredSetting
{
    const char* golden;
    void (*lower)(GameSettings&);
};

class MatchFrameSettings : public testing::TestWithParam<LoweredSetting>
{
};

TEST_P(MatchFrameSettings, DrawsAsTheOneLoweredLevelSays)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<uint8_t> frame = DrawDevelopmentMatch([](Game&) {}, GetParam().lower);
    EXPECT_TRUE(MatchesGolden(GetParam().golden, frame, kFrameWidth, kFrameHeight));
}

INSTANTIATE_TEST_SUITE_P(MatchFrame, MatchFrameSettings,
                         testing::Values(LoweredSetting{"match-level24-seed7-shadows-off",
                                                        [](GameSettings& s) { s.SetShadow(0); }},
                                         LoweredSetting{"match-level24-seed7-particles-low",
                                                        [](GameSettings& s) { s.SetParticle(0); }},
                                         LoweredSetting{"match-level24-seed7-post-effects-off",
                                                        [](GameSettings& s) { s.SetPostEffect(0); }}),
                         [](const testing::TestParamInfo<LoweredSetting>& info)
                         {
                             std::string name = info.param.golden + std::string("match-level24-seed7-").size();
                             std::erase(name, '-');
                             return name;
                         });
} // namespace

// A window resized from outside takes the mode-change path: the board and the HUD are drawn for the
// new shape, not stretched into it (the hexes and the round timer stay round).
struct ResizedWindow
{
    int width;
    int height;
    const char* golden;
};

class MatchFrameResized : public testing::TestWithParam<ResizedWindow>
{
};

TEST_P(MatchFrameResized, DrawsForTheWindowsNewShape)
{
    SKIP_WITHOUT_DISPLAY();
    const ResizedWindow size = GetParam();
    const std::vector<uint8_t> frame = DrawDevelopmentMatch([size](Game& game) {
        // As the main loop applies a mode.
        game.GetRenderDevice()->SetDisplayMode(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 0, 0);
        if (game.GetScreenManager() != nullptr && game.GetScreenManager()->HasMovie())
        {
            game.GetScreenManager()->RefreshAspect();
        }
    });
    ASSERT_EQ(frame.size(), static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4u);
    EXPECT_TRUE(MatchesGolden(size.golden, frame, size.width, size.height));
}

INSTANTIATE_TEST_SUITE_P(MatchFrame, MatchFrameResized,
                         testing::Values(ResizedWindow{800, 720, "match-level24-seed7-window-800x720"},
                                         ResizedWindow{1280, 800, "match-level24-seed7-window-1280x800"}),
                         [](const testing::TestParamInfo<ResizedWindow>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
