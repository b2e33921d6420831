/*
 * Checks what the lessons share, through a small TestLesson: warnings, popups, HUD buttons, the
 * end-of-turn confirmation, and completion with its save. LessonRig joins match, recording host
 * and lesson. Tests call the lesson's hooks or send button names through host.released, then
 * compare the lines from host.Take(). Many warnings need two hooks in order: the first makes the
 * warning pending, and the second shows or drops it. A separate table tests the collapsible-tile
 * rule without a lesson.
 */
#include "progress/tests/TutorialTestSupport.h"

#include "model/Tile.h"
#include "progress/TutorialBoard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using tutorial_test::RecordingHost;
using tutorial_test::TestLesson;
using Log = std::vector<std::string>;

namespace
{

constexpr int kLearner = 0;
constexpr int kOpponent = 1;

// A 3 x 3 board of 1-layer land with the learner as player 0 and a computer opponent as 1.
struct LessonRig
{
    LessonRig() : match(3, 3, 2, kGameModeTutorial), host(match.Session())
    {
        // Only the completion delay needs setting here; steps and popups in these tests are given
        // their delay as an argument.
        rules.session.m_tutorialTimeAfterCompletion = 0.0f;
        match.Session().AddPlayer(0, WideString(u"learner"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        match.Session().AddPlayer(1, WideString(u"cpu"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        match.LandAll();
        lesson.emplace(host);
        // The host now points into this object, so a rig has to stay where it was built.
        host.listeners = &*lesson;
    }

    // The index of the neighbour of tile in that direction.
    uint32_t Next(uint32_t tile, uint32_t direction)
    {
        return match.GetBoard().GetNeighbour(&match.At(tile), direction)->GetIndex();
    }

    // Unlike the helper of the same name in the lesson tests, this one leaves the height of the
    // tile alone.
    Tile& Own(uint32_t tile, int owner, uint32_t soldiers)
    {
        Tile& t = match.At(tile);
        t.SetOwner(owner);
        t.SetNumTotalSoldiers(soldiers);
        t.SetNumActiveSoldiers(soldiers);
        return t;
    }

    // An opponent's move onto a learner tile of 2 soldiers that it takes: warning 1 pending.
    void OpponentTakesTile()
    {
        // Tile 4 is the centre of the 3 x 3 board and has a neighbour in all six directions. Four
        // attackers against 2 soldiers take the tile; their number must be set before
        // OnUnitsMoving, which judges the outcome.
        Own(4, kOpponent, 5);
        Own(Next(4, 0), kLearner, 2);
        match.GetPlayer(kOpponent).SetNumSoldiersToMove(4);
        lesson->OnUnitsMoving(4, static_cast<int32_t>(Next(4, 0)), false);
    }

    RulesConfig rules;
    TestMatch match;
    RecordingHost host;
    std::optional<TestLesson> lesson;
};

// The test framework builds a new object for each TEST_F, so no pending warning or log line
// carries over from one test to the next.
class LessonBoard : public ::testing::Test, public LessonRig
{
};

const std::string kLoseTile = "fail screen Label_WarningPopupLoseTileToTheEnemyText";

TEST_F(LessonBoard, PendingWarningWaitsForTheHookThatNamesIt)
{
    OpponentTakesTile();
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningLoseTile);

    // A shell impact is not the hook this warning waits for, so it neither shows nor clears it.
    // Only the end of the move does.
    lesson->OnShellImpact(4, 1);
    EXPECT_EQ(host.Take(), Log{});
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningLoseTile);

    lesson->OnUnitsMoved(4, static_cast<int32_t>(Next(4, 0)), false);
    EXPECT_EQ(host.Take(), Log{kLoseTile});
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningNone);
}

TEST_F(LessonBoard, AnInactiveLessonClearsThePendingWarningWithoutShowingIt)
{
    OpponentTakesTile();
    // Makes the lesson report itself inactive after the warning is already pending. It must still
    // be cleared, or it would appear at a later move.
    lesson->answer = 0;
    lesson->OnUnitsMoved(4, static_cast<int32_t>(Next(4, 0)), false);
    EXPECT_EQ(host.Take(), Log{});
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningNone);
}

TEST_F(LessonBoard, ClosingTheWarningScreenChangesNothing)
{
    OpponentTakesTile();
    // The argument says which kind of screen was closed: 1 is the warning, 0 the information
    // screen and 2 the popup.
    lesson->OnTutorialPopupClosed(1);
    EXPECT_EQ(host.Take(), Log{});
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningLoseTile);

