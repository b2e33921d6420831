// The screens over a match: the pause menu driven as the player drives it (the opening press, the
// question that holds the keys, its No and its Yes, the way out of an online match's room), and the
// rows of the results and of the standings an eliminated player watches.
#include "menus/MenuScreens.h"

#include "Core/PausableTimer.h"
#include "menus/CampaignScreen.h"
#include "menus/FrontEndScreens.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "lobby/OnlineQueue.h"
#include "lobby/tests/OnlineRoomRig.h"
#include "match/RematchRequest.h"
#include "progress/PlayerProgress.h"
#include "ui/tests/StringTableTestSupport.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "world/LevelScene.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"
#include "match/tests/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kHuman = kSlotLocalHuman;
constexpr int32_t kComputer = kSlotComputerSkilled;
constexpr int32_t kRemote = kSlotPublicOnline;

// A match that the game owns, as the screens find it, drawn on a recording view.
class MatchInTheGame
{
public:
    // Without an online system given, the rig's counting one.
    MatchInTheGame(GameMode mode, const std::vector<int32_t>& kinds, int32_t campaignMap = 0, int32_t storyPhase = 0,
                   bool queued = true, OnlineSystem* online = nullptr)
        : rig(static_cast<uint32_t>(kinds.size()))
    {
        // Replaced before the match is started, so that the match begins with the system the test
        // watches.
        if (online != nullptr)
        {
            rig.game.SetOnlineSystem(online);
        }
        rig.queuedMatch = queued;
        controller = &rig.Start(mode, kinds, kTimeLimit60, storyPhase, campaignMap, campaignMap);
        controller->Update();
        // Ownership moves from the rig through the OwnedPtr to the game. The rig must let go of
        // the controller here, or two owners would destroy it.
        OwnedPtr<MatchController> owned(rig.controller.release());
        rig.game.StartMatch(owned);
        // The game's first frame with the match takes the start over, as a running game does before
        // any menu can open; a start still pending would turn a later leave back into the match.
        rig.game.Update();
        auto recording = std::make_unique<RecordingMenuView>();
        // The recording view is put in after the start, so its calls and variables begin with the
        // menus and hold nothing from the opening of the match.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
    }
    ~MatchInTheGame()
    {
        // Handing over an empty pointer makes the game drop the match while the rest of the rig is
        // still there.
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
    }
    MatchInTheGame(const MatchInTheGame&) = delete;
    MatchInTheGame& operator=(const MatchInTheGame&) = delete;

    // The text a variable of the view was last given.
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }

    ControllerRig rig;
    // Borrowed from the game, which owns the match. Once an update has taken the match down, as
    // after leaving to the main menu, it must not be used.
    ScriptedController* controller = nullptr;
    RecordingMenuView* view = nullptr;
};

// The pause screen in its slot, opened by an Escape press that is still the frame's press when the
// menu first updates.
class PausedMatch : public MatchInTheGame
{
public:
    PausedMatch(GameMode mode, const std::vector<int32_t>& kinds) : MatchInTheGame(mode, kinds)
    {
        // The screen has to be in its slot before the pause request is checked, since that check
        // is what opens it.
        rig.screens.SetScreen(kScreenPause, SharedPtr<Screen>(pause = new PauseScreen(rig.game)));
        ScriptedEscape escape;
        escape.Press(rig.input);
        controller->CheckPauseRequest();
        // The update runs while the opening press still counts as pressed. A menu that took it for
        // a new one would close itself at once.
        rig.screens.Update(0.0f);
    }

    // A fresh Escape press and the menus' frame.
    void PressEscape()
    {
        // A new scripted key for the press, so that the menu sees a fresh one and not the rest of
        // an earlier one.
        ScriptedEscape escape;
        escape.Press(rig.input);
        rig.screens.Update(0.0f);
    }

    PauseScreen* pause = nullptr;
};

// List the recording function writes to; null while no test listens.
std::vector<int32_t>* g_pauseSounds = nullptr;
void RecordPauseSound(int32_t index)
{
    if (g_pauseSounds != nullptr)
    {
        g_pauseSounds->push_back(index);
    }
}

// The leave question is opened twice, answered No and then Yes. Between the two the match must
// remain paused and in play; after Yes it must be saved, unpaused and, one update later, gone.
TEST(PauseScreen, TheQuestionHoldsTheKeysNoKeepsThePauseAndYesLeaves)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ScreenManager& screens = match.rig.screens;
    std::vector<int32_t> sounds;
    g_pauseSounds = &sounds;
    const MenuScreenSoundPlayer before = SetMenuScreenSoundPlayer(RecordPauseSound);
    // The main menu must be in its slot, because leaving the match ends there.
    screens.SetScreen(kScreenMainMenu, SharedPtr<Screen>(new MainMenuScreen(match.rig.game)));
    ASSERT_EQ(screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(screens.IsActive()) << "the opening press does not close the menu";
    const std::string info = "frmInfoBar.txtInfoText.text";
    screens.OnButtonCommand("ButtonRolledOver", String("btnLeave"));
    EXPECT_EQ(match.Shown(info), "u\"Desc_PauseQuit\"");
    // The info bar is a clip without a description, so the missing-label text appears instead of
    // the previous one staying.
    screens.OnButtonCommand("ButtonRolledOver", String("frmInfoBar"));
    EXPECT_EQ(match.Shown(info), "u\"$NO_LABEL!\"") << "a clip outside the table";

    screens.OnButtonReleased(String("btnLeave"));
    EXPECT_EQ(match.pause->GetDialogState(), 1);
    EXPECT_EQ(match.Shown("frmLargeCustomDialog.btnRight.txt.text"), "u\"Label_Yes\"");
    // Escape would otherwise resume the match behind the question, as it does in the next test.
    match.PressEscape();
    EXPECT_TRUE(screens.IsActive()) << "Escape does nothing while the question is shown";
    EXPECT_EQ(match.pause->GetDialogState(), 1);
    screens.OnButtonCommand("ButtonRolledOver", String("btnReturn"));
    EXPECT_EQ(match.Shown(info), "u\"$NO_LABEL!\"") << "nor does rolling over an option";

    sounds.clear();
    // The left button is No. It closes the question and nothing else, so the menu, the pause and
    // the game state are looked at separately.
    screens.OnButtonReleased(String("btnLeft"));
    EXPECT_EQ(match.pause->GetDialogState(), 0);
    EXPECT_TRUE(screens.IsActive());
    EXPECT_TRUE(PausableTimer::IsPaused()) << "No keeps the match paused";
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);
    EXPECT_EQ(sounds, std::vector<int32_t>{10}) << "menu_select";

    screens.OnButtonReleased(String("btnLeave"));
    screens.OnButtonReleased(String("btnRight"));
    // Yes only sets the state. The match itself still exists until the game's next update, which
    // is why the timers and the saved progress are checked first.
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
    EXPECT_EQ(match.rig.SavedProgress(), 1u);
    EXPECT_FALSE(PausableTimer::IsPaused()) << "the timers do not wait for the next match";
    // The game's next update takes the match down and shows the main menu.
    match.rig.game.Update();
    EXPECT_EQ(match.rig.game.GetState(), kGameStateFrontEnd);
    EXPECT_FALSE(match.rig.game.HasMatchController());
    EXPECT_TRUE(screens.IsActive());
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenMainMenu);
    // The previous player goes back before the list pointer is cleared, and both before the local
    // list ends.
    SetMenuScreenSoundPlayer(before);
    g_pauseSounds = nullptr;
}

