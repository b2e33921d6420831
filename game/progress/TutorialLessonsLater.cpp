/*
 * Holds the win and fail rules of lessons 4 to 11 and the turns their opponents play. Harvests,
 * impacts, moves and finished buildings run a lesson's test, which returns 0 when the lesson is
 * inactive or has just been decided and 1 while play goes on. A GameOver handler, where a lesson
 * has one, settles an end of the match that those tests have not settled. The tests look at the
 * active state first, because the same loss can be noticed by more than one handler. The
 * opponent's turns come from fixed openings counted by m_turnCount, from the planner, or from a
 * rule of the lesson's own.
 */
#include "progress/TutorialTasks.h"

#include "Core/DelayedCallQueue.h"
#include "Core/Random.h"
#include "Core/String.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "progress/TutorialHost.h"

#include <algorithm>
#include <optional>

namespace
{
// These three agree with the states the shared standing and game-over rules set, so a lesson ends
// in the same state whichever rule decides it. The active state must stay different from the other
// two.
constexpr int32_t kLaterActive = 1;
constexpr int32_t kLaterWon = 2;
constexpr int32_t kLaterFailed = 4;
constexpr int32_t kBarracksToBuild = 4;
constexpr int32_t kTileSoldierLimit = 16;
// Lesson 11's own states past the active one.
constexpr int32_t kCarrierToTrophies = 4;
// The failed state is 6 here because 4, which means failed in the other lessons of this group, is
// the wait for the trophies screen.
constexpr int32_t kCarrierFailed = 6;

// Neither mask holds the attack or expand bit that lessons 1 and 2 pass to the planner; the second
// adds the bit for avoiding a collapse.
constexpr uint32_t kReinforce = kPlanReinforce;
constexpr uint32_t kReinforceClear = kPlanReinforce | kPlanAvoidCollapse;

bool IsTileStanding(const Tile& tile)
{
    return tile.GetState() == kTileStanding;
}

const TutorialLesson::Labels kHarvestLabels{"Label_TaskActionUseHarvesters2Text",
                                            "Label_TaskActionUseHarvestersHowToTitle",
                                            "Label_TaskActionUseHarvestersHowToSteps"};
} // namespace

// Lessons 4 and 5.

int32_t ReachLesson::PowerHarvest(int32_t)
{
    // The standing rule runs only for an active lesson, since it would otherwise schedule another
    // result; its 0 means it has decided already. Reachability comes last, so an opponent that is
    // gone counts as a win before anyone asks whether it can be reached.
    if (!IsActive() || ApplyStandingRule() == 0)
    {
        return 0;
    }
    if (!EnemyStillReachable())
    {
        Fail("Label_FailPopupEnemyWalkersUnreachableText", kLaterFailed);
        return 0;
    }
    return 1;
}

// The qualified call bypasses virtual dispatch, so an automatic harvest keeps this rule even if a
// derived lesson overrides PowerHarvest.
int32_t ReachLesson::AutoHarvestDone(int32_t player)
{
    return ReachLesson::PowerHarvest(player);
}

UndermineTheEnemyTask::UndermineTheEnemyTask(MatchView* match, TutorialHost& host)
    : ReachLesson(match, host, "UndermineTheEnemy", 0x082, kHarvestLabels, kLaterActive)
{
}

// One successful search is enough for an enemy tile. The first spreads over all standing tiles but
// asks for a tile with soldiers at its end; the second asks for no soldiers but spreads under the
// narrower kExpandOwned. The lesson fails once a single enemy tile that holds soldiers or a
// structure passes neither.
bool UndermineTheEnemyTask::EnemyStillReachable() const
{
    return AreEnemyTilesReachable(GetBoard(), GetLocalPlayer(),
                                  {{kSearchOwnedWithSoldiers, kExpandAll}, {kSearchOwned, kExpandOwned}});
}

