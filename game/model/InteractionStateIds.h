#pragma once
// Ids of the in-match interaction states. The rules name the state each build-menu action enters;
// the states themselves live in the match above.

#include <cstdint>

// The in-match interaction states by index; a match starts in kInteractionIdle. The audio test is
// a developer's tool, opened by its own key.
enum InteractionStateId : int32_t
{
    kInteractionMoveUnits = 0,
    kInteractionPlaceHarvester = 1,
    kInteractionPlaceCannon = 2,
    kInteractionPlaceBarracks = 3,
    kInteractionBuySoldiers = 4,
    kInteractionBuyShells = 5,
    kInteractionDebugMenu = 6,
    kInteractionCannonMode = 7,
    kInteractionSelfDestruct = 8,
    kInteractionIdle = 9,
    kInteractionObserve = 10,
    kInteractionRangeView = 11,
    kInteractionAudioTest = 12,
    kInteractionStateCount = 13,
};
