/*
 * Finds the map file of a lesson in the source tree, parses it into a LevelMapSource and copies
 * that onto a TestMatch. Parsing and laying are separate because the match has to be created with
 * the map's columns and rows in between.
 */
#pragma once
// A shipped tutorial map laid onto a test session: land, owners (slot n is player n - 1),
// soldiers and structures as the map file gives them.

#include "model/LevelMapSource.h"
#include "model/tests/ModelTestSupport.h"
#include "model/Tile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tutorial_test
{

#ifdef VELLMOOR_SOURCE_DIR
// Parses content/maps/tutorial/NN_*.map; false with a reason when it is missing or does not parse.
inline bool ReadTutorialMap(int lesson, LevelMapSource& map, std::string& reason)
{
    const std::filesystem::path folder = std::filesystem::path(VELLMOOR_SOURCE_DIR) / "content" / "maps" / "tutorial";
    char prefix[8];
    // Pads to two digits, so lesson 7 looks for a name starting with "07_".
    std::snprintf(prefix, sizeof prefix, "%02d_", lesson);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        // Searching backwards from position 0 can match only at the start of the name. The first
        // fitting file decides the result, so a number should belong to one map.
        if (entry.path().filename().string().rfind(prefix, 0) != 0 || entry.path().extension() != ".map")
        {
            continue;
        }
        // Binary mode hands the parser the bytes exactly as stored.
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        String error;
        if (!map.Parse(source.data(), source.size(), error))
        {
            reason = entry.path().string() + ": " + error.Text();
            return false;
        }
        return true;
    }
    reason = "no map for lesson " + std::to_string(lesson);
    return false;
}
#endif

inline void LayMap(const LevelMapSource& map, TestMatch& match)
{
    for (const LevelMapSourceTile& source : map.m_tiles)
    {
        Tile& tile = *match.GetBoard().GetTileAt(
            TilePosition{static_cast<uint32_t>(source.column), static_cast<uint32_t>(source.row)});
        // A map tile without layers is sunk and skipped, so nothing is placed on it.
        if (source.numLayers <= 0)
        {
            tile.Collapse();
            continue;
        }
        // Slot 1 becomes player 0 and slot 2 player 1, while 0 means land without an owner.
        match.Land(tile.GetIndex(), source.faction > 0 ? source.faction - 1 : kNoOwner,
                   static_cast<uint32_t>(source.numLayers));
        tile.SetNumTotalSoldiers(static_cast<uint32_t>(source.numTotalSoldiers));
        tile.SetNumActiveSoldiers(static_cast<uint32_t>(source.numActiveSoldiers));
        // Each structure is added before its active flag or shells are set.
        if (source.hasHarvester != 0)
        {
            tile.AddHarvester();
            tile.SetHarvesterActive(source.isHarvesterActive != 0);
        }
        if (source.hasBarrack != 0)
        {
            tile.AddBarrack();
            tile.SetBarrackActive(source.isBarrackActive != 0);
        }
        if (source.hasCannon != 0)
        {
            tile.AddCannon();
            tile.SetCannonActive(source.isCannonActive != 0);
            tile.SetNumTotalShells(static_cast<uint32_t>(source.numTotalShells));
            tile.SetNumActiveShells(static_cast<uint32_t>(source.numActiveShells));
        }
    }
}

} // namespace tutorial_test
