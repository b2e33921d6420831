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