Vector<ScriptedAction> UndermineTheEnemyTask::ScriptTurn(int32_t player)
{
    return PlanTurn(GetSession(), player, kReinforce);
}

TacticalSacrificeTask::TacticalSacrificeTask(MatchView* match, TutorialHost& host)
    : ReachLesson(match, host, "TacticalSacrifice", 0x083,
                  {"Label_TaskActionSelfDestructText", "Label_TaskActionSelfDestructHowToTitle",
                   "Label_TaskActionSelfDestructHowToSteps"},
                  kLaterActive)
{
}

// The third search, limited to one layer, also accepts a tile next to a harvested one. This lesson
// can therefore go on in positions in which lesson 4 would already have failed.
bool TacticalSacrificeTask::EnemyStillReachable() const
{
    return AreEnemyTilesReachable(GetBoard(), GetLocalPlayer(),
                                  {{kSearchOwnedWithSoldiers, kExpandAll},
                                   {kSearchOwned, kExpandOwned},
                                   {kSearchNextToHarvested, kExpandOneLayer}});
}

void TacticalSacrificeTask::GameOver(int32_t winner)
{
    ApplyGameOverRule(winner);
}

Vector<ScriptedAction> TacticalSacrificeTask::ScriptTurn(int32_t player)
{
    Script script(GetSession());
    // The order is the order of play. In both openings the harvester goes onto the tile the first
    // group then leaves: 30 gets it and its soldiers move on to 52, while those of 41 go to 63.
    // Each record is checked on its own, so a refused one does not hold back the rest.
    const auto harvestAndMove = [&](int32_t harvest, int32_t firstFrom, int32_t firstTo, int32_t secondFrom,
                                    int32_t secondTo) {
        script.Add(kScriptedBuildHarvester, 0, harvest, 0);
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(firstFrom), firstFrom, firstTo);
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(secondFrom), secondFrom, secondTo);
    };
    switch (m_turnCount)
    {
    case 0:
        harvestAndMove(30, 30, 52, 41, 63);
        m_turnCount = 1;
        return script.Records();
    case 1:
        harvestAndMove(96, 96, 74, 85, 63);
        m_turnCount = 2;
        return script.Records();
    default:
        return PlanTurn(GetSession(), player, kReinforceClear);
    }
}

// Lesson 6: four barracks away from harvesters.

MoreIsMoreTask::MoreIsMoreTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "MoreIsMore", 0x0A3,
                     {"Label_TaskActionBuildArmoryText", "Label_TaskActionBuildArmoryHowToTitle",
                      "Label_TaskActionBuildArmoryHowToSteps"},
                     kLaterActive)
{
}

// The count is shown before the shared step, which leaves state 0. It shows m_armories and not 0,
// so reopening the explanation keeps the barracks already counted.
void MoreIsMoreTask::InfoClosed()
{
    if (GetState() == 0)
    {
        ShowTaskResult(String("Label_NumArmoriesBuiltOutsideHarvesterRange"), m_armories, kBarracksToBuild);
    }
    TutorialLesson::InfoClosed();
}

int32_t MoreIsMoreTask::BarrackBuilt(int32_t tile)
{
    if (!IsActive())
    {
        return 0;
    }
    const Tile* built = FindTile(tile);
    // A barrack is judged once, on being built: the tile must be the learner's and not collapsible
    // at that moment. The count is not lowered if a harvester comes near it or the tile is lost
    // later.
    if (built != nullptr && IsLearnerTile(*built) && !IsTileCollapsible(GetBoard(), *built))
    {
        ++m_armories;
        ShowTaskResult(String("Label_NumArmoriesBuiltOutsideHarvesterRange"), m_armories, kBarracksToBuild);
        // The count grows by one at a time and the lesson ends here, so an equality test cannot
        // skip the goal.
        if (m_armories == kBarracksToBuild)
        {
            Succeed(kLaterWon);
            return 0;
        }
    }
    return 1;
}

