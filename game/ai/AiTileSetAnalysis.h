#pragma once
// The named tile sets, the players in play, islands, harvest estimates, threats and projected
// states of one AiWorldState. Each is computed at its first request and kept; copies of a state
// share its analysis until one of them changes.
#include "Core/OwnedPtr.h"
#include "ai/AiWorldState.h"
#include "ai/TileSet.h"

#include <cstdint>

enum AiBoardSet : uint32_t
{
    kTilesAlive,
    kTilesCritical,
    kTilesDying,
    kTilesNonDying,
    kTilesIslands,
    kTilesIslandSeeds,
    kTilesWithHarvester,
    kTilesUndefendableByActivePlayer,
    kTilesSoldierUndefendableByActivePlayer,
    kTilesRetakableByActivePlayer,
    kTilesSoldierRetakableByActivePlayer,
    kTilesSafe,
    kNumBoardSets
};

enum AiPlayerSet : uint32_t
{
    kTilesOwnedBy,
    kTilesGrownOwnedBy,
    kTilesCriticalOwnedBy,
    kTilesDyingOwnedBy,
    kTilesNonDyingOwnedBy,
    kTilesReachingNonDyingBy,
    kTilesIslandsWith,
    kTilesIslandSeedsWith,
    kTilesUnderSoldierThreatBy,
    kTilesUnderCannonThreatFor,
    kTilesUnderShellThreatFor,
    kTilesUnderPowerHarvestThreatFor,
    kTilesUnderDestructionThreatFor,
    kTilesOnRegionBorderOf,
    kTilesJustOutsideRegionBorderOf,
    kTilesWithConstructablesOf,
    kNumPlayerSets
};

enum AiTileSetKind : uint32_t
{
    kTilesReachableOnFoot,
    kTilesUnderCannonThreat,
    kTilesUnderCompetingCannonThreat,
    kNumTileSets
};

// A unit set keeps the player's tiles whose AiTile field for it is not zero: the fields after the
// owner, in their order (active soldiers first, soldiers bought last).
enum AiUnitSet : uint32_t
{
    kTilesWithActiveSoldiersOf,
    kTilesWithActiveHarvestersOf,
    kTilesWithActiveBarracksOf,
    kTilesWithActiveCannonsOf,
    kTilesWithActiveShellsOf,
    kTilesWithSoldiersOf,
    kTilesWithHarvestersOf,
    kTilesWithBarracksOf,
    kTilesWithCannonsOf,
    kTilesWithShellsOf,
    kTilesCapableOfSoldiersOf,
    kNumUnitSets
};

class AiTileSetAnalysis
{
public:
    AiTileSetAnalysis();
    ~AiTileSetAnalysis();
    AiTileSetAnalysis(const AiTileSetAnalysis&) = delete;
    AiTileSetAnalysis& operator=(const AiTileSetAnalysis&) = delete;

    // Out-of-range indices, slots or tiles answer an empty set.
    const TileSet& GetBoardSet(uint32_t index);
    const TileSet& GetPlayerSet(uint32_t index, uint32_t player);
    const TileSet& GetUnitSet(uint32_t index, uint32_t player);
    const TileSet& GetTileSet(uint32_t index, uint32_t tile);

    const PlayerList& GetPlayerList();
    uint32_t NextPlayer(uint32_t player);
    // The state at the start of the player's next turn; the analysed state when none was made.
    const AiWorldState& GetProjectedState(uint32_t player);

    // 1 for the tiles of the first island of TilesIslandSeeds, and so on; 0 for other tiles.
    uint32_t GetIslandNumber(uint32_t tile);
    int32_t GetHarvestYield(uint32_t player);
    int32_t GetCarrierThreat(uint32_t player);
    int32_t GetEnemyThreat(uint32_t tile);
    int32_t GetOwnSupport(uint32_t tile);

    // The texts kept for each set.
    static const char* GetBoardSetDescription(uint32_t index);
    static const char* GetPlayerSetDescription(uint32_t index);
    static const char* GetTileSetDescription(uint32_t index);
    static const char* GetUnitSetDescription(uint32_t index);

private:
    friend class AiWorldState;
    bool IsBound() const { return m_subject.Get() != nullptr; }
    void Bind(AiWorldState* subject)
    {
        m_subject = OwnedPtr<AiWorldState>(subject);
        m_numTiles = subject->GetNumMapTiles();
    }

