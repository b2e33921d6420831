#pragma once
// Reads a level map written as text grids (the format content/README.md describes) into plain
// tile values; the package writer turns them into level records and the content check walks
// them. The text comes from files a person edits: every fault is reported, never trusted.

#include <cstddef>
#include <cstdint>

#include "Core/String.h"
#include "Core/Vector.h"

// The stored keys of one "tile_properties" record.
struct LevelMapSourceTile
{
    String name;
    int32_t column = 0;
    int32_t row = 0;
    int32_t numLayers = 0;
    int32_t numTotalSoldiers = 0;
    int32_t numActiveSoldiers = 0;
    int32_t hasHarvester = 0;
    int32_t isHarvesterActive = 0;
    int32_t hasBarrack = 0;
    int32_t isBarrackActive = 0;
    int32_t hasCannon = 0;
    int32_t isCannonActive = 0;
    int32_t numTotalShells = 0;
    int32_t numActiveShells = 0;
    int32_t faction = 0;
};

class LevelMapSource
{
public:
    // Most cells a board may have: the computer opponent numbers tiles 1 to 121.
    static constexpr int32_t kMaxCells = 121;

    // Parses the text; on a fault returns false with a message naming the line. Every cell of
    // the grid becomes a tile, in tile-index order, named "tile_NNN" with NNN = index + 1.
    bool Parse(const char* text, std::size_t length, String& error);

    String m_name;
    int32_t m_numPlayers = 0;
    int32_t m_numColumns = 0;
    int32_t m_numRows = 0;
    Vector<LevelMapSourceTile> m_tiles;
};