// Counterpart to the opening press: the constructor has already spent one update on that press, so
// this one is new and must close the menu, free the timers and clear the match's own pause mark.
TEST(PauseScreen, EscapeAfterTheOpeningFrameResumes)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ASSERT_TRUE(match.rig.screens.IsActive());
    match.PressEscape();
    EXPECT_FALSE(match.rig.screens.IsActive());
    EXPECT_FALSE(PausableTimer::IsPaused());
    EXPECT_FALSE(match.controller->IsPausedByScreen());
}

// The progress, how-to-play and settings buttons show available and open their screens.
TEST(PauseScreen, ItsOtherButtonsOpenTheirScreens)
{
    const struct
    {
        const char* clip;
        ScreenId target;
    } buttons[] = {{"btnMyProgress", kScreenMyProgress}, {"btnHowToPlay", kScreenHowToPlay}, {"btnSettings", kScreenSettings}};
    for (const auto& button : buttons)
    {
        PausedMatch match(kGameModeLocal, {kHuman, kComputer});
        // The look is searched among the calls recorded while the menu opened;
        // "NotSetNotHighlighted" is the frame of a button that can be pressed.
        const std::string look = std::string("_root.") + button.clip + ".gotoAndStop(\"NotSetNotHighlighted\")";
        const std::vector<std::string>& calls = match.view->calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), look), calls.end()) << look;
        const uint32_t switches = match.rig.screens.GetScreenSwitches();
        match.rig.screens.OnButtonReleased(String(button.clip));
        EXPECT_EQ(match.rig.screens.GetCurrentScreen(), button.target) << button.clip;
        // The count shows that the target was reached in one switch, without passing through
        // another screen.
        EXPECT_EQ(match.rig.screens.GetScreenSwitches(), switches + 1u) << button.clip;
    }
}

// Quitting an online match closes the menu first and leaves the room only while the match is in it.
TEST(PauseScreen, QuittingAnOnlineMatchLeavesItsRoomOnlyWhileItIsInOne)
{
    // The same way out is taken twice, once with the room still there and once after an error
    // event with code 6 has closed it. In the second round a leave request would be sent for a
    // room that no longer exists, so none may be counted.
    for (const bool roomClosed : {false, true})
    {
        PausedMatch match(kGameModeOnline, {kHuman, kRemote});
        if (roomClosed)
        {
            match.rig.online.GetEventHub().Event<OnlineEvent::Error>().Emit(6);
        }
        match.rig.screens.OnButtonReleased(String("btnLeave"));
        match.rig.screens.OnButtonReleased(String("btnRight"));
        EXPECT_FALSE(match.rig.screens.IsActive()) << roomClosed;
        EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu) << roomClosed;
        EXPECT_EQ(match.rig.online.GetLeaveRequests(), roomClosed ? 0u : 1u) << roomClosed;
    }
}
// Indexed by a player's faction, so the order must follow the faction values 0 to 3.
const char* const kFactionFrames[] = {"Kangaroo", "Empire", "Pirates", "Kartel"};

// Players out in the order given, each at the placing the match gives it: players minus those out
// with it.
void EliminateInOrder(MatchSession& session, const std::vector<uint32_t>& order)
{
    // Placings count from zero and the first one out gets the last. With four players and the
    // order 1, 3, 2, player 1 gets 3, player 3 gets 2 and player 2 gets 1; the winner's placing is
    // left alone.
    int32_t placing = static_cast<int32_t>(session.GetNumPlayers());
    for (uint32_t player : order)
    {
        session.GetPlayer(player)->SetEliminated();
        session.GetPlayer(player)->SetPlacing(--placing);
    }
}

// Watching on closes the menus and keeps the match; leaving goes to the main menu.
TEST(PostGameScreens, TheEliminatedPlayerWatchesOnOrLeaves)
{
    MatchInTheGame match(kGameModeLocal, {kHuman, kComputer, kComputer});
    EliminateInOrder(*match.controller->GetMatchSession(), {0});
    ScreenManager& screens = match.rig.screens;
    screens.SetScreen(kScreenPostGameInProgress, SharedPtr<Screen>(new PostGameInProgressScreen(match.rig.game)));
    screens.Activate();
    screens.SwitchScreen(kScreenPostGameInProgress);
    // The first press comes before any update of the screen and must be dropped; after one update
    // the same press is accepted.
    screens.OnButtonReleased(String("btnKeepWatching"));
    EXPECT_TRUE(screens.IsActive()) << "the choice waits for the notices";
    screens.Update(0.0f);
    screens.OnButtonReleased(String("btnKeepWatching"));
    EXPECT_FALSE(screens.IsActive());
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);
    // Activating again brings the same screen back, so the other choice can be tried on the same
    // match.
    screens.Activate();
    screens.OnButtonReleased(String("btnReturn"));
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
}

