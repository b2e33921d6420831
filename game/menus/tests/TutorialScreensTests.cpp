// The tutorial menu's lesson buttons by saved progress, and the two screens over a lesson that
// wait for the HUD's information and warning popups.
#include "menus/TutorialScreens.h"

#include "events/EventTypes.h"
#include "match/MatchTutorialHost.h"
#include "match/tests/ControllerTestSupport.h"
#include "model/tests/GamePropertiesFixture.h"
#include "model/MatchSession.h"
#include "progress/GameEventListener.h"
#include "progress/PlayerProgress.h"
#include "progress/TutorialBoard.h"
#include "progress/TutorialTask.h"
#include "progress/TutorialTasks.h"
#include "ui/tests/HudTestSupport.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Follows a tutorial lesson from the menu button that starts it, through its information and
// warning popups, to the saved progress and the next lesson. LessonInTheGame hands a running match
// to the game and records both the menu view and the HUD's view. The tests then raise HUD button
// releases and match events by hand and check the current screen, the game's state and the popups
// reported closed. Progress and lesson numbers are not button numbers, since some lessons have no
// button, so the conversions between them are checked first.
TEST(TutorialMenu, HighestButtonByProgressAndTheLessonsWithoutOne)
{
    // The index is the progress and the value the last button unlocked. Progress 1 and 2 share
    // button 1, and 3 and 4 share button 2, because lessons 2 and 4 have no button of their own.
    const int32_t expected[] = {0, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int32_t progress = 0; progress < 12; ++progress)
    {
        EXPECT_EQ(TutorialProgressToButton(progress), expected[progress]) << progress;
    }
    std::vector<int32_t> lessons;
    for (int32_t button = 0; button < kTutorialLessonButtons; ++button)
    {
        lessons.push_back(TutorialButtonToLevel(button));
    }
    EXPECT_EQ(lessons, (std::vector<int32_t>{0, 1, 3, 5, 6, 7, 8, 9, 10, 11}));
}

// A tutorial lesson the game owns, its screens in their slots, drawn on recording views.
class LessonInTheGame
{
public:
    LessonInTheGame() : rig(2)
    {
        // The closing 4 is the lesson the match is played for; the expected next lesson 5 and the
        // restart of lesson 4 both depend on it.
        controller = &rig.Start(kGameModeTutorial, {kSlotLocalHuman, kSlotComputerSkilled}, kTimeLimit60, 0, 4);
        controller->Update();
        OwnedPtr<MatchController> owned(rig.controller.release());
        // The game owns the match from here on; the controller pointer stays good until the
        // destructor ends the match.
        rig.game.StartMatch(owned);
        auto recording = std::make_unique<RecordingMenuView>();
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        hud.InitialiseHud(controller);
        // Set before the factory makes the screens, so they listen to this HUD. The controller was
        // made earlier, and what it built for itself still listens to rig.ui.
        rig.game.SetUiSystem(&hud);
        MenuScreenFactory factory(rig.game);
        for (ScreenId id : {kScreenTutorialMenu, kScreenTutorialInfo, kScreenTutorialFail})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
        // The listener group shares ownership of the listener; closed only borrows it and is good
        // for as long as the match lives.
        controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(closed = new ClosedPopups()));
        // Called for its side effect: it empties the record, so a test sees just the calls made
        // after the set-up.
        hud.view->Take();
    }
    // The hud member is destroyed before rig, so the game is pointed back at the rig's own UI
    // first. The match ends next, while everything it refers to is still alive.
    ~LessonInTheGame()
    {
        rig.game.SetUiSystem(&rig.ui);
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
    }
    LessonInTheGame(const LessonInTheGame&) = delete;
    LessonInTheGame& operator=(const LessonInTheGame&) = delete;

    class ClosedPopups final : public GameEventListener
    {
    public:
        // The tests expect 0 for the information popup and 1 for the warning popup.
        void OnTutorialPopupClosed(int32_t which) override { popups.push_back(which); }
        std::vector<int32_t> popups;
    };

    bool ViewCalled(const std::string& call) const
    {
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }

    ControllerRig rig;
    ScriptedController* controller = nullptr;
    RecordingMenuView* view = nullptr;
    TestUiSystem hud;
    ClosedPopups* closed = nullptr;
};

// In button order, so the index is the button number and not the lesson: index 2,
// btnBuildHarvester, starts lesson 3.
const char* const kClips[] = {"btnIntroduction", "btnMoveWalker", "btnBuildHarvester", "btnSelfDestruct",
                              "btnBuildArmory",  "btnBuildWalker", "btnFireCannon",     "btnBuildCannon",
                              "btnBuildAmmo",    "btnBuildCarrier"};

