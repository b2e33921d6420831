#pragma once
// The shipped levels' names and player counts in a level list of their own, for the menus' image
// tests.

#include "model/LevelRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MenuImage
{
// The shipped levels' names by index (their minimaps are the movie's frames); only names and
// player counts matter to the room.
const char* const kLevelNames[36] = {
    "Strait",      "TwinPeaks", "Causeway",    "Archipelago", "Crater",  "Hourglass", "Ridge",      "Lagoon",
    "Bastions",    "Fjord",     "Terraces",    "Maelstrom",   "Trefoil", "Delta",     "ThreeRivers", "Tripod",
    "Crown",       "Shards",    "Pinwheel",    "Cauldron",    "Triad",   "Summit",    "Mesa",       "Windmill",
    "FourCorners", "Crossroads", "Quadrant",   "Compass",     "Plateau", "Atoll",     "Moat",       "Labyrinth",
    "Citadel",     "Marsh",     "Reef",        "Cloverleaf",
};

class ShippedLevelNames
{
public:
    ShippedLevelNames() : m_before(g_levelsInfo)
    {
        for (int32_t index = 0; index < 36; ++index)
        {
            auto level = std::make_unique<LevelMapProperties>();
            level->SetName(String(kLevelNames[index]));
            level->SetNumPlayers(2 + index / 12);
            info.m_levels.PushBack(level.get());
            m_levels.push_back(std::move(level));
        }
        info.AssignIndices();
        g_levelsInfo = &info;
    }
    ~ShippedLevelNames() { g_levelsInfo = m_before; }
    ShippedLevelNames(const ShippedLevelNames&) = delete;
    ShippedLevelNames& operator=(const ShippedLevelNames&) = delete;

    LevelsInfo info;

private:
    LevelsInfo* m_before;
    std::vector<std::unique_ptr<LevelMapProperties>> m_levels;
};

} // namespace MenuImage
