/*
 * Sorts event type ids into groups for the rest of the game. Two answers come from flags in the
 * player command table, the third from a fixed list.
 */
#include "events/EventTypes.h"

#include "events/PlayerCommands.h"

bool IsPlayerActionEvent(uint32_t typeId)
{
    // An id without an entry in the table answers false.
    const PlayerCommandInfo* command = FindPlayerCommand(typeId);
    return command != nullptr && command->playerAction;
}

bool IsSendableEventType(uint32_t typeId)
{
    const PlayerCommandInfo* command = FindPlayerCommand(typeId);
    return command != nullptr && command->sentToPeers;
}

bool IsDebugEventType(uint32_t typeId)
{
    // The ids are no single range: 13 lies between two debug ids but is none, so each is named.
    switch (typeId)
    {
    case kDebugTurnTimerEvent:
    case kDebugBuildBarrackEvent:
    case kDebugBuildCannonEvent:
    case kDebugBuildHarvesterEvent:
    case kDebugRaiseTileEvent:
    case kDebugRemoveBarrackEvent:
    case kDebugRemoveCannonEvent:
    case kDebugRemoveHarvesterEvent:
    case kDebugSetTileOwnerEvent:
    case kDebugKillPlayerEvent:
    case kTileDamageEvent:
    case kNextPlayerEvent:
    case kPreviousPlayerEvent:
    case kDebugCreditsEvent:
    case kDebugShellsEvent:
    case kDebugSoldiersEvent:
    case kDebugTileDestructibleEvent:
        return true;
    default:
        return false;
    }
}