TEST(TutorialMenu, ButtonsFollowTheSavedProgressAndOnlyAvailableOnesStartALesson)
{
    struct Case
    {
        int32_t progress;
        int32_t highest;
    };
    // The pairs agree with the table in the first test: progress 2 still ends at button 1, and 11
    // unlocks all ten.
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{3, 2}, Case{11, 9}})
    {
        SCOPED_TRACE(c.progress);
        LessonInTheGame lesson;
        // Set before the screen is switched to, since the button frames are chosen as it opens.
        SaveManager::Instance()->GetPlayerProgress()->SetTutorialProgress(c.progress);
        lesson.rig.screens.SwitchScreen(kScreenTutorialMenu);
        for (int32_t i = 0; i < kTutorialLessonButtons; ++i)
        {
            const std::string frame = i <= c.highest ? "\"NotSet\"" : "\"Unavailable\"";
            EXPECT_TRUE(lesson.ViewCalled(std::string(kClips[i]) + ".gotoAndStop(" + frame + ")")) << kClips[i];
        }

        // Every description shows, the locked lessons' too; nothing starts from a locked button.
        lesson.rig.game.SetState(kGameStateInMatch);
        const int32_t before = lesson.rig.game.GetTutorialLesson();
        for (int32_t i = 0; i < kTutorialLessonButtons; ++i)
        {
            // Emptied for each button, so that what is found afterwards was written by this
            // roll-over.
            lesson.view->variables.clear();
            lesson.rig.screens.OnButtonCommand("ButtonRolledOver", String(kClips[i]));
            EXPECT_FALSE(lesson.view->variables.empty()) << kClips[i];
            if (i > c.highest)
            {
                lesson.rig.screens.OnButtonReleased(String(kClips[i]));
                EXPECT_EQ(lesson.rig.game.GetState(), kGameStateInMatch) << kClips[i];
                EXPECT_EQ(lesson.rig.game.GetTutorialLesson(), before) << kClips[i];
            }
        }
        // The unlocked button comes last because it changes the game's state, which the checks on
        // the locked ones need unchanged.
        lesson.rig.screens.OnButtonReleased(String(kClips[c.highest]));
        EXPECT_EQ(lesson.rig.game.GetState(), kGameStateLeaveToTutorialLesson);
        EXPECT_EQ(lesson.rig.game.GetTutorialLesson(), TutorialButtonToLevel(c.highest));
    }
}

TEST(TutorialPopups, InfoScreenShowsTheLessonsFrameUntilContinue)
{
    LessonInTheGame lesson;
    lesson.controller->GetMatchSession()->SetTutorialInfoText(String("Info_Step1"));
    lesson.controller->OpenTutorialInfoScreen();
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenTutorialInfo);
    // The movie may be sent to its empty frame in either way; what matters is that the menu view
    // shows nothing over the HUD's popup.
    EXPECT_TRUE(lesson.ViewCalled("goto Empty") || lesson.ViewCalled("gotoAndStop(\"Empty\")"));
    const std::vector<std::string> shown = lesson.hud.view->Take();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "_root.tutorialInfoPopup.gotoAndStop(\"Info_Step1\")"),
              shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "_root.tutorialInfoPopup._visible = true"), shown.end());

    // This button belongs to the warning popup, so here it must neither close the screen nor
    // report anything.
    lesson.hud.GetReleasedSignal().Emit(String("btnCenter"));
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenTutorialInfo);
    EXPECT_TRUE(lesson.closed->popups.empty());

    // Moved away from playing on purpose, so that the playing state found below is the work of the
    // closing.
    lesson.controller->SetState(kMatchStateWatching);
    lesson.hud.GetReleasedSignal().Emit(String("btnContinue"));
    // The record was emptied when shown was taken, so this also proves that the popup is hidden
    // exactly once.
    EXPECT_EQ(lesson.hud.view->Matching("_root.tutorialInfoPopup._visible"),
              std::vector<std::string>{"_root.tutorialInfoPopup._visible = false"});
    EXPECT_EQ(lesson.controller->GetState(), kMatchStatePlaying);
    EXPECT_FALSE(lesson.controller->IsPausedByScreen());
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenEmpty);
    EXPECT_EQ(lesson.closed->popups, std::vector<int32_t>{0});
}

int g_alerts = 0;

void CountAlert(const char* name)
{
    // Compares the text and not the pointer, and lets other cues pass uncounted.
    if (std::string(name) == "interface_tutorial_fail_alert")
    {
        ++g_alerts;
    }
}

