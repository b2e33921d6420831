/*
 * Runs the state machine the tutorial lessons share, and the rules of lessons 0 to 3 on top of it.
 * A lesson starts by scheduling an explanation and, where it asks for it, limiting the build menu;
 * closing the last explanation shows the task and makes the lesson active. From then on match
 * events are judged: in lessons 1 to 3 a judging handler returns 0 when the lesson is inactive or
 * has just been decided, and 1 while play goes on. A result changes the state at once but is
 * carried out after a delay, so later events cannot decide the lesson twice. When another player's
 * turn starts, the lesson's script is built and posted as that player's commands.
 */
#include "progress/TutorialTasks.h"

#include "Core/DelayedCallQueue.h"
#include "Core/String.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "progress/LessonMapFit.h"
#include "progress/TutorialHost.h"

#include <cstdio>

namespace
{
// A result state has to differ from the lesson's active state, or events would still be judged
// after the result. The harvesting lesson is active in state 2, so it passes 3 for a win and 5 for
// a loss instead of these two.
constexpr int32_t kLessonFailedState = 4;
constexpr int32_t kLessonWonState = 2;
// Lesson 0 raises nothing during the explanations, only while the learner checks heights and
// while it waits for the turn to end.
constexpr int32_t kWalkChecking = 2;
// Held between the last checked height and the delayed call that schedules the next text. Pointing
// at tiles or closing an explanation does nothing meanwhile.
constexpr int32_t kWalkHeightsDone = 3;
constexpr int32_t kWalkBeforeGoal = 4;
constexpr int32_t kWalkEndingTurn = 7;
// Entered by the learner's own end-turn request, so that a turn start counts as the end of the
// lesson only after that request.
constexpr int32_t kWalkTurnEnded = 8;
constexpr int32_t kWalkDone = 9;
constexpr int32_t kCreditsToEarn = 50;

bool IsStandingTile(const Tile& tile)
{
    return tile.GetState() == kTileStanding;
}
} // namespace

// The table is a snapshot of the soldiers on the board at this moment, and accepted moves reduce
// it. A script is therefore made anew for each turn and filled in the order in which its records
// are to be played.
TutorialLesson::Script::Script(const MatchSession& session)
    : m_session(session), m_table(BuildSoldierTable(*session.GetBoard()))
{
}

// The check uses the table as earlier records of this script left it. A refused record leaves the
// list and the table alone, so the script can simply go on; the result lets a caller make a
// follow-up record depend on this one.
bool TutorialLesson::Script::Add(int32_t type, int32_t count, int32_t from, int32_t to)
{
    return AddScriptedAction(m_records, m_session, m_table, type, count, from, to);
}

// Skips the check. It is for a record that depends on an earlier one of the same script, such as a
// harvester on a tile the soldiers are only about to enter: the session still shows the tile as it
// was before the move. The caller must first see that the earlier record was accepted.
void TutorialLesson::Script::Append(int32_t type, int32_t count, int32_t from, int32_t to)
{
    m_records.PushBack(ScriptedAction{type, count, from, to});
}

TutorialLesson::TutorialLesson(MatchView* match, TutorialHost& host, const char* key, uint32_t actions,
                               Labels labels, int32_t activeState)
    : TutorialTask(match, host), m_key(key), m_actions(actions), m_labels(labels), m_activeState(activeState),
      m_succeedCall(MakeDelegate(this, &TutorialLesson::RunSuccess))
{
}

// Lessons with a setup of their own either call this from their override or, like lesson 0,
// replace it completely. The text scheduled here belongs to state 0, from which InfoClosed carries
// on.
void TutorialLesson::MatchStarted()
{
    // A map that does not hold what the script names still plays: the records it cannot carry
    // out are dropped. Say so, for whoever edits the maps.
    for (const std::string& fault : CheckLessonMapFit(GetHost().GetLessonIndex(), GetSession(), GetLocalPlayer()))
    {
        std::fprintf(stderr, "Tutorial lesson %d: the map does not fit its script: %s\n",
                     static_cast<int>(GetHost().GetLessonIndex()), fault.c_str());
    }
    ScheduleStep(GetSessionTutorialTimeAfterPopup(), String(m_key));
    // Any mask other than kKeepActions replaces the allowed set, 0 included, which would allow
    // nothing.
    if (m_actions != kKeepActions)
    {
        GetSession().GetBuildMenu().SetAllowedActions(m_actions);
    }
}

