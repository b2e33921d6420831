// The progress screens drawn through the screen manager at a wide and a narrow back buffer and
// compared with goldens: the hub with its info text, the titles with a few unlocked and one chosen,
// the trophies with some won, and a scoreboard page from a lobby service the test starts.
#include "GoldenImage.h"

#include "LobbyService/tests/ServiceRig.h"
#include "lobby/OnlineSystem.h"
#include "menus/ScoreboardsScreen.h"
#include "net/tests/NetTestRig.h"

#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "app/Game.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "menus/MenuScreens.h"
#include "progress/PlayerProgress.h"
#include "progress/tests/SaveManagerRig.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "ui/ScreenWidgets.h"
#include "ui/tests/StringTableTestSupport.h"
#include "ui/tests/TextMeasure.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <unistd.h>

namespace
{

// The screen switched to and worked by `drive`, then drawn and compared.
void DrawProgress(int width, int height, ScreenId id, const std::function<void(ScreenManager&)>& drive,
                  const std::string& golden, OnlineSystem* online = nullptr, const char* language = "en")
{
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    // Made before the game and the screens and destroyed after them, so they have a sound system
    // throughout their lives.
    CreateSoundSystem(SoundOutput::Silent);
    {
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        if (std::string(language) == "en")
        {
            ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        }
        else
        {
            // Shown as the English is: the language's texts in the English entry.
            const std::map<std::string, std::u16string> source = SourceTextsOf(language);
            LocalisedText::LanguageEntry entry;
            entry.language = 1;
            // The pairs are copied out of the map in key order, because the map's own pairs have
            // const keys and are of another type.
            const std::vector<std::pair<std::string, std::u16string>> texts(source.begin(), source.end());
            entry.tables.PushBack(MakeStringTableOf(texts));
            Vector<LocalisedText::LanguageEntry> entries;
            entries.PushBack(entry);
            ui.SetLocalisedText(LocalisedText(entries));
        }
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        Game game;
        game.UseDisplay(device, {width, height});
        game.SetScreenManager(&screens);
        // Null for tests that need no online system. A system passed in stays the caller's and
        // must live until this function returns.
        game.SetOnlineSystem(online);
        // Created after the game has its display, screen manager and online system, so the screen
        // is built for a game that is already set up.
        MenuScreenFactory factory(game);
        screens.SetScreen(id, factory.CreateScreen(id));
        screens.Activate();
        screens.SwitchScreen(id);
        // Runs after the switch, so the buttons it presses or rolls over reach the screen under
        // test.
        drive(screens);
        screens.Update(0.0f);
        screens.Update(0.0f);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
        screens.Display();
        // A mismatch is recorded without leaving the function, so the teardown below still runs
        // and the next picture starts from a new device.
        EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(*device, width, height), width, height))
            << golden;
        screens.Deactivate();
        // The game is declared after the screen manager and so is destroyed first. Emptying the
        // slot keeps a screen made for that game from outliving it.
        screens.SetScreen(id, SharedPtr<Screen>());
        game.SetOnlineSystem(nullptr);
        game.SetScreenManager(nullptr);
        game.UseDisplay(nullptr, {0, 0});
    }
    // The inner scope has closed, so nothing that uses the sound or the device is left when they
    // go.
    DestroySoundSystem();
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

TEST(ProgressImage, TheHubTitlesAndTrophiesWideAndNarrow)
{
    SKIP_WITHOUT_DISPLAY();
    save_rig::ScopedSaveManager saves;
    PlayerProgress& progress = saves.Progress();
    for (uint32_t title : {0u, 3u, 14u, 18u, 21u, 23u})
    {
        progress.UnlockTitle(title);
    }
    // Title 21 is among those unlocked just above.
    progress.SelectTitle(21);
    LocalPlatformServices platform(nullptr, 9, "images");
    SetPlatformServices(&platform);
    // Asks for the stats, whose answer reaches the listener when the callbacks run on the next
    // line, ahead of the first unlock.
    RequestUserStats(AchievementManager::StatsListener());
    platform.RunCallbacks();
    // One store at a time: each unlock is answered before the next.
    for (int32_t trophy : {0, 4, 10})
    {
        UnlockAchievement(trophy);
        platform.RunCallbacks();
    }
    // Checks that the last of the three unlocks has been answered before any picture relies on it.
    ASSERT_TRUE(IsAchievementUnlocked(10));

    // Both sizes share the progress and trophies set up above; only the device, interface and
    // screens are made anew for each picture.
    for (const auto& [width, height, suffix] : {std::tuple{1280, 720, "16x9"}, std::tuple{960, 720, "4x3"}})
    {
        // Rolling over a button is what brings up the hub's info text.
        DrawProgress(width, height, kScreenMyProgress,
                     [](ScreenManager& screens) { screens.OnButtonCommand("ButtonRolledOver", String("btnTrophyProgress")); },
                     std::string("my_progress_") + suffix);
        DrawProgress(width, height, kScreenTitleProgress, [](ScreenManager&) {},
                     std::string("titles_recruit_") + suffix);
        DrawProgress(width, height, kScreenTrophyProgress,
                     [](ScreenManager& screens) { screens.OnButtonCommand("ButtonRolledOver", String("btnAchievement10")); },
                     std::string("trophies_three_won_") + suffix);
    }
    // The manager goes while the platform services it listened to are still set, and the pointer
    // is cleared before the local object it refers to is destroyed.
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
}

