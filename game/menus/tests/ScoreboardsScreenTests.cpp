// The scoreboards against a lobby service the test starts on 127.0.0.1: the player's own page and
// row, a board without the player, the scroll buttons' ends, the board already shown pressed
// again, no report during an online match, and a download that fails.
#include "menus/ScoreboardsScreen.h"

#include "LobbyService/tests/ServiceRig.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "lobby/OnlineSystem.h"
#include "match/tests/ControllerTestSupport.h"
#include "net/tests/NetTestRig.h"
#include "online/tests/CloudFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kPlayer = 0x0110000100000077ull;

// A service whose combined and two-player boards hold `others` players (rank i scores 20000 - 2i)
// and, on the combined board only, the player at `ownRank`.
std::unique_ptr<LobbyStore> FilledStore(const TemporaryFolder& folder, int32_t others, int32_t ownRank)
{
    std::string error;
    std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
    EXPECT_TRUE(store) << error;
    for (const char* name : {"Combined", "2-Player", "3-Player", "4-Player"})
    {
        store->AddBoard(name);
    }
    int32_t rank = 0;
    for (const char* name : {"Combined", "2-Player"})
    {
        const uint64_t board = store->FindBoard(name);
        for (int32_t i = 1; i <= others; ++i)
        {
            EXPECT_TRUE(store->UploadScore(board, 1000u + static_cast<uint64_t>(i), kUploadForceUpdate,
                                           20000 - 2 * i, {i % 50}, rank));
        }
    }
    EXPECT_TRUE(store->UploadScore(store->FindBoard("Combined"), kPlayer, kUploadForceUpdate, 20000 - 2 * ownRank + 1,
                                   {12}, rank));
    return store;
}

class BoardsRig
{
public:
    BoardsRig(std::unique_ptr<LobbyStore> store, GameMode mode = kGameModeLocal, bool inMatch = false)
        : service(std::move(store), LobbyServiceLimits{}, 0), game(service.AddGame(kPlayer, "me")),
          online(game, [] { return std::make_shared<RoomContext>(); }), rig(2)
    {
        // No replay verifies here: the boards take the pending result as it comes.
        service.service->TakeUnverifiedUploads();
        service.Pump();
        online.SetStopwatches(clock);
        if (inMatch)
        {
            controller = &rig.Start(mode, {kSlotLocalHuman, mode == kGameModeOnline ? kSlotPublicOnline
                                                                                   : kSlotComputerSkilled});
            controller->Update();
            OwnedPtr<MatchController> owned(rig.controller.release());
            rig.game.StartMatch(owned);
            rig.game.Update();
        }
        rig.game.SetOnlineSystem(&online);
        auto recording = std::make_unique<RecordingMenuView>();
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        MenuScreenFactory factory(rig.game);
        for (ScreenId id : {kScreenMyProgress, kScreenScoreboards})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        rig.screens.Activate();
        rig.screens.SwitchScreen(kScreenMyProgress);
    }
    ~BoardsRig()
    {
        rig.screens.SwitchScreen(kScreenMyProgress);
        if (controller != nullptr)
        {
            OwnedPtr<MatchController> none;
            rig.game.StartMatch(none);
        }
    }
    BoardsRig(const BoardsRig&) = delete;
    BoardsRig& operator=(const BoardsRig&) = delete;

    ScoreboardsScreen& Boards() const
    {
        return *static_cast<ScoreboardsScreen*>(rig.screens.GetScreen(kScreenScoreboards));
    }
    // Service and screen in turn until a page shows (or the screen gave up).
    bool Settle()
    {
        return PumpUntil(
            [this]
            {
                // The names the service does not know are given up after a few seconds of this clock.
                clock.Advance(0.25);
                service.Step();
                rig.screens.Update(0.0f);
            },
            [this]
            {
                const int32_t state = Boards().GetState();
                return state == ScoreboardsScreen::kStateShowing || state == ScoreboardsScreen::kStateError;
            });
    }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }
    bool Saw(const std::string& call) const
    {
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }

    NetTest::ManualClock clock;
    ServiceRig service;
    NetworkPlatformServices& game;
    OnlineSystem online;
    ControllerRig rig;
    ScriptedController* controller = nullptr;
    RecordingMenuView* view = nullptr;
};