void TutorialLesson::ShowLessonTask()
{
    ShowTask(String(m_labels.task), String(m_labels.howToTitle), String(m_labels.howToSteps));
}

// Reacts in state 0 alone, so an explanation closed after a result cannot make the lesson active
// again. Lessons with more than one page override this and use the states between 0 and the active
// one to count the pages.
void TutorialLesson::InfoClosed()
{
    if (m_state == 0)
    {
        ShowLessonTask();
        m_state = m_activeState;
    }
}

// Going back to state 0 suspends the judging until the text is closed again and InfoClosed
// restores the active state. A lesson with several pages shows them all once more.
void TutorialLesson::ShowLessonInfo()
{
    if (IsActive())
    {
        ScheduleStep(GetSessionTutorialTimeAfterPopup(), String(m_key));
        m_state = 0;
    }
}

void TutorialLesson::EndTurnRequested()
{
    ConfirmEndTurn();
}

// Closing the popup that Fail schedules replays the map; a failed lesson is not resumed from where
// it stood.
void TutorialLesson::PopupClosed()
{
    GetHost().ReplayMap();
}

// An empty script is posted as well, because the turn is ended by the posting, after its last
// record. Leaving the call out would keep the opponent's turn open.
void TutorialLesson::TurnStarted(int32_t player)
{
    if (player != GetLocalPlayer())
    {
        PostScriptedTurn(player, ScriptTurn(player));
    }
}

Vector<ScriptedAction> TutorialLesson::ScriptTurn(int32_t player)
{
    (void)player;
    return Vector<ScriptedAction>();
}

// An event that a lesson does not judge gets the plain active check. A lesson overrides just the
// handlers whose events can decide it.
int32_t TutorialLesson::BarrackBuilt(int32_t)
{
    return ActiveCheck();
}

int32_t TutorialLesson::AutoHarvestDone(int32_t)
{
    return ActiveCheck();
}

int32_t TutorialLesson::PowerHarvest(int32_t)
{
    return ActiveCheck();
}

int32_t TutorialLesson::ShellImpact(int32_t, int32_t)
{
    return ActiveCheck();
}

int32_t TutorialLesson::UnitsMoved(int32_t, int32_t, bool)
{
    return ActiveCheck();
}

int32_t TutorialLesson::CannonBuilt(int32_t)
{
    return ActiveCheck();
}

// The state changes before the delay starts, so an event arriving while the success is pending
// finds the lesson inactive and cannot schedule it again. This holds only if the given state is
// not the active one.
void TutorialLesson::Succeed(int32_t state)
{
    m_state = state;
    GetHost().GetDelayedCalls().Schedule(GetSessionTutorialTimeAfterTask(), m_succeedCall);
}

void TutorialLesson::RunSuccess()
{
    CompleteTask();
    PlayCue(kCueMainTask);
    CompleteLesson();
}

// The same condition on the state applies as for Succeed. The label is the text of the popup whose
// closing replays the map.
void TutorialLesson::Fail(const char* label, int32_t state)
{
    SchedulePopup(GetSessionTutorialTimeAfterTask(), String(label));
    m_state = state;
}

// The opponent is looked at first, so if both sides are beaten by the same event the learner wins.
// Returns 0 once it has scheduled a result and 1 while both sides stand. It does not test the
// active state itself: a caller that skips that test could schedule a second result.
int32_t TutorialLesson::ApplyStandingRule()
{
    const Standing standing = GetStanding();
    if (!standing.opponentLeft)
    {
        Succeed(kLessonWonState);
        return 0;
    }
    if (standing.localDefeated)
    {
        Fail("Label_LostTheMatch", kLessonFailedState);
        return 0;
    }
    return 1;
}

// Tests the active state itself, since the end of the match may already have been noticed by a
// board event through ApplyStandingRule.
void TutorialLesson::ApplyGameOverRule(int32_t winner)
{
    if (!IsActive())
    {
        return;
    }
    if (winner == GetLocalPlayer())
    {
        Succeed(kLessonWonState);
    }
    else
    {
        Fail("Label_LostTheMatch", kLessonFailedState);
    }
}

const Board& TutorialLesson::GetBoard() const
{
    return *GetSession().GetBoard();
}

