#pragma once
// The hexagonal grid of one match: num_columns columns of num_rows tiles, tile index
// num_rows * column + row; odd columns sit half a tile lower (towards higher rows).

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "model/Tile.h"

#include <cstdint>

class LevelMapDescription;

// Connected groups of one player's standing tiles; each group is a list of its tiles.
using TileGroup = Vector<Tile*>;
using TileGroupList = Vector<TileGroup>;

class Board
{
public:
    static constexpr uint32_t kNumDirections = 6;

    Board(uint32_t numColumns, uint32_t numRows, const LevelMapDescription* level);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    uint32_t GetNumColumns() const { return m_numColumns; }
    uint32_t GetNumRows() const { return m_numRows; }
    const LevelMapDescription* GetLevelMap() const { return m_level; }
    uint32_t GetNumTiles() const { return m_numColumns * m_numRows; }

    // No range checks: callers pass indices and positions inside the grid.
    Tile* GetTile(uint32_t index) const;
    Tile* GetTileAt(const TilePosition& position) const;

    bool HasNeighbour(const Tile* tile, uint32_t direction) const;
    // Only after HasNeighbour answered true for the same direction.
    Tile* GetNeighbour(const Tile* tile, uint32_t direction) const;

    uint32_t CountStandingTiles() const;
    TileGroupList FindOwnedTileGroups(int32_t player) const;

    // Takes the vector over; the caller's pointer is left empty.
    void SetAiTileIndexMap(Vector<int>*& map);
    int GetAiTileIndexMapEntry(uint32_t aiTile) const;

private:
    uint32_t m_numColumns;
    uint32_t m_numRows;
    const LevelMapDescription* m_level;
    Vector<SharedPtr<Tile>> m_tiles;
    Vector<int>* m_aiTileIndexMap = nullptr;
};