TEST(PostGameScreens, RowsStandByPlacingWithTheirPositionsAndTheRestHidden)
{
    const struct
    {
        ScreenId screen;
        std::vector<int32_t> kinds;
        std::vector<uint32_t> out;
        // Player of each row from the top.
        std::vector<uint32_t> rows;
        std::vector<std::string> positions;
        // Starts at the second row, as the visibility of the first is not checked: entry 0 belongs
        // to row 2. "unset" means that the screen leaves the clip as the movie has it.
        std::vector<std::string> visible;
    } cases[] = {
        {kScreenPostGameFinished, {kHuman, kComputer}, {1}, {0, 1}, {"\"Label_Winner\"", "\"$2\"", "unset", "unset"},
         {"true", "false", "false"}},
        {kScreenPostGameFinished, {kHuman, kComputer, kComputer, kComputer}, {1, 3, 2}, {0, 2, 3, 1},
         {"\"Label_Winner\"", "\"$2\"", "\"$3\"", "\"$4\""}, {"true", "true", "true"}},
        // The local player out first of three: the two still playing head the standings.
        {kScreenPostGameInProgress, {kHuman, kComputer, kComputer}, {0}, {1, 2, 0},
         {"\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"$3\"", "unset"}, {"unset", "unset", "false"}},
        {kScreenPostGameInProgress, {kHuman, kComputer, kComputer, kComputer}, {0}, {1, 2, 3, 0},
         {"\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"Label_StillPlaying\"", "\"$4\""},
         {"unset", "unset", "true"}},
    };
    for (const auto& c : cases)
    {
        MatchInTheGame match(kGameModeLocal, c.kinds);
        MatchSession& session = *match.controller->GetMatchSession();
        // For the second case the order 1, 3, 2 gives placings 3, 2 and 1, hence the rows 0, 2, 3,
        // 1. In the standings, players still in the match come first in session order.
        EliminateInOrder(session, c.out);
        // The casts give both branches the common type Screen*, which the conditional operator
        // needs.
        SharedPtr<Screen> screen(c.screen == kScreenPostGameFinished
                                     ? static_cast<Screen*>(new PostGameFinishedScreen(match.rig.game))
                                     : static_cast<Screen*>(new PostGameInProgressScreen(match.rig.game)));
        match.rig.screens.SetScreen(c.screen, screen);
        match.rig.screens.SwitchScreen(c.screen);
        // The two screens use tables of different names but the same row clips, so one loop can
        // check both.
        const std::string table = c.screen == kScreenPostGameFinished ? "frmPlayerResults" : "frmPlayerProgress";
        const std::string where = table + " of " + std::to_string(c.kinds.size());
        for (size_t row = 0; row < c.rows.size(); ++row)
        {
            const std::string clip = table + ".frmCharacter" + std::to_string(row + 1);
            // The row is recognised by the faction picture of the player expected there.
            const int32_t faction = static_cast<int32_t>(session.GetPlayer(c.rows[row])->GetFaction());
            const std::string shows = clip + ".frmCharacterDisplay.gotoAndStop(\"" + kFactionFrames[faction] + "\")";
            EXPECT_NE(std::find(match.view->calls.begin(), match.view->calls.end(), shows), match.view->calls.end())
                << where << ": " << shows;
        }
        // All four rows are looked at, including those beyond the number of players, which must be
        // without a position.
        for (size_t row = 0; row < 4; ++row)
        {
            const std::string clip = table + ".frmCharacter" + std::to_string(row + 1);
            EXPECT_EQ(match.Shown(clip + ".txtPosition.text"), c.positions[row]) << where << " row " << row + 1;
            if (row > 0)
            {
                EXPECT_EQ(match.Shown(clip + "._visible"), c.visible[row - 1]) << where << " row " << row + 1;
            }
        }
    }
}
} // namespace

// The back button works in two steps: from an opened tab to the list of tabs, then out of the
// screen. The way out must lead to the pause menu it was opened from, with the menus still active.
TEST(PauseScreen, HowToPlayOpenedFromItGoesBackThere)
{
    PausedMatch match(kGameModeLocal, {kHuman, kComputer});
    ScreenManager& screens = match.rig.screens;
    screens.SetScreen(kScreenHowToPlay, SharedPtr<Screen>(new HowToPlayScreen(match.rig.game)));
    screens.OnButtonReleased(String("btnHowToPlay"));
    ASSERT_EQ(screens.GetCurrentScreen(), kScreenHowToPlay);
    screens.OnButtonReleased(String("btnTileActions"));
    screens.OnButtonReleased(String("btnCircle"));
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenHowToPlay) << "back from a tab returns to the tabs";
    screens.OnButtonReleased(String("btnCircle"));
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenPause);
    EXPECT_TRUE(screens.IsActive());
}

namespace
{
// Out of the match for good, as the rules leave a player they eliminate.
void KnockOut(MatchSession& session, const std::vector<uint32_t>& order)
{
    // The placings come first, then the killed mark for the same players; the rows test above does
    // without the mark.
    EliminateInOrder(session, order);
    for (uint32_t player : order)
    {
        session.GetPlayer(player)->SetKilled(true);
    }
}

void DrainNotices()
{
    // The queue is global and may hold several notices. Ten seconds a turn are given with a HUD
    // that draws nothing, until the queue reports that it is empty.
    while (GetNotificationQueue().IsActive())
    {
        GetNotificationQueue().Update(10.0f, NullLevelSceneHud::Instance());
    }
}

// A match whose end screens are in their slots; every match-won notice of a listener set puts one
// notice over the board, as an unlock would.
class EndedMatch : public MatchInTheGame
{
public:
    EndedMatch(GameMode mode, const std::vector<int32_t>& kinds, int32_t campaignMap = 0, int32_t storyPhase = 0,
               bool queued = true, OnlineSystem* online = nullptr)
        : MatchInTheGame(mode, kinds, campaignMap, storyPhase, queued, online)
    {
        MenuScreenFactory factory(rig.game);
        // The story screen is needed beside the two end screens, since a campaign match moves on
        // to it after the notices.
        for (ScreenId id : {kScreenPostGameFinished, kScreenPostGameInProgress, kScreenCampaignStory})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        // Notices from the start of the match would hold up the end screens, so they are cleared
        // before the hook below begins to add its own.
        DrainNotices();
        controller->onNotified = [] { LevelScene::QueueNotification(WideString(u"unlocked")); };
        // Frames take no time: a countdown moves only by the steps a test gives it, however slow the
        // build runs.
        rig.game.SetFrameTimer(nullptr);
    }
    ~EndedMatch()
    {
        // Runs before the base class lets the match go. The queue and the ranking factory are
        // global and would otherwise reach into the next test.
        DrainNotices();
        SetPostGameRankingFactory(nullptr);
    }
    EndedMatch(const EndedMatch&) = delete;
    EndedMatch& operator=(const EndedMatch&) = delete;

