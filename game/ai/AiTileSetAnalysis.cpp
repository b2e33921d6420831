/*
 * Answers questions about a position as sets of tiles, each worked out on first request and then
 * kept in a slot. The getters check the index, fill an empty slot through the matching Compute
 * method and return a reference; the Compute methods ask the getters for the simpler sets they
 * build on. Filled slots are not worked out again here, so the position must stay unchanged while
 * its sets are in use. With a twin set by ShareWith, requests go to the twin's slots, except for
 * board sets that depend on whose turn it is. A set's walk order comes from the order of
 * insertion, newest first, and several steps rely on that.
 */
#include "ai/AiTileSetAnalysis.h"

#include "ai/AiAction.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
// Handed out by reference for any index, player or tile out of range, so callers never have to
// test for null.
const TileSet kEmptySet;

// The board's islands for the last few patterns of standing tiles met on this thread: most
// positions of one plan start their next turn with the same standing tiles.
struct IslandMemo
{
    uint64_t serial = 0; // of the distance cache whose neighbour table was walked; 0 when unused
    uint32_t numTiles = 0;
    // One bit per map tile, set where the tile has layers left.
    uint64_t standing[2] = {0, 0};
    TileSet islands;
    TileSet seeds;
};
constexpr uint32_t kIslandMemos = 4;
// One table per thread, so planning threads need no lock for it.
thread_local IslandMemo t_islandMemos[kIslandMemos];
thread_local uint32_t t_nextIslandMemo = 0;
} // namespace

// A set holds only tile numbers, so the state to look them up in has to be passed along.
uint32_t TileSet::CountHarvesters(const AiWorldState& state) const
{
    uint32_t count = 0;
    for (uint32_t t = First(); t != kEnd; t = Next(t))
    {
        if (state.GetTile(t).hasHarvester != 0)
        {
            ++count;
        }
    }
    return count;
}

// Raw room for 32 sets, handed out in order and not given back singly. Blocks are chained rather
// than moved or enlarged, so the pointers kept in the slots and the references given to callers
// stay valid until the analysis is destroyed.
struct AiTileSetAnalysis::SetBlock
{
    static constexpr uint32_t kSets = 32;
    alignas(TileSet) unsigned char storage[kSets][sizeof(TileSet)];
    uint32_t used = 0;
    SetBlock* next = nullptr;
};
static_assert(std::is_trivially_destructible_v<TileSet>, "sets in blocks are freed without destruction");

TileSet* AiTileSetAnalysis::NewSet()
{
    // Only the block at the head can have room: the 33rd set starts a new block, which goes in
    // front of the full one.
    if (m_blocks == nullptr || m_blocks->used == SetBlock::kSets)
    {
        SetBlock* block = new SetBlock;
        block->next = m_blocks;
        m_blocks = block;
    }
    return new (m_blocks->storage[m_blocks->used++]) TileSet();
}

TileSet* AiTileSetAnalysis::NewSet(const TileSet& source)
{
    TileSet* set = NewSet();
    *set = source;
    return set;
}

AiTileSetAnalysis::AiTileSetAnalysis() = default;

AiTileSetAnalysis::~AiTileSetAnalysis()
{
    // This frees just the table of pointers; the sets they point to lie in the blocks freed below.
    delete[] m_tileSets;
    while (m_blocks != nullptr)
    {
        SetBlock* next = m_blocks->next;
        delete m_blocks;
        m_blocks = next;
    }
    if (m_twinCount != nullptr)
    {
        m_twinCount->ReleaseShared();
    }
}

void AiTileSetAnalysis::ShareWith(AiTileSetAnalysis& twin, SharedCount* count)
{
    // The new count is taken before the old one is released, so passing the same count again
    // cannot bring it to zero in between. With a null count nothing here keeps the twin alive, and
    // the caller must.
    if (count != nullptr)
    {
        count->AddShared();
    }
    if (m_twinCount != nullptr)
    {
        m_twinCount->ReleaseShared();
    }
    m_twin = &twin;
    m_twinCount = count;
}

