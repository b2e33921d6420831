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
void Start(ActionScheduler& scheduler, uint32_t parentId, GameEvent* event)
{
    scheduler.StartEvent(SharedPtr<GameEvent>(event), parentId);
}

void Pause(ActionScheduler& scheduler, uint32_t parentId, bool aiPauses, float seconds)
{
    if (aiPauses)
    {
        Start(scheduler, parentId, new WaitCommand(seconds));
    }
}

int32_t BoardTile(const Board& board, uint8_t aiTile)
{
    return board.GetAiTileIndexMapEntry(aiTile);
}
} // namespace

void AiMoveToCommands(int32_t player, int32_t source, int32_t target, int32_t count, bool useTaxi,
                      ActionScheduler& scheduler, uint32_t parentId, bool aiPauses)
{
    Start(scheduler, parentId, new FocusTileCommand(player, source, 0));
    Pause(scheduler, parentId, aiPauses, 0.8f);
    Start(scheduler, parentId, new SelectUnitsCommand(player, source));
    Start(scheduler, parentId, new SelectMoveTargetCommand(player, true, target));
    Start(scheduler, parentId, new SetUnitsToMoveCommand(player, count, true, true));
    if (useTaxi)
    {
        // The carrier's flight needs its wait even when nobody watches.
        Start(scheduler, parentId, new WaitCommand(2.0f));
    }
    Start(scheduler, parentId, new MoveUnitsCommand(player, useTaxi));
    if (!useTaxi)
    {
        Pause(scheduler, parentId, aiPauses, 0.25f);
    }
    Start(scheduler, parentId, new DeselectUnitsCommand(player, false));
    Start(scheduler, parentId, new ResetSelectionCommand());
    Pause(scheduler, parentId, aiPauses, 0.5f);
}

void AiActionToCommands(const AiAction& action, int32_t player, ActionScheduler& scheduler, uint32_t parentId,
                        const Board& board, bool aiPauses)
{
    const int32_t from = BoardTile(board, action.from);
    const int32_t to = BoardTile(board, action.to);
    const int32_t count = action.count;
    auto focus = [&] {
        Start(scheduler, parentId, new FocusTileCommand(player, from, 0));
        Pause(scheduler, parentId, aiPauses, 0.8f);
    };
    switch (action.type)
    {
    case kAiBuildBarrack:
        focus();
        Start(scheduler, parentId, new BuildBarrackCommand(player, from));
        Pause(scheduler, parentId, aiPauses, 0.6f);
        break;
    case kAiBuildCannon:
        focus();
        Start(scheduler, parentId, new BuildCannonCommand(player, from));
        Pause(scheduler, parentId, aiPauses, 0.6f);
        break;
    case kAiBuildHarvester:
        focus();
        Start(scheduler, parentId, new BuildHarvesterCommand(player, from));
        Pause(scheduler, parentId, aiPauses, 0.6f);
        break;
    case kAiBuildShells:
        focus();
        for (int32_t i = 0; i < count; ++i)
        {
            Start(scheduler, parentId, new BuildShellsCommand(from, 1));
            Pause(scheduler, parentId, aiPauses, 0.6f);
        }
        break;
    case kAiBuildSoldiers:
        focus();
        for (int32_t i = 0; i < count; ++i)
        {
            Start(scheduler, parentId, new BuildSoldiersCommand(player, from, 1));
            // Drawn only when the pause is made, so the generator advances only with pauses on.
            if (aiPauses)
            {
                Pause(scheduler, parentId, aiPauses, RandomFloat(0.5f, 0.7f));
            }
        }
        break;
    case kAiBuildTaxies:
        for (int32_t i = 0; i < count; ++i)
        {
            Start(scheduler, parentId, new BuildTaxiCommand(player));
            Pause(scheduler, parentId, aiPauses, 0.6f);
        }
        break;
    case kAiPowerHarvest:
        focus();
        Start(scheduler, parentId, new ManualHarvestCommand(from));
        Pause(scheduler, parentId, aiPauses, 0.6f);
        break;
    case kAiMoveSoldiers:
        AiMoveToCommands(player, from, to, count, false, scheduler, parentId, aiPauses);
        break;
    case kAiUseShells:
        focus();
        Start(scheduler, parentId, new SelectCannonCommand(player, from));
        Start(scheduler, parentId, new SelectCannonTargetCommand(player, true, to));
        Pause(scheduler, parentId, aiPauses, 2.0f);
        for (int32_t i = 1; i <= count; ++i)
        {
            Start(scheduler, parentId, new FireShellCommand(player, from, to));
            if (i < count)
            {
                Pause(scheduler, parentId, aiPauses, 1.0f);
            }
        }
        Start(scheduler, parentId, new DeselectCannonCommand(player));
        Start(scheduler, parentId, new ResetSelectionCommand());
        Pause(scheduler, parentId, aiPauses, 0.6f);
        break;
    case kAiUseTaxi:
        AiMoveToCommands(player, from, to, count, true, scheduler, parentId, aiPauses);
        break;
    default:
        break;
    }
}
