#pragma once
// Small hand-made maps for the computer opponent's tests: tiles named "t001".."t121", neighbour
// lists given explicitly, distances built before use.
#include "ai/AiWorldState.h"
#include "ai/TileConnectivityMap.h"

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

inline String AiTileName(uint32_t index)
{
    char text[16];
    std::snprintf(text, sizeof(text), "t%03u", index + 1);
    return String(text);
}

// A map of count tiles joined by the given undirected edges (each edge appended to both lists).
inline SharedPtr<TileConnectivityMap> MakeAiMap(uint32_t count,
                                                std::initializer_list<std::pair<uint32_t, uint32_t>> edges)
{
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    for (uint32_t i = 0; i < count; ++i)
    {
        map->AddTile(AiTileName(i));
    }
    for (const auto& edge : edges)
    {
        map->GetRecord(edge.first).neighbours.PushBack(edge.second);
        map->GetRecord(edge.second).neighbours.PushBack(edge.first);
    }
    map->BuildDistances();
    return map;
}

// A line of count tiles: 0 - 1 - 2 - ... - (count - 1).
inline SharedPtr<TileConnectivityMap> MakeAiLine(uint32_t count)
{
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    for (uint32_t i = 0; i < count; ++i)
    {
        map->AddTile(AiTileName(i));
    }
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        map->GetRecord(i).neighbours.PushBack(i + 1);
        map->GetRecord(i + 1).neighbours.PushBack(i);
    }
    map->BuildDistances();
    return map;
}

inline void SetAiTile(AiWorldState& state, uint32_t t, uint8_t layers, uint8_t owner, uint8_t soldiers = 0)
{
    AiTile& tile = state.GetTile(t);
    tile.layers = layers;
    tile.owner = owner;
    tile.soldiers = soldiers;
    if (owner == state.GetCurrentPlayer())
    {
        tile.activeSoldiers = soldiers;
    }
}

// The members of a set in walk order.
template <typename Set> std::vector<uint32_t> Members(const Set& set)
{
    std::vector<uint32_t> members;
    for (uint32_t i = set.First(); i != Set::kEnd; i = set.Next(i))
    {
        members.push_back(i);
    }
    return members;
}

// A width x height board of hexagons in offset rows, tile y * width + x, neighbours listed in a
// fixed direction order.
inline SharedPtr<TileConnectivityMap> MakeAiHexBoard(uint32_t width, uint32_t height)
{
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    for (uint32_t i = 0; i < width * height; ++i)
    {
        map->AddTile(AiTileName(i));
    }
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const int32_t shift = y % 2 == 0 ? -1 : 0;
            const int32_t steps[6][2] = {{-1, 0},         {1, 0},     {shift, -1},
                                         {shift + 1, -1}, {shift, 1}, {shift + 1, 1}};
            for (const auto& step : steps)
            {
                const int32_t nx = static_cast<int32_t>(x) + step[0];
                const int32_t ny = static_cast<int32_t>(y) + step[1];
                if (nx >= 0 && ny >= 0 && nx < static_cast<int32_t>(width) &&
                    ny < static_cast<int32_t>(height))
                {
                    map->GetRecord(y * width + x)
                        .neighbours.PushBack(static_cast<uint32_t>(ny) * width + static_cast<uint32_t>(nx));
                }
            }
        }
    }
    map->BuildDistances();
    return map;
}

// A four-player position on an 11 x 11 board drawn from seed: sunk and standing tiles, scattered
// units, credits and carriers; player 1 to move.
inline AiWorldState MakeScatteredAiState(uint32_t seed)
{
    AiWorldState state(MakeAiHexBoard(11, 11));
    uint32_t x = seed * 2654435761u + 1u;
    const auto next = [&x](uint32_t range)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % range;
    };
    for (uint32_t slot = 1; slot <= 4; ++slot)
    {
        state.SetPlayer(slot, AiPlayer{static_cast<int32_t>(next(120)), 0, static_cast<int32_t>(next(3)), 2});
    }
    for (uint32_t t = 0; t < 121; ++t)
    {
        const uint8_t layers = static_cast<uint8_t>(next(6) == 0 ? 0 : 1 + next(4));
        if (layers == 0)
        {
            continue;
        }
        SetAiTile(state, t, layers, static_cast<uint8_t>(next(5)),
                  static_cast<uint8_t>(next(4) == 0 ? next(9) : 0));
        AiTile& tile = state.GetTile(t);
        tile.hasHarvester = next(5) == 0 ? 1 : 0;
        tile.hasBarrack = next(8) == 0 ? 1 : 0;
        tile.hasCannon = next(9) == 0 ? 1 : 0;
        tile.shells = tile.hasCannon != 0 ? static_cast<uint8_t>(next(3)) : 0;
    }
    state.GetPlayer(1).activeTaxis = state.GetPlayer(1).taxis;
    return state;
}
