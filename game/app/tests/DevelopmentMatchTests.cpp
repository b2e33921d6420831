// The --match option's values, and the Game built whole and taken down.
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/Window.h"
#include "app/CommandLineOptions.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "online/OnlineQueue.h"
#include "progress/SaveManager.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(DevelopmentMatchOptions, ReadsLevelSeatsAndSeedAndRefusesWhatDoesNotFit)
{
    const struct
    {
        const char* line;
        bool ok;
        bool requested;
        int32_t level;
        std::vector<int32_t> seats;
        uint64_t seed;
    } cases[] = {
        {"--match level=24 seats=ai2,ai1,ai2,ai0 seed=7", true, true, 24, {2, 1, 2, 0}, 7},
        {"--match seats=ai0,ai2 level=3", true, true, 3, {0, 2}, 1},
        {"-Fullscreen=0", true, false, 0, {}, 1},
        {"--match seed=4294967295 level=0 seats=ai1,ai1", true, true, 0, {1, 1}, 4294967295ull},
        {"--match seats=ai2,ai1", false, true, 0, {}, 0},
        {"--match level=x seats=ai2,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai3,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,ai1,ai1,ai1,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,ai1 seed=4294967296", false, true, 0, {}, 0},
        {"--match level=1001 seats=ai1,ai1", false, true, 0, {}, 0},
        {"level=2", false, false, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        CommandLineOptions::Parse(String(c.line));
        DevelopmentMatchOptions options;
        String error;
        const bool ok = ReadDevelopmentMatchOptions(options, error);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (ok)
        {
            EXPECT_EQ(options.requested, c.requested) << c.line;
            EXPECT_EQ(options.level, c.level) << c.line;
            EXPECT_EQ(options.seats, c.seats) << c.line;
            EXPECT_EQ(options.seed, c.seed) << c.line;
        }
        else
        {
            EXPECT_FALSE(error.IsEmpty()) << c.line;
        }
    }
    CommandLineOptions::Clear();
}

TEST(DevelopmentMatchOptions, AreKnownKeysAndInTheHelp)
{
    CommandLineOptions::Parse(String("--match level=24 seats=ai2,ai1,ai2,ai0 seed=7"));
    String unknown;
    EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::Run);
    CommandLineOptions::Clear();
    EXPECT_NE(std::string(kCommandLineHelp).find("--match level=<n> seats=ai<l>"), std::string::npos);
}

// What the whole Game makes at construction and takes down again.
TEST(GameLifetime, MakesItsInputMenusAndLoadingScreenAndTakesThemDown)
{
    Window window(String("test"), 640, 480, 0);
    ScriptedInput source(InputScript(), &window);
    CreateInputManager(&window, &source);
    UiSystem ui;
    {
        Game game(nullptr, nullptr, String("no-such-package"), &ui, nullptr, nullptr, BackBufferSize{1280, 720});
        EXPECT_EQ(game.GetState(), kGameStateBoot);
        EXPECT_EQ(game.GetBootStep(), 0);
        ASSERT_NE(game.GetInput(), nullptr);
        EXPECT_EQ(game.GetInput()->GetWidth(), 1280u);
        EXPECT_EQ(game.GetInput()->GetHeight(), 720u);
        EXPECT_NE(game.GetScreenManager(), nullptr);
        EXPECT_NE(game.GetLoadingMovie(), nullptr);
        EXPECT_EQ(game.GetBackBufferSize()->width, 1280);
        EXPECT_TRUE(game.AreCloudsEnabled());
        EXPECT_FALSE(game.GetDebugAddress().IsEmpty());
        // The statistics asked for at construction arrive with the first update.
        game.Update();
        EXPECT_EQ(game.GetStatsResult(), 1);
        OnlineQueue::CreateInstance(nullptr, &game);
        SaveManager::CreateInstance();
    }
    EXPECT_EQ(OnlineQueue::Instance(), nullptr);
    EXPECT_EQ(SaveManager::Instance(), nullptr);
    DestroyInputManager();
}
} // namespace