    lesson->OnTutorialPopupClosed(0);
    lesson->OnTutorialPopupClosed(2);
    EXPECT_EQ(host.Take(), (Log{"info closed", "popup closed"}));
}

TEST(TutorialWarnings, EachOnItsBoardAndNoneWhileTheLessonIsInactive)
{
    struct Case
    {
        const char* name;
        int32_t warning;
        std::function<void(LessonRig&)> cause;
    };
    // Each cause runs the complete chain of hooks for its warning, so the lesson only has to be
    // active or not when the chain starts.
    const Case cases[] = {
        {"opponent takes a tile", kWarningLoseTile,
         [](LessonRig& b) {
             b.OpponentTakesTile();
             b.lesson->OnUnitsMoved(4, static_cast<int32_t>(b.Next(4, 0)), false);
         }},
        {"enemy shell at soldiers", kWarningEnemyCannon,
         [](LessonRig& b) {
             b.Own(0, kOpponent, 0);
             b.Own(8, kLearner, 1);
             b.lesson->OnShellFired(0, 8);
             b.lesson->OnShellImpact(0, 8);
         }},
        {"harvest sinks soldiers", kWarningHarvestLoss,
         [](LessonRig& b) {
             b.Own(4, kLearner, 3);
             b.lesson->OnCollapseCaused(4, 4, 1, kLearner);
             b.lesson->OnAutoHarvestDone(kLearner);
         }},
        {"power harvest sinks soldiers", kWarningHarvestLoss,
         [](LessonRig& b) {
             b.Own(4, kLearner, 3);
             b.lesson->OnCollapseCaused(4, 4, 37, kLearner);
             b.lesson->OnPowerHarvest(kLearner);
         }},
        {"barrack beside a harvester", kWarningBarrackOnCollapsible,
         [](LessonRig& b) {
             // All the land is one layer high, so a harvester on a neighbour of equal height is
             // enough to make tile 4 collapsible.
             b.match.At(b.Next(4, 2)).AddHarvester();
             b.lesson->OnBarrackBuilt(4);
         }},
        {"cannon on a harvested tile", kWarningCannonOnCollapsible,
         [](LessonRig& b) {
             b.match.At(4).AddHarvester();
             b.lesson->OnCannonBuilt(4);
         }},
        {"carrier attack too weak", kWarningCarrierAttackFails,
         [](LessonRig& b) {
             b.Own(0, kLearner, 2);
             b.Own(8, kOpponent, 6);
             // Two carried soldiers against 6 defenders: the failure is judged as the move begins
             // and shown when it ends.
             b.match.GetPlayer(kLearner).SetNumSoldiersToMove(2);
             b.lesson->OnUnitsMoving(0, 8, true);
             b.lesson->OnUnitsMoved(0, 8, true);
         }},
    };
    for (const Case& c : cases)
    {
        for (int32_t answer : {1, 0})
        {
            SCOPED_TRACE(std::string(c.name) + (answer == 1 ? " active" : " inactive"));
            // A fresh rig for each run, as the causes change owners and add structures.
            LessonRig b;
            b.lesson->answer = answer;
            c.cause(b);
            const Log expected = answer == 1 ? Log{std::string("fail screen ") + GetTutorialWarningLabel(c.warning)}
                                             : Log{};
            EXPECT_EQ(b.host.Take(), expected);
        }
    }
}

