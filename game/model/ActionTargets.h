#pragma once
// The tiles an action can reach from a source tile, found by a breadth-first walk over the board.

#include "model/ActionTargetSet.h"

#include <cstdint>

class MatchSession;
class Tile;

enum RangeType : uint32_t
{
    kRangeSoldierMovement = 1,
    kRangeCannon = 2,
    kRangeCannonAlias3 = 3,
    kRangeAdjacent = 4,
    kRangePowerHarvestChain = 5,
    kRangeCannonAlias6 = 6,
    kRangeHarvestChain = 7,
};

// A new set owned by the caller, or null for a range type outside 1..7.
ActionTargetSet* GetActionTargets(const MatchSession& session, const Tile& source, uint32_t rangeType);

// Drops every taxi-only entry (for a player without usable taxis).
void RemoveTaxiTargets(ActionTargetSet& targets);