// The rig's progress and scoreboards screens on a recording view over that online system, the
// scoreboards entered.
RecordingMenuView* EnterBoardsOffline(ControllerRig& rig, OnlineSystem& online)
{
    rig.game.SetOnlineSystem(&online);
    auto recording = std::make_unique<RecordingMenuView>();
    RecordingMenuView* view = recording.get();
    rig.screens.UseMovieView(std::move(recording));
    MenuScreenFactory factory(rig.game);
    for (ScreenId id : {kScreenMyProgress, kScreenScoreboards})
    {
        rig.screens.SetScreen(id, factory.CreateScreen(id));
    }
    rig.screens.Activate();
    rig.screens.SwitchScreen(kScreenScoreboards);
    return view;
}

// Without a lobby service the screen shows why there are no boards (a score button does nothing
// meanwhile) and Continue goes back to the progress.
void ExpectTheOfflineNotice(ControllerRig& rig, bool pressAScoreButton)
{
    LocalPlatformServices offline(nullptr, 9, "offline");
    OnlineSystem online(offline, [] { return std::make_shared<RoomContext>(); });
    RecordingMenuView* view = EnterBoardsOffline(rig, online);
    auto& screen = *static_cast<ScoreboardsScreen*>(rig.screens.GetScreen(kScreenScoreboards));
    for (int frame = 0; frame < 200 && screen.GetState() != ScoreboardsScreen::kStateError; ++frame)
    {
        offline.RunCallbacks();
        rig.screens.Update(0.0f);
    }
    ASSERT_EQ(screen.GetState(), ScoreboardsScreen::kStateError);
    EXPECT_NE(std::find(view->calls.begin(), view->calls.end(),
                        "frmLargeCustomDialog.txt.text = u\"Label_ScoreboardsNeedOnlineService\""),
              view->calls.end());
    EXPECT_FALSE(rig.game.IsPendingRequestBlocked());
    if (pressAScoreButton)
    {
        rig.screens.OnButtonReleased(String("btnGlobal"));
        EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenScoreboards);
    }
    rig.screens.OnButtonReleased(String("btnRight"));
    EXPECT_EQ(rig.screens.GetCurrentScreen(), kScreenMyProgress);
    // The match lets go of the online system before it goes.
    OwnedPtr<MatchController> none;
    rig.game.StartMatch(none);
}

TEST(ScoreboardsScreen, OpensOnTheOwnPageWithTheOwnRowAndPagesToTheEnds)
{
    TemporaryFolder folder;
    BoardsRig boards(FilledStore(folder, 99, 57));
    boards.Release("btnScoreboards");
    ASSERT_EQ(boards.rig.screens.GetCurrentScreen(), kScreenScoreboards);
    EXPECT_TRUE(boards.rig.game.IsPendingRequestBlocked()) << "blocked while the report and download run";
    ASSERT_TRUE(boards.Settle());
    EXPECT_FALSE(boards.rig.game.IsPendingRequestBlocked());
    ScoreboardsScreen& screen = boards.Boards();
    EXPECT_EQ(screen.GetBoard(), 0);
    EXPECT_EQ(screen.GetPage(), 5) << "ranks 51 to 60";
    EXPECT_EQ(screen.GetHighlightedItem(), 12) << "line 7";
    EXPECT_TRUE(boards.Saw("lblScoreLine7.gotoAndStop(\"HighlightedNotSelected\")"));
    EXPECT_EQ(boards.Shown("lblScoreLine7.txtRank.text"), "\"$57\"");
    EXPECT_EQ(boards.Shown("lblScoreLine7.txtOnlineID.text"), "u\"$me\"") << "a name is never a label";
    EXPECT_EQ(boards.Shown("lblScoreLine7.txtPlayed.text"), "\"$12\"");

    // The board shown, pressed again: nothing changes, not even the page.
    boards.Release("ScrollDown");
    ASSERT_TRUE(boards.Settle());
    ASSERT_EQ(screen.GetPage(), 6);
    boards.view->Take();
    boards.Release("btnGlobal");
    EXPECT_EQ(screen.GetPage(), 6);
    EXPECT_EQ(screen.GetState(), ScoreboardsScreen::kStateShowing);
    EXPECT_FALSE(boards.Saw("lblScoreLine1.txtRank.text = \"$1\""));

    // The last page's last rank is the total: "ScrollDown" goes unavailable and does nothing more.
    for (int i = 0; i < 3; ++i)
    {
        boards.Release("ScrollDown");
        ASSERT_TRUE(boards.Settle());
    }
    EXPECT_EQ(screen.GetPage(), 9);
    EXPECT_TRUE(screen.IsLastPage());
    EXPECT_TRUE(boards.Saw("ScrollDown.gotoAndStop(\"Unavailable\")"));
    boards.Release("ScrollDown");
    EXPECT_EQ(screen.GetPage(), 9);
    EXPECT_EQ(boards.Shown("lblScoreLine1.txtRank.text"), "\"$91\"");

    // The top button goes to page 0, where "ScrollUp" is unavailable.
    boards.view->Take();
    boards.Release("btnSquare");
    ASSERT_TRUE(boards.Settle());
    EXPECT_EQ(screen.GetPage(), 0);
    EXPECT_TRUE(boards.Saw("ScrollUp.gotoAndStop(\"Unavailable\")"));
    boards.Release("ScrollUp");
    EXPECT_EQ(screen.GetPage(), 0);
}