// Null for an index outside the board. The sign is tested before the cast, because -1 would turn
// into 4294967295. The soldier and harvester queries below build on this and answer 0 or false for
// a tile the map does not have.
const Tile* TutorialLesson::FindTile(int32_t tile) const
{
    const Board& board = GetBoard();
    return tile >= 0 && static_cast<uint32_t>(tile) < board.GetNumTiles() ? board.GetTile(static_cast<uint32_t>(tile))
                                                                            : nullptr;
}

// A tile without an owner belongs to neither side, so this is not the opposite of IsOpponentTile.
// Both ask HasOwner before they compare the owner.
bool TutorialLesson::IsLearnerTile(const Tile& tile) const
{
    return tile.HasOwner() && tile.GetOwner() == GetLocalPlayer();
}

bool TutorialLesson::IsOpponentTile(const Tile& tile) const
{
    return tile.HasOwner() && tile.GetOwner() != GetLocalPlayer();
}

// Reads the board and not the script's table, so moves already added to a script of the same turn
// do not show in this count.
int32_t TutorialLesson::LiveActiveSoldiers(int32_t tile) const
{
    const Tile* found = FindTile(tile);
    return found != nullptr ? static_cast<int32_t>(found->GetNumActiveSoldiers()) : 0;
}

int32_t TutorialLesson::LiveTotalSoldiers(int32_t tile) const
{
    const Tile* found = FindTile(tile);
    return found != nullptr ? static_cast<int32_t>(found->GetNumTotalSoldiers()) : 0;
}

bool TutorialLesson::TileHasHarvester(int32_t tile) const
{
    const Tile* found = FindTile(tile);
    return found != nullptr && found->HasHarvester();
}

// Lesson 0: heights, then the goal, then ending a turn.

WalkInTheParkTask::WalkInTheParkTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "WalkInThePark", 0x000, {"Label_TaskCheckTileHeightText", "", ""}, kWalkChecking),
      m_afterCheckCall(MakeDelegate(this, &WalkInTheParkTask::AfterHeightsChecked))
{
}

// Replaces the shared start, as the first text here is the welcome and not the one under the
// lesson's key. The learner's standing tiles are listed once; the total shown to the learner stays
// fixed from here on.
void WalkInTheParkTask::MatchStarted()
{
    for (const std::string& fault : CheckLessonMapFit(0, GetSession(), GetLocalPlayer()))
    {
        std::fprintf(stderr, "Tutorial lesson 0: the map does not fit its script: %s\n", fault.c_str());
    }
    ScheduleStep(GetSessionTutorialTimeAfterPopup(), String("WelcomeToVellmoor"));
    const Board& board = GetBoard();
    // In the board's storage order, as every board walk of the lessons.
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (IsStandingTile(tile) && IsLearnerTile(tile))
        {
            m_unchecked.PushBack(static_cast<int32_t>(i));
        }
    }
    m_total = static_cast<int32_t>(m_unchecked.Size());
    GetSession().GetBuildMenu().SetAllowedActions(0);
    GetHost().SetEndTurnEnabled(false);
}

// The states run 0, 1, 2 up to the height check and, after it, 4, 5, 6, 7 up to the end-turn task.
// States 2, 3 and 7 wait for something other than a closed text, so they fall to the default.
void WalkInTheParkTask::InfoClosed()
{
    const float afterPopup = GetSessionTutorialTimeAfterPopup();
    switch (GetState())
    {
    case 0:
        ScheduleStep(afterPopup, String("HigherGrounds"));
        SetState(1);
        break;
    case 1:
        ShowTaskResult(String("Label_TileHeightChecked"), m_total - GetRemaining(), m_total);
        ShowTask(String("Label_TaskCheckTileHeightText"), String(""), String(""));
        SetState(kWalkChecking);
        break;
    case kWalkBeforeGoal:
        ScheduleStep(afterPopup, String("TheUltimateGoal"));
        SetState(5);
        break;
    case 5:
        ScheduleStep(afterPopup, String("HighPacedTurnBased"));
        SetState(6);
        break;
    case 6:
        ShowTask(String("Label_TaskEndYourTurnText"), String(""), String(""));
        SetState(kWalkEndingTurn);
        // Disabled since the start of the match, the button is enabled together with the task that
        // asks for it.
        GetHost().SetEndTurnEnabled(true);
        break;
    default:
        break;
    }
}

