// A frame of the development match in fixed steps, drawn by the whole Game on the display's device
// through the scene renderer, the particles and the post effects, as the window shows it.
#include "DrawnMatch.h"

#include "Render/RenderDevice.h"
#include "app/Game.h"
#include "match/DebugMenuState.h"
#include "match/MatchController.h"
#include "progress/GameSettings.h"
#include "ui/ScreenManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;
// Updates into the match: five seconds at the fixed step, in the first computer turn.
constexpr uint32_t kFrameUpdate = 150;

// The frame drawn at the given update of the development match (level 24, seed 7, fixed steps);
// beforeLast runs once, just before the last update. With settings, the game is given those read at
// start-up, as configure leaves them. With hud, the HUD's movies are drawn over the board.
std::vector<uint8_t> DrawDevelopmentMatch(const std::function<void(Game&)>& beforeLast,
                                          const std::function<void(GameSettings&)>& configure = nullptr,
                                          bool hud = false)
{
    DrawnMatch run;
    run.options.requested = true;
    run.options.level = 24;
    run.options.seats = {2, 1, 2, 0};
    run.options.seed = 7;
    run.options.fixedSteps = true;
    run.width = kFrameWidth;
    run.height = kFrameHeight;
    run.updates = kFrameUpdate;
    run.beforeUpdate = [&](Game& game, uint32_t done)
    {
        if (done + 1 == kFrameUpdate)
        {
            beforeLast(game);
        }
    };
    run.configure = configure;
    run.hud = hud;
    return DrawMatch(run);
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
// new shape, not stretched into it (the hexes and the round timer stay round, the HUD's top rows in
// the window).
struct ResizedWindow
{
    int width;
    int height;
    const char* golden;
    bool hud;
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
    }, nullptr, size.hud);
    ASSERT_EQ(frame.size(), static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4u);
    EXPECT_TRUE(MatchesGolden(size.golden, frame, size.width, size.height));
}

INSTANTIATE_TEST_SUITE_P(MatchFrame, MatchFrameResized,
                         testing::Values(ResizedWindow{800, 720, "match-level24-seed7-window-800x720", false},
                                         ResizedWindow{1280, 800, "match-level24-seed7-window-1280x800", false},
                                         ResizedWindow{800, 720, "match-level24-seed7-hud-window-800x720", true},
                                         ResizedWindow{1280, 800, "match-level24-seed7-hud-window-1280x800", true}),
                         [](const testing::TestParamInfo<ResizedWindow>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    (info.param.hud ? "WithHud" : "");
                         });
