/*
 * Spells out one planned move as a run of commands, handed one at a time and in order to a sink.
 * The overloads that take a scheduler only wrap it in such a sink, so both routes make the same
 * commands in the same order. Tile numbers in an AiAction are the AI's own: AiActionToCommands
 * translates them through the board's index map, while AiMoveToCommands expects board tiles
 * already. Waits are commands as well, so they take their place between the steps they separate.
 */
#include "ai/AiActionToCommands.h"

#include "Core/Random.h"
#include "events/ActionCommands.h"
#include "events/ActionScheduler.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "model/Board.h"

namespace
{
// With pauses off nothing is posted, not even a wait of zero, so the sequence itself is shorter.
void Pause(const CommandSink& post, bool aiPauses, float seconds)
{
    if (aiPauses)
    {
        post(new WaitCommand(seconds));
    }
}

int32_t BoardTile(const Board& board, uint8_t aiTile)
{
    return board.GetAiTileIndexMapEntry(aiTile);
}

// The sink holds the scheduler by reference and must not outlive it; the callers here use it only
// for the length of one call. Each raw command gets its SharedPtr at this point.
CommandSink StartIn(ActionScheduler& scheduler, uint32_t parentId)
{
    return [&scheduler, parentId](GameEvent* event) { scheduler.StartEvent(SharedPtr<GameEvent>(event), parentId); };
}
} // namespace

void AiMoveToCommands(int32_t player, int32_t source, int32_t target, int32_t count, bool useTaxi,
                      ActionScheduler& scheduler, uint32_t parentId, bool aiPauses)
{
    AiMoveToCommands(player, source, target, count, useTaxi, StartIn(scheduler, parentId), aiPauses);
}

void AiActionToCommands(const AiAction& action, int32_t player, ActionScheduler& scheduler, uint32_t parentId,
                        const Board& board, bool aiPauses)
{
    AiActionToCommands(action, player, StartIn(scheduler, parentId), board, aiPauses);
}

void AiMoveToCommands(int32_t player, int32_t source, int32_t target, int32_t count, bool useTaxi,
                      const CommandSink& post, bool aiPauses)
{
    post(new FocusTileCommand(player, source, 0));
    Pause(post, aiPauses, 0.8f);
    // MoveUnitsCommand below names neither tiles nor a count, so source, target and count have to
    // be posted before it.
    post(new SelectUnitsCommand(player, source));
    post(new SelectMoveTargetCommand(player, true, target));
    post(new SetUnitsToMoveCommand(player, count, true, true));
    if (useTaxi)
    {
        // The carrier's flight needs its wait even when nobody watches.
        post(new WaitCommand(2.0f));
    }
    post(new MoveUnitsCommand(player, useTaxi));
    // A carrier move has had its wait before MoveUnitsCommand; a move on foot gets a short one
    // after it.
    if (!useTaxi)
    {
        Pause(post, aiPauses, 0.25f);
    }
    post(new DeselectUnitsCommand(player, false));
    post(new ResetSelectionCommand());
    Pause(post, aiPauses, 0.5f);
}

void AiActionToCommands(const AiAction& action, int32_t player, const CommandSink& post, const Board& board,
                        bool aiPauses)
{
    // Both tiles are translated for each action type, even for one that uses neither, such as
    // kAiBuildTaxies.
    const int32_t from = BoardTile(board, action.from);
    const int32_t to = BoardTile(board, action.to);
    const int32_t count = action.count;
    auto focus = [&] {
        post(new FocusTileCommand(player, from, 0));
        Pause(post, aiPauses, 0.8f);
    };
    switch (action.type)
    {
    case kAiBuildBarrack:
        focus();
        post(new BuildBarrackCommand(player, from));
        Pause(post, aiPauses, 0.6f);
        break;
    case kAiBuildCannon:
        focus();
        post(new BuildCannonCommand(player, from));
        Pause(post, aiPauses, 0.6f);
        break;
    case kAiBuildHarvester:
        focus();
        post(new BuildHarvesterCommand(player, from));
        Pause(post, aiPauses, 0.6f);
        break;
    case kAiBuildShells:
        focus();
        // One command per unit, so that each purchase gets its own pause: a count of 3 posts three
        // commands for 1 shell each, and a count of 0 only moves the focus.
        for (int32_t i = 0; i < count; ++i)
        {
            post(new BuildShellsCommand(from, 1));
            Pause(post, aiPauses, 0.6f);
        }
        break;
    case kAiBuildSoldiers:
        focus();
        for (int32_t i = 0; i < count; ++i)
        {
            post(new BuildSoldiersCommand(player, from, 1));
            // Drawn only when the pause is made, so the generator advances only with pauses on.
            if (aiPauses)
            {
                Pause(post, aiPauses, RandomFloat(0.5f, 0.7f));
            }
        }
        break;
    case kAiBuildTaxies:
        // This purchase names no tile, so there is nothing to focus on first.
        for (int32_t i = 0; i < count; ++i)
        {
            post(new BuildTaxiCommand(player));
            Pause(post, aiPauses, 0.6f);
        }
        break;
    case kAiPowerHarvest:
        focus();
        post(new ManualHarvestCommand(from));
        Pause(post, aiPauses, 0.6f);
        break;
    case kAiMoveSoldiers:
        AiMoveToCommands(player, from, to, count, false, post, aiPauses);
        break;
    case kAiUseShells:
        focus();
        post(new SelectCannonCommand(player, from));
        post(new SelectCannonTargetCommand(player, true, to));
        Pause(post, aiPauses, 2.0f);
        // Counting from 1 lets the test below leave out the pause after the last shot: with a
        // count of 3, pauses follow shots 1 and 2. The cannon stays selected until the loop is
        // over.
        for (int32_t i = 1; i <= count; ++i)
        {
            post(new FireShellCommand(player, from, to));
            if (i < count)
            {
                Pause(post, aiPauses, 1.0f);
            }
        }
        post(new DeselectCannonCommand(player));
        post(new ResetSelectionCommand());
        Pause(post, aiPauses, 0.6f);
        break;
    case kAiUseTaxi:
        AiMoveToCommands(player, from, to, count, true, post, aiPauses);
        break;
    // kAiEndTurn and unknown types post nothing.
    default:
        break;
    }
}