// Floods outward from the starts, which count as 0 steps. The callback step(a, b, k) decides
// whether b may be entered from a as the k-th step, and reach(b) is called once per tile, when it
// is first entered, but not for the starts.
template <typename Step, typename Reach>
void AiTileSetAnalysis::Relax(const uint8_t* starts, uint32_t count, Step step, Reach reach) const
{
    uint8_t dist[kAiMaxTiles];
    std::memset(dist, kAiUnreachable, sizeof(dist));
    // A tile is pushed once per shortening of its count (122 down to 1), so this never overflows.
    uint8_t stack[kAiMaxTiles * (kAiMaxTiles + 1)];
    uint32_t size = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        dist[starts[i]] = 0;
        stack[size++] = starts[i];
    }
    while (size > 0)
    {
        // The last tile pushed is taken first, so a tile may be met by a long way before a short
        // one and has to be pushed again when its count drops. With a limit of 3 steps, a tile
        // first met at 3 leads nowhere, but met again at 1 it passes 2 on to its neighbours.
        const uint32_t a = stack[--size];
        const uint32_t k = dist[a] + 1u;
        for (uint32_t b : Neighbours(a))
        {
            if (k < dist[b] && step(a, b, k))
            {
                if (dist[b] == kAiUnreachable)
                {
                    reach(b);
                }
                dist[b] = static_cast<uint8_t>(k);
                stack[size++] = static_cast<uint8_t>(b);
            }
        }
    }
}

// Adds to the set what can be reached from its members under the step rule. The members are copied
// out first, because the flood inserts into the same set; they stay in it whether or not they meet
// the rule.
template <typename Step> void AiTileSetAnalysis::Grow(TileSet& set, Step step) const
{
    uint8_t starts[kAiMaxTiles];
    uint32_t count = 0;
    for (uint32_t t = set.First(); t != TileSet::kEnd; t = set.Next(t))
    {
        starts[count++] = static_cast<uint8_t>(t);
    }
    Relax(starts, count, step, [&set](uint32_t b) { set.Insert(b); });
}

// Adds standing neighbours of the original members only, one step out and no further, where Grow
// goes on from each tile it adds.
template <typename Extend> void AiTileSetAnalysis::Widen(TileSet& set, Extend extend) const
{
    // New members go to the front, so walking on from a member never meets them.
    for (uint32_t a = set.First(); a != TileSet::kEnd; a = set.Next(a))
    {
        for (uint32_t b : Neighbours(a))
        {
            if (b < kAiMaxTiles && !set.Contains(b) && Tile(b).layers > 0 && extend(a, b))
            {
                set.Insert(b);
            }
        }
    }
}

// The start's own layers are not tested, so the caller must pass a tile with exactly one layer.
// The chained array is shared by the calls that build one set.
void AiTileSetAnalysis::AddChain(TileSet& set, uint32_t t, bool (&chained)[kAiMaxTiles]) const
{
    // A chain holds every one-layer tile joined to its start, so it is the same from any of its
    // tiles: once added, it adds nothing more.
    if (chained[t])
    {
        return;
    }
    // The chain in the order its tiles are reached; the union takes them newest first, as a
    // set's walk would give them.
    uint8_t chain[kAiMaxTiles];
    uint32_t count = 0;
    chain[count++] = static_cast<uint8_t>(t);
    const auto oneLayer = [this](uint32_t, uint32_t b, uint32_t) { return Tile(b).layers == 1; };
    Relax(chain, 1, oneLayer, [&](uint32_t b) { chain[count++] = static_cast<uint8_t>(b); });
    while (count > 0)
    {
        chained[chain[--count]] = true;
        set.Insert(chain[count]);
    }
}