    MatchSession& Session() const { return *controller->GetMatchSession(); }
    void Show(ScreenId id)
    {
        // The menus are activated first, as the match has been running without them.
        rig.screens.Activate();
        rig.screens.SwitchScreen(id);
    }
    PostGameFinishedScreen& Results() const
    {
        // The unchecked cast relies on the constructor having put the results screen in this slot.
        return *static_cast<PostGameFinishedScreen*>(rig.screens.GetScreen(kScreenPostGameFinished));
    }
    // Screen frames until the screen stops giving notices, each notice gone before the next frame.
    void RunNotices(int frames = 12)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Each round first updates with a notice showing, when nothing new may be given, then
            // removes it and updates again, when at most one more set may follow. Twelve rounds
            // are more than the five sets need, so running on also shows that no sixth comes.
            const size_t given = controller->notified.size();
            if (GetNotificationQueue().IsActive())
            {
                rig.screens.Update(0.0f);
                EXPECT_EQ(controller->notified.size(), given) << "the next waits while a notice shows";
                DrainNotices();
            }
            rig.screens.Update(0.0f);
            EXPECT_LE(controller->notified.size(), given + 1) << "one set at a time";
        }
    }
    bool Said(const std::string& label) const
    {
        for (const std::string& call : view->calls)
        {
            // Searches for a part of a call in everything recorded so far. It tells that a text
            // was shown at some time, not that it is still on the screen.
            if (call.find(label) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
};

// The local player wins each of the four kinds of match and the five sets of notices run. Local
// and online matches then wait on the results, a tutorial leaves by itself, and a campaign goes to
// its story.
TEST(PostGameResults, TheNoticesComeInTurnThenEachKindOfMatchGoesItsWay)
{
    const struct
    {
        GameMode mode;
        // For the tutorial and the campaign this is the state the results screen was in when it
        // moved on, the second round of titles.
        int32_t state;
        GameState game;
        ScreenId screen;
    } cases[] = {
        {kGameModeLocal, PostGameFinishedScreen::kStateResults, kGameStateInMatch, kScreenPostGameFinished},
        {kGameModeOnline, PostGameFinishedScreen::kStateResults, kGameStateInMatch, kScreenPostGameFinished},
        {kGameModeTutorial, PostGameFinishedScreen::kStateTitlesAgain, kGameStateLeaveToCampaign, kScreenPostGameFinished},
        {kGameModeCampaign, PostGameFinishedScreen::kStateTitlesAgain, kGameStateInMatch, kScreenCampaignStory},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EndedMatch match(c.mode, {kHuman, c.mode == kGameModeOnline ? kRemote : kComputer});
        KnockOut(match.Session(), {1});
        // A pending request stands for an invitation; it must be held back while the notices run
        // and be free again afterwards.
        match.rig.game.SetPendingRequest(1);
        match.Show(kScreenPostGameFinished);
        EXPECT_FALSE(match.rig.game.HasUnblockedRequest()) << "no invitation cuts into the notices";
        EXPECT_FALSE(match.Results().IsReadingInput()) << "a press during the notices is dropped";
        match.RunNotices();
        EXPECT_EQ(match.Results().IsReadingInput(), c.state == PostGameFinishedScreen::kStateResults)
            << "an input script waits for the choice";
        // The 0 is the winner's player index. Achievements and titles are asked for twice, the
        // second time after the first titles.
        EXPECT_EQ(match.controller->notified,
                  (std::vector<std::string>{"maps 0", "achievements 0", "titles 0", "achievements 0", "titles 0"}));
        // The tutorial is left out, as it is already on its way to the campaign when the notices
        // end.
        EXPECT_TRUE(c.mode == kGameModeTutorial || match.rig.game.HasUnblockedRequest());
        EXPECT_EQ(match.Results().GetState(), c.state);
        EXPECT_EQ(match.rig.game.GetState(), c.game);
        EXPECT_EQ(match.rig.screens.GetCurrentScreen(), c.screen);
        EXPECT_EQ(match.Results().IsCountingDown(), c.mode == kGameModeOnline) << "only online counts down";
    }
}

// Online a trophy is stored by a request answered later: the results show "Label_CheckingTrophies"
// and offer no way out until it has been answered, so a player who quits from them keeps it.
TEST(PostGameResults, TrophiesUnlockedOnlineAreStoredBeforeTheResultsOfferAWayOut)
{
    LocalPlatformServices platform(nullptr, 9, "results");
    SetPlatformServices(&platform);
    // The statistics are requested and answered before the match, so the only request left open
    // later is the store of the achievement.
    RequestUserStats(AchievementManager::StatsListener());
    platform.RunCallbacks();
    {
        EndedMatch match(kGameModeOnline, {kHuman, kRemote});
        // Replaces the hook of the constructor, so it has to queue the notice itself. The set is
        // already in the list when the hook runs, which makes size 2 the first achievements set.
        match.controller->onNotified = [&]
        {
            LevelScene::QueueNotification(WideString(u"unlocked"));
            if (match.controller->notified.size() == 2)
            {
                UnlockAchievement(4); // the first achievements notice: its store is a request
            }
        };
        KnockOut(match.Session(), {1});
        match.Show(kScreenPostGameFinished);
        // The rounds run without any platform callback, so the store stays unanswered and the
        // screen must stop after the second set, however many frames pass.
        match.RunNotices();
        EXPECT_EQ(match.controller->notified, (std::vector<std::string>{"maps 0", "achievements 0"}));
        EXPECT_EQ(match.Results().GetState(), PostGameFinishedScreen::kStateAchievements) << "the store is unanswered";
        EXPECT_TRUE(match.Said("frmLargeCustomDialog.txt.text = u\"Label_CheckingTrophies\""));
        EXPECT_FALSE(match.Results().IsReadingInput()) << "no way out yet";
        EXPECT_TRUE(AchievementManager::Instance().IsBusy());

        // The answer arrives here; the remaining three sets then follow and the results open.
        platform.RunCallbacks();
        match.RunNotices();
        EXPECT_EQ(match.controller->notified.size(), 5u);
        EXPECT_EQ(match.Results().GetState(), PostGameFinishedScreen::kStateResults);
        EXPECT_FALSE(AchievementManager::Instance().IsBusy()) << "stored before the player can leave";
        EXPECT_TRUE(IsAchievementUnlocked(4));
    }
    // The match ended with the inner block. The manager goes next, and the platform last, since
    // the manager was fed by it.
    AchievementManager::DestroyInstance();
    SetPlatformServices(nullptr);
}

TEST(PostGameResults, TheOnlineCountdownRunsFromSixteenAndLeavesAtAQuarterPastFifteen)
{
    EndedMatch match(kGameModeOnline, {kHuman, kRemote});
    Vector<LocalisedText::LanguageEntry> languages;
    LocalisedText::LanguageEntry english;
    english.language = 1;
    // Singular and plural need different labels, so both are supplied; without these texts the
    // view would show the labels and not the number.
    english.tables.PushBack(MakeStringTable({{"Label_Number", u"{number}"},
                                             {"Label_1SecondBeforeMainMenu", u"one second"},
                                             {"Label_XSecondsBeforeMainMenu", u"{number} seconds"}}));
    languages.PushBack(english);
    // Set before the screen is shown, as the first countdown text is written when the notices end.
    match.rig.ui.SetLocalisedText(LocalisedText(languages));
    KnockOut(match.Session(), {1});
    match.Show(kScreenPostGameFinished);
    match.RunNotices();
    ASSERT_TRUE(match.Results().IsCountingDown());
    EXPECT_EQ(match.Shown("txtCountdown.text"), "u\"$16 seconds\"");
    // Quarter-second frames: 1 s reads the singular at 15 s, and the 61st frame (15.25 s) leaves
    // with the text at 0.
    std::vector<std::string> texts;
    // The limit of 64 lies above the expected 61, so leaving too late would show as a wrong count
    // instead of an endless loop.
    for (int quarter = 1; quarter <= 64 && match.Results().IsCountingDown(); ++quarter)
    {
        EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch) << quarter;
        // The screen is stepped directly, past the game's frame time. A quarter is exact in
        // binary, so the sums carry no rounding.
        match.Results().Step(0.25f);
        texts.push_back(match.Shown("txtCountdown.text"));
    }
    ASSERT_EQ(texts.size(), 61u);
    // Entry n is the text after (n + 1) quarters and reads the whole part of 16 minus that time.
    // Entry 0: 15.75 gives 15; entry 55: 14 s leaves 2; entry 59: 15 s leaves 1, in the singular;
    // entry 60: 0.75 gives 0, and the screen leaves.
    EXPECT_EQ(texts[0], "u\"$15 seconds\"");
    EXPECT_EQ(texts[55], "u\"$2 seconds\"");
    EXPECT_EQ(texts[59], "u\"$one second\"");
    EXPECT_EQ(texts[60], "u\"$0 seconds\"");
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
    EXPECT_FALSE(match.rig.screens.IsActive());
}
} // namespace

