/*
 * Maps tile names to indices and turns neighbour lists into hop distances. AddTile looks a name up
 * by the hash of its whole text and, for a new one, takes the index from its last three digits;
 * records and stored names are then kept under that index. A DistanceCache is a snapshot of the
 * neighbour lists, so a list changed after the build shows in the distances only once
 * BuildDistances has replaced the cache.
 */
#include "ai/TileConnectivityMap.h"

uint32_t GetAiTileIndexOfName(const String& name)
{
    const std::size_t length = name.Length();
    if (length < 3)
    {
        return kAiNoTile;
    }
    // For "tile_014" the digits give 14 and the answer is index 13.
    const char* digits = name.Text() + length - 3;
    uint32_t number = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (digits[i] < '0' || digits[i] > '9')
        {
            return kAiNoTile;
        }
        number = number * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    if (number < 1 || number > kAiMaxTiles)
    {
        return kAiNoTile;
    }
    return number - 1;
}

TileConnectivityMap::~TileConnectivityMap()
{
    Destroy();
}

uint32_t TileConnectivityMap::AddTile(const String& name)
{
    const uint64_t hash = HashText(name.Text());
    const uint32_t slot = m_nameIndex.Find(hash);
    if (slot != m_nameIndex.Capacity())
    {
        return m_nameIndex.Get(hash);
    }
    const uint32_t index = GetAiTileIndexOfName(name);
    if (index == kAiNoTile)
    {
        return kAiNoTile;
    }
    // Counts names added, whereas GetNumRecords is the highest index in use plus one: adding only
    // "t005" gives one tile but five records.
    ++m_tileCount;
    GetRecord(index).name = name;
    m_nameIndex.Insert(hash, index);
    if (m_names.Size() < index + 1)
    {
        m_names.Resize(index + 1);
    }
    m_names[index] = SharedPtr<String>(new String(name));
    return index;
}

uint32_t TileConnectivityMap::FindIndex(const String& name) const
{
    const uint64_t hash = HashText(name.Text());
    return m_nameIndex.Contains(hash) ? m_nameIndex.Get(hash) : kAiNoTile;
}

ConnectivityTile* TileConnectivityMap::FindTile(const String& name)
{
    const uint64_t hash = HashText(name.Text());
    if (!m_nameIndex.Contains(hash))
    {
        return nullptr;
    }
    return &GetRecord(m_nameIndex.Get(hash));
}

ConnectivityTile& TileConnectivityMap::GetRecord(uint32_t index)
{
    if (m_records.Size() < index + 1)
    {
        m_records.Resize(index + 1);
    }
    return m_records[index];
}

const String& TileConnectivityMap::GetName(uint32_t index) const
{
    static const String kNoName;
    if (index >= m_names.Size() || !m_names[index])
    {
        return kNoName;
    }
    return *m_names[index];
}

void TileConnectivityMap::Clear()
{
    // References handed out earlier by GetDistances end here.
    delete m_distances.exchange(nullptr);
    m_records.FreeStorage();
    m_names.FreeStorage();
    HashMap<uint64_t, uint32_t> empty;
    m_nameIndex.Swap(empty);
    m_tileCount = 0;
}

void TileConnectivityMap::Destroy()
{
    Clear();
}

void TileConnectivityMap::BuildDistances()
{
    std::lock_guard<std::mutex> lock(m_distancesLock);
    delete m_distances.exchange(new DistanceCache(*this));
}

const DistanceCache& TileConnectivityMap::BuildDistancesOnFirstUse() const
{
    std::lock_guard<std::mutex> lock(m_distancesLock);
    // Looked at again under the lock, since another thread may have built the cache while this one
    // waited.
    DistanceCache* cache = m_distances.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        cache = new DistanceCache(*this);
        // Stored only after the constructor has filled the tables; the release pairs with the
        // acquire in GetDistances.
        m_distances.store(cache, std::memory_order_release);
    }
    return *cache;
}

namespace
{
std::atomic<uint64_t> g_lastDistanceCacheSerial{0};
} // namespace

DistanceCache::DistanceCache(const TileConnectivityMap& map)
    : m_map(&map), m_serial(g_lastDistanceCacheSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
    const uint32_t records = map.GetNumRecords() < kAiMaxTiles ? map.GetNumRecords() : kAiMaxTiles;
    for (uint32_t i = 0; i < kAiMaxTiles; ++i)
    {
        for (uint32_t j = 0; j < kAiMaxTiles; ++j)
        {
            m_distances[i][j] = kAiUnreachable;
        }
    }
    for (uint32_t i = 0; i < records; ++i)
    {
        m_allTiles.Insert(i);
    }
    for (uint32_t i = 0; i < kAiMaxTiles; ++i)
    {
        // Each tile's list runs from its own start to the next tile's start: lists of 2 and 3
        // entries give starts 0, 2, 5.
        m_neighbourStart[i] = static_cast<uint32_t>(m_neighbourList.Size());
        if (i < records)
        {
            for (uint32_t b : map.GetRecord(i).neighbours)
            {
                if (b < kAiMaxTiles)
                {
                    m_neighbourList.PushBack(static_cast<uint8_t>(b));
                }
            }
        }
    }
    m_neighbourStart[kAiMaxTiles] = static_cast<uint32_t>(m_neighbourList.Size());

    // Relaxation from the most recently reached tile; the result is the shortest hop count.
    Vector<uint32_t> stack;
    for (uint32_t i = 0; i < records; ++i)
    {
        uint32_t* dist = m_distances[i];
        dist[i] = 0;
        stack.Resize(0);
        stack.PushBack(i);
        while (!stack.IsEmpty())
        {
            const uint32_t a = stack[stack.Size() - 1];
            stack.Resize(stack.Size() - 1);
            for (uint32_t b : map.GetRecord(a).neighbours)
            {
                // A tile can be lowered and pushed more than once. In a ring 0-1-2-3-4 where tile
                // 0 lists 1 then 4, tile 2 is first reached the long way at 3, then lowered to 2
                // through tile 1.
                if (b < records && dist[a] + 1 < dist[b])
                {
                    dist[b] = dist[a] + 1;
                    stack.PushBack(b);
                }
            }
        }
        for (uint32_t j = 0; j < records; ++j)
        {
            // The tile itself (0) and unreachable tiles (122) both fall outside 2..5.
            if (dist[j] >= m_low && dist[j] <= m_high)
            {
                m_rings[i].Insert(j);
            }
        }
    }
}