// A tile counts once: it leaves the list when it is pointed at, and pointing at it again finds
// nothing. With 5 tiles of which 2 have been visited, the label reads 5 - 3 = 2 of 5. The search
// stops after the erase, because the indices behind it have shifted.
int32_t WalkInTheParkTask::TilePointed(int32_t tile)
{
    if (GetState() != kWalkChecking)
    {
        return 0;
    }
    for (uint32_t i = 0; i < m_unchecked.Size(); ++i)
    {
        if (m_unchecked[i] == tile)
        {
            m_unchecked.Erase(m_unchecked.begin() + i);
            ShowTaskResult(String("Label_TileHeightChecked"), m_total - GetRemaining(), m_total);
            break;
        }
    }
    if (m_unchecked.Size() == 0)
    {
        // The heights are the lesson's first task, not the lesson.
        CompleteStep();
        PlayCue(kCueSubTask);
        SetState(kWalkHeightsDone);
        GetHost().GetDelayedCalls().Schedule(GetSessionTutorialTimeAfterCompletion(), m_afterCheckCall);
    }
    return 1;
}

void WalkInTheParkTask::AfterHeightsChecked()
{
    ScheduleStep(GetSessionTutorialTimeAfterTask(), String("WalkInThePark"));
    SetState(kWalkBeforeGoal);
}

// From the end-turn task the lesson goes back to state 4 and not to 0, so the heights need not be
// checked again. From the height check it goes back to 0, but the tiles already visited stay off
// the list.
void WalkInTheParkTask::ShowLessonInfo()
{
    if (GetState() == kWalkChecking)
    {
        ScheduleStep(GetSessionTutorialTimeAfterPopup(), String("WelcomeToVellmoor"));
        SetState(0);
    }
    else if (GetState() == kWalkEndingTurn)
    {
        ScheduleStep(GetSessionTutorialTimeAfterTask(), String("WalkInThePark"));
        SetState(kWalkBeforeGoal);
    }
}

// The state is tested here as well as through the button: after the end-turn task has been
// explained again the button is still enabled, but a request made during the explanations has no
// effect.
void WalkInTheParkTask::EndTurnRequested()
{
    if (GetState() == kWalkEndingTurn)
    {
        ConfirmEndTurn();
        SetState(kWalkTurnEnded);
    }
}

void WalkInTheParkTask::TurnStarted(int32_t)
{
    if (GetState() == kWalkTurnEnded)
    {
        // Past 8 at once: a later turn start must not complete the lesson twice.
        SetState(kWalkDone);
        CompleteTask();
        PlayCue(kCueMainTask);
        CompleteLesson();
    }
}

// Two stages of this lesson count as active, 2 and 7, while the constructor can name just one
// active state. The handlers below therefore answer with this test instead of the shared one.
int32_t WalkInTheParkTask::Checking() const
{
    return GetState() == kWalkChecking || GetState() == kWalkEndingTurn ? 1 : 0;
}

int32_t WalkInTheParkTask::BarrackBuilt(int32_t)
{
    return Checking();
}

int32_t WalkInTheParkTask::AutoHarvestDone(int32_t)
{
    return Checking();
}

int32_t WalkInTheParkTask::PowerHarvest(int32_t)
{
    return Checking();
}

int32_t WalkInTheParkTask::ShellImpact(int32_t, int32_t)
{
    return Checking();
}

int32_t WalkInTheParkTask::UnitsMoved(int32_t, int32_t, bool)
{
    return Checking();
}

int32_t WalkInTheParkTask::CannonBuilt(int32_t)
{
    return Checking();
}

// Lesson 1: moving walkers.

TimeForActionTask::TimeForActionTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "TimeForAction", 0x080,
                     {"Label_TaskActionMoveWalkerText", "Label_TaskActionMoveWalkerHowToTitle",
                      "Label_TaskActionMoveWalkerHowToSteps"},
                     3)
{
}

// Two more pages follow the first text, so states 1 and 2 are pages here and the lesson becomes
// active in 3.
void TimeForActionTask::InfoClosed()
{
    switch (GetState())
    {
    case 0:
        ScheduleStep(GetSessionTutorialTimeAfterPopup(), String("FirstSteps"));
        SetState(1);
        break;
    case 1:
        ScheduleStep(GetSessionTutorialTimeAfterPopup(), String("ConqueringTheWorld"));
        SetState(2);
        break;
    case 2:
        ShowLessonTask();
        SetState(3);
        break;
    default:
        break;
    }
}

