// Filling a TileConnectivityMap from the game's board.
#include "ai/TileConnectivityMap.h"

#include "model/Board.h"
#include "model/MatchSession.h"

namespace
{
// Every cell must name an AI index of its own (1..121): two cells on one index would share a record.
bool CanHoldBoard(const Board& board)
{
    bool used[kAiMaxTiles] = {};
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const String name = board.GetTile(i)->GetName();
        const uint32_t index = GetAiTileIndexOfName(name);
        if (index == kAiNoTile)
        {
            return false;
        }
        // A second cell with the same index is refused here, before anything has been added to the
        // map.
        if (used[index])
        {
            return false;
        }
        used[index] = true;
    }
    return true;
}
} // namespace

// The map is cleared first, so a refused board leaves it empty, and the board's own index table is
// only replaced once the whole board has been read.
bool BuildConnectivityFromBoard(TileConnectivityMap& map, Board& board)
{
    map.Clear();
    if (!CanHoldBoard(board))
    {
        return false;
    }
    Vector<int>* table = new Vector<int>();
    for (uint32_t r = 0; r < board.GetNumRows(); ++r)
    {
        for (uint32_t c = 0; c < board.GetNumColumns(); ++c)
        {
            const Tile* tile = board.GetTileAt(TilePosition{c, r});
            const uint32_t i = map.AddTile(tile->GetName());
            // Names can come in any index order: index 4 arriving first grows the table to five
            // entries, the last of which is set right after.
            while (table->Size() < i + 1)
            {
                table->PushBack(-1); // indices no tile names stay unmapped
            }
            (*table)[i] = static_cast<int>(tile->GetIndex());
            for (uint32_t d = 0; d < Board::kNumDirections; ++d)
            {
                if (board.HasNeighbour(tile, d))
                {
                    // The neighbour's own cell may come later in the loop, so its name is added
                    // here to get an index already.
                    const uint32_t n = map.AddTile(board.GetNeighbour(tile, d)->GetName());
                    map.GetRecord(i).neighbours.PushBack(n);
                }
            }
        }
    }
    board.SetAiTileIndexMap(table);
    delete table;
    // Distances follow from the neighbour lists, so these have to be complete first.
    map.BuildDistances();
    return true;
}

// Answers an empty pointer both for a session without a board and for a board that cannot be
// mapped.
SharedPtr<TileConnectivityMap> BuildSessionConnectivity(MatchSession& session)
{
    if (!session.HasBoard())
    {
        return SharedPtr<TileConnectivityMap>();
    }
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    if (!BuildConnectivityFromBoard(*map, *session.GetBoard()))
    {
        return SharedPtr<TileConnectivityMap>();
    }
    return map;
}
