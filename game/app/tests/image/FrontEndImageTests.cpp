// The front end booted from the root package and walked by an input script as a person walks it
// (the splash's notice, the main menu, the credits, both how-to-play tabs and back), each screen
// drawn through the game and compared with a golden, at a wide and a narrow window.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/ByteBuffer.h"
#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/RenderDevice.h"
#include "app/Game.h"
#include "app/MatchScriptHost.h"
#include "app/StartupSettings.h"
#include "online/CloudStorage.h"
#include "progress/PlayerProgress.h"
#include "progress/SavedDataFiles.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The walk's shots in turn, each golden named with the suffix; the profile's language when given;
// arrange, when given, works on the player's files once the platform runs, before the game starts.
void WalkTheMenus(int width, int height, const char* suffix,
                  const std::vector<Shot>& walk = {std::begin(kWalk), std::end(kWalk)},
                  const char* language = nullptr, const std::function<void()>& arrange = nullptr)
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(data.c_str()), 0);
    // The main menu shows the player's name: the same whoever runs the test.
    RootPackageServices services(CreateOpenGlBackend(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 "Ada", language);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    if (arrange)
    {
        arrange();
    }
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

// The player's files as start-up finds them: the notice on the splash in each language, and the
// damaged progress's own dialog. Paths show from "~", the test's home.
struct NoticeFiles
{
    const char* name;
    const char* profile; // the profile's text; a1 is the id of the earlier data folder
    bool damagedSettings;
    const char* progress; // "auto.sav": nullptr none, "title" one choosing title 99, else these bytes
};

void ArrangeFiles(const NoticeFiles& files, const char* lang)
{
    // The homes where a player's are, so that paths are as long as a player's.
    const std::string first = GetConfigFolder().Text();
    const std::string home = first.substr(0, first.rfind("/config/"));
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("LANG", lang, 1);
    const std::string config = home + "/.config/vellmoor";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(home + "/.local/share/vellmoor/00000000000000a1");
    std::ofstream(config + "/profile", std::ios::trunc) << files.profile;
    if (files.damagedSettings)
    {
        std::ofstream(config + "/settings.dat", std::ios::trunc) << "not a settings file";
    }
    StopPlatform();
    StartPlatform();
    LoadSettingsAtStartup(1280, 720);
    if (files.progress != nullptr && std::string(files.progress) == "title")
    {
        PlayerProgress edited(0);
        edited.UnlockTitle(3);
        edited.SelectTitle(99);
        ByteBuffer payload;
        WriteProgressFile(edited, GetUserId(), payload);
        ASSERT_EQ(WriteCloudFile(String("auto.sav"), payload.GetData(), static_cast<uint32_t>(payload.GetSize())),
                  kCloudWriteDone);
    }
    else if (files.progress != nullptr)
    {
        std::ofstream(std::string(GetUserDataFolder().Text()) + "/auto.sav", std::ios::trunc) << files.progress;
    }
}

TEST(StartupNoticeImage, EachNoticeInEachLanguage)
{
    SKIP_WITHOUT_DISPLAY();
    // Each notice is a dialog of its own; Continue (under the pointer) brings the next.
    const struct
    {
        NoticeFiles files;
        std::vector<const char*> notices;
    } cases[] = {
        {{"new_id", "user_id=00000000000000a\nname=Ada\n", true, nullptr}, {"new_id", "settings"}},
        {{"language", "user_id=00000000000000a1\nname=Ada\nlanguage=xx\n", false, "title"}, {"language", "title"}},
        {{"kept_id", "user_id=00000000000000a1\nname=Ada\tLovelace\n", false, nullptr}, {"kept_id"}},
    };
    for (const auto& c : cases)
    {
        for (const char* language : {"en", "fr", "de", "es"})
        {
            SCOPED_TRACE(std::string(c.files.name) + " " + language);
            const std::string lang = std::string(language) + "_XX.UTF-8";
            std::vector<std::string> goldens;
            std::vector<Shot> walk;
            for (const char* notice : c.notices)
            {
                goldens.push_back(std::string("startup_notice_") + notice + "_" + language);
            }
            for (size_t i = 0; i < goldens.size(); ++i)
            {
                walk.push_back({i == 0 ? "frame 1 wait screen 0\nframe 2 pointer clip btnRight\n"
                                       : "frame 1 button down left\nframe 2 button up left\nframe 3 wait screen 0\n"
                                         "frame 4 pointer clip btnRight\n",
                                goldens[i].c_str()});
            }
            WalkTheMenus(1280, 720, "_16x9", walk, nullptr, [&] { ArrangeFiles(c.files, lang.c_str()); });
            SDL_Quit();
            DestroyStartupSettings();
        }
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