// Finds the whole island round each tile in start, walking over all standing tiles, so islands may
// also hold tiles that start does not. Each island adds exactly one seed, which is a tile of
// start.
void AiTileSetAnalysis::BuildIslands(const TileSet& start, TileSet& islands, TileSet& seeds) const
{
    TileSet working(start);
    uint8_t island[kAiMaxTiles];
    const auto standing = [this](uint32_t, uint32_t b, uint32_t) { return Tile(b).layers > 0; };
    while (!working.IsEmpty())
    {
        uint32_t count = 0;
        island[count++] = static_cast<uint8_t>(working.First());
        // The same array gives the start and receives the tiles reached; Relax has read its single
        // start before it calls back, and the new tiles go in after it.
        Relax(island, 1, standing, [&](uint32_t b) { island[count++] = static_cast<uint8_t>(b); });
        // Inserting backwards puts the island's starting tile at the front: tiles reached as 5, 8,
        // 9 go in as 9, 8, 5, and First() then gives 5 as the seed.
        for (uint32_t i = count; i-- > 0;)
        {
            islands.Insert(island[i]);
        }
        seeds.Insert(islands.First());
        // The island is taken out whole, so no other tile of start on it can begin the same island
        // again.
        for (uint32_t i = 0; i < count; ++i)
        {
            working.Remove(island[i]);
        }
    }
}

void AiTileSetAnalysis::BuildBoardIslands(TileSet& islands, TileSet& seeds)
{
    // The walk reads only which tiles stand, the number of map tiles and the neighbour table.
    const TileConnectivityMap* map = m_subject->GetMap().Get();
    // Without a map there is no serial to know the board by, so the memo is neither read nor
    // filled.
    if (map == nullptr)
    {
        BuildIslands(GetBoardSet(kTilesAlive), islands, seeds);
        return;
    }
    const uint64_t serial = map->GetDistances().GetSerial();
    uint64_t standing[2] = {0, 0};
    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        // Tile 70, for example, is bit 6 of the second word. Two words have room for 128 tiles.
        standing[t / 64] |= static_cast<uint64_t>(Tile(t).layers > 0 ? 1 : 0) << (t % 64);
    }
    for (const IslandMemo& memo : t_islandMemos)
    {
        if (memo.serial == serial && memo.numTiles == m_numTiles && memo.standing[0] == standing[0] &&
            memo.standing[1] == standing[1])
        {
            islands = memo.islands;
            seeds = memo.seeds;
            return;
        }
    }
    BuildIslands(GetBoardSet(kTilesAlive), islands, seeds);
    // Entries are replaced in turn, so a fifth pattern overwrites the first whether or not that
    // one was used lately.
    IslandMemo& memo = t_islandMemos[t_nextIslandMemo];
    t_nextIslandMemo = (t_nextIslandMemo + 1) % kIslandMemos;
    memo.serial = serial;
    memo.numTiles = m_numTiles;
    memo.standing[0] = standing[0];
    memo.standing[1] = standing[1];
    memo.islands = islands;
    memo.seeds = seeds;
}

const TileSet& AiTileSetAnalysis::GetBoardSet(uint32_t index)
{
    // The twin may have another player to move, so sets that depend on the current player are
    // worked out here. The rest depend on the tiles alone, which must be the same in both.
    if (m_twin != nullptr && !DependsOnCurrentPlayer(index))
    {
        return m_twin->GetBoardSet(index);
    }
    if (index >= kNumBoardSets)
    {
        return kEmptySet;
    }
    if (!m_boardSets[index])
    {
        m_boardSets[index] = ComputeBoardSet(index);
    }
    return *m_boardSets[index];
}

const TileSet& AiTileSetAnalysis::GetPlayerSet(uint32_t index, uint32_t player)
{
    // The player is an argument here and does not follow from whose turn it is, so the twin can
    // answer for all of these sets.
    if (m_twin != nullptr)
    {
        return m_twin->GetPlayerSet(index, player);
    }
    if (index >= kNumPlayerSets || player >= kAiMaxPlayerSlots)
    {
        return kEmptySet;
    }
    if (!m_playerSets[index][player])
    {
        m_playerSets[index][player] = ComputePlayerSet(index, player);
    }
    return *m_playerSets[index][player];
}

const TileSet& AiTileSetAnalysis::GetUnitSet(uint32_t index, uint32_t player)
{
    if (m_twin != nullptr)
    {
        return m_twin->GetUnitSet(index, player);
    }
    if (index >= kNumUnitSets || player >= kAiMaxPlayerSlots)
    {
        return kEmptySet;
    }
    if (!m_unitSets[index][player])
    {
        m_unitSets[index][player] = ComputeUnitSet(index, player);
    }
    return *m_unitSets[index][player];
}

