/*
 * Keeps the planner's picture of a match as plain tile and player data that is cheap to copy.
 * Copies share the map and the analysis, and the analysis is tied on first request to a detached
 * copy of the state. Code that changes tiles or players therefore has to call ResetAnalysis before
 * anyone asks for the analysis again.
 */
#include "ai/AiWorldState.h"

#include "ai/AiTileSetAnalysis.h"

#include <cstring>

AiWorldState::AiWorldState(const SharedPtr<TileConnectivityMap>& map) : m_map(map)
{
    // The tiles have no initialisers of their own, while the player records and the other fields
    // take their defaults from the class.
    std::memset(m_tiles, 0, sizeof(m_tiles));
    m_analysis.Reset(new AiTileSetAnalysis());
}

AiWorldState::AiWorldState(const AiWorldState& other) : m_map(other.m_map), m_analysis(other.m_analysis)
{
    CopyFrom(other);
}

// Leaves m_analysis empty: this copy is handed to an analysis, and if it shared that analysis the
// two would hold each other.
AiWorldState::AiWorldState(const AiWorldState& other, DetachedTag) : m_map(other.m_map)
{
    std::memcpy(m_tiles, other.m_tiles, sizeof(m_tiles));
    for (uint32_t i = 0; i < kAiMaxPlayerSlots; ++i)
    {
        m_players[i] = other.m_players[i];
    }
    m_currentPlayer = other.m_currentPlayer;
    m_round = other.m_round;
    m_playerCount = other.m_playerCount;
    m_timeElapsed = other.m_timeElapsed;
    m_aiSeed = other.m_aiSeed;
}

AiWorldState& AiWorldState::operator=(const AiWorldState& other)
{
    CopyFrom(other);
    return *this;
}

// The members release the analysis, then the map, as ReleaseShared does, without making the empty
// pointers it leaves behind.
AiWorldState::~AiWorldState() = default;

void AiWorldState::CopyFrom(const AiWorldState& other)
{
    // Copying a state onto itself would give memcpy overlapping memory, which is undefined.
    if (this == &other)
    {
        return;
    }
    std::memcpy(m_tiles, other.m_tiles, sizeof(m_tiles));
    for (uint32_t i = 0; i < kAiMaxPlayerSlots; ++i)
    {
        m_players[i] = other.m_players[i];
    }
    m_map = other.m_map;
    m_currentPlayer = other.m_currentPlayer;
    m_round = other.m_round;
    m_playerCount = other.m_playerCount;
    m_timeElapsed = other.m_timeElapsed;
    m_aiSeed = other.m_aiSeed;
    m_analysis = other.m_analysis;
}

// Without its map the state reports zero map tiles, so the comparisons then look at no tile at
// all.
void AiWorldState::ReleaseShared()
{
    m_analysis = SharedPtr<AiTileSetAnalysis>();
    m_map = SharedPtr<TileConnectivityMap>();
}

// Replaces only this state's pointer; copies that shared the old analysis keep it.
void AiWorldState::ResetAnalysis()
{
    m_analysis.Reset(new AiTileSetAnalysis());
}

AiTileSetAnalysis& AiWorldState::GetAnalysis() const
{
    if (!m_analysis)
    {
        m_analysis.Reset(new AiTileSetAnalysis());
    }
    // Every state sharing an analysis holds the same tiles and players (a change drops the
    // analysis), so the first one to ask lends it its picture.
    if (!m_analysis->IsBound())
    {
        m_analysis->Bind(new AiWorldState(*this, DetachedTag()));
    }
    return *m_analysis;
}

// Ignores slots from 5 up and raises the count to cover the slot: writing slot 3 first gives a
// count of 4, and slots 0 to 2 keep what they held.
void AiWorldState::SetPlayer(uint32_t slot, const AiPlayer& record)
{
    if (slot >= kAiMaxPlayerSlots)
    {
        return;
    }
    m_players[slot] = record;
    if (slot >= m_playerCount)
    {
        m_playerCount = slot + 1;
    }
}

uint32_t AiWorldState::GetNumMapTiles() const
{
    if (!m_map)
    {
        return 0;
    }
    const int32_t tiles = m_map->GetNumTiles();
    if (tiles < 0)
    {
        return 0;
    }
    // The cap keeps every loop and memcmp that uses this count inside m_tiles.
    return static_cast<uint32_t>(tiles) < kAiMaxTiles ? static_cast<uint32_t>(tiles) : kAiMaxTiles;
}

namespace
{
// Also compares the map tile counts, so that one state's count can bound the tile comparison of
// both. Round, time and seed are not compared.
bool SamePlayers(const AiWorldState& a, const AiWorldState& b)
{
    if (a.GetPlayerCount() != b.GetPlayerCount() || a.GetNumMapTiles() != b.GetNumMapTiles() ||
        a.GetCurrentPlayer() != b.GetCurrentPlayer())
    {
        return false;
    }
    const uint32_t count = a.GetPlayerCount() < kAiMaxPlayerSlots ? a.GetPlayerCount() : kAiMaxPlayerSlots;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!(a.GetPlayer(i) == b.GetPlayer(i)))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool AiWorldState::Equals(const AiWorldState& other) const
{
    if (!SamePlayers(*this, other))
    {
        return false;
    }
    const uint32_t tiles = GetNumMapTiles();
    // An AiTile is 13 single bytes without padding, so a byte comparison equals a field
    // comparison.
    return std::memcmp(m_tiles, other.m_tiles, tiles * sizeof(AiTile)) == 0;
}

bool AiWorldState::EqualsStructure(const AiWorldState& other) const
{
    if (!SamePlayers(*this, other))
    {
        return false;
    }
    // CombineMoves compares with this list, so a merged plan may leave other activity bytes and
    // still count as the same result.
    static constexpr uint8_t AiTile::*const kStructureFields[] = {
        &AiTile::layers,     &AiTile::owner,     &AiTile::soldiers, &AiTile::hasHarvester,
        &AiTile::hasBarrack, &AiTile::hasCannon, &AiTile::shells,
    };
    const uint32_t tiles = GetNumMapTiles();
    for (uint32_t t = 0; t < tiles; ++t)
    {
        for (const auto field : kStructureFields)
        {
            if (m_tiles[t].*field != other.m_tiles[t].*field)
            {
                return false;
            }
        }
    }
    return true;
}

// Tiles do not enter the hash. With seed 0, player 1 and credits of 0 and 10, it runs 1 * 5 = 5,
// then 5 * 15 = 75.
int32_t AiWorldState::Hash() const
{
    // 32-bit arithmetic with wrap-around, done unsigned so that overflow is defined.
    uint32_t h = static_cast<uint32_t>(m_aiSeed) + static_cast<uint32_t>(m_currentPlayer);
    const uint32_t count = m_playerCount < kAiMaxPlayerSlots ? m_playerCount : kAiMaxPlayerSlots;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Adding 5 keeps a player with no credits from turning the whole hash to zero.
        h = h * (static_cast<uint32_t>(m_players[i].credits) + 5u);
        h = h + static_cast<uint32_t>(static_cast<int32_t>(h) >> 16);
    }
    return static_cast<int32_t>(h);
}
