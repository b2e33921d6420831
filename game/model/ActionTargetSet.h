#pragma once
// Tile index -> how an action reaches the tile: 0 on foot, 1 only by taxi, 2 within cannon range,
// 3 adjacent or in a harvest collapse chain.

#include "Core/HashMap.h"

#include <cstdint>

using ActionTargetSet = HashMap<uint32_t, uint32_t>;

enum ActionTargetValue : uint32_t
{
    kTargetOnFoot = 0,
    kTargetByTaxi = 1,
    kTargetInCannonRange = 2,
    kTargetAdjacentOrChain = 3,
};