const TileSet& AiTileSetAnalysis::GetTileSet(uint32_t index, uint32_t tile)
{
    if (m_twin != nullptr)
    {
        return m_twin->GetTileSet(index, tile);
    }
    if (index >= kNumTileSets || tile >= kAiMaxTiles)
    {
        return kEmptySet;
    }
    if (m_tileSets == nullptr)
    {
        // The empty parentheses set all the pointers to null, which marks a set as not yet
        // computed. The table is made only when a first tile set is asked for.
        m_tileSets = new TileSet*[kNumTileSets * kAiMaxTiles]();
    }
    TileSet*& slot = m_tileSets[index * kAiMaxTiles + tile];
    if (!slot)
    {
        slot = ComputeTileSet(index, tile);
    }
    return *slot;
}

// Builds one board set in a fresh block entry; the getter stores it. An unknown index gives an
// empty set.
TileSet* AiTileSetAnalysis::ComputeBoardSet(uint32_t index)
{
    TileSet* set = NewSet();
    const uint32_t current = static_cast<uint32_t>(m_subject->GetCurrentPlayer());
    switch (index)
    {
    case kTilesAlive:
        for (uint32_t t = 0; t < NumTiles(); ++t)
        {
            if (Tile(t).layers > 0)
            {
                set->Insert(t);
            }
        }
        break;
    case kTilesCritical:
        *set = GetBoardSet(kTilesAlive);
        set->Filter([this](uint32_t t) { return Tile(t).layers == 1; });
        break;
    case kTilesWithHarvester:
        *set = GetBoardSet(kTilesAlive);
        set->Filter([this](uint32_t t) { return Tile(t).hasHarvester != 0; });
        break;
    // Harvester tiles and their direct neighbours that are no higher: a harvester on 2 layers
    // takes in neighbours with 1 or 2, but not one with 3.
    case kTilesDying:
        *set = GetBoardSet(kTilesWithHarvester);
        Widen(*set, [this](uint32_t a, uint32_t b) { return Tile(b).layers <= Tile(a).layers; });
        break;
    case kTilesNonDying:
        *set = GetBoardSet(kTilesAlive);
        set->Difference(GetBoardSet(kTilesDying));
        break;
    // Tiles of 3 or more layers that neither hold a harvester nor lie beside one within 2 layers
    // of their height: next to a harvester on 1 layer, a tile with 3 drops out and one with 4
    // stays.
    case kTilesSafe:
    {
        TileSet reach(GetBoardSet(kTilesWithHarvester));
        Widen(reach, [this](uint32_t a, uint32_t b) { return Tile(b).layers <= Tile(a).layers + 2; });
        *set = GetBoardSet(kTilesAlive);
        set->Filter([this](uint32_t t) { return Tile(t).layers >= 3; });
        set->Difference(reach);
        break;
    }
    case kTilesIslands:
    case kTilesIslandSeeds:
    {
        // Both come from the same walk; keep the partner too.
        TileSet* other = NewSet();
        TileSet& islands = index == kTilesIslands ? *set : *other;
        TileSet& seeds = index == kTilesIslands ? *other : *set;
        BuildBoardIslands(islands, seeds);
        const uint32_t partner = index == kTilesIslands ? kTilesIslandSeeds : kTilesIslands;
        // The set asked for is stored by the getter after the return, its partner here. A partner
        // that is already there is kept, since references to it may be in use.
        if (!m_boardSets[partner])
        {
            m_boardSets[partner] = other;
        }
        break;
    }
    case kTilesUndefendableByActivePlayer:
    {
        *set = GetPlayerSet(kTilesOwnedBy, current);
        const int32_t carriers = GetCarrierThreat(current);
        set->Filter(
            [this, carriers](uint32_t t)
            {
                // The larger of the two threats counts, and a tie goes against the owner: a threat
                // of 3 puts a tile with 3 soldiers in the set but not one with 4. Without any
                // threat even an empty tile stays out.
                const int32_t threat = std::max(carriers, GetEnemyThreat(t));
                return threat != 0 && threat >= Tile(t).soldiers;
            });
        break;
    }
    // Starting from the set above loses nothing: a tile that fails to this threat alone also fails
    // to the larger of the two.
    case kTilesSoldierUndefendableByActivePlayer:
        *set = GetBoardSet(kTilesUndefendableByActivePlayer);
        set->Filter(
            [this](uint32_t t)
            {
                const int32_t threat = GetEnemyThreat(t);
                return threat != 0 && threat >= Tile(t).soldiers;
            });
        break;
    case kTilesRetakableByActivePlayer:
    {
        *set = GetBoardSet(kTilesUndefendableByActivePlayer);
        const int32_t carriers = GetCarrierThreat(current);
        set->Filter(
            [this, carriers](uint32_t t)
            {
                const int32_t support = GetOwnSupport(t);
                // Here a tie favours the owner: with 2 soldiers on the tile and a threat of 5,
                // support of 3 is enough. A tile without support is left out whatever its own
                // soldiers.
                return support != 0 && support + Tile(t).soldiers >= std::max(carriers, GetEnemyThreat(t));
            });
        break;
    }
    case kTilesSoldierRetakableByActivePlayer:
        *set = GetBoardSet(kTilesSoldierUndefendableByActivePlayer);
        set->Filter(
            [this](uint32_t t)
            {
                const int32_t support = GetOwnSupport(t);
                return support != 0 && support + Tile(t).soldiers >= GetEnemyThreat(t);
            });
        break;
    default:
        break;
    }
    return set;
}