namespace
{
// A ranked result's submission standing in for the lobby's: the ratings are the real update of the
// match's two new players, the uploads succeed or fail as the test says.
struct ScriptedRanking final : PostGameRanking
{
    // The screen creates the object through the factory and the test does not hold it, so the
    // outcome goes in and the count of clearings comes out through static members.
    static bool fails;
    static int cleared;
    static SkillRating after;

    // Two updates are needed before the submission is finished or failed, so one frame can be
    // observed in which the screen still has to wait.
    void Update() override { ++updates; }
    bool IsDone() const override { return !fails && updates >= 2; }
    bool HasFailed() const override { return fails && updates >= 2; }
    // A default rating, which the screen shows as 800; the changes in the table are measured from
    // it.
    SkillRating GetRatingBefore() const override { return SkillRating(); }
    SkillRating GetRatingAfter() const override { return after; }
    void ClearPendingResult() override { ++cleared; }

    int updates = 0;
};
bool ScriptedRanking::fails = false;
int ScriptedRanking::cleared = 0;
SkillRating ScriptedRanking::after;

PostGameRanking* MakeScriptedRanking(MatchController&)
{
    return new ScriptedRanking();
}

SkillRating WinnerBetweenNewRatings()
{
    SkillUpdateParameters update;
    update.Add(SkillRating());
    update.Add(SkillRating());
    // Results come in the order of adding, and the first one added is the winner.
    return update.GetResults()[0];
}

TEST(PostGameResults, ARankedResultShowsTheRatingChangeAndAFailedUploadKeepsThePendingResult)
{
    // The text holds the new value and the signed change from 800: a rating of 990 shows 792,
    // hence -8. A change of zero keeps its plus sign, and a failed upload shows the same numbers
    // as a successful one.
    const struct
    {
        const char* name;
        bool fails;
        SkillRating after;
        const char* shown;
    } cases[] = {
        {"a win between new ratings", false, WinnerBetweenNewRatings(), "\"$818  (+18)\""},
        {"a drop", false, SkillRating(990, 80, 1), "\"$792  (-8)\""},
        {"no change", false, SkillRating(1000, 80, 1), "\"$800  (+0)\""},
        {"a failed upload", true, WinnerBetweenNewRatings(), "\"$818  (+18)\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndedMatch match(kGameModeOnline, {kHuman, kRemote});
        // Marks the match as ranked. This must be done before the results are shown, because the
        // screen begins the upload when it opens.
        match.controller->SetGameType(1);
        // Static members keep their values from the case before, so all three are set afresh.
        ScriptedRanking::fails = c.fails;
        ScriptedRanking::cleared = 0;
        ScriptedRanking::after = c.after;
        // Set again for every case, since the end of each EndedMatch removes the factory.
        SetPostGameRankingFactory(MakeScriptedRanking);
        KnockOut(match.Session(), {1});
        match.Show(kScreenPostGameFinished);
        EXPECT_EQ(match.Shown("btnPlayAgain._visible"), "false") << "no play again in a ranked match";
        EXPECT_EQ(match.Results().GetState(), PostGameFinishedScreen::kStateUploading);
        EXPECT_TRUE(match.Said("Label_UploadingRanking"));
        // First update of the submission: it is neither done nor failed, so no notice may have
        // been given.
        match.rig.screens.Update(0.0f);
        EXPECT_TRUE(match.controller->notified.empty()) << "the notices wait for the upload";
        // Second update: the submission settles, and the rating is shown and stored whichever way
        // it went.
        match.rig.screens.Update(0.0f);
        EXPECT_EQ(match.Shown("frmPlayerResults.frmCharacter1.txtSkillpoints.text"), c.shown);
        EXPECT_TRUE(match.Session().HasStoredRatings());
        EXPECT_EQ(ScriptedRanking::cleared, c.fails ? 0 : 1) << "the pending result is emptied only after the uploads";
        if (c.fails)
        {
            EXPECT_EQ(match.Results().GetState(), PostGameFinishedScreen::kStateUploadFailed);
            EXPECT_TRUE(match.Said("Label_UnableSubmitRanking"));
            // The left button of the failure dialog starts no notices; the right one gives up on
            // the upload and lets them begin.
            match.rig.screens.OnButtonReleased(String("btnLeft"));
            EXPECT_TRUE(match.controller->notified.empty());
            match.rig.screens.OnButtonReleased(String("btnRight"));
        }
        match.RunNotices();
        EXPECT_EQ(match.controller->notified.size(), 5u) << "the notices follow either way";
    }
    {
        SCOPED_TRACE("the lobby's own submission");
        // The factory is gone with the last case, so the screen makes the lobby's own submission.
        // The folder and platform are declared before the match and therefore outlive it.
        TemporaryFolder folder;
        StartedPlatform<TemporaryFolder> platform(folder);
        EndedMatch match(kGameModeOnline, {kHuman, kRemote});
        match.controller->SetGameType(1);
        KnockOut(match.Session(), {1});
        match.Show(kScreenPostGameFinished);
        EXPECT_EQ(match.Results().GetState(), PostGameFinishedScreen::kStateUploading);
        EXPECT_TRUE(match.controller->notified.empty());
    }
}

TEST(PostGameResults, PlayAgainByKindOfMatch)
{
    // A local match goes back to where its set-up is made (the main menu until the game room is in
    // its slot); a tutorial shows no play again and leaves for the campaign by itself.
    const struct
    {
        GameMode mode;
        const char* visible;
        const char* caption;
        GameState after;
    } cases[] = {
        {kGameModeLocal, "true", "u\"Button_PlayAgain\"", kGameStateLeaveToPostGame},
        {kGameModeTutorial, "false", "u\"Button_PlayAgain\"", kGameStateLeaveToCampaign},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Not a queued match, which would offer the queue instead of a rematch.
        EndedMatch match(c.mode, {kHuman, kComputer}, 0, 0, false);
        KnockOut(match.Session(), {1});
        match.Show(kScreenPostGameFinished);
        EXPECT_EQ(match.Shown("btnPlayAgain._visible"), c.visible);
        EXPECT_EQ(match.Shown("btnPlayAgain.txt.text"), c.caption);
        // The press falls into the notices and must be lost, not remembered, or the match would
        // leave before they are through.
        match.rig.screens.OnButtonReleased(String("btnPlayAgain"));
        EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch) << "nothing before the notices are done";
        match.RunNotices();
        // The tutorial has no button to press; its change of state comes from the notices ending.
        if (c.mode != kGameModeTutorial)
        {
            match.rig.screens.OnButtonReleased(String("btnPlayAgain"));
        }
        EXPECT_EQ(match.rig.game.GetState(), c.after);
    }
}

// Three players, of whom player 2 has already left, so the local player waits for player 1 alone.
// The network ids are 100 for the local player and 101 and 102 for the others.
TEST(PostGameResults, ARematchNeedsEveryHumanAndEndsInTheRoomClosedWhenOneLeaves)
{
    const struct
    {
        const char* name;
        // The sender of the message and the id written in it. They must agree: in the second case
        // 102 speaks for 101, and the request is ignored.
        uint64_t sender;
        uint64_t named;
        bool leaves;
        GameState after;
        int32_t state;
    } cases[] = {
        {"both ask", 101, 101, false, kGameStateLeaveToPostGame, PostGameFinishedScreen::kStateWaitingForRematch},
        {"a forged mark", 102, 101, false, kGameStateInMatch, PostGameFinishedScreen::kStateWaitingForRematch},
        {"the other leaves", 101, 101, true, kGameStateInMatch, PostGameFinishedScreen::kStateRoomClosed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndedMatch match(kGameModeOnline, {kHuman, kRemote, kRemote}, 0, 0, false);
        match.Session().GetPlayer(2)->SetLeft();
        // Player 2 is out first and gets placing 2, player 1 gets placing 1, and the local player
        // is the winner.
        KnockOut(match.Session(), {2, 1});
        match.Show(kScreenPostGameFinished);
        match.RunNotices();
        match.rig.screens.OnButtonReleased(String("btnPlayAgain"));
        // Asking sends one message on channel 1, carrying the local id in eight bytes.
        ASSERT_EQ(match.rig.online.messages.size(), 1u);
        EXPECT_EQ(match.rig.online.messages[0].first, 1u);
        EXPECT_EQ(match.rig.online.messages[0].second, (std::vector<uint8_t>{100, 0, 0, 0, 0, 0, 0, 0}))
            << "the local id, little-endian";
        EXPECT_TRUE(match.Said("Label_StartingNewMatch"));
        // The countdown text is emptied once a rematch is asked, so the wait is not cut short by
        // the clock.
        EXPECT_EQ(match.Shown("txtCountdown.text"), "u\"$\"");
        match.rig.screens.Update(0.0f);
        EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch) << "the other has not answered";
        if (c.leaves)
        {
            match.Session().GetPlayer(1)->SetLeft();
        }
        else
        {
            ByteBuffer bytes;
            bytes.AppendUInt64(c.named);
            // The reader refers to the buffer's bytes, so the buffer has to live until the event
            // has been delivered.
            ByteReader reader(bytes.GetData(), bytes.GetSize());
            match.rig.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(c.sender, 1, reader);
        }
        // Neither the mark nor the departure is acted on at once; the screen looks at the players
        // again in its update.
        match.rig.screens.Update(0.0f);
        EXPECT_EQ(match.rig.game.GetState(), c.after);
        EXPECT_EQ(match.Results().GetState(), c.state);
        // With the last other human gone there can be no rematch, so the screen offers only the
        // way to the main menu.
        if (c.leaves)
        {
            EXPECT_TRUE(match.Said("Label_GameRoomClosed"));
            match.rig.screens.OnButtonReleased(String("btnRight"));
            EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
        }
    }
}

// The rematch runs over simulated online users instead of events emitted by hand, so sending,
// channel and sender check are covered together.
TEST(PostGameResults, OverTheTwinBothAskARematchOnChannelOneAndMeetAgainInTheRoom)
{
    // User 0 is this game's machine; user 1 asks as its own results screen does; user 2, in the room
    // but not in the match, forges a mark for user 1.
    RoomTest::OnlineUsers users(3);
    users.Host();
    users.Join(1);
    users.Join(2);
    users.StartMatch(2);
    std::vector<bool> heardByOne;
    RoomTest::ListenerKeeper kept;
    // The keeper is declared after the list its listener writes to, so the listener is gone before
    // the list is.
    kept.On(users.System(1).GetEventHub().Event<OnlineEvent::SequencedMessageReceived>(),
            [&](uint64_t sender, uint32_t channel, ByteReader& reader) {
                if (channel == kRematchChannel)
                {
                    heardByOne.push_back(sender == users.Id(0) && ReadRematchRequest(sender, reader));
                }
            });
    // The match is given user 0's system in place of the rig's counting one; its messages then
    // really reach the other users.
    EndedMatch match(kGameModeOnline, {kHuman, kRemote}, 0, 0, false, &users.System(0));
    for (uint32_t i : {0u, 1u})
    {
        // The rig's own ids would not match the senders of the simulated room, and each request
        // would look forged.
        match.Session().GetPlayer(i)->SetNetworkId(users.Id(static_cast<int>(i)));
    }
    KnockOut(match.Session(), {1});
    match.Show(kScreenPostGameFinished);
    match.RunNotices();
    match.rig.screens.OnButtonReleased(String("btnPlayAgain"));
    // Delivery takes time, so the users are run until something arrives; the comparison after it
    // then rejects a second or a wrongly named mark.
    ASSERT_TRUE(users.RunUntil([&] { return !heardByOne.empty(); }));
    EXPECT_EQ(heardByOne, std::vector<bool>{true}) << "one mark, from user 0, naming user 0";

    // Sends a mark from one user naming a possibly different one, waits until user 0 has logged
    // one more message from that sender, then gives the screen a frame to act on it. Comparing
    // with the earlier count keeps an old message from passing for the new one.
    const auto ask = [&](int from, int named) {
        uint8_t bytes[kRematchRequestSize];
        WriteRematchRequest(users.Id(named), bytes);
        users.System(from).SendSequenced(kRematchChannel, bytes, sizeof bytes);
        const std::string heard = "Sequenced " + users.IdText(from) + " 1";
        const size_t before = users.Log(0).Count(heard);
        ASSERT_TRUE(users.RunUntil([&] { return users.Log(0).Count(heard) > before; }));
        match.rig.screens.Update(0.0f);
    };
    // User 2 speaks for user 1: the message arrives, but player 1 must not count as asking.
    ask(2, 1);
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch) << "a forged mark changes nothing";
    EXPECT_FALSE(match.Session().GetPlayer(1)->WantsRematch());
    ask(1, 1);
    EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToPostGame) << "back to the game room";
    // The way back keeps the lobby: both users are still in the same one and user 0 has not logged
    // leaving it.
    EXPECT_EQ(users.LobbyOf(1), users.LobbyOf(0)) << "the same room";
    EXPECT_FALSE(users.Log(0).Has("RoomLeft"));
}

