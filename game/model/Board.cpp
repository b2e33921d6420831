/*
 * Holds the tiles of a match in one column-major vector and answers questions of adjacency and
 * connection on it. Neighbours are found by index arithmetic that depends on whether the column is
 * even or odd, with HasNeighbour guarding the edges for GetNeighbour. Group search builds on that
 * pair. The board owns its tiles and the AI index map, but not the level description.
 */
#include "model/Board.h"

Board::Board(uint32_t numColumns, uint32_t numRows, const LevelMapDescription* level)
    : m_numColumns(numColumns), m_numRows(numRows), m_level(level)
{
    const uint32_t count = numColumns * numRows;
    m_tiles.Reserve(count);
    m_tiles.Resize(count);
    // Column-major: the tiles of one column are consecutive.
    for (uint32_t index = 0; index < count; ++index)
    {
        // With 5 rows, index 7 gives column 1, row 2; GetTileAt turns that back into 5 * 1 + 2 =
        // 7.
        const TilePosition position{index / numRows, index % numRows};
        m_tiles.At(index) = SharedPtr<Tile>(new Tile(index, position));
    }
}

Board::~Board()
{
    delete m_aiTileIndexMap;
}

Tile* Board::GetTile(uint32_t index) const
{
    return m_tiles.At(index).Get();
}

Tile* Board::GetTileAt(const TilePosition& position) const
{
    return GetTile(m_numRows * position.column + position.row);
}

// Directions 0 and 3 stay in the column, 1 and 2 lead to the next column, 4 and 5 to the previous
// one; d and d + 3 are opposite.
bool Board::HasNeighbour(const Tile* tile, uint32_t direction) const
{
    const uint32_t c = tile->GetPosition().column;
    const uint32_t r = tile->GetPosition().row;
    const bool odd = (c & 1) != 0;
    const uint32_t lastColumn = m_numColumns - 1;
    const uint32_t lastRow = m_numRows - 1;
    switch (direction)
    {
    case 0:
        return r > 0;
    case 1:
        // In an even column the upper side neighbour lies one row up, so row 0 has none; in an odd
        // column it lies in the same row.
        return c != lastColumn && (odd || r != 0);
    case 2:
        return c != lastColumn && (!odd || r != lastRow);
    case 3:
        return r < lastRow;
    case 4:
        return c != 0 && (!odd || r != lastRow);
    case 5:
        return c != 0 && (odd || r != 0);
    default:
        return false;
    }
}

// With 5 rows, tile 12 (column 2, row 2) has side neighbours 16, 17, 7 and 6; tile 7 (column 1,
// row 2) has 12, 13, 3 and 2.
Tile* Board::GetNeighbour(const Tile* tile, uint32_t direction) const
{
    const uint32_t i = tile->GetIndex();
    const uint32_t rows = m_numRows;
    const uint32_t even = ((i / rows) & 1) == 0 ? 1 : 0;
    uint32_t index = i;
    switch (direction)
    {
    case 0:
        // At row 0 this would land on the last tile of the previous column, a valid index but no
        // neighbour, hence the HasNeighbour check beforehand.
        index = i - 1;
        break;
    case 1:
        index = i + rows - even;
        break;
    case 2:
        index = i + rows + 1 - even;
        break;
    case 3:
        index = i + 1;
        break;
    case 4:
        index = i - rows + 1 - even;
        break;
    case 5:
        index = i - rows - even;
        break;
    default:
        break;
    }
    return GetTile(index);
}

uint32_t Board::CountStandingTiles() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < GetNumTiles(); ++i)
    {
        if (GetTile(i)->GetState() == kTileStanding)
        {
            ++count;
        }
    }
    return count;
}

namespace
{
// Index of the tile in the list, or the list's size when it is not there.
std::size_t IndexInList(const Vector<Tile*>& list, const Tile* tile)
{
    for (std::size_t i = 0; i < list.Size(); ++i)
    {
        if (list.At(i) == tile)
        {
            return i;
        }
    }
    return list.Size();
}
} // namespace

// Flood fill in which the list of remaining tiles doubles as the unvisited mark. A lone tile forms
// a group of one; a player without standing tiles gets an empty list.
TileGroupList Board::FindOwnedTileGroups(int32_t player) const
{
    Vector<Tile*> remaining;
    for (uint32_t i = 0; i < GetNumTiles(); ++i)
    {
        Tile* tile = GetTile(i);
        if (tile->HasOwner() && tile->GetOwner() == player && tile->GetState() == kTileStanding)
        {
            remaining.PushBack(tile);
        }
    }

    TileGroupList groups;
    while (remaining.Size() != 0)
    {
        TileGroup group;
        Vector<Tile*> stack;
        stack.PushBack(remaining.At(remaining.Size() - 1));
        remaining.Resize(remaining.Size() - 1);
        while (stack.Size() != 0)
        {
            Tile* tile = stack.At(stack.Size() - 1);
            stack.Resize(stack.Size() - 1);
            group.PushBack(tile);
            for (uint32_t direction = 0; direction < kNumDirections; ++direction)
            {
                if (!HasNeighbour(tile, direction))
                {
                    continue;
                }
                Tile* neighbour = GetNeighbour(tile, direction);
                const std::size_t at = IndexInList(remaining, neighbour);
                if (at != remaining.Size())
                {
                    // Removed when stacked, not when taken, so a tile touching two members of the
                    // group is not stacked twice.
                    remaining.Erase(remaining.Begin() + at);
                    stack.PushBack(neighbour);
                }
            }
        }
        groups.PushBack(group);
    }
    return groups;
}

// Frees the previous map. Clearing the caller's pointer leaves the board as the one to delete the
// new one.
void Board::SetAiTileIndexMap(Vector<int>*& map)
{
    delete m_aiTileIndexMap;
    m_aiTileIndexMap = map;
    map = nullptr;
}

int Board::GetAiTileIndexMapEntry(uint32_t aiTile) const
{
    // Needs a map set beforehand; there is no null check.
    return m_aiTileIndexMap->At(aiTile);
}