void MoreIsMoreTask::GameOver(int32_t winner)
{
    if (IsActive() && winner != GetLocalPlayer())
    {
        Fail("Label_LostTheMatch", kLaterFailed);
    }
}

// Expects an active lesson, which its callers test. It schedules the failure itself, so they can
// pass its result straight on.
int32_t MoreIsMoreTask::CheckRoomForBarracks()
{
    if (CanStillBuildEnough())
    {
        return 1;
    }
    Fail("Label_UnableToCaptureEnoughTiles", kLaterFailed);
    return 0;
}

int32_t MoreIsMoreTask::PowerHarvest(int32_t)
{
    if (!IsActive() || ApplyStandingRule() == 0)
    {
        return 0;
    }
    return CheckRoomForBarracks();
}

int32_t MoreIsMoreTask::AutoHarvestDone(int32_t player)
{
    return MoreIsMoreTask::PowerHarvest(player);
}

int32_t MoreIsMoreTask::ShellImpact(int32_t, int32_t)
{
    return IsActive() ? CheckRoomForBarracks() : 0;
}

int32_t MoreIsMoreTask::UnitsMoved(int32_t, int32_t, bool)
{
    return IsActive() ? CheckRoomForBarracks() : 0;
}

// Answers from the learner's own tiles first and starts the searches only when those fall short.
// With 1 barrack and 2 free tiles, 3 is below 4; if soldiers are left and 3 tiles turn out to be
// capturable, 3 + 1 = 4 is enough. Without soldiers the owned tiles alone decide.
bool MoreIsMoreTask::CanStillBuildEnough() const
{
    const Board& board = GetBoard();
    int32_t withBarrack = 0;
    int32_t free = 0;
    bool soldiers = false;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (!IsTileStanding(tile) || !IsLearnerTile(tile))
        {
            continue;
        }
        (tile.HasBarrack() ? withBarrack : free) += 1;
        soldiers = soldiers || tile.GetNumTotalSoldiers() > 0;
    }
    if (withBarrack + free >= kBarracksToBuild)
    {
        return true;
    }
    if (!soldiers)
    {
        return false;
    }
    // The free tiles are left out of this sum, because CountCapturableTiles also goes through the
    // learner's tiles without a barrack and they would count twice.
    return CountCapturableTiles() + withBarrack >= kBarracksToBuild;
}

int32_t MoreIsMoreTask::CountCapturableTiles() const
{
    const Board& board = GetBoard();
    int32_t count = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        // Tiles with a learner's barrack are skipped, as the caller adds those. Each other
        // standing tile starts a search of its own, so the cost grows quickly with the board size.
        if (IsTileStanding(tile) && !(IsLearnerTile(tile) && tile.HasBarrack()) &&
            SearchFrom(board, GetLocalPlayer(), i, kSearchStrongEnough, kExpandAll))
        {
            ++count;
        }
    }
    return count;
}

Vector<ScriptedAction> MoreIsMoreTask::ScriptTurn(int32_t player)
{
    Script script(GetSession());
    switch (m_turnCount)
    {
    case 0:
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(93), 93, 81);
        break;
    case 1:
        // The harvester goes onto the tile being entered, which the check could not yet see as the
        // opponent's, so it is appended unchecked after an accepted move.
        if (script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(81), 81, 70) && !TileHasHarvester(70))
        {
            script.Append(kScriptedBuildHarvester, 0, 70, 0);
        }
        break;
    case 2:
        // The soldiers leave the tile that was given its harvester in the turn before and go back
        // to 93, where they began.
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(70), 70, 93);
        script.Add(kScriptedBuildBarrack, 0, 104, 0);
        break;
    default:
        // Returns before the increment, so the counter rests at 3 and the planner keeps every
        // later turn.
        return PlanTurn(GetSession(), player, kReinforceClear);
    }
    ++m_turnCount;
    return script.Records();
}

// Lesson 7: buying walkers.

