/*
 * Gives the generators short forms for walking a tile set, building an action, and reaching the
 * projected state or map data behind a world state.
 */
#pragma once
// Small helpers the move generators of the computer opponent share.

#include "ai/AiAction.h"
#include "ai/AiTileSetAnalysis.h"
#include "ai/AiWorldState.h"
#include "ai/MotherBrainGenerators.h"
#include "ai/TileSet.h"

#include <cstdint>

namespace generators
{
// f cannot end the walk; returning from it only moves on to the next tile.
template <typename F> inline void ForEach(const TileSet& set, F f)
{
    for (uint32_t t = set.First(); t != TileSet::kEnd; t = set.Next(t))
    {
        f(t);
    }
}

inline uint8_t U8(uint32_t value)
{
    return static_cast<uint8_t>(value);
}

// All four values are cut to eight bits, so 256 would become 0.
inline AiAction Make(uint32_t type, uint32_t count, uint32_t from, uint32_t to)
{
    return AiAction{U8(type), U8(count), U8(from), U8(to)};
}

inline const AiWorldState& Projected(const AiWorldState& s, uint32_t player)
{
    return s.GetAnalysis().GetProjectedState(player);
}

inline uint32_t Distance(const AiWorldState& s, uint32_t a, uint32_t b)
{
    return s.GetMap()->GetDistances().GetDistance(a, b);
}

inline const List<uint32_t>& Neighbours(const AiWorldState& s, uint32_t tile)
{
    return s.GetMap()->GetRecord(tile).neighbours;
}
} // namespace generators
