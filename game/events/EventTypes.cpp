#include "events/EventTypes.h"

bool IsPlayerActionEvent(uint32_t typeId)
{
    return (typeId >= kBuildBarrackCommand && typeId <= kBuildTaxiCommand) || typeId == kFireShellCommand ||
           typeId == kManualHarvestCommand || typeId == kMoveUnitsCommand || typeId == kEndTurnEvent;
}

bool IsSendableEventType(uint32_t typeId)
{
    switch (typeId)
    {
    case kBuildBarrackCommand:
    case kBuildCannonCommand:
    case kBuildHarvesterCommand:
    case kBuildShellsCommand:
    case kBuildSoldiersCommand:
    case kBuildTaxiCommand:
    case kEndTurnRequestEvent:
    case kSelectCannonCommand:
    case kSelectUnitsCommand:
    case kDeselectCannonCommand:
    case kDeselectUnitsCommand:
    case kFireShellCommand:
    case kResetSelectionCommand:
    case kManualHarvestCommand:
    case kFocusTileCommand:
    case kMoveUnitsCommand:
    case kSelectCannonTargetCommand:
    case kSelectMoveTargetCommand:
    case kSetUnitsToMoveCommand:
    case kShowRangeInfoCommand:
    case kSelectTargetTileCommand:
    case kSetSoldiersToBuildCommand:
    case kSetShellsToBuildCommand:
        return true;
    default:
        return false;
    }
}

bool IsDebugEventType(uint32_t typeId)
{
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