ReinforcementsTask::ReinforcementsTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "Reinforcements", 0x0B3,
                     {"Label_TaskCaptureAllEnemyTilesText", "Label_TaskCaptureAllEnemyTilesHowToTitle",
                      "Label_TaskCaptureAllEnemyTilesHowToSteps"},
                     kLaterActive)
{
}

void ReinforcementsTask::GameOver(int32_t winner)
{
    ApplyGameOverRule(winner);
}

int32_t ReinforcementsTask::PowerHarvest(int32_t)
{
    return IsActive() ? ApplyStandingRule() : 0;
}

int32_t ReinforcementsTask::AutoHarvestDone(int32_t player)
{
    return ReinforcementsTask::PowerHarvest(player);
}

Vector<ScriptedAction> ReinforcementsTask::ScriptTurn(int32_t player)
{
    Script script(GetSession());
    // Barrack and soldiers are put in separate turns: records are checked against the live
    // session, where a barrack from the same script does not stand yet. A refused record is not
    // repeated, since the counter moves on all the same.
    switch (m_turnCount)
    {
    case 0:
        script.Add(kScriptedBuildBarrack, 0, 93, 0);
        break;
    case 1:
        script.Add(kScriptedBuildSoldiers, 5, 93, 0);
        break;
    case 2:
        script.Add(kScriptedBuildBarrack, 0, 94, 0);
        break;
    case 3:
        script.Add(kScriptedBuildSoldiers, 5, 94, 0);
        break;
    default:
        return PlanTurn(GetSession(), player, kReinforce);
    }
    ++m_turnCount;
    return script.Records();
}

// Lesson 8: firing a cannon.

FireCannonTask::FireCannonTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "FireCannon", 0x3B3,
                     {"Label_TaskFireCannonText", "Label_TaskFireCannonHowToTitle", "Label_TaskFireCannonHowToSteps"},
                     kLaterActive)
{
}

int32_t FireCannonTask::ShellImpact(int32_t cannon, int32_t)
{
    if (!IsActive())
    {
        return 0;
    }
    const Tile* from = FindTile(cannon);
    // Only shots from a tile the learner owns can finish the lesson. An opponent's shot leaves it
    // running, whatever it hits.
    if (from == nullptr || !IsLearnerTile(*from))
    {
        return 1;
    }
    const Board& board = GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        // One standing opponent tile with soldiers keeps the lesson going. Land the opponent still
        // owns without soldiers does not, so the task can be done before the whole board is taken.
        if (IsTileStanding(tile) && IsOpponentTile(tile) && tile.GetNumTotalSoldiers() > 0)
        {
            return 1;
        }
    }
    Succeed(kLaterWon);
    return 0;
}

void FireCannonTask::GameOver(int32_t winner)
{
    if (IsActive() && winner != GetLocalPlayer())
    {
        Fail("Label_LostTheMatch", kLaterFailed);
    }
}

int32_t FireCannonTask::PowerHarvest(int32_t)
{
    return IsActive() ? ApplyStandingRule() : 0;
}

int32_t FireCannonTask::AutoHarvestDone(int32_t player)
{
    return FireCannonTask::PowerHarvest(player);
}

Vector<ScriptedAction> FireCannonTask::ScriptTurn(int32_t player)
{
    Script script(GetSession());
    // Each fixed turn is a single record, so a refused one leaves just the end of the turn.
    switch (m_turnCount)
    {
    case 0:
        script.Add(kScriptedUseShells, 1, 84, 48);
        break;
    case 1:
        script.Add(kScriptedBuildBarrack, 0, 72, 0);
        break;
    case 2:
        script.Add(kScriptedBuildSoldiers, 8, 72, 0);
        break;
    default:
        return PlanTurn(GetSession(), player, kReinforce);
    }
    ++m_turnCount;
    return script.Records();
}

// Lesson 9: a cannon within range of the enemy island.