int32_t TimeForActionTask::UnitsMoved(int32_t, int32_t, bool)
{
    if (!IsActive())
    {
        return 0;
    }
    if (GetStanding().opponentLeft)
    {
        return 1;
    }
    // State 4 is the win of this lesson. It has no failing path and does not use the shared rules,
    // so the number does not clash with their failed state.
    Succeed(4);
    return 0;
}

void TimeForActionTask::GameOver(int32_t)
{
    if (IsActive())
    {
        Succeed(4);
    }
}

Vector<ScriptedAction> TimeForActionTask::ScriptTurn(int32_t player)
{
    return PlanTurn(GetSession(), player, kPlanAttack | kPlanExpand | kPlanReinforce);
}

// Lesson 2: carriers onto enemy islands.

ALeapOfFaithTask::ALeapOfFaithTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "ALeapOfFaith", 0x080,
                     {"Label_TaskActionMoveWalkersWithCarrierTitle", "Label_TaskActionMoveWalkersWithCarrierHowToTitle",
                      "Label_TaskActionMoveWalkersWithCarrierHowToSteps"},
                     1)
{
}

// Takes the figures that UnitsMoved weighs later. Isolated opponent tiles go on the island list;
// the soldiers on the opponent's other tiles and on the learner's tiles are summed per side. The
// list is not rebuilt, so a conquered island is still treated as an island when soldiers fly to or
// from it.
void ALeapOfFaithTask::MatchStarted()
{
    TutorialLesson::MatchStarted();
    const Board& board = GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (!IsStandingTile(tile) || !tile.HasOwner())
        {
            continue;
        }
        if (IsLearnerTile(tile))
        {
            m_ownAway += static_cast<int32_t>(tile.GetNumTotalSoldiers());
        }
        else if (IsTileIsolated(board, tile))
        {
            m_islands.PushBack(static_cast<int32_t>(i));
        }
        else
        {
            m_enemyAway += static_cast<int32_t>(tile.GetNumTotalSoldiers());
        }
    }
    if (Player* learner = GetSession().GetPlayer(static_cast<uint32_t>(GetLocalPlayer())))
    {
        learner->SetNumTaxis(3);
    }
}

bool ALeapOfFaithTask::IsIsland(int32_t tile) const
{
    for (int32_t island : m_islands)
    {
        if (island == tile)
        {
            return true;
        }
    }
    return false;
}

// Keeps the learner's count of soldiers off the islands up to date, using the number about to
// move. With 12 off the islands, flying 5 onto one leaves 7, and flying them back gives 12 again.
// A flight between two islands or between two other tiles changes nothing.
int32_t ALeapOfFaithTask::UnitsMoving(int32_t source, int32_t target, bool byCarrier)
{
    if (byCarrier && m_islands.Size() > 0)
    {
        const Player* learner = GetSession().GetPlayer(static_cast<uint32_t>(GetLocalPlayer()));
        const int32_t moving = learner != nullptr ? static_cast<int32_t>(learner->GetNumSoldiersToMove()) : 0;
        if (IsIsland(source) && !IsIsland(target))
        {
            m_ownAway += moving;
        }
        else if (IsIsland(target) && !IsIsland(source))
        {
            m_ownAway -= moving;
        }
    }
    return ActiveCheck();
}

int32_t ALeapOfFaithTask::UnitsMoved(int32_t, int32_t, bool byCarrier)
{
    if (!IsActive())
    {
        return 0;
    }
    // The win is tested before the carriers are counted, so the last carrier may be spent on the
    // winning move.
    if (!GetStanding().opponentLeft)
    {
        Succeed(kLessonWonState);
        return 0;
    }
    if (!byCarrier)
    {
        return 1;
    }
    int32_t islandsLeft = 0;
    for (int32_t island : m_islands)
    {
        const Tile* tile = FindTile(island);
        islandsLeft += tile != nullptr && IsOpponentTile(*tile) ? 1 : 0;
    }
    const Player* learner = GetSession().GetPlayer(static_cast<uint32_t>(GetLocalPlayer()));
    const int32_t carriers = learner != nullptr ? static_cast<int32_t>(learner->GetNumTaxis()) : 0;
    // Each island still held by the opponent needs a carrier, and one more is asked for when the
    // learner has fewer soldiers off the islands than the opponent had at the start. With 2
    // islands left and 6 soldiers against 8, the need is 2 + 1 = 3 and 2 carriers fail; with 8
    // against 8, 2 are enough.
    if (carriers >= islandsLeft + (m_ownAway < m_enemyAway ? 1 : 0))
    {
        return 1;
    }
    Fail("Label_FailPopupMoreEnemyIslandsThanCarriersLeftText", kLessonFailedState);
    return 0;
}