TEST(PostGameResults, AQueuedMatchGoesBackToTheQueueKeepingItsRoom)
{
    // The room kept, the queue takes it over with the match's seats; a room gone, the queue searches
    // with the match's criteria.
    for (const bool lost : {false, true})
    {
        SCOPED_TRACE(lost);
        EndedMatch match(kGameModeOnline, {kHuman, kRemote});
        // The queue needs a listener for match starts; none is expected here, so it does nothing.
        struct : MatchStartListener
        {
            void OnMatchStartReceived(PendingMatchStart*&) override {}
        } starts;
        // The queue must exist before the button is pressed, as that press hands the room or the
        // criteria over to it.
        OnlineQueue::CreateInstance(match.rig.online, starts);
        KnockOut(match.Session(), {1});
        match.Show(kScreenPostGameFinished);
        EXPECT_EQ(match.Shown("btnPlayAgain.txt.text"), "u\"Button_JoinQueue\"");
        match.RunNotices();
        if (lost)
        {
            match.controller->OnOnlineNotice(6); // the room closed
        }
        match.rig.screens.OnButtonReleased(String("btnPlayAgain"));
        EXPECT_EQ(match.rig.game.GetState(), kGameStateLeaveToMainMenu);
        // No request is sent in either round: the kept room passes to the queue, and the lost one
        // is already gone.
        EXPECT_EQ(match.rig.online.GetLeaveRequests(), 0u);
        EXPECT_TRUE(match.rig.online.messages.empty()) << "no rematch is asked";
        OnlineQueue& queue = *OnlineQueue::Instance();
        EXPECT_EQ(queue.IsInGameRoom(), !lost);
        if (lost)
        {
            // Without a room the queue needs two updates before it is searching.
            queue.Update(0.0f);
            queue.Update(0.0f);
            EXPECT_EQ(queue.GetState(), QueueState::Searching);
        }
        else
        {
            // The seats are those of the match: the local player in seat 0 and the remote one,
            // with id 101, in seat 1. As both are still there, the room counts as full.
            EXPECT_EQ(queue.GetLocalSeatIndex(), 0);
            ASSERT_NE(queue.GetRoomSetup(), nullptr);
            ASSERT_TRUE(queue.GetRoomSetup()->GetSlot(1).HasPlayer());
            EXPECT_EQ(queue.GetRoomSetup()->GetSlot(1).GetPlayer()->GetSteamId(), 101u);
            EXPECT_TRUE(queue.IsRoomFull());
        }
        // Must happen in this round, because the queue refers to the listener and to the rig's
        // online system, which end with it.
        OnlineQueue::DestroyInstance();
    }
}