BuildCannonTask::BuildCannonTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "BuildCannon", 0x3BB,
                     {"Label_TaskBuildCannonText", "Label_TaskBuildCannonHowToTitle", "Label_TaskBuildCannonHowToSteps"},
                     kLaterActive)
{
}

// Finds the first isolated opponent tile in storage order; the loop condition ends the walk at
// that hit. The tiles in cannon range of it are worked out once and used in both directions: as
// the places where the learner's cannon counts and as the targets of the island's own cannon. The
// set is not updated when tiles collapse, so its users test for standing tiles themselves.
void BuildCannonTask::MatchStarted()
{
    const Board& board = GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles() && m_enemyIsland < 0; ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (IsTileStanding(tile) && IsOpponentTile(tile) && IsTileIsolated(board, tile))
        {
            m_enemyIsland = static_cast<int32_t>(i);
            m_islandTargets.reset(GetActionTargets(GetSession(), tile, kRangeCannon));
        }
    }
    TutorialLesson::MatchStarted();
}

// Negative indices are ruled out before the cast to unsigned. If no island was found there is no
// set, and no tile qualifies.
bool BuildCannonTask::IsIslandTarget(int32_t tile) const
{
    return tile >= 0 && m_islandTargets != nullptr && m_islandTargets->Contains(static_cast<uint32_t>(tile));
}

int32_t BuildCannonTask::CannonBuilt(int32_t tile)
{
    if (!IsActive())
    {
        return 0;
    }
    const Tile* built = FindTile(tile);
    // The cannon wins by where it stands; it need not have fired. One built out of range costs
    // nothing but its price, and the lesson goes on.
    if (built == nullptr || !IsLearnerTile(*built) || !IsIslandTarget(tile))
    {
        return 1;
    }
    Succeed(kLaterWon);
    return 0;
}

void BuildCannonTask::GameOver(int32_t winner)
{
    if (IsActive() && winner != GetLocalPlayer())
    {
        Fail("Label_LostTheMatch", kLaterFailed);
    }
}

int32_t BuildCannonTask::CheckRangeStillHeld()
{
    if (!IsActive())
    {
        return 0;
    }
    // Defeat is tested first, so a beaten learner reads that the match is lost and not that the
    // range is.
    if (GetStanding().localDefeated)
    {
        Fail("Label_LostTheMatch", kLaterFailed);
        return 0;
    }
    if (m_islandTargets != nullptr)
    {
        const Board& board = GetBoard();
        for (auto it = m_islandTargets->begin(); it != m_islandTargets->end(); ++it)
        {
            // One standing tile in range that is still connected to the learner is enough, even if
            // the learner does not own it yet. The failure below is reached only when no tile
            // qualifies, or when there is no target set at all.
            if (IsTileStanding(*board.GetTile(it.Key())) && IsConnectedToPlayer(board, GetLocalPlayer(), it.Key()))
            {
                return 1;
            }
        }
    }
    Fail("Label_FailPopupCannotBuildCannonInRangeOfEnemyTileText", kLaterFailed);
    return 0;
}

int32_t BuildCannonTask::PowerHarvest(int32_t)
{
    return CheckRangeStillHeld();
}

int32_t BuildCannonTask::AutoHarvestDone(int32_t)
{
    return CheckRangeStillHeld();
}

int32_t BuildCannonTask::ShellImpact(int32_t, int32_t)
{
    return CheckRangeStillHeld();
}