void ALeapOfFaithTask::GameOver(int32_t)
{
    if (IsActive())
    {
        Succeed(kLessonWonState);
    }
}

Vector<ScriptedAction> ALeapOfFaithTask::ScriptTurn(int32_t player)
{
    return PlanTurn(GetSession(), player, kPlanAttack | kPlanExpand | kPlanReinforce);
}

// Lesson 3: harvesting for credits.

MoneyVersusLandTask::MoneyVersusLandTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "MoneyVersusLand", 0x082,
                     {"Label_TaskActionUseHarvesters1Text", "Label_TaskActionUseHarvestersHowToTitle",
                      "Label_TaskActionUseHarvestersHowToSteps"},
                     2)
{
}

void MoneyVersusLandTask::InfoClosed()
{
    if (GetState() == 0)
    {
        ScheduleStep(GetSessionTutorialTimeAfterPopup(), String("HarvestingTheLand"));
        SetState(1);
    }
    else if (GetState() == 1)
    {
        ShowTaskResult(String("Label_CreditsEarnedByHarvester"), 0, kCreditsToEarn);
        ShowLessonTask();
        SetState(2);
    }
}

// Has to run before AutoHarvestDone of the same turn. The earnings are the difference between the
// two readings, so credits spent or gained outside the harvest do not count towards the goal.
void MoneyVersusLandTask::AutoHarvestStarting(int32_t player)
{
    if (player == GetLocalPlayer())
    {
        m_creditsBefore = static_cast<int32_t>(GetSession().GetPlayer(static_cast<uint32_t>(player))->GetCredits());
    }
}

int32_t MoneyVersusLandTask::AutoHarvestDone(int32_t player)
{
    if (!IsActive())
    {
        return 0;
    }
    if (player != GetLocalPlayer())
    {
        return 1;
    }
    const int32_t credits = static_cast<int32_t>(GetSession().GetPlayer(static_cast<uint32_t>(player))->GetCredits());
    if (credits != m_creditsBefore)
    {
        m_earned += credits - m_creditsBefore;
        ShowTaskResult(String("Label_CreditsEarnedByHarvester"), m_earned, kCreditsToEarn);
        // The goal is tested before the defeat, so a harvest that brings the 50th credit wins even
        // if it leaves the learner beaten. Readings of 30 before and 45 after add 15.
        if (m_earned >= kCreditsToEarn)
        {
            Succeed(3);
            return 0;
        }
    }
    if (IsPlayerDefeated(GetSession(), GetLocalPlayer()))
    {
        Fail("Label_LostTheMatch", 5);
        return 0;
    }
    return 1;
}

Vector<ScriptedAction> MoneyVersusLandTask::ScriptTurn(int32_t player)
{
    const auto moveAndHarvest = [this](int32_t from, int32_t to) {
        Script script(GetSession());
        // The harvester depends on the move: it is added unchecked, and only when the move was
        // accepted and the target has none yet. If the move is refused, the turn is posted empty.
        if (script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(from), from, to) && !TileHasHarvester(to))
        {
            script.Append(kScriptedBuildHarvester, 0, to, 0);
        }
        return script.Records();
    };
    // The counter moves on whether or not the records were accepted, so a fixed turn is not tried
    // again. From the third turn the planner takes over and the counter stays at 2.
    switch (m_turnCount)
    {
    case 0:
        m_turnCount = 1;
        return moveAndHarvest(37, 36);
    case 1:
        m_turnCount = 2;
        return moveAndHarvest(39, 40);
    default:
        return PlanTurn(GetSession(), player, kPlanReinforce | kPlanAvoidCollapse);
    }
}