TEST(PostGameSpectate, TheStandingsTitlesGoToItsOwnTableAndTheNewMapsNoticeNamesNobody)
{
    EndedMatch match(kGameModeLocal, {kHuman, kComputer, kComputer});
    KnockOut(match.Session(), {0});
    match.Show(kScreenPostGameInProgress);
    // The local player was first out of three, so its title belongs in the third row.
    EXPECT_NE(match.Shown("frmPlayerProgress.frmCharacter3.txtPlayerTitle.text"), "unset");
    for (const auto& variable : match.view->variables)
    {
        // rfind with position 0 matches at the start of the name alone, so this fails for a
        // variable that begins with the results table.
        EXPECT_NE(variable.first.rfind("frmPlayerResults", 0), 0u) << variable.first;
    }
    // The standings give a single set of notices, for new maps, with -1 in place of a player
    // index.
    EXPECT_EQ(match.controller->notified, std::vector<std::string>{"maps -1"});
    match.rig.screens.OnButtonReleased(String("btnKeepWatching"));
    EXPECT_TRUE(match.rig.screens.IsActive()) << "the choice waits for the notice";
    // The notice is removed directly and one update follows, in which the screen notices that the
    // queue is empty.
    DrainNotices();
    match.rig.screens.Update(0.0f);
    match.rig.screens.OnButtonReleased(String("btnKeepWatching"));
    EXPECT_FALSE(match.rig.screens.IsActive());
    EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch) << "the match goes on";
}