TEST(TutorialPopups, WarningScreenShowsTheWarningFrameAlertsOnceAndCloses)
{
    g_alerts = 0;
    // The cue player is shared by all fail screens, so the one before is kept and put back at the
    // end of the test.
    const TutorialFailScreen::CuePlayer previous = TutorialFailScreen::SetCuePlayer(&CountAlert);
    LessonInTheGame lesson;
    lesson.controller->GetMatchSession()->SetWarningText(String("Label_WarningPopupLoseTileToTheEnemyText"));
    lesson.controller->OpenTutorialFailScreen();
    const std::vector<std::string> shown = lesson.hud.view->Take();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "_root.tutorialErrorPopup.gotoAndStop(\"Warning\")"),
              shown.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "_root.tutorialErrorPopup.gotoAndStop(\"Fail\")"), 0);
    EXPECT_EQ(g_alerts, 1);

    // The reverse of the information popup: btnContinue is ignored and btnCenter closes.
    lesson.hud.GetReleasedSignal().Emit(String("btnContinue"));
    EXPECT_TRUE(lesson.closed->popups.empty());
    lesson.hud.GetReleasedSignal().Emit(String("btnCenter"));
    EXPECT_EQ(lesson.hud.view->Matching("_root.tutorialErrorPopup._visible"),
              std::vector<std::string>{"_root.tutorialErrorPopup._visible = false"});
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenEmpty);
    EXPECT_EQ(lesson.controller->GetState(), kMatchStatePlaying);
    EXPECT_EQ(lesson.closed->popups, std::vector<int32_t>{1});
    // Checked again after closing, since the alert belongs to the opening alone.
    EXPECT_EQ(g_alerts, 1);
    TutorialFailScreen::SetCuePlayer(previous);
}

} // namespace

namespace
{

// A lesson over the match: its step opens the information screen; closing it shows the task;
// each opponent turn plays one walk; a walk onto open land completes the lesson.
class WalkLesson final : public TutorialTask
{
public:
    WalkLesson(MatchController& match, TutorialHost& host) : TutorialTask(&match, host), m_match(match) {}

    void ShowLessonInfo() override {}
    void MatchStarted() override { ScheduleStep(0.0f, String("Info_Walk")); }
    void InfoClosed() override { ShowTask(String("Task_Walk"), String(""), String("")); }
    void TurnStarted(int32_t player) override
    {
        const MatchSession& session = *m_match.GetMatchSession();
        Vector<ScriptedAction> turn = PlanTurn(session, player, kPlanExpand);
        // Counted before the turn is handed on, so the test can tell a plan that came out empty
        // from one that was never posted.
        planned += static_cast<int32_t>(turn.Size());
        PostScriptedTurn(player, turn);
    }
    // The arguments are not looked at: any move reported ends the task and then the lesson.
    int32_t UnitsMoved(int32_t, int32_t, bool) override
    {
        CompleteTask();
        CompleteLesson();
        return 0;
    }
    int32_t BarrackBuilt(int32_t) override { return 0; }
    int32_t AutoHarvestDone(int32_t) override { return 0; }
    int32_t PowerHarvest(int32_t) override { return 0; }
    int32_t ShellImpact(int32_t, int32_t) override { return 0; }
    int32_t CannonBuilt(int32_t) override { return 0; }

    int32_t planned = 0;

private:
    // Only a reference, so the match must outlive this task; it does, as the match's listener
    // group holds the task.
    MatchController& m_match;
};

TEST(TutorialLesson, InformationTaskOpponentTurnAndCompletion)
{
    // Outlives the match, as the controller's own host does.
    std::optional<MatchTutorialHost> host;
    LessonInTheGame lesson;
    // The next lesson at once after the save, without waiting on the clock.
    ScopedGameProperties properties;
    properties.session.m_tutorialTimeAfterCompletion = 0.0f;
    // The host needs the controller, which exists only once the lesson is built. The optional lets
    // it be declared earlier, and so destroyed later, yet filled here.
    host.emplace(*lesson.controller);
    auto* walk = new WalkLesson(*lesson.controller, *host);
    lesson.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(walk));