// The damaged progress's dialog, whose removal keeps the file beside, in each language.
TEST(ProgressImage, TheDamagedProgressDialogInEachLanguage)
{
    SKIP_WITHOUT_DISPLAY();
    // English takes the ready-made menu texts in DrawProgress; the other three go through the
    // branch that builds a string table from the source texts.
    for (const char* language : {"en", "fr", "de", "es"})
    {
        // The empty screen is only a backdrop, since the dialog is opened directly on the movie.
        // The null online system is spelled out to reach the language argument after it.
        DrawProgress(1280, 720, kScreenEmpty, [](ScreenManager& screens)
                     { ShowStorageErrorDialog(screens.GetMovie(), kSaveDialogCorrupt); },
                     std::string("progress_damaged_") + language + "_16x9", nullptr, language);
    }
}

} // namespace

namespace
{
// Thirty players on the overall board, one with a name the face has no glyphs for, and the player
// ranked 14th: page 1 with line 4 highlighted.
TEST(ProgressImage, AScoreboardPageWithTheOwnRowWideAndNarrow)
{
    SKIP_WITHOUT_DISPLAY();
    constexpr uint64_t kMe = 0x0110000100000077ull;
    for (const auto& [width, height, suffix] : {std::tuple{1280, 720, "16x9"}, std::tuple{960, 720, "4x3"}})
    {
        // Each size gets its own folder, store and service, so the second picture starts from the
        // same board as the first and not from what that run left.
        TemporaryFolder folder;
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
        ASSERT_TRUE(store) << error;
        store->AddBoard("Combined");
        const uint64_t board = store->FindBoard("Combined");
        const TicketKeys keys = NewKeys();
        int32_t rank = 0;
        for (int32_t i = 1; i <= 30; ++i)
        {
            const uint64_t user = 1000u + static_cast<uint64_t>(i);
            // Player 16 has the name without glyphs. The own score pushes that player to 17th,
            // three rows below the own row. One public key serves all thirty, as none of them
            // signs in here.
            store->BindKey(user, keys.publicKey, i == 16 ? "\xe6\xb5\xb7\xe9\x87\x8e" : "Captain " + std::to_string(i));
            // Scores fall by 20 a player, from 2980 for the first to 2400 for the thirtieth.
            store->UploadScore(board, user, kUploadForceUpdate, 3000 - 20 * i, {4 + i % 7}, rank);
        }
        // This gives 2721, between player 13's 2740 and player 14's 2720, hence rank 14 with no
        // tie to settle.
        store->UploadScore(board, kMe, kUploadForceUpdate, 3000 - 20 * 14 + 1, {12}, rank);
        // The service takes the store over, so the board and its scores have to be complete by
        // now.
        ServiceRig service(std::move(store), LobbyServiceLimits{}, 0);
        NetworkPlatformServices& game = service.AddGame(kMe, "Me");
        service.Pump();
        NetTest::ManualClock clock;
        // Declared after the service and the clock it uses, so it is destroyed before either of
        // them.
        OnlineSystem online(game, [] { return std::make_shared<RoomContext>(); });
        online.SetStopwatches(clock);
        DrawProgress(width, height, kScreenScoreboards,
                     [&](ScreenManager& screens)
                     {
                         // The cast holds because DrawProgress has just put the factory's screen
                         // for this id in the manager.
                         auto& boards = *static_cast<ScoreboardsScreen*>(screens.GetScreen(kScreenScoreboards));
                         // At most 400 steps of a quarter second, 100 seconds on the manual clock
                         // and no real waiting. Each step moves the clock, then the service, then
                         // the screen, so an answer can be picked up in the step that brought it.
                         for (int i = 0; i < 400 && boards.GetState() != ScoreboardsScreen::kStateShowing; ++i)
                         {
                             clock.Advance(0.25);
                             service.Step();
                             screens.Update(0.0f);
                         }
                         EXPECT_EQ(boards.GetHighlightedItem(), 9);
                     },
                     std::string("scoreboard_own_row_") + suffix, &online);
    }
}
} // namespace