// A ranked three-player result left in "00002.bin" is uploaded before the boards are read: the
// three-player board, empty before, holds the player's entry of one match.
TEST(ScoreboardsScreen, APendingResultIsSettledBeforeTheBoardsShow)
{
    // Three players: (1200, 90, 10), the local (1000, 80, 0), (900, 100, 50); the local becomes
    // (1009, 82, 1) on the three-player board.
    const CloudTest::Bytes threePlayers = {0x03, 0x00, 0xB0, 0x04, 0x5A, 0x0A, 0x00, 0x00, 0x00,
                                           0x01, 0xE8, 0x03, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x84, 0x03, 0x64, 0x32, 0x00, 0x00, 0x00};
    CloudTest::CloudFolder cloud;
    cloud.WriteRaw("00002.bin", CloudTest::Framed(threePlayers));
    TemporaryFolder folder;
    BoardsRig boards(FilledStore(folder, 20, 4));
    boards.Release("btnScoreboards");
    ASSERT_TRUE(boards.Settle());
    EXPECT_EQ(cloud.ReadRaw("00002.bin"), CloudTest::Framed({})) << "cleared once uploaded";
    boards.Release("btn3Player");
    ASSERT_TRUE(boards.Settle());
    EXPECT_EQ(boards.Boards().GetHighlightedItem(), 6) << "the only entry";
    EXPECT_EQ(boards.Shown("lblScoreLine1.txtRank.text"), "\"$1\"");
    EXPECT_EQ(boards.Shown("lblScoreLine1.txtPlayed.text"), "\"$1\"") << "the one match recorded";
    EXPECT_EQ(boards.Shown("lblScoreLine2.txtRank.text"), "u\"\"");
}

TEST(ScoreboardsScreen, ABoardWithoutThePlayerOpensOnPageZeroWithNothingHighlighted)
{
    TemporaryFolder folder;
    BoardsRig boards(FilledStore(folder, 30, 3));
    boards.Release("btnScoreboards");
    ASSERT_TRUE(boards.Settle());
    boards.view->Take();
    boards.Release("btn2Player");
    ASSERT_TRUE(boards.Settle());
    ScoreboardsScreen& screen = boards.Boards();
    EXPECT_EQ(screen.GetBoard(), 1);
    EXPECT_EQ(screen.GetPage(), 0);
    EXPECT_EQ(screen.GetHighlightedItem(), 1) << "the board's button, no score line";
    for (int line = 1; line <= 10; ++line)
    {
        EXPECT_FALSE(boards.Saw("lblScoreLine" + std::to_string(line) + ".gotoAndStop(\"HighlightedNotSelected\")"));
    }
    EXPECT_EQ(boards.Shown("lblScoreLine1.txtRank.text"), "\"$1\"");
}

TEST(ScoreboardsScreen, AnOnlineMatchRunsNoReportAndAFailedDownloadReturnsToProgress)
{
    {
        TemporaryFolder folder;
        BoardsRig boards(FilledStore(folder, 5, 2), kGameModeOnline, true);
        boards.rig.screens.SwitchScreen(kScreenScoreboards);
        EXPECT_FALSE(boards.Boards().IsReporting());
        ASSERT_TRUE(boards.Settle());
        EXPECT_EQ(boards.Boards().GetHighlightedItem(), 7);
    }
    // Without a lobby service the boards are never found (in an online match, so without a report):
    // the player is told that no online service is reached.
    ControllerRig rig(2);
    ScriptedController* controller = &rig.Start(kGameModeOnline, {kSlotLocalHuman, kSlotPublicOnline});
    controller->Update();
    OwnedPtr<MatchController> owned(rig.controller.release());
    rig.game.StartMatch(owned);
    rig.game.Update();
    ExpectTheOfflineNotice(rig, true);
}

// In the front end of a game that plays offline: the report runs, then the screen says why there are
// no boards, and Continue goes back to the progress.
TEST(ScoreboardsScreen, OfflineTheScreenSaysNoOnlineServiceIsReached)
{
    ControllerRig rig(2);
    ExpectTheOfflineNotice(rig, false);
}
} // namespace
