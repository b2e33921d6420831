#pragma once
// The computer opponent's estimate of a player's chance of winning a position, from weighted
// strength scores of the players compared through logistic functions. All in 32-bit floats.
#include "ai/AiWorldState.h"

#include <cstdint>

struct CannonDanger
{
    float tiles[kAiMaxTiles] = {};
};

// In [0, 1]; 0 for a player out of play, 1 for the last one in play.
float PositionValue(const AiWorldState& state, uint32_t player);
float PlayerStrength(const AiWorldState& state, uint32_t player, const CannonDanger& danger);
CannonDanger ComputeCannonDanger(const AiWorldState& state);
