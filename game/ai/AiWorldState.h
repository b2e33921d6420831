#pragma once
// The computer opponent's compact, self-contained picture of a match: 121 tiles of 13 bytes, five
// player records, whose turn it is and the round. Copied freely by the planner, compared and hashed.
#include "Core/SharedPtr.h"
#include "ai/TileConnectivityMap.h"

#include <cstdint>
#include <iterator>

class AiTileSetAnalysis;
class MatchSession;

struct AiTile
{
    uint8_t layers;
    uint8_t owner;
    uint8_t activeSoldiers;
    uint8_t harvesterActive;
    uint8_t barrackActive;
    uint8_t cannonActive;
    uint8_t shellsReady;
    uint8_t soldiers;
    uint8_t hasHarvester;
    uint8_t hasBarrack;
    uint8_t hasCannon;
    uint8_t shells;
    uint8_t soldiersBought;

    // The field at a place in the order above, read only.
    uint8_t Byte(uint32_t i) const;
};
static_assert(sizeof(AiTile) == 13, "an AiTile is 13 bytes");

// The tile's fields in their order, for code that walks every one of them.
inline constexpr uint8_t AiTile::*const kAiTileFields[] = {
    &AiTile::layers,         &AiTile::owner,        &AiTile::activeSoldiers, &AiTile::harvesterActive,
    &AiTile::barrackActive,  &AiTile::cannonActive, &AiTile::shellsReady,    &AiTile::soldiers,
    &AiTile::hasHarvester,   &AiTile::hasBarrack,   &AiTile::hasCannon,      &AiTile::shells,
    &AiTile::soldiersBought,
};
static_assert(std::size(kAiTileFields) == sizeof(AiTile), "every field of an AiTile is listed");

inline uint8_t AiTile::Byte(uint32_t i) const
{
    return this->*kAiTileFields[i];
}

struct AiPlayer
{
    int32_t credits = 0;
    int32_t activeTaxis = 0;
    int32_t taxis = 0;
    int32_t computerLevel = 2;

    bool operator==(const AiPlayer& other) const
    {
        return credits == other.credits && activeTaxis == other.activeTaxis && taxis == other.taxis &&
               computerLevel == other.computerLevel;
    }
};

constexpr uint32_t kAiMaxPlayerSlots = 5;

class AiWorldState
{
public:
    explicit AiWorldState(const SharedPtr<TileConnectivityMap>& map);
    AiWorldState(const AiWorldState& other);
    AiWorldState& operator=(const AiWorldState& other);
    ~AiWorldState();

    // Fills the state from the live match (main thread). Tiles whose names the map cannot hold
    // are left out; the match set-up refuses such boards before any state is filled.
    void FillFromGame(const MatchSession& session);

    // Copies every field; the copy shares the map and the analysis of the source.
    void CopyFrom(const AiWorldState& other);
    void ReleaseShared();
    // Every change of the state calls it, so a copy stops sharing its source's analysis.
    void ResetAnalysis();
    // The analysis of this state, built lazily and kept.
    AiTileSetAnalysis& GetAnalysis() const;

    void SetPlayer(uint32_t slot, const AiPlayer& record);

    bool Equals(const AiWorldState& other) const;
    // As Equals, but ignores the current player's activity bytes (2 to 6 and 12) of the tiles.
    bool EqualsStructure(const AiWorldState& other) const;
    int32_t Hash() const;

    AiTile& GetTile(uint32_t index) { return m_tiles[index]; }
    const AiTile& GetTile(uint32_t index) const { return m_tiles[index]; }
    AiPlayer& GetPlayer(uint32_t slot) { return m_players[slot]; }
    const AiPlayer& GetPlayer(uint32_t slot) const { return m_players[slot]; }

    const SharedPtr<TileConnectivityMap>& GetMap() const { return m_map; }
    // Tiles of the map: the number of names it holds.
    uint32_t GetNumMapTiles() const;

    int32_t GetCurrentPlayer() const { return m_currentPlayer; }
    void SetCurrentPlayer(int32_t slot) { m_currentPlayer = slot; }
    int32_t GetRound() const { return m_round; }
    void SetRound(int32_t round) { m_round = round; }
    uint32_t GetPlayerCount() const { return m_playerCount; }
    double GetTimeElapsed() const { return m_timeElapsed; }
    void SetTimeElapsed(double seconds) { m_timeElapsed = seconds; }
    int32_t GetAiSeed() const { return m_aiSeed; }
    void SetAiSeed(int32_t seed) { m_aiSeed = seed; }

private:
    friend class AiTileSetAnalysis;
    // A copy of the plain fields with no analysis of its own, the analysis' picture of its state.
    struct DetachedTag
    {
    };
    AiWorldState(const AiWorldState& other, DetachedTag);

    AiTile m_tiles[kAiMaxTiles];
    AiPlayer m_players[kAiMaxPlayerSlots];
    SharedPtr<TileConnectivityMap> m_map;
    int32_t m_currentPlayer = 1;
    int32_t m_round = 0;
    uint32_t m_playerCount = 0;
    double m_timeElapsed = 0.0;
    int32_t m_aiSeed = 0;
    mutable SharedPtr<AiTileSetAnalysis> m_analysis;
};