Vector<ScriptedAction> BuildCannonTask::ScriptTurn(int32_t)
{
    Script script(GetSession());
    const Tile* island = FindTile(m_enemyIsland);
    // Without a cannon or an active shell on the island there is nothing to fire, and the empty
    // script just ends the turn.
    if (island == nullptr || !island->HasCannon() || island->GetNumActiveShells() == 0 || m_islandTargets == nullptr)
    {
        return script.Records();
    }
    const Board& board = GetBoard();
    int32_t target = -1;
    Vector<int32_t> unowned;
    for (auto it = m_islandTargets->begin(); it != m_islandTargets->end(); ++it)
    {
        const Tile& tile = *board.GetTile(it.Key());
        if (!IsTileStanding(tile))
        {
            continue;
        }
        // The first learner tile in the set's order is taken. The walk still goes on to the end,
        // collecting unowned tiles that are used only if no learner tile turns up.
        if (target < 0 && IsLearnerTile(tile))
        {
            target = static_cast<int32_t>(it.Key());
        }
        if (!tile.HasOwner())
        {
            unowned.PushBack(static_cast<int32_t>(it.Key()));
        }
    }
    // The size is tested because an empty list would give the bounds 0 and -1. With 3 unowned
    // tiles the bounds are 0 and 2, which are valid indices.
    if (target < 0 && unowned.Size() > 0)
    {
        target = unowned[static_cast<uint32_t>(RandomInt(0, static_cast<int>(unowned.Size()) - 1))];
    }
    script.Add(kScriptedUseShells, 1, m_enemyIsland, std::max(target, 0));
    return script.Records();
}

// Lesson 10: ammunition against an opponent that arms itself.

BuildAmmoTask::BuildAmmoTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "BuildAmmo", 0x3BF,
                     {"Label_TaskBuildAmmoText", "Label_TaskBuildAmmoHowToTitle", "Label_TaskBuildAmmoHowToSteps"},
                     kLaterActive)
{
}

void BuildAmmoTask::GameOver(int32_t winner)
{
    ApplyGameOverRule(winner);
}

int32_t BuildAmmoTask::PowerHarvest(int32_t)
{
    return IsActive() ? ApplyStandingRule() : 0;
}

int32_t BuildAmmoTask::AutoHarvestDone(int32_t player)
{
    return BuildAmmoTask::PowerHarvest(player);
}

int32_t BuildAmmoTask::ShellImpact(int32_t, int32_t)
{
    return IsActive() ? ApplyStandingRule() : 0;
}

Vector<ScriptedAction> BuildAmmoTask::ScriptTurn(int32_t player)
{
    // Counts up before the switch, since the cases return directly. Planner turns are counted too:
    // turn 3 has no case and goes to the planner, as do the turns from 6 on, so the cannon, shell
    // and shot fall on turns 2, 4 and 5.
    const int32_t turn = m_turnCount++;
    Script script(GetSession());
    switch (turn)
    {
    case 0:
        script.Add(kScriptedBuildHarvester, 0, 102, 0);
        // Each count comes from its own source tile, so the order of the three moves does not
        // change how many soldiers are asked for.
        for (int32_t from : {101, 102, 103})
        {
            script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(from), from, 104);
        }
        return script.Records();
    case 1:
        // The harvester of turn 0 is on the board now, so the planner is asked to avoid collapsing
        // tiles for this one turn.
        return PlanTurn(GetSession(), player, kReinforceClear);
    case 2:
        script.Add(kScriptedBuildCannon, 0, 104, 0);
        return script.Records();
    case 4:
        script.Add(kScriptedBuildShells, 1, 104, 0);
        return script.Records();
    case 5:
        // The choice of a target takes a plain tile index, so a map without tile 104 is caught
        // first. If nothing is in range no record is added and the turn passes without a shot.
        if (FindTile(104) != nullptr)
        {
            if (const std::optional<uint32_t> target = ChooseShellTarget(GetSession(), 104, GetLocalPlayer()))
            {
                script.Add(kScriptedUseShells, 1, 104, static_cast<int32_t>(*target));
            }
        }
        return script.Records();
    default:
        return PlanTurn(GetSession(), player, kReinforce);
    }
}

// Lesson 11: a whole match with the carrier.

