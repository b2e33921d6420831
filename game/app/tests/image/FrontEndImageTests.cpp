// The front end booted from the root package and walked by an input script as a person walks it
// (the splash's notice, the main menu, the credits, both how-to-play tabs and back), each screen
// drawn through the game and compared with a golden, at a wide and a narrow window.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/RenderDevice.h"
#include "app/Game.h"
#include "app/MatchScriptHost.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t kClearFrontEnd = 3;

// Each shot: the script up to a screen, then the golden of what shows once it has settled.
struct Shot
{
    const char* script;
    const char* golden;
};
const Shot kWalk[] = {
    {"frame 1 wait screen 0\nframe 2 pointer clip btnRight\n", "front_end_splash_notice"},
    {"frame 1 button down left\nframe 2 button up left\nframe 4 key down Space\nframe 5 key up Space\n"
     "frame 6 wait screen 1\nframe 7 pointer clip btnCredits\n",
     "front_end_main_menu"},
    {"frame 1 button down left\nframe 2 button up left\nframe 3 wait screen 10\n", "front_end_credits"},
    {"frame 1 key down Escape\nframe 2 key up Escape\nframe 3 wait screen 1\nframe 4 pointer clip btnHowToPlay\n"
     "frame 5 button down left\nframe 6 button up left\nframe 7 wait screen 8\nframe 8 pointer clip btnGeneral\n"
     "frame 9 button down left\nframe 10 button up left\n",
     "front_end_how_to_play_general"},
    {"frame 1 key down Escape\nframe 2 key up Escape\nframe 3 pointer clip btnTileActions\nframe 4 button down left\n"
     "frame 5 button up left\nframe 6 pointer 0 0\n",
     "front_end_how_to_play_tiles"},
    {"frame 1 key down Escape\nframe 2 key up Escape\nframe 3 key down Escape\nframe 4 key up Escape\n"
     "frame 5 wait screen 1\n",
     "front_end_back_at_main_menu"},
};

// The walk's shots in turn, each golden named with the suffix; the profile's language when given.
void WalkTheMenus(int width, int height, const char* suffix,
                  const std::vector<Shot>& walk = {std::begin(kWalk), std::end(kWalk)},
                  const char* language = nullptr)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(data.c_str()), 0);
    // The main menu shows the player's name: the same whoever runs the test.
    RootPackageServices services(CreateOpenGlBackend(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 "Ada", language);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    CreateSoundSystem(SoundOutput::Silent);
    InputScript empty;
    empty.width = width;
    empty.height = height;
    ScriptedInput source(empty, services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    {
        UiSystemGl ui(*services.device);
        ASSERT_TRUE(ui.Initialise(services.device));
        Game game(services.device, nullptr, String(RootPackageServices::PackagePath().c_str()), &ui, nullptr, nullptr,
                  BackBufferSize{width, height});
        MatchScriptHost host(game, width, height);
        source.SetHost(&host);
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        for (const Shot& shot : walk)
        {
            SCOPED_TRACE(shot.golden);
            InputScript script;
            std::string error;
            const std::string text = shot.script;
            ASSERT_TRUE(ParseInputScript(text.data(), text.size(), shot.golden, script, error)) << error;
            source.Append(script);
            // Played to its end, then drawn frames more for the movie to settle: its tweens run
            // on the real clock, so a fast build needs more frames than a slow one; a second is
            // longer than any of them. Only a safety net bounds it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            std::chrono::steady_clock::time_point finishedAt{};
            std::vector<uint8_t> frame;
            int settled = 0;
            auto unsettled = [&] {
                return settled < 6 || std::chrono::steady_clock::now() - finishedAt < std::chrono::seconds(1);
            };
            while (unsettled() && !source.HasFailed() && std::chrono::steady_clock::now() < deadline)
            {
                source.BeginFrame();
                game.Update();
                if (game.GetBootStep() == 1)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                game.Draw();
                if (game.IsFrameRendered())
                {
                    services.device->Present();
                    if (source.IsFinished())
                    {
                        if (settled == 0)
                        {
                            finishedAt = std::chrono::steady_clock::now();
                        }
                        frame = ReadBackFrame(*services.device, width, height);
                        ++settled;
                    }
                    services.device->Clear(game.GetClearColour(), kClearFrontEnd);
                }
                FileSystem::Update();
            }
            ASSERT_FALSE(source.HasFailed()) << source.GetError();
            ASSERT_GE(settled, 6);
            const std::string golden = std::string(shot.golden) + suffix;
            EXPECT_TRUE(MatchesGolden(golden.c_str(), frame, width, height)) << golden;
        }
        EXPECT_FALSE(game.IsQuitRequested());
        EXPECT_EQ(source.GetMissedTargets(), 0u);
        source.SetHost(nullptr);
    }
    DestroyInputManager();
    DestroySoundSystem();
    EXPECT_EQ(chdir(before), 0);
}

// The main menu in each other language, at 16:9, with the credits button's line in the info bar.
TEST(LanguageImage, TheMainMenuInEachLanguage)
{
    SKIP_WITHOUT_DISPLAY();
    const std::vector<Shot> toTheMainMenu = {kWalk[0], kWalk[1]};
    for (const char* language : {"fr", "de", "es"})
    {
        SCOPED_TRACE(language);
        WalkTheMenus(1280, 720, (std::string("_") + language + "_16x9").c_str(), toTheMainMenu, language);
        SDL_Quit();
    }
}

TEST(FrontEndImage, TheMenusWalkedByAScript)
{
    SKIP_WITHOUT_DISPLAY();
    WalkTheMenus(1280, 720, "_16x9");
    SDL_Quit();
    WalkTheMenus(960, 720, "_4x3");
    SDL_Quit();
}

} // namespace