    lesson.controller->GetListenerGroup()->OnMatchStarted();
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenTutorialInfo);
    EXPECT_EQ(lesson.hud.view->Matching("_root.tutorialInfoPopup.gotoAndStop"),
              std::vector<std::string>{"_root.tutorialInfoPopup.gotoAndStop(\"Info_Walk\")"});

    lesson.hud.GetReleasedSignal().Emit(String("btnContinue"));
    EXPECT_EQ(lesson.controller->GetState(), kMatchStatePlaying);
    EXPECT_EQ(lesson.rig.screens.GetCurrentScreen(), kScreenEmpty);
    EXPECT_EQ(lesson.closed->popups, std::vector<int32_t>{0});
    EXPECT_FALSE(lesson.hud.view->Matching("_root.tutorialPanel").empty());

    // The opponent's turn: its walk is posted as one scripted turn of that player; the move's end
    // completes the lesson.
    const uint32_t saved = lesson.rig.SavedProgress();
    MatchSession& session = *lesson.controller->GetMatchSession();
    // No turn is played out in this test, so the session is told by hand that the opponent is to
    // move before the turn's start is announced.
    session.SetCurrentPlayer(1);
    lesson.controller->GetListenerGroup()->OnTurnStarted(1);
    // Stops here on an empty plan, with which the search for a posted turn would prove little.
    ASSERT_GT(walk->planned, 0);
    bool posted = false;
    for (ActionEntry* entry = lesson.controller->GetEventQueue()->GetScheduler(1)->GetFirstEntry(); entry != nullptr;
         entry = entry->next)
    {
        posted = posted || entry->event->GetEventType() == kScriptedTurnEvent;
    }
    EXPECT_TRUE(posted);
    // The end of the move is announced directly, without waiting for the posted walk to be carried
    // out.
    lesson.controller->GetListenerGroup()->OnUnitsMoved(0, 1, false);
    // The write ends in the save manager's frames; the next lesson follows it.
    for (int frame = 0; frame < 100 && lesson.rig.game.GetState() == kGameStateInMatch; ++frame)
    {
        SaveManager::Instance()->Update(0.1f);
        lesson.controller->Update();
    }
    EXPECT_TRUE(walk->IsFinished());
    // Finishing lesson 4 stores 5, the number of the lesson to play next.
    EXPECT_EQ(SaveManager::Instance()->GetPlayerProgress()->GetTutorialProgress(), 5);
    EXPECT_GT(lesson.rig.SavedProgress(), saved);
    EXPECT_EQ(lesson.rig.game.GetState(), kGameStateLeaveToTutorialLesson);
    EXPECT_EQ(lesson.rig.game.GetTutorialLesson(), 5);
}

} // namespace

namespace
{

// The lesson the controller made for the map (lesson 4): lost, its popup's centre button plays it
// again; the last lesson's trophies check leaves for the campaign.
TEST(TutorialLesson, TheCentreButtonRestartsALostLessonAndTheTrophiesCheckLeavesForTheCampaign)
{
    LessonInTheGame lesson;
    ScopedGameProperties properties;
    // With both waits at zero the test does not have to let any time pass between the steps.
    properties.session.m_tutorialTimeAfterPopup = 0.0f;
    properties.session.m_tutorialTimeAfterTask = 0.0f;
    MenuScreenFactory factory(lesson.rig.game);
    // The fixture fills just the tutorial's own three slots, so this screen is added here.
    lesson.rig.screens.SetScreen(kScreenCheckingTrophies, factory.CreateScreen(kScreenCheckingTrophies));

    lesson.controller->GetListenerGroup()->OnMatchStarted();
    lesson.hud.GetReleasedSignal().Emit(String("btnContinue"));
    MatchSession& session = *lesson.controller->GetMatchSession();
    // Collapsing every tile of player 0 leaves that player without land. Ownership is asked first
    // because a tile may have no owner.
    for (uint32_t i = 0; i < session.GetBoard()->GetNumTiles(); ++i)
    {
        Tile& tile = *session.GetBoard()->GetTile(i);
        if (tile.HasOwner() && tile.GetOwner() == 0)
        {
            tile.Collapse();
        }
    }
    // The loss is noticed when the lesson next hears of an event, so one is raised for the player.
    lesson.controller->GetListenerGroup()->OnAutoHarvestDone(0);
    EXPECT_FALSE(lesson.hud.view->Matching("_root.tutorialErrorPopup").empty());
    // The popup's waiter listens to the HUD the lesson was made with.
    lesson.rig.ui.GetReleasedSignal().Emit(String("btnCenter"));
    EXPECT_EQ(lesson.rig.game.GetState(), kGameStateLeaveToTutorialLesson);
    // The same lesson again, where completing it would have led to 5.
    EXPECT_EQ(lesson.rig.game.GetTutorialLesson(), 4);

    LessonInTheGame last;
    MenuScreenFactory lastFactory(last.rig.game);
    last.rig.screens.SetScreen(kScreenCheckingTrophies, lastFactory.CreateScreen(kScreenCheckingTrophies));
    last.controller->OpenCheckingTrophiesScreen();
    EXPECT_EQ(last.rig.screens.GetCurrentScreen(), kScreenCheckingTrophies);
    // The check passes its three steps, each after the notices of the one before.
    for (int frame = 0; frame < 8 && last.rig.game.GetState() != kGameStateLeaveToCampaign; ++frame)
    {
        last.rig.screens.Update(0.1f);
        // A step waits until the notices of the one before have gone, so the queue is run dry in
        // each round, ten seconds at a time.
        while (GetNotificationQueue().IsActive())
        {
            GetNotificationQueue().Update(10.0f, NullLevelSceneHud::Instance());
        }
    }
    EXPECT_EQ(last.rig.game.GetState(), kGameStateLeaveToCampaign);
}

} // namespace
