// The analysis's summaries over whole sets: the turn order ahead, the projected states, the
// threats, the island numbers and the harvest yields.

#include "ai/AiTileSetAnalysis.h"

#include "ai/AiAction.h"

#include <algorithm>
#include <cstring>

// Answers questions that span whole sets or look past the current turn, building the answers at
// first request and keeping them behind flags. NextPlayer turns the player list into a turn order,
// which the projected states and the harvest simulation both follow. Building the projected states
// also fills the enemy threat and own support of the tiles. The player list, carrier threats and
// island numbers are asked of the twin when there is one; the projections and yields are worked
// out here.
const PlayerList& AiTileSetAnalysis::GetPlayerList()
{
    if (m_twin != nullptr)
    {
        return m_twin->GetPlayerList();
    }
    if (!m_hasPlayerList)
    {
        m_hasPlayerList = true;
        m_playerList.Clear();
        const uint32_t count = m_subject->GetPlayerCount();
        // Runs down to slot 1 and leaves slot 0 out: a count of 5 tries 4, 3, 2, 1, and a count of
        // 0 or 1 tries none.
        for (uint32_t slot = (count < kAiMaxPlayerSlots ? count : kAiMaxPlayerSlots); slot-- > 1;)
        {
            if (!GetPlayerSet(kTilesWithConstructablesOf, slot).IsEmpty())
            {
                m_playerList.Insert(slot);
            }
        }
    }
    return m_playerList;
}

// Wraps round the list: with 1, 3 and 4 in play, 4 is followed by 1, and a lone player by itself.
// A player not in the list gets the first larger slot, so 2 gives 3 and 5 gives 1.
uint32_t AiTileSetAnalysis::NextPlayer(uint32_t player)
{
    const PlayerList& list = GetPlayerList();
    if (list.Contains(player))
    {
        const uint32_t next = list.Next(player);
        return next != PlayerList::kEnd ? next : list.First();
    }
    for (uint32_t p = list.First(); p != PlayerList::kEnd; p = list.Next(p))
    {
        if (p > player)
        {
            return p;
        }
    }
    return list.IsEmpty() ? 0 : list.First();
}

// Goes round the players from the one after the current player c until it meets one already
// projected. With 1, 2 and 3 in play and c = 2 the order is 3, 1, 2. The state e, made once, is
// c's state after the end of turn, or an unchanged copy when c is not in play.
void AiTileSetAnalysis::BuildProjectedStates()
{
    m_hasProjected = true;
    const uint32_t c = static_cast<uint32_t>(m_subject->GetCurrentPlayer());
    const bool currentInList = GetPlayerList().Contains(c);
    AiWorldState* e = nullptr;
    uint32_t stored = 0;
    uint32_t b = NextPlayer(c);
    // Slot 0 is never in play: NextPlayer answers it only when nobody is, and then nothing is projected.
    while (b != 0 && b < kAiMaxPlayerSlots && m_projected[b] == nullptr)
    {
        if (e == nullptr)
        {
            e = new AiWorldState(*m_subject);
            // The fresh copy may still share this analysis. Without the reset, ShareWith could
            // make this analysis its own twin, and getters that ask the twin would call themselves
            // forever.
            e->ResetAnalysis();
            if (currentInList)
            {
                // Until the end of the turn changes it, e is this analysis' state: its player list,
                // next player and harvesters come from here. The unowned link must not outlive
                // this: a done Apply drops that analysis, and a refused one (a player in debt)
                // leaves e unchanged with an analysis of its own.
                e->GetAnalysis().ShareWith(*this, nullptr);
                if (!AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, *e))
                {
                    e->ResetAnalysis();
                }
            }
            m_projectedStorage[stored++] = OwnedPtr<AiWorldState>(e);
        }
        const AiWorldState* projected = e;
        if (static_cast<uint32_t>(e->GetCurrentPlayer()) != b)
        {
            AiWorldState* copy = new AiWorldState(*e);
            copy->SetCurrentPlayer(static_cast<int32_t>(b));
            copy->ResetAnalysis();
            // The copies differ from e only in whose turn it is.
            e->GetAnalysis();
            copy->GetAnalysis().ShareWith(*e->m_analysis, e->m_analysis.GetSharedCount());
            m_projectedStorage[stored++] = OwnedPtr<AiWorldState>(copy);
            projected = copy;
        }
        m_projected[b] = projected;

        AiTileSetAnalysis& analysis = projected->GetAnalysis();
        const TileSet& threatened = analysis.GetPlayerSet(kTilesUnderSoldierThreatBy, b);
        // Adds up b's soldiers next to g and keeps the largest sum of a single player, not the
        // total: enemies bringing 3 + 2 and 4 give a threat of 5.
        for (uint32_t g = threatened.First(); g != TileSet::kEnd; g = threatened.Next(g))
        {
            int32_t sum = 0;
            for (uint32_t n : Neighbours(g))
            {
                if (n < kAiMaxTiles && projected->GetTile(n).owner == b)
                {
                    sum += projected->GetTile(n).soldiers;
                }
            }
            int32_t& value = b == c ? m_ownSupport[g] : m_enemyThreat[g];
            value = std::max(value, sum);
        }
        b = NextPlayer(b);
    }
}

const AiWorldState& AiTileSetAnalysis::GetProjectedState(uint32_t player)
{
    if (!m_hasProjected)
    {
        BuildProjectedStates();
    }
    if (player < kAiMaxPlayerSlots && m_projected[player] != nullptr)
    {
        return *m_projected[player];
    }
    return *m_subject;
}

int32_t AiTileSetAnalysis::GetEnemyThreat(uint32_t tile)
{
    if (!m_hasProjected)
    {
        BuildProjectedStates();
    }
    return tile < kAiMaxTiles ? m_enemyThreat[tile] : 0;
}

