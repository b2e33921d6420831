/*
 * Works out which tiles an action can reach from a source tile, and how, in a new set that
 * GetActionTargets fills through one finder chosen by range type. The movement, cannon and chain
 * finders run the same loop over a BreadthFirstWalk: take a tile, read its depth, handle it, queue
 * and mark its neighbours, finish it. They differ in which tiles they insert and which ones the
 * walk may pass through. RemoveTaxiTargets works on a finished set and strips the entries that
 * only the movement finder adds.
 */
#include "model/ActionTargets.h"

#include "Core/List.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/MatchSession.h"
#include "model/SoldierProperties.h"

namespace
{
// FIFO of tiles with the depth of the walk: the depth grows once the last tile of the current
// depth has been handled.
class BreadthFirstWalk
{
public:
    // The source is marked at once so that no neighbour can lead the walk back to it.
    explicit BreadthFirstWalk(const Tile& source)
    {
        m_queue.PushBack(&source);
        m_visited.Insert(source.GetIndex(), 0);
    }

    bool IsDone() const { return m_queue.IsEmpty(); }
    const Tile* Take() { return m_queue.PopFront(); }
    // Depth of the tile taken last. Read it before FinishTile, which may already move on to the
    // next depth.
    uint32_t GetDepth() const { return m_depth; }

    // Does not mark the tile. Without a MarkVisited call as well, a tile reached from two sides
    // would be queued twice.
    void QueueForNextDepth(const Tile* tile)
    {
        m_queue.PushBack(tile);
        ++m_nextDepthCount;
    }

    bool IsVisited(const Tile* tile) const { return m_visited.Contains(tile->GetIndex()); }
    void MarkVisited(const Tile* tile, uint32_t value) { m_visited.Insert(tile->GetIndex(), value); }

    // Called once the taken tile has been handled.
    void FinishTile()
    {
        // With 3 neighbours queued from the source, the count drops from 1 to 0, the depth becomes
        // 1 and the count 3; three more calls lead to depth 2. If nothing was queued the count
        // stays 0, but the queue is then empty too and the walk ends.
        if (--m_currentDepthLeft == 0)
        {
            ++m_depth;
            m_currentDepthLeft = m_nextDepthCount;
            m_nextDepthCount = 0;
        }
    }

private:
    List<const Tile*> m_queue;
    // Only the presence of a key matters to the walk; the stored value is not read.
    HashMap<uint32_t, uint32_t> m_visited;
    uint32_t m_depth = 0;
    // Starts at 1 because depth 0 holds the source alone.
    uint32_t m_currentDepthLeft = 1;
    uint32_t m_nextDepthCount = 0;
};

bool IsStanding(const Tile* tile)
{
    return tile->GetState() == kTileStanding;
}

bool IsOwnedBySameOwner(const Tile* tile, const Tile& source)
{
    // Two tiles without an owner do not count as having the same owner.
    return tile->HasOwner() && source.HasOwner() && tile->GetOwner() == source.GetOwner();
}

// Walking passes only through standing tiles of the source's owner. Standing tiles that the walk
// does not reach become taxi targets, whoever owns them.
void FindMovementTargets(const Board& board, const Tile& source, ActionTargetSet& result)
{
    const uint32_t range = static_cast<uint32_t>(GetSoldierFreeRoamingRange());
    BreadthFirstWalk walk(source);
    while (!walk.IsDone())
    {
        const Tile* tile = walk.Take();
        const uint32_t depth = walk.GetDepth();
        if (depth > 0)
        {
            result.Insert(tile->GetIndex(), kTargetOnFoot);
        }
        for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
        {
            if (!board.HasNeighbour(tile, direction))
            {
                continue;
            }
            const Tile* neighbour = board.GetNeighbour(tile, direction);
            if (walk.IsVisited(neighbour) || !IsStanding(neighbour))
            {
                continue;
            }
            if (IsOwnedBySameOwner(neighbour, source))
            {
                // A range of 0 wraps here and leaves the walk unbounded.
                if (depth < range - 1)
                {
                    walk.QueueForNextDepth(neighbour);
                }
                else
                {
                    // Last step of the range: the tile is a target but is not walked on from. With
                    // a range of 3, tiles at depths 1 and 2 are queued and inserted when taken,
                    // while those at distance 3 are inserted here from depth 2.
                    result.Insert(neighbour->GetIndex(), kTargetOnFoot);
                }
            }
            else if (depth == 0)
            {
                // A tile of another owner, or of none, can be entered straight from the source but
                // never crossed.
                result.Insert(neighbour->GetIndex(), kTargetOnFoot);
            }
            walk.MarkVisited(neighbour, 0);
        }
        walk.FinishTile();
    }

    // Must follow the walk, since it takes whatever is not yet in the set. That includes the
    // owner's own tiles that are out of walking range or cut off.
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (IsStanding(tile) && tile != &source && !result.Contains(i))
        {
            result.Insert(i, kTargetByTaxi);
        }
    }
}

