#pragma once
// The computer opponent's fixed picture of a board: tiles by AI tile index (0..120, the number at
// the end of the tile's name minus one), their neighbours, positions and hop distances.
#include "Core/HashMap.h"
#include "Core/HashedName.h"
#include "Core/List.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "ai/TileSet.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class Board;

constexpr uint32_t kAiMaxTiles = 121;
// The AI tile index that stands for no tile.
constexpr uint32_t kAiNoTile = 121;
// Hop distance between tiles that no path joins.
constexpr uint32_t kAiUnreachable = 122;

// The AI tile index a name stands for (its last three characters as a number 1..121, minus one),
// or kAiNoTile when the name does not end in such a number.
uint32_t GetAiTileIndexOfName(const String& name);

struct ConnectivityTile
{
    String name;
    List<uint32_t> neighbours;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

class TileConnectivityMap;

// A tile's neighbours in a flat table, for range-for.
struct AiNeighbours
{
    const uint8_t* first;
    const uint8_t* last;
    const uint8_t* begin() const { return first; }
    const uint8_t* end() const { return last; }
};

class DistanceCache
{
public:
    static constexpr uint32_t kRingLow = 2;
    static constexpr uint32_t kRingHigh = 5;

    explicit DistanceCache(const TileConnectivityMap& map);

    // Indices at or beyond 121 answer unreachable.
    uint32_t GetDistance(uint32_t from, uint32_t to) const
    {
        return from < kAiMaxTiles && to < kAiMaxTiles ? m_distances[from][to] : kAiUnreachable;
    }
    const TileConnectivityMap& GetMap() const { return *m_map; }
    // A number no other cache of this process had or will have: results computed on this cache's
    // tables may be kept under it.
    uint64_t GetSerial() const { return m_serial; }
    const TileSet& GetAllTiles() const { return m_allTiles; }
    // The tiles at hop distance 2..5 from the tile; none for an index at or beyond 121.
    const TileSet& GetRing(uint32_t tile) const { return tile < kAiMaxTiles ? m_rings[tile] : m_noTiles; }
    bool IsInRing(uint32_t from, uint32_t to) const
    {
        const uint32_t d = GetDistance(from, to);
        return d >= kRingLow && d <= kRingHigh;
    }
    // The neighbours below 121 of a record, in the map's order, as they stood when the cache was
    // built (the hop distances come from the same lists); none for a tile without a record.
    AiNeighbours GetNeighbours(uint32_t tile) const
    {
        if (tile >= kAiMaxTiles || m_neighbourList.IsEmpty())
        {
            return AiNeighbours{nullptr, nullptr};
        }
        const uint8_t* list = m_neighbourList.Begin();
        return AiNeighbours{list + m_neighbourStart[tile], list + m_neighbourStart[tile + 1]};
    }

private:
    const TileConnectivityMap* m_map;
    uint64_t m_serial;
    uint32_t m_distances[kAiMaxTiles][kAiMaxTiles];
    uint32_t m_low = kRingLow;
    uint32_t m_high = kRingHigh;
    TileSet m_allTiles;
    TileSet m_rings[kAiMaxTiles];
    TileSet m_noTiles;
    uint32_t m_neighbourStart[kAiMaxTiles + 1] = {};
    Vector<uint8_t> m_neighbourList;
};

class TileConnectivityMap
{
public:
    TileConnectivityMap() = default;
    ~TileConnectivityMap();
    TileConnectivityMap(const TileConnectivityMap&) = delete;
    TileConnectivityMap& operator=(const TileConnectivityMap&) = delete;

    // The index of a known name, else adds the name. A name that does not end in a number 1..121
    // is not added and answers kAiNoTile.
    uint32_t AddTile(const String& name);
    // The index of a known name, kAiNoTile for any other; never adds.
    uint32_t FindIndex(const String& name) const;
    // The record of a known name, or null.
    ConnectivityTile* FindTile(const String& name);
    // Grows the records to index + 1 when needed; index must be below 121.
    ConnectivityTile& GetRecord(uint32_t index);
    const ConnectivityTile& GetRecord(uint32_t index) const { return m_records[index]; }
    uint32_t GetNumRecords() const { return static_cast<uint32_t>(m_records.Size()); }
    int32_t GetNumTiles() const { return m_tileCount; }
    // The name stored at the index, empty when none.
    const String& GetName(uint32_t index) const;

    void Clear();
    void Destroy();

    // Builds the hop distances from the neighbour lists as they stand. The match set-up calls it
    // once the map is complete, before any AI thread may read the map; it replaces an earlier
    // cache, so it is never called on a map others already read.
    void BuildDistances();
    // The hop distances; built here on first use only for maps nobody else reads yet (tests and
    // tools), under a lock, so a late first use can never race with a reader.
    const DistanceCache& GetDistances() const
    {
        const DistanceCache* cache = m_distances.load(std::memory_order_acquire);
        return cache != nullptr ? *cache : BuildDistancesOnFirstUse();
    }

private:
    const DistanceCache& BuildDistancesOnFirstUse() const;

    HashMap<uint64_t, uint32_t> m_nameIndex;
    int32_t m_tileCount = 0;
    Vector<SharedPtr<String>> m_names;
    Vector<ConnectivityTile> m_records;
    mutable std::atomic<DistanceCache*> m_distances{nullptr};
    mutable std::mutex m_distancesLock;
};

// Fills the map from the board and hands the board its table from AI tile index to board tile
// index. Refuses (false, map cleared, board untouched) a board the map cannot hold: a tile whose
// name does not end in a number 1..121, or two tiles whose names give the same index.
bool BuildConnectivityFromBoard(TileConnectivityMap& map, Board& board);

class MatchSession;
// The match set-up's step: a new map from the session's board, which the match's owner keeps and
// hands to each computer turn. None for a session without a board or with a board the map cannot
// hold.
SharedPtr<TileConnectivityMap> BuildSessionConnectivity(MatchSession& session);