int32_t AiTileSetAnalysis::GetOwnSupport(uint32_t tile)
{
    if (!m_hasProjected)
    {
        BuildProjectedStates();
    }
    return tile < kAiMaxTiles ? m_ownSupport[tile] : 0;
}

// Takes the largest soldier count on one tile for each player with a taxi, then gives each slot
// the largest among the others. With 4 for player 1 and 7 for player 2, player 2 faces 4 and
// player 1 faces 7.
void AiTileSetAnalysis::BuildCarrierThreats()
{
    m_hasCarrierThreats = true;
    int32_t largest[kAiMaxPlayerSlots] = {};
    for (uint32_t i = 1; i < m_subject->GetPlayerCount() && i < kAiMaxPlayerSlots; ++i)
    {
        if (m_subject->GetPlayer(i).taxis < 1)
        {
            continue;
        }
        const TileSet& soldiers = GetUnitSet(kTilesWithSoldiersOf, i);
        for (uint32_t t = soldiers.First(); t != TileSet::kEnd; t = soldiers.Next(t))
        {
            largest[i] = std::max(largest[i], int32_t{Tile(t).soldiers});
        }
    }
    for (uint32_t p = 0; p < kAiMaxPlayerSlots; ++p)
    {
        int32_t threat = 0;
        for (uint32_t i = 1; i < kAiMaxPlayerSlots; ++i)
        {
            if (i != p)
            {
                threat = std::max(threat, largest[i]);
            }
        }
        m_carrierThreat[p] = threat;
    }
}

int32_t AiTileSetAnalysis::GetCarrierThreat(uint32_t player)
{
    if (m_twin != nullptr)
    {
        return m_twin->GetCarrierThreat(player);
    }
    if (!m_hasCarrierThreats)
    {
        BuildCarrierThreats();
    }
    return player < kAiMaxPlayerSlots ? m_carrierThreat[player] : 0;
}

void AiTileSetAnalysis::BuildIslandNumbers()
{
    m_hasIslandNumbers = true;
    const TileSet& islands = GetBoardSet(kTilesIslands);
    const TileSet& seeds = GetBoardSet(kTilesIslandSeeds);
    uint32_t number = 0;
    // Relies on the set's order: a seed has to come before the rest of its island, and that before
    // the next seed. Tiles 12, 13, 40, 41 with seeds 12 and 40 get 1, 1, 2, 2.
    for (uint32_t t = islands.First(); t != TileSet::kEnd; t = islands.Next(t))
    {
        if (seeds.Contains(t))
        {
            ++number;
        }
        m_islandNumber[t] = static_cast<uint8_t>(number);
    }
}

uint32_t AiTileSetAnalysis::GetIslandNumber(uint32_t tile)
{
    if (m_twin != nullptr)
    {
        return m_twin->GetIslandNumber(tile);
    }
    if (!m_hasIslandNumbers)
    {
        BuildIslandNumbers();
    }
    return tile < kAiMaxTiles ? m_islandNumber[tile] : 0;
}

// Plays harvests ahead on a copy of the layers until as many turns in a row as there are players
// pass without a working harvester. A lone harvester on 2 layers beside one tile of 3 takes 2 in
// each of two turns and then has no ground left, a yield of 4.
void AiTileSetAnalysis::BuildHarvestYields(uint32_t first)
{
    m_hasYields = true;
    uint8_t layers[kAiMaxTiles];
    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        layers[t] = Tile(t).layers;
    }
    enum : uint8_t
    {
        kOutside,
        kUnharvested,
        kHarvested
    };
    uint8_t marks[kAiMaxTiles];
    const uint32_t count = m_subject->GetPlayerCount();
    uint32_t idle = 0;
    uint32_t c = first;
    while (idle < count)
    {
        ++idle;
        c = NextPlayer(c);
        if (!GetPlayerList().Contains(c))
        {
            continue;
        }
        const TileSet& harvesters = GetUnitSet(kTilesWithHarvestersOf, c);
        for (uint8_t& mark : marks)
        {
            mark = kOutside;
        }
        // All marks are set before harvesting starts, so a tile shared by two harvesters loses one
        // layer a turn, not two.
        for (uint32_t h = harvesters.First(); h != TileSet::kEnd; h = harvesters.Next(h))
        {
            marks[h] = kUnharvested;
            for (uint32_t n : Neighbours(h))
            {
                if (n < kAiMaxTiles)
                {
                    marks[n] = kUnharvested;
                }
            }
        }
        for (uint32_t h = harvesters.First(); h != TileSet::kEnd; h = harvesters.Next(h))
        {
            // This harvester had no ground when the turn began. One whose tile was emptied this
            // turn by a neighbour is already marked harvested and still works its surroundings.
            if (layers[h] == 0 && marks[h] == kUnharvested)
            {
                continue;
            }
            if (marks[h] == kUnharvested)
            {
                --layers[h];
                ++m_harvestYield[c];
                marks[h] = kHarvested;
            }
            for (uint32_t n : Neighbours(h))
            {
                if (n < kAiMaxTiles && layers[n] > 0 && marks[n] == kUnharvested)
                {
                    --layers[n];
                    ++m_harvestYield[c];
                    marks[n] = kHarvested;
                }
            }
            // Reached only when h's own tile has lost a layer this turn, so each reset uses up a
            // layer and the loop must end.
            idle = 0;
        }
    }
}

int32_t AiTileSetAnalysis::GetHarvestYield(uint32_t player)
{
    if (!m_hasYields)
    {
        BuildHarvestYields(player < kAiMaxPlayerSlots ? player : 0);
    }
    return player < kAiMaxPlayerSlots ? m_harvestYield[player] : 0;
}