// Distance is counted in tiles whatever their state: the walk crosses tiles that are not standing,
// and only the targets themselves must stand.
void FindCannonTargets(const Board& board, const Tile& source, ActionTargetSet& result)
{
    const uint32_t minimum = static_cast<uint32_t>(GetCannonMinimumRange());
    const uint32_t maximum = static_cast<uint32_t>(GetCannonMaximumRange());
    BreadthFirstWalk walk(source);
    while (!walk.IsDone())
    {
        const Tile* tile = walk.Take();
        const uint32_t depth = walk.GetDepth();
        // With a minimum of 2 the direct neighbours are walked through but left out. A minimum of
        // 0 would admit the source itself.
        if (depth >= minimum && IsStanding(tile))
        {
            result.Insert(tile->GetIndex(), kTargetInCannonRange);
        }
        for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
        {
            if (!board.HasNeighbour(tile, direction))
            {
                continue;
            }
            const Tile* neighbour = board.GetNeighbour(tile, direction);
            if (walk.IsVisited(neighbour))
            {
                continue;
            }
            if (depth < maximum - 1)
            {
                walk.QueueForNextDepth(neighbour);
            }
            else if (IsStanding(neighbour))
            {
                // The outermost ring is inserted without being queued: with a maximum of 4, tiles
                // at depth 3 add their unvisited neighbours here.
                result.Insert(neighbour->GetIndex(), kTargetInCannonRange);
            }
            walk.MarkVisited(neighbour, kTargetInCannonRange);
        }
        walk.FinishTile();
    }
}

void FindAdjacentTargets(const Board& board, const Tile& source, ActionTargetSet& result)
{
    for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
    {
        if (board.HasNeighbour(&source, direction))
        {
            const Tile* neighbour = board.GetNeighbour(&source, direction);
            if (IsStanding(neighbour))
            {
                result.Insert(neighbour->GetIndex(), kTargetAdjacentOrChain);
            }
        }
    }
}

// Power harvest (type 5): the source's standing neighbours plus the one-layer tiles joined to them.
// Harvest (type 7): the one-layer tiles joined to a one-layer source.
void FindChainTargets(const Board& board, const Tile& source, bool powerHarvest, ActionTargetSet& result)
{
    BreadthFirstWalk walk(source);
    while (!walk.IsDone())
    {
        const Tile* tile = walk.Take();
        const uint32_t depth = walk.GetDepth();
        // For power harvest the ring around the source counts whatever its number of layers.
        const bool firstRing = powerHarvest && depth == 1;
        const bool oneLayer = tile->GetNumLayers() == 1;
        if (tile != &source && IsStanding(tile) && (firstRing || oneLayer))
        {
            result.Insert(tile->GetIndex(), kTargetAdjacentOrChain);
        }
        const bool fromSource = powerHarvest && depth == 0;
        // A tile with more layers ends the chain, even if it is a target in the first ring. A
        // harvest from a source with more than one layer therefore yields an empty set.
        if (fromSource || oneLayer)
        {
            for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
            {
                if (!board.HasNeighbour(tile, direction))
                {
                    continue;
                }
                const Tile* neighbour = board.GetNeighbour(tile, direction);
                if (walk.IsVisited(neighbour))
                {
                    continue;
                }
                if (IsStanding(neighbour) && (fromSource || neighbour->GetNumLayers() == 1))
                {
                    walk.QueueForNextDepth(neighbour);
                }
                // Refused tiles are marked too. This loses nothing, because the source's own pass
                // comes first and later passes are never less strict.
                walk.MarkVisited(neighbour, kTargetAdjacentOrChain);
            }
        }
        walk.FinishTile();
    }
}
} // namespace

// The source and board are only read; each call walks the board afresh.
ActionTargetSet* GetActionTargets(const MatchSession& session, const Tile& source, uint32_t rangeType)
{
    const Board& board = *session.GetBoard();
    ActionTargetSet* result = nullptr;
    switch (rangeType)
    {
    case kRangeSoldierMovement:
        result = new ActionTargetSet();
        FindMovementTargets(board, source, *result);
        break;
    case kRangeCannon:
    case kRangeCannonAlias3:
    case kRangeCannonAlias6:
        result = new ActionTargetSet();
        FindCannonTargets(board, source, *result);
        break;
    case kRangeAdjacent:
        result = new ActionTargetSet();
        FindAdjacentTargets(board, source, *result);
        break;
    case kRangePowerHarvestChain:
        result = new ActionTargetSet();
        FindChainTargets(board, source, true, *result);
        break;
    case kRangeHarvestChain:
        result = new ActionTargetSet();
        FindChainTargets(board, source, false, *result);
        break;
    default:
        break;
    }
    return result;
}

void RemoveTaxiTargets(ActionTargetSet& targets)
{
    // Each removal restarts the scan from the first slot.
    bool removed = true;
    while (removed)
    {
        // Each pass removes one entry or ends the loop, so a set without taxi entries is scanned
        // once.
        removed = false;
        for (ActionTargetSet::Iterator it = targets.begin(); it != targets.end(); ++it)
        {
            if (it.Value() == kTargetByTaxi)
            {
                const uint32_t key = it.Key();
                targets.Erase(key);
                removed = true;
                // Leaves the scan because the iterator may not survive a change to the map.
                break;
            }
        }
    }
}