BuildCarrierTask::BuildCarrierTask(MatchView* match, TutorialHost& host)
    : TutorialLesson(match, host, "BuildCarrier", kKeepActions,
                     {"Label_TaskBuildCarrierText", "Label_TaskBuildCarrierHowToTitle",
                      "Label_TaskBuildCarrierHowToSteps"},
                     kLaterActive),
      m_trophiesCall(MakeDelegate(this, &BuildCarrierTask::ShowTrophies))
{
}

void BuildCarrierTask::InfoClosed()
{
    // In this lesson the won state means that the closing text is open. Closing it leads to the
    // trophies screen; the state is changed first, so a second close falls through to the shared
    // handler, which does nothing outside state 0.
    if (GetState() == kLaterWon)
    {
        SetState(kCarrierToTrophies);
        GetHost().GetDelayedCalls().Schedule(GetSessionTutorialTimeAfterPopup(), m_trophiesCall);
        return;
    }
    TutorialLesson::InfoClosed();
}

void BuildCarrierTask::GameOver(int32_t winner)
{
    if (!IsActive())
    {
        return;
    }
    if (winner == GetLocalPlayer())
    {
        // The task is completed at once and not through Succeed, because a closing text follows
        // here and InfoClosed has to carry on from the won state.
        CompleteTask();
        PlayCue(kCueMainTask);
        ScheduleStep(GetSessionTutorialTimeAfterCompletion(), String("Completed1"));
        SetState(kLaterWon);
    }
    else
    {
        Fail("Label_LostTheMatch", kCarrierFailed);
    }
}

// Returns 1 only while both sides stand. If just the learner is beaten the lesson fails; if the
// opponent is gone it goes straight to the wait for the trophies, even when the learner is beaten
// too. The state change keeps GameOver from adding its own ending afterwards.
int32_t BuildCarrierTask::CheckOutcome()
{
    if (!IsActive())
    {
        return 0;
    }
    const Standing standing = GetStanding();
    if (standing.opponentLeft && !standing.localDefeated)
    {
        return 1;
    }
    if (standing.opponentLeft)
    {
        Fail("Label_LostTheMatch", kCarrierFailed);
        return 0;
    }
    SetState(kCarrierToTrophies);
    GetHost().GetDelayedCalls().Schedule(GetSessionTutorialTimeAfterTask(), m_trophiesCall);
    return 0;
}

int32_t BuildCarrierTask::PowerHarvest(int32_t)
{
    return CheckOutcome();
}

int32_t BuildCarrierTask::AutoHarvestDone(int32_t)
{
    return CheckOutcome();
}

int32_t BuildCarrierTask::ShellImpact(int32_t, int32_t)
{
    return CheckOutcome();
}

void BuildCarrierTask::ShowTrophies()
{
    GetHost().OpenCheckingTrophiesScreen();
}

Vector<ScriptedAction> BuildCarrierTask::ScriptTurn(int32_t)
{
    Script script(GetSession());
    switch (m_turnCount)
    {
    case 0:
        script.Add(kScriptedBuildBarrack, 0, 100, 0);
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(26), 26, 37);
        script.Add(kScriptedMoveSoldiers, LiveActiveSoldiers(28), 28, 38);
        break;
    case 1:
        script.Add(kScriptedBuildSoldiers, 2, 100, 0);
        break;
    case 2:
        script.Add(kScriptedBuildBarrack, 0, 106, 0);
        break;
    case 3:
        script.Add(kScriptedBuildSoldiers, 2, 106, 0);
        break;
    default:
        // This lesson does not use the planner: from the fifth turn on it tops up both barracks by
        // up to 2 soldiers a turn. The total is used, not the active count, because the limit is
        // on all soldiers of a tile. With 13 present 2 are asked for, with 15 only 16 - 15 = 1.
        for (int32_t barrack : {100, 106})
        {
            script.Add(kScriptedBuildSoldiers, std::min(2, kTileSoldierLimit - LiveTotalSoldiers(barrack)), barrack, 0);
        }
        return script.Records();
    }
    ++m_turnCount;
    return script.Records();
}