    // Takes the results that do not depend on whose turn it is from twin, an analysis of a state
    // with the same tiles and players. count, when given, keeps twin alive as long as this one.
    void ShareWith(AiTileSetAnalysis& twin, SharedCount* count);
    // True for the board sets that depend on the current player (and on the projected states).
    static bool DependsOnCurrentPlayer(uint32_t boardSet)
    {
        return boardSet >= kTilesUndefendableByActivePlayer &&
               boardSet <= kTilesSoldierRetakableByActivePlayer;
    }

    const AiTile& Tile(uint32_t t) const { return m_subject->m_tiles[t]; }
    uint32_t NumTiles() const { return m_numTiles; }
    AiNeighbours Neighbours(uint32_t t) const
    {
        const TileConnectivityMap* map = m_subject->GetMap().Get();
        return map != nullptr ? map->GetDistances().GetNeighbours(t) : AiNeighbours{nullptr, nullptr};
    }

    // Grows the set by relaxation from its members: a step from a, reached in k steps, to a
    // neighbour b is taken when it shortens b's count and step(a, b, k + 1) allows it. Members
    // are inserted as they are first reached.
    template <typename Step> void Grow(TileSet& set, Step step) const;
    // Grow's walk from the starts (pushed in the order given); reach(b) hears of each tile the
    // first time it is reached.
    template <typename Step, typename Reach>
    void Relax(const uint8_t* starts, uint32_t count, Step step, Reach reach) const;
    // Adds the standing neighbours of each member that passes extend(a, b), visiting only the
    // members the set had before.
    template <typename Extend> void Widen(TileSet& set, Extend extend) const;
    // Every tile reachable from t through neighbours with exactly one layer, t included. chained
    // marks the tiles of the chains added so far.
    void AddChain(TileSet& set, uint32_t t, bool (&chained)[kAiMaxTiles]) const;
    void BuildIslands(const TileSet& start, TileSet& islands, TileSet& seeds) const;
    // BuildIslands from the standing tiles, or its result kept from an equal board.
    void BuildBoardIslands(TileSet& islands, TileSet& seeds);

    TileSet* ComputeBoardSet(uint32_t index);
    TileSet* ComputePlayerSet(uint32_t index, uint32_t player);
    TileSet* ComputeUnitSet(uint32_t index, uint32_t player);
    TileSet* ComputeTileSet(uint32_t index, uint32_t tile);
    void ComputeThreatFor(TileSet& set, uint32_t unitSet, uint32_t player);

    void BuildProjectedStates();
    void BuildHarvestYields(uint32_t first);
    void BuildCarrierThreats();
    void BuildIslandNumbers();

    OwnedPtr<AiWorldState> m_subject;
    uint32_t m_numTiles = 0;
    AiTileSetAnalysis* m_twin = nullptr;
    SharedCount* m_twinCount = nullptr;

    // The sets live in blocks owned by the analysis, many to one allocation; null until computed.
    struct SetBlock;
    TileSet* NewSet();
    TileSet* NewSet(const TileSet& source);
    SetBlock* m_blocks = nullptr;
    TileSet* m_boardSets[kNumBoardSets] = {};
    TileSet* m_playerSets[kNumPlayerSets][kAiMaxPlayerSlots] = {};
    TileSet* m_unitSets[kNumUnitSets][kAiMaxPlayerSlots] = {};
    TileSet** m_tileSets = nullptr; // kNumTileSets x 121, allocated at first use

    bool m_hasPlayerList = false;
    PlayerList m_playerList;

    bool m_hasProjected = false;
    OwnedPtr<AiWorldState> m_projectedStorage[kAiMaxPlayerSlots + 1];
    const AiWorldState* m_projected[kAiMaxPlayerSlots] = {};
    int32_t m_enemyThreat[kAiMaxTiles] = {};
    int32_t m_ownSupport[kAiMaxTiles] = {};

    bool m_hasYields = false;
    int32_t m_harvestYield[kAiMaxPlayerSlots] = {};
    bool m_hasCarrierThreats = false;
    int32_t m_carrierThreat[kAiMaxPlayerSlots] = {};
    bool m_hasIslandNumbers = false;
    uint8_t m_islandNumber[kAiMaxTiles] = {};
};
