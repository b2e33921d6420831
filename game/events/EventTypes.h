#pragma once
// Type ids of the game events: player commands are sent in packets, so the values are fixed.

#include <cstdint>

enum EventTypeId : uint32_t
{
    kCameraMoveEvent = 0,
    kHarvestTileEvent = 1,
    kAutoHarvestEvent = 2,
    kTileCollapseEvent = 3,
    kTileLayerDropEvent = 4,
    kWaitForTurnEvent = 5,
    kBuildBarrackCommand = 6,
    kBuildCannonCommand = 7,
    kBuildHarvesterCommand = 8,
    kBuildShellsCommand = 9,
    kBuildSoldiersCommand = 10,
    kBuildTaxiCommand = 11,
    kDebugTurnTimerEvent = 12,
    kSequencedCollapseEvent = 13,
    kDebugBuildBarrackEvent = 14,
    kDebugBuildCannonEvent = 15,
    kDebugBuildHarvesterEvent = 16,
    kDebugRaiseTileEvent = 17,
    kDebugRemoveBarrackEvent = 18,
    kDebugRemoveCannonEvent = 19,
    kDebugRemoveHarvesterEvent = 20,
    kDebugSetTileOwnerEvent = 21,
    kDebugKillPlayerEvent = 22,
    kTileDamageEvent = 23,
    kEndTurnRequestEvent = 24,
    kSelectCannonCommand = 25,
    kSelectUnitsCommand = 26,
    kAiTurnEvent = 27,
    kScriptedTurnEvent = 28,
    kDeselectCannonCommand = 29,
    kDeselectUnitsCommand = 30,
    kFireShellCommand = 31,
    kNextPlayerEvent = 32,
    kPreviousPlayerEvent = 33,
    kVictoryEvent = 34,
    kResetSelectionCommand = 35,
    kManualHarvestCommand = 37,
    kChainTileCollapseEvent = 38,
    kChainCollapseEvent = 39,
    kFocusTileCommand = 40,
    kMoveUnitsCommand = 41,
    kEliminationEvent = 44,
    kSelectCannonTargetCommand = 48,
    kSelectMoveTargetCommand = 49,
    kDebugCreditsEvent = 50,
    kDebugShellsEvent = 51,
    kDebugSoldiersEvent = 52,
    kSetUnitsToMoveCommand = 53,
    kDebugTileDestructibleEvent = 54,
    kShowRangeInfoCommand = 55,
    kEndTurnEvent = 56,
    kWaitCommand = 58,
    kCheckEliminationEvent = 59,
    kSelectTargetTileCommand = 60,
    kSetSoldiersToBuildCommand = 61,
    kSetShellsToBuildCommand = 62,
};

// Commands a peer may send and a receiver may rebuild: the property commands and the end-turn request.
// The debug menu's events play on the machine that posts them only.
bool IsSendableEventType(uint32_t typeId);
// Events the in-match debug menu posts.
bool IsDebugEventType(uint32_t typeId);
// The build commands, firing a shell, a manual harvest, moving units and the end of a turn: after
// these the computer opponent's view of the world is refreshed.
bool IsPlayerActionEvent(uint32_t typeId);