// The local player is out of a campaign match while two computers play on. The standings hold
// until their notice is gone, then the story opens straight on the results, as a lost map has no
// outro.
TEST(PostGameSpectate, InACampaignTheStoryOpensOnItsResultsPageAfterTheNotices)
{
    EndedMatch match(kGameModeCampaign, {kHuman, kComputer, kComputer}, 3, 2);
    KnockOut(match.Session(), {0});
    match.Show(kScreenPostGameInProgress);
    EXPECT_EQ(match.rig.screens.GetCurrentScreen(), kScreenPostGameInProgress);
    DrainNotices();
    match.rig.screens.Update(0.0f);
    EXPECT_EQ(match.rig.screens.GetCurrentScreen(), kScreenCampaignStory);
    const auto* story = static_cast<const CampaignStoryScreen*>(match.rig.screens.GetScreen(kScreenCampaignStory));
    EXPECT_EQ(story->GetPage(), CampaignStoryScreen::kPageResults);
    EXPECT_EQ(match.Shown("campaignResults.txtNow.text"), "\"$0/6  (+0)\"") << "third of three earns nothing";
}

// The story over a campaign match: the intro before play, and after it the outro of a won map or
// the results alone, then the campaign or, after the last map, the credits.
TEST(CampaignStory, IntroOutroAndResultsPagesByMapAndOutcome)
{
    {
        // Story phase 1 stands for the intro still to be shown; Continue raises it to 2 and lets
        // the match begin its opening.
        EndedMatch match(kGameModeCampaign, {kHuman, kComputer}, 6, 1);
        match.Show(kScreenCampaignStory);
        EXPECT_TRUE(match.Said("storyPopup.gotoAndStop(\"PirateIntro\")"));
        EXPECT_EQ(match.Shown("storyPopup.txtStory.text"), "\"Campaign_PirateIntro_1\"");
        // Only the prefix of the title is checked, which does not tie the test to the name of the
        // level.
        EXPECT_EQ(match.Shown("storyPopup.txtTitle.text").rfind("\"Level_", 0), 0u);
        EXPECT_EQ(match.Shown("campaignResults._visible"), "false");
        match.rig.screens.OnButtonReleased(String("btnContinue"));
        EXPECT_EQ(match.controller->GetStoryPhase(), 2);
        EXPECT_EQ(match.controller->GetState(), kMatchStateIntro) << "the match goes on with its opening";
    }
    const struct
    {
        const char* name;
        int32_t map;
        bool won;
        // Points stored from an earlier win. The change in brackets counts against them, so a
        // second win reads 6/6 with +0.
        int32_t storedBefore;
        // Null where no outro is expected; the loop then goes directly to the results page.
        const char* key;
        const char* now;
        GameState after;
    } cases[] = {
        {"map 0 won", 0, true, 0, "\"Campaign_FreemenOutro_1\"", "\"$6/6  (+6)\"", kGameStateLeaveToCampaign},
        {"map 0 lost", 0, false, 0, nullptr, "\"$0/6  (+0)\"", kGameStateLeaveToCampaign},
        {"map 0 won again", 0, true, 6, "\"Campaign_FreemenOutro_1\"", "\"$6/6  (+0)\"", kGameStateLeaveToCampaign},
        {"the last map won", 23, true, 0, "\"Campaign_EmpireOutro_6\"", "\"$6/6  (+6)\"", kGameStateLeaveToCredits},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndedMatch match(kGameModeCampaign, {kHuman, kComputer}, c.map, 2);
        // The earlier result is kept in two places, the progress and the session, and both must
        // agree before the match ends.
        match.rig.saves.Progress().SetEmoPointsRewardedForLevel(c.map, static_cast<uint32_t>(c.storedBefore));
        match.Session().SetSavedCampaignResult(c.storedBefore);
        // The one knocked out decides the outcome: player 1 for a win, the local player 0 for a
        // loss.
        KnockOut(match.Session(), {c.won ? 1u : 0u});
        match.Show(kScreenPostGameFinished);
        match.RunNotices();
        ASSERT_EQ(match.rig.screens.GetCurrentScreen(), kScreenCampaignStory);
        const auto* story = static_cast<const CampaignStoryScreen*>(match.rig.screens.GetScreen(kScreenCampaignStory));
        if (c.key != nullptr)
        {
            EXPECT_EQ(story->GetPage(), CampaignStoryScreen::kPageOutro);
            EXPECT_EQ(match.Shown("storyPopup.txtStory.text"), c.key);
            // The movie's frame label is written "Outtro" while the text key says "Outro"; both
            // spellings have to stay as they are.
            EXPECT_TRUE(match.Said(std::string("storyPopup.gotoAndStop(\"") + (c.map == 0 ? "Freemen" : "Empire") +
                                   "Outtro\")"));
            // The first Continue turns from the outro to the results; the second, below, leaves
            // the match.
            match.rig.screens.OnButtonReleased(String("btnContinue"));
        }
        EXPECT_EQ(story->GetPage(), CampaignStoryScreen::kPageResults);
        EXPECT_EQ(match.Shown("campaignResults.txtBefore.text"), "\"$" + std::to_string(c.storedBefore) + "/6\"");
        EXPECT_EQ(match.Shown("campaignResults.txtNow.text"), c.now);
        // Turning pages must not leave the match yet. After the last Continue, map 23 goes to the
        // credits and the other cases return to the campaign.
        EXPECT_EQ(match.rig.game.GetState(), kGameStateInMatch);
        match.rig.screens.OnButtonReleased(String("btnContinue"));
        EXPECT_EQ(match.rig.game.GetState(), c.after);
    }
}
} // namespace
