/*
 * Pins the numeric ids of the event classes and the starting state of the actions they create. One
 * instance of each listed class is asked for its id and for an action, and the results are
 * compared with hand-kept sets of ids. Separate tests cover which ids count as player actions and
 * how actions are numbered. Command ids are also written into event packets, so changing one
 * changes what a peer receives.
 */
#include "Core/Vector3.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BoardEvents.h"
#include "events/BuildCommands.h"
#include "events/DebugEvents.h"
#include "events/EventTypes.h"
#include "events/GameAction.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
// Every event class: its type id, and whether the action it makes stops the turn timer.
TEST(EventClassTest, TypeIdsAndBlockingActions)
{
    auto e = [](GameEvent* event) { return SharedPtr<GameEvent>(event); };
    const SharedPtr<GameEvent> events[] = {
        e(new CameraMoveEvent(Vector3(), Vector3())),
        e(new HarvestTileEvent(0)),
        e(new AutoHarvestEvent),
        e(new TileCollapseEvent(0, 0, false)),
        e(new TileLayerDropEvent(0, 0, false, false)),
        e(new WaitForTurnEvent(0)),
        e(new BuildBarrackCommand),
        e(new BuildCannonCommand),
        e(new BuildHarvesterCommand),
        e(new BuildShellsCommand),
        e(new BuildSoldiersCommand),
        e(new BuildTaxiCommand),
        e(new DebugTurnTimerEvent(0)),
        e(new SequencedCollapseEvent(0, false, 0.0f)),
        e(new DebugBuildBarrackEvent(0)),
        e(new DebugBuildCannonEvent(0)),
        e(new DebugBuildHarvesterEvent(0)),
        e(new DebugRaiseTileEvent(0)),
        e(new DebugRemoveBarrackEvent(0)),
        e(new DebugRemoveCannonEvent(0)),
        e(new DebugRemoveHarvesterEvent(0)),
        e(new DebugSetTileOwnerEvent(0, 0)),
        e(new DebugKillPlayerEvent(0)),
        e(new TileDamageEvent(0, false, 0.0f, 22)),
        e(new EndTurnRequestEvent),
        e(new SelectCannonCommand),
        e(new SelectUnitsCommand),
        e(new DeselectCannonCommand),
        e(new DeselectUnitsCommand),
        e(new FireShellCommand),
        e(new NextPlayerEvent),
        e(new PreviousPlayerEvent),
        e(new VictoryEvent),
        e(new ResetSelectionCommand),
        e(new ManualHarvestCommand),
        e(new ChainTileCollapseEvent(0, 0, false)),
        e(new ChainCollapseEvent(0, 0, false)),
        e(new FocusTileCommand),
        e(new MoveUnitsCommand),
        e(new EliminationEvent(0, 1, false)),
        e(new SelectCannonTargetCommand),
        e(new SelectMoveTargetCommand),
        e(new DebugCreditsEvent(0, 0)),
        e(new DebugShellsEvent(0, 0, 0)),
        e(new DebugSoldiersEvent(0, 0, 0)),
        e(new SetUnitsToMoveCommand),
        e(new DebugTileDestructibleEvent(0, true)),
        e(new ShowRangeInfoCommand),
        e(new EndTurnEvent),
        e(new WaitCommand(1.0f)),
        e(new CheckEliminationEvent(0)),
        e(new SelectTargetTileCommand),
        e(new SetSoldiersToBuildCommand),
        e(new SetShellsToBuildCommand),
    };
    const std::set<uint32_t> noEvent = {36, 42, 43, 45, 46, 47, 57};
    // The computer's and the scripted turn's events belong to the computer opponent.
    const std::set<uint32_t> computerTurns = {27, 28};
    // Ids whose action must answer false to IsBlocking. An id left out is expected to block, so a
    // new event that lets the timer run has to be added here.
    const std::set<uint32_t> nonBlocking = {5, 12, 27, 28, 32, 33, 40, 53, 58, 61, 62};
    std::set<uint32_t> seen;
    for (const SharedPtr<GameEvent>& event : events)
    {
        const uint32_t type = event->GetEventType();
        // The second member of insert's result is false when the id was already present, which
        // catches two classes sharing one id.
        EXPECT_TRUE(seen.insert(type).second) << type;
        EXPECT_EQ(noEvent.count(type) + computerTurns.count(type), 0u) << type;
        // CreateAction returns a raw pointer that the caller owns, so unique_ptr frees the action
        // at the end of the pass.
        std::unique_ptr<GameAction> action(event->CreateAction());
        ASSERT_NE(action, nullptr) << type;
        EXPECT_EQ(action->IsBlocking(), nonBlocking.count(type) == 0) << type;
        EXPECT_EQ(action->GetParentId(), 0u);
        EXPECT_FALSE(action->IsBegun());
    }
    // The 54 events above, 7 ids without an event and 2 computer ids make 63. A new event class
    // needs a row in the list, and its id either leaves noEvent or raises this total.
    EXPECT_EQ(seen.size() + noEvent.size() + computerTurns.size(), 63u);
}

TEST(EventClassTest, PlayerActionEvents)
{
    const std::set<uint32_t> actions = {6, 7, 8, 9, 10, 11, 31, 37, 41, 56};
    // The sweep runs on to 79, well past the largest id in the set, so gaps and higher numbers
    // must answer false too.
    for (uint32_t type = 0; type < 80; ++type)
    {
        EXPECT_EQ(IsPlayerActionEvent(type), actions.count(type) != 0) << type;
    }
}

TEST(EventClassTest, RunningIdsAreUniqueAndNeverZero)
{
    BuildTaxiCommand command(0);
    // Both actions come from one command, so the running id belongs to the action and not to its
    // event. They are created back to back because the second id must be exactly one higher.
    std::unique_ptr<GameAction> first(command.CreateAction());
    std::unique_ptr<GameAction> second(command.CreateAction());
    EXPECT_NE(first->GetRunningId(), 0u);
    EXPECT_EQ(second->GetRunningId(), first->GetRunningId() + 1);
}
} // namespace