// Gathers the rings round the tiles where other players have the given unit, follows collapses
// outward, and keeps p's tiles.
void AiTileSetAnalysis::ComputeThreatFor(TileSet& threat, uint32_t unitSet, uint32_t p)
{
    TileSet* set = &threat;
    if (!m_subject->GetMap())
    {
        return; // a state without a board has no rings
    }
    const PlayerList& players = GetPlayerList();
    const DistanceCache& distances = m_subject->GetMap()->GetDistances();
    for (uint32_t e = players.First(); e != PlayerList::kEnd; e = players.Next(e))
    {
        if (e == p)
        {
            continue;
        }
        const TileSet& sources = GetUnitSet(unitSet, e);
        for (uint32_t c = sources.First(); c != TileSet::kEnd; c = sources.Next(c))
        {
            set->Union(distances.GetRing(c));
        }
    }
    // Both ends must have one layer, so a higher tile within a ring is threatened itself but
    // passes nothing on.
    Grow(*set,
         [this](uint32_t a, uint32_t b, uint32_t) { return Tile(a).layers == 1 && Tile(b).layers == 1; });
    // The owner is tested last because a chain may reach p's tiles across those of other players.
    set->Filter([this, p](uint32_t t) { return Tile(t).owner == p; });
}

TileSet* AiTileSetAnalysis::ComputePlayerSet(uint32_t index, uint32_t p)
{
    TileSet* set = NewSet();
    const auto ownedByP = [this, p](uint32_t t) { return Tile(t).owner == p; };
    switch (index)
    {
    case kTilesOwnedBy:
    {
        // One walk of the standing tiles sorts them to every slot's set at once, each in the
        // order the filter of the standing tiles would keep.
        uint8_t owned[kAiMaxPlayerSlots][kAiMaxTiles];
        uint32_t counts[kAiMaxPlayerSlots] = {};
        const TileSet& alive = GetBoardSet(kTilesAlive);
        for (uint32_t t = alive.First(); t != TileSet::kEnd; t = alive.Next(t))
        {
            const uint32_t owner = Tile(t).owner;
            // Tiles whose owner number is past the last slot go into no player's set.
            if (owner < kAiMaxPlayerSlots)
            {
                owned[owner][counts[owner]++] = static_cast<uint8_t>(t);
            }
        }
        for (uint32_t q = 0; q < kAiMaxPlayerSlots; ++q)
        {
            if (q == p)
            {
                set->Assign(owned[q], counts[q]);
            }
            else if (!m_playerSets[kTilesOwnedBy][q])
            {
                m_playerSets[kTilesOwnedBy][q] = NewSet();
                m_playerSets[kTilesOwnedBy][q]->Assign(owned[q], counts[q]);
            }
        }
        break;
    }
    // The player's tiles and the standing tiles next to them, whoever owns those.
    case kTilesGrownOwnedBy:
        *set = GetPlayerSet(kTilesOwnedBy, p);
        Widen(*set, [](uint32_t, uint32_t) { return true; });
        break;
    case kTilesCriticalOwnedBy:
        *set = GetBoardSet(kTilesCritical);
        set->Filter(ownedByP);
        break;
    case kTilesDyingOwnedBy:
        *set = GetBoardSet(kTilesDying);
        set->Filter(ownedByP);
        break;
    case kTilesNonDyingOwnedBy:
        *set = GetBoardSet(kTilesNonDying);
        set->Filter(ownedByP);
        break;
    case kTilesReachingNonDyingBy:
    {
        const TileSet& start = GetPlayerSet(kTilesNonDyingOwnedBy, p);
        *set = start;
        // Three passes, over tiles of at least 3, then 2, then 1 layers. Each pass starts again at
        // 0 steps from all tiles found so far, so the limit of 3 steps holds per pass and not for
        // the whole way.
        for (uint32_t height = 3; height >= 1; --height)
        {
            Grow(*set,
                 [this, &start, p, height](uint32_t a, uint32_t b, uint32_t k)
                 {
                     if (Tile(b).layers < height)
                     {
                         return false;
                     }
                     // Start tiles are always at 0 steps, so k is 1 when leaving one; this clause
                     // lets that first step enter a tile of any owner. Such foreign tiles serve as
                     // a way through and are filtered out at the end.
                     return start.Contains(a) || (k <= 3 && Tile(b).owner == p);
                 });
        }
        set->Filter(ownedByP);
        break;
    }
    // The islands are whole, with other owners' tiles included, while each seed is one of p's own
    // tiles.
    case kTilesIslandsWith:
    case kTilesIslandSeedsWith:
    {
        TileSet* other = NewSet();
        TileSet& islands = index == kTilesIslandsWith ? *set : *other;
        TileSet& seeds = index == kTilesIslandsWith ? *other : *set;
        BuildIslands(GetPlayerSet(kTilesOwnedBy, p), islands, seeds);
        const uint32_t partner = index == kTilesIslandsWith ? kTilesIslandSeedsWith : kTilesIslandsWith;
        if (!m_playerSets[partner][p])
        {
            m_playerSets[partner][p] = other;
        }
        break;
    }
    // Tiles with soldiers of p and the standing tiles beside them, p's own among them.
    case kTilesUnderSoldierThreatBy:
        *set = GetUnitSet(kTilesWithSoldiersOf, p);
        Widen(*set, [](uint32_t, uint32_t) { return true; });
        break;
    case kTilesUnderCannonThreatFor:
        ComputeThreatFor(*set, kTilesWithCannonsOf, p);
        break;
    case kTilesUnderShellThreatFor:
        ComputeThreatFor(*set, kTilesWithShellsOf, p);
        break;
    case kTilesUnderPowerHarvestThreatFor:
    {
        // Harvesters that p does not own. They are walked from a copy, as the set itself grows in
        // the loop.
        TileSet sources(GetBoardSet(kTilesWithHarvester));
        sources.Difference(GetPlayerSet(kTilesOwnedBy, p));
        *set = sources;
        // Two harvesters beside the same chain of one-layer tiles walk it only once.
        bool chained[kAiMaxTiles] = {};
        for (uint32_t h = sources.First(); h != TileSet::kEnd; h = sources.Next(h))
        {
            for (uint32_t b : Neighbours(h))
            {
                if (b < kAiMaxTiles && Tile(b).layers == 1)
                {
                    AddChain(*set, b, chained);
                }
            }
        }
        // The harvester tiles used as sources drop out here, since p owns none of them; what
        // remains are p's tiles in the chains.
        set->Filter(ownedByP);
        break;
    }
    case kTilesUnderDestructionThreatFor:
        *set = GetPlayerSet(kTilesUnderShellThreatFor, p);
        // A shell takes just one layer from a higher tile, so only one-layer tiles count. The
        // harvest threat is added afterwards and is not cut down by this.
        set->Intersection(GetBoardSet(kTilesCritical));
        set->Union(GetPlayerSet(kTilesUnderPowerHarvestThreatFor, p));
        break;
    // A tile of p is on the border when another player's grown set takes it in, that is, when it
    // touches a tile of that player.
    case kTilesOnRegionBorderOf:
        for (uint32_t q = 0; q < m_subject->GetPlayerCount() && q < kAiMaxPlayerSlots; ++q)
        {
            if (q != p)
            {
                set->Union(GetPlayerSet(kTilesGrownOwnedBy, q));
            }
        }
        set->Intersection(GetPlayerSet(kTilesOwnedBy, p));
        break;
    // The mirror of the case above: tiles of other players that touch p's. Standing tiles owned by
    // none of the players in the loop stay out, even next to p's.
    case kTilesJustOutsideRegionBorderOf:
        for (uint32_t q = 0; q < m_subject->GetPlayerCount() && q < kAiMaxPlayerSlots; ++q)
        {
            if (q != p)
            {
                set->Union(GetPlayerSet(kTilesOwnedBy, q));
            }
        }
        set->Intersection(GetPlayerSet(kTilesGrownOwnedBy, p));
        break;
    case kTilesWithConstructablesOf:
        *set = GetUnitSet(kTilesWithBarracksOf, p);
        set->Union(GetUnitSet(kTilesWithCannonsOf, p));
        set->Union(GetUnitSet(kTilesWithHarvestersOf, p));
        set->Union(GetUnitSet(kTilesWithSoldiersOf, p));
        break;
    default:
        break;
    }
    return set;
}