TEST_F(LessonBoard, MovesThatLoseNothingRaiseNoWarning)
{
    // The learner's own walk onto its tile, and an opponent attack the learner's tile holds.
    Own(4, kLearner, 4);
    // The target already belongs to the learner, so moving 3 of the 4 soldiers there is no attack.
    Own(Next(4, 1), kLearner, 1);
    match.GetPlayer(kLearner).SetNumSoldiersToMove(3);
    lesson->OnUnitsMoving(4, static_cast<int32_t>(Next(4, 1)), true);
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningNone);

    // Two attackers against 5 soldiers do not take the tile, so nothing is lost.
    Own(Next(4, 2), kOpponent, 3);
    Own(Next(4, 3), kLearner, 5);
    match.GetPlayer(kOpponent).SetNumSoldiersToMove(2);
    lesson->OnUnitsMoving(static_cast<int32_t>(Next(4, 2)), static_cast<int32_t>(Next(4, 3)), false);
    EXPECT_EQ(lesson->GetPendingWarning(), kWarningNone);
}

TEST_F(LessonBoard, OneEndTurnConfirmationPerTurn)
{
    lesson->ConfirmEndTurn();
    lesson->ConfirmEndTurn();
    EXPECT_EQ(host.Take(), (Log{"sound interface_timer_confirm_endturn", "end turn"}));

    // Any turn start allows a new confirmation, even the opponent's.
    lesson->OnTurnStarted(kOpponent);
    lesson->ConfirmEndTurn();
    EXPECT_EQ(host.Take(), (Log{"sound interface_timer_confirm_endturn", "end turn"}));
}

TEST_F(LessonBoard, HudButtonsAreIgnoredFromCompletionUntilTheNextStep)
{
    lesson->OnHudButtonReleased(String("btnInfo"));
    lesson->OnHudButtonReleased(String("btnReset"));
    // An unknown button leaves no trace in the log, not even the menu sound.
    lesson->OnHudButtonReleased(String("btnOther"));
    EXPECT_EQ(host.Take(), (Log{"menu sound 1", "lesson info", "menu sound 1", "replay"}));

    lesson->CompleteTask();
    host.Take();
    lesson->OnHudButtonReleased(String("btnInfo"));
    lesson->OnHudButtonReleased(String("btnReset"));
    EXPECT_EQ(host.Take(), Log{});

    // With no delay the step runs inside this call. It clears the old result, panel and banner
    // first, and the buttons work again afterwards.
    lesson->ScheduleStep(0.0f, String("Step2"));
    EXPECT_EQ(host.Take(), (Log{"result off", "panel off", "completed off", "info screen Step2"}));
    lesson->OnHudButtonReleased(String("btnInfo"));
    EXPECT_EQ(host.Take(), (Log{"menu sound 1", "lesson info"}));
}

TEST_F(LessonBoard, PopupAtOnceAndItsCentreButtonTellsTheListeners)
{
    lesson->SchedulePopup(0.0f, String("Label_Hint"));
    EXPECT_EQ(host.Take(),
              (Log{"error popup Fail", "fail text Label_Hint", "sound interface_tutorial_fail_alert"}));
    // The waiter stays busy while the popup is open.
    EXPECT_FALSE(lesson->GetWaiter().IsDone());

    host.released.Emit(String("btnContinue"));
    EXPECT_EQ(host.Take(), Log{});
    host.released.Emit(String("btnCenter"));
    // The second press finds the popup closed already, so the listeners are told just once.
    host.released.Emit(String("btnCenter"));
    EXPECT_EQ(host.Take(), (Log{"hide error popup", "popup closed"}));

    // A later popup waits for the queue.
    lesson->SchedulePopup(5.0f, String("Label_Later"));
    EXPECT_EQ(host.Take(), Log{});
}