TileSet* AiTileSetAnalysis::ComputeUnitSet(uint32_t index, uint32_t p)
{
    TileSet* set = NewSet(GetPlayerSet(kTilesOwnedBy, p));
    // By AiUnitSet.
    static constexpr uint8_t AiTile::*kUnitFields[kNumUnitSets] = {
        &AiTile::activeSoldiers, &AiTile::harvesterActive, &AiTile::barrackActive, &AiTile::cannonActive,
        &AiTile::shellsReady,    &AiTile::soldiers,        &AiTile::hasHarvester,  &AiTile::hasBarrack,
        &AiTile::hasCannon,      &AiTile::shells,          &AiTile::soldiersBought};
    const uint8_t AiTile::*field = kUnitFields[index];
    set->Filter([this, field](uint32_t t) { return Tile(t).*field != 0; });
    return set;
}

TileSet* AiTileSetAnalysis::ComputeTileSet(uint32_t index, uint32_t t)
{
    TileSet* set = NewSet();
    // Without a map there are no rings or neighbours to go by, so each tile set is empty.
    if (!m_subject->GetMap())
    {
        return set;
    }
    const DistanceCache& distances = m_subject->GetMap()->GetDistances();
    switch (index)
    {
    case kTilesReachableOnFoot:
    {
        const uint32_t owner = Tile(t).owner;
        set->Insert(t);
        // At most 3 steps over standing tiles of the same owner: along a row of own tiles 0 to 4,
        // tile 0 reaches 1, 2 and 3. The tile itself is in the set even when nothing else is.
        Grow(*set, [this, owner](uint32_t, uint32_t b, uint32_t k)
             { return k <= 3 && Tile(b).layers > 0 && Tile(b).owner == owner; });
        break;
    }
    case kTilesUnderCannonThreat:
        *set = distances.GetRing(t);
        // The same chain rule as in ComputeThreatFor, but for a single tile and without a filter
        // by owner, so the owner's own tiles are in the set too.
        Grow(*set,
             [this](uint32_t a, uint32_t b, uint32_t) { return Tile(a).layers == 1 && Tile(b).layers == 1; });
        break;
    case kTilesUnderCompetingCannonThreat:
    {
        TileSet others(GetUnitSet(kTilesWithCannonsOf, Tile(t).owner));
        // Tile t must go first, or its own ring would match itself below and the whole ring would
        // seem shared. What remains are standing tiles that another cannon of the same owner also
        // has in its ring.
        others.Remove(t);
        for (uint32_t c = others.First(); c != TileSet::kEnd; c = others.Next(c))
        {
            set->Union(distances.GetRing(c));
        }
        set->Intersection(distances.GetRing(t));
        set->Filter([this](uint32_t u) { return Tile(u).layers > 0; });
        break;
    }
    default:
        break;
    }
    return set;
}