TEST_F(LessonBoard, TaskResultPlaysOnceThenRepeats)
{
    lesson->ShowTaskResult(String("Label_Count"), 1, 4);
    lesson->ShowTaskResult(String("Label_Count"), 2, 4);
    EXPECT_EQ(host.Take(), (Log{"result Label_Count 1/4", "result on", "play result", "result Label_Count 2/4",
                                "result on", "repeat result"}));
}

TEST_F(LessonBoard, CompletionSavesThenStartsTheNextLesson)
{
    // Completing lesson 3 stores 3 + 1 = 4 as the progress.
    host.lesson = 3;
    lesson->CompleteLesson();
    EXPECT_EQ(host.Take(), (Log{"interaction 10", "match state 2", "save"}));
    EXPECT_EQ(host.progress.GetTutorialProgress(), 4);

    host.pendingSave->Invoke(1); // a failed write moves on all the same
    EXPECT_EQ(host.Take(), Log{"next lesson"});
}

TEST_F(LessonBoard, ProgressNeverFalls)
{
    // Replaying lesson 3 would give 4, which is below 7, so the higher value stays. The
    // interaction is already 10, so no line is logged for it.
    host.progress.SetTutorialProgress(7);
    host.interaction = 10;
    host.lesson = 3;
    lesson->CompleteLesson();
    EXPECT_EQ(host.progress.GetTutorialProgress(), 7);
    EXPECT_EQ(host.Take(), (Log{"match state 2", "save"}));
}

TEST_F(LessonBoard, ARefusedSaveStillStartsTheNextLesson)
{
    // A refused save will never call back, so the lesson has to move on by itself.
    host.saveRefused = true;
    lesson->CompleteLesson();
    EXPECT_EQ(host.Take(), (Log{"interaction 10", "match state 2", "save refused", "next lesson"}));
}

TEST_F(LessonBoard, CuesAndStanding)
{
    // Cues 0 to 2 each have a sound; 3 and -1 lie outside that range and stay silent.
    for (int32_t cue : {0, 1, 2, 3, -1})
    {
        lesson->PlayCue(cue);
    }
    EXPECT_EQ(host.Take(), (Log{"sound interface_tutorial_sub_task", "sound interface_tutorial_main_task",
                                "sound interface_tutorial_fail_alert"}));

    Own(0, kLearner, 1);
    Own(8, kOpponent, 1);
    EXPECT_FALSE(lesson->GetStanding().localDefeated);
    EXPECT_TRUE(lesson->GetStanding().opponentLeft);
}

// A tile is collapsible with a harvester on it, or beside a harvested tile at least as high.
TEST(TutorialBoard, CollapsibleTiles)
{
    struct Case
    {
        const char* name;
        bool harvesterOnTile;
        bool harvesterBeside;
        uint32_t tileLayers;
        uint32_t besideLayers;
        bool collapsible;
    };
    // With the harvester on the tile itself, height plays no part. Beside one, the harvested tile
    // must be at least as high: 2 against 1 and 2 against 2 collapse, 2 against 3 does not.
    const Case cases[] = {
        {"harvester on the tile", true, false, 3, 1, true},
        {"beside a higher harvested tile", false, true, 1, 2, true},
        {"beside an equal harvested tile", false, true, 2, 2, true},
        {"beside a lower harvested tile", false, true, 3, 2, false},
        {"no harvester near", false, false, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RulesConfig rules;
        TestMatch match(3, 3);
        match.LandAll();
        Board& board = match.GetBoard();
        Tile& tile = match.At(4);
        // Tile 4 is the centre, so the neighbour in direction 5 exists.
        Tile& beside = *board.GetNeighbour(&tile, 5);
        tile.SetNumLayers(c.tileLayers);
        beside.SetNumLayers(c.besideLayers);
        if (c.harvesterOnTile)
        {
            tile.AddHarvester();
        }
        if (c.harvesterBeside)
        {
            beside.AddHarvester();
        }
        EXPECT_EQ(IsTileCollapsible(board, tile), c.collapsible);
    }
}

} // namespace
