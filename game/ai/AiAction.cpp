/*
 * Holds the rules by which the AI's actions change a world of sinking tiles: price, legality and
 * effect. Apply tests credits and legality, changes tiles and player, takes the price, and then,
 * for actions that can put a player out, settles what the losers leave. Player lists, unit sets
 * and reachability come from the state's analysis, which has to be reset after tiles change and
 * before it is asked again. A tile stands while its layers are above 0. Units act through their
 * active counters, which EndTurn refills for the player whose turn begins.
 */
#include "ai/AiAction.h"

#include "ai/AiTileSetAnalysis.h"
#include "ai/AiWorldState.h"

#include <cstring>

namespace
{
constexpr uint32_t kNumTypes = 11;
// Indexed by action type, as kPrices is, so both tables must keep the order of the kAi constants.
const char* const kNames[kNumTypes] = {"BuildBarrack",  "BuildCannon", "BuildHarvester", "BuildShells",
                                       "BuildSoldiers", "BuildTaxies", "PowerHarvest",   "MoveSoldiers",
                                       "UseShells",     "UseTaxi",     "EndTurn"};
// Price of one unit, which GetCost multiplies by the action's count: 3 shells cost 3 * 20 = 60.
const int32_t kPrices[kNumTypes] = {10, 25, 5, 20, 2, 50, 0, 0, 0, 0, 0};

constexpr int32_t kMaxSoldiersOnTile = 16;
constexpr int32_t kMaxSoldiersBoughtPerTurn = 8;
constexpr int32_t kMaxShellsOnTile = 9;
constexpr int32_t kMaxTaxis = 3;
constexpr int32_t kSoldiersKilledPerShell = 5;

bool IsValidSlot(int32_t slot)
{
    return slot >= 0 && static_cast<uint32_t>(slot) < kAiMaxPlayerSlots;
}

bool IsOwned(const AiWorldState& state, uint32_t tile)
{
    return state.GetTile(tile).owner == state.GetCurrentPlayer();
}

uint32_t Distance(const AiWorldState& state, uint32_t from, uint32_t to)
{
    if (!state.GetMap())
    {
        return kAiUnreachable;
    }
    return state.GetMap()->GetDistances().GetDistance(from, to);
}

// Returns an empty list when there is no map or the tile is outside it, so callers can loop
// without a check. The list comes from the map and still names sunk tiles, which is why callers
// test layers themselves.
const List<uint32_t>& Neighbours(const AiWorldState& state, uint32_t t)
{
    static const List<uint32_t> kNone;
    const TileConnectivityMap* map = state.GetMap().Get();
    if (map == nullptr || t >= map->GetNumRecords())
    {
        return kNone;
    }
    return map->GetRecord(t).neighbours;
}

// Wipes units, buildings and owner along with the layers. Owner 0 is also a valid player slot, so
// it is layers, not owner, that tells a sunk tile.
void ZeroTile(AiWorldState& state, uint32_t t)
{
    std::memset(&state.GetTile(t), 0, sizeof(AiTile));
}

// Soldiers arriving on a tile: reinforcement of an own tile, else a battle in which a draw leaves
// the mover an empty tile.
void Arrive(AiWorldState& state, uint32_t to, int32_t n)
{
    AiTile& target = state.GetTile(to);
    if (IsOwned(state, to))
    {
        // activeSoldiers is left alone, so soldiers that have just arrived cannot move again this
        // turn. IsLegal has already checked the limit for the tile.
        target.soldiers = static_cast<uint8_t>(target.soldiers + n);
        return;
    }
    // 5 attackers against 3 leave 2 and take the tile; 3 against 5 leave 2 defenders; 4 against 4
    // leave none, but the tile still changes hands. Buildings and shells stay on it and pass to
    // the new owner.
    const int32_t d = n - target.soldiers;
    target.soldiers = static_cast<uint8_t>(d < 0 ? -d : d);
    if (d >= 0)
    {
        target.owner = static_cast<uint8_t>(state.GetCurrentPlayer());
    }
}

// The turn passes first, so harvest, income and refreshed units all belong to the next player, not
// to the one who ended the turn.
void EndTurn(AiWorldState& state)
{
    AiTileSetAnalysis& analysis = state.GetAnalysis();
    const uint32_t next = analysis.NextPlayer(static_cast<uint32_t>(state.GetCurrentPlayer()));
    state.SetCurrentPlayer(static_cast<int32_t>(next));

    // The harvest of the new current player: its harvester tiles and their standing neighbours
    // each lose one layer.
    TileSet area;
    const TileSet& harvesters = analysis.GetUnitSet(kTilesWithHarvestersOf, next);
    // The tiles are gathered in a set before any is changed, so one that borders two harvesters
    // loses one layer and is paid for once.
    for (uint32_t h = harvesters.First(); h != TileSet::kEnd; h = harvesters.Next(h))
    {
        if (state.GetTile(h).layers > 0)
        {
            area.Insert(h);
        }
        for (uint32_t n : Neighbours(state, h))
        {
            if (n < kAiMaxTiles && state.GetTile(n).layers > 0)
            {
                area.Insert(n);
            }
        }
    }
    for (uint32_t t = area.First(); t != TileSet::kEnd; t = area.Next(t))
    {
        // The last layer takes everything on the tile with it. Unlike SinkAiTile, this does not
        // spread to one-layer neighbours.
        if (state.GetTile(t).layers == 1)
        {
            ZeroTile(state, t);
        }
        else
        {
            --state.GetTile(t).layers;
        }
    }
    const int32_t harvested = 2 * static_cast<int32_t>(area.Count());

    // Counted after the harvest, so tiles it has just sunk already raise the income.
    int32_t standing = 0;
    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        if (state.GetTile(t).layers > 0)
        {
            ++standing;
        }
    }
    // With 4 tiles harvested and 25 left standing the income is 8 + 5 + 10 = 23. From 30 standing
    // tiles up, the middle part is 0.
    const int32_t income = harvested + (30 - standing > 0 ? 30 - standing : 0) + 10;

    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        AiTile& tile = state.GetTile(t);
        if (tile.layers == 0)
        {
            continue;
        }
        tile.soldiersBought = 0;
        // Active counters are copied from what stands on the next player's tiles and cleared on
        // the others. This is what delays purchases: a barrack built this turn has barrackActive 0
        // and cannot supply soldiers until its owner's next turn.
        const bool mine = tile.owner == next;
        tile.activeSoldiers = mine ? tile.soldiers : 0;
        tile.harvesterActive = mine ? tile.hasHarvester : 0;
        tile.barrackActive = mine ? tile.hasBarrack : 0;
        tile.cannonActive = mine ? tile.hasCannon : 0;
        tile.shellsReady = mine ? tile.shells : 0;
    }

    for (uint32_t slot = 0; slot < kAiMaxPlayerSlots; ++slot)
    {
        state.GetPlayer(slot).activeTaxis = 0;
    }
    if (next < kAiMaxPlayerSlots)
    {
        AiPlayer& player = state.GetPlayer(next);
        player.activeTaxis = player.taxis;
        player.credits += income;
    }
}

// Players who dropped out of play hand their credits, carriers and remaining tiles to the current
// player (or, when the current player dropped out too, lose them).
void SettleEliminations(AiWorldState& state, const PlayerList& before)
{
    // Needs an analysis reset since the action, or it would return the same players as before and
    // nobody would seem to have left. With fewer than two players remaining nothing is handed
    // over.
    const PlayerList after = state.GetAnalysis().GetPlayerList();
    if (after.Count() == before.Count() || after.Count() < 2)
    {
        return;
    }
    // After EndTurn this is already the new player, so the spoils of a harvest that sinks
    // someone's last tile go to the harvester.
    const int32_t current = state.GetCurrentPlayer();
    const bool currentInPlay = current >= 0 && after.Contains(static_cast<uint32_t>(current));
    bool changed = false;
    for (uint32_t x = before.First(); x != PlayerList::kEnd; x = before.Next(x))
    {
        if (after.Contains(x))
        {
            continue;
        }
        AiPlayer& leaver = state.GetPlayer(x);
        if (currentInPlay)
        {
            AiPlayer& winner = state.GetPlayer(static_cast<uint32_t>(current));
            winner.credits += leaver.credits;
            // activeTaxis is not raised, so captured taxis can be used from the winner's next turn
            // on.
            winner.taxis += leaver.taxis;
        }
        leaver.credits = 0;
        leaver.taxis = 0;
        for (uint32_t t = 0; t < kAiMaxTiles; ++t)
        {
            AiTile& tile = state.GetTile(t);
            if (tile.owner == x)
            {
                tile.owner = currentInPlay ? static_cast<uint8_t>(current) : 0;
            }
        }
        changed = true;
    }
    if (changed)
    {
        // Owners have changed since the analysis was last asked, so it must be dropped again.
        state.ResetAnalysis();
    }
}
} // namespace

// Takes one layer off a tile. If that was its last, the tile sinks and pulls down connected tiles
// that have a single layer: in a row with layers 1, 1, 2, 1, a hit on the first sinks the first
// two and stops at the third. The analysis is not reset here; that is left to the caller.
void SinkAiTile(AiWorldState& state, uint32_t tile)
{
    if (tile >= kAiMaxTiles)
    {
        return;
    }
    AiTile& target = state.GetTile(tile);
    if (target.layers == 0)
    {
        return;
    }
    if (target.layers >= 2)
    {
        --target.layers;
        return;
    }
    Vector<uint32_t> stack;
    stack.PushBack(tile);
    ZeroTile(state, tile);
    while (!stack.IsEmpty())
    {
        const uint32_t a = stack[stack.Size() - 1];
        stack.Resize(stack.Size() - 1);
        for (uint32_t b : Neighbours(state, a))
        {
            if (b < kAiMaxTiles && state.GetTile(b).layers == 1)
            {
                // Zeroed before it is pushed, so no tile enters the stack twice and the loop ends.
                ZeroTile(state, b);
                stack.PushBack(b);
            }
        }
    }
}

const char* AiAction::GetName(uint32_t type)
{
    return type < kNumTypes ? kNames[type] : "n/a";
}

int32_t AiAction::GetPrice(uint32_t type)
{
    return type < kNumTypes ? kPrices[type] : 0;
}

int32_t AiAction::GetCost(const AiAction& action)
{
    return static_cast<int32_t>(action.count) * GetPrice(action.type);
}

bool AiAction::IsAffordable(const AiAction& action, const AiWorldState& state)
{
    const int32_t cost = GetCost(action);
    if (!IsValidSlot(state.GetCurrentPlayer()))
    {
        // Without a valid current player, free actions still pass, which lets EndTurn bring a
        // player to the turn.
        return cost == 0;
    }
    return state.GetPlayer(static_cast<uint32_t>(state.GetCurrentPlayer())).credits >= cost;
}

// Tests the rules but not the credits, which Apply checks separately. EndTurn is settled first
// because it needs neither a tile nor a valid current player.
bool AiAction::IsLegal(const AiAction& action, const AiWorldState& state)
{
    if (action.type >= kNumTypes)
    {
        return false;
    }
    if (action.type == kAiEndTurn)
    {
        return !state.GetAnalysis().GetPlayerList().IsEmpty();
    }
    if (action.from >= kAiMaxTiles || (IsTravelling(action.type) && action.to >= kAiMaxTiles))
    {
        return false;
    }
    if (!IsValidSlot(state.GetCurrentPlayer()))
    {
        return false;
    }
    const AiPlayer& player = state.GetPlayer(static_cast<uint32_t>(state.GetCurrentPlayer()));
    const AiTile& from = state.GetTile(action.from);
    const int32_t n = action.count;
    const bool owned = IsOwned(state, action.from);
    switch (action.type)
    {
    case kAiBuildBarrack:
        return from.hasBarrack == 0 && owned;
    case kAiBuildCannon:
        return from.hasCannon == 0 && owned;
    case kAiBuildHarvester:
        return from.hasHarvester == 0 && owned;
    case kAiBuildShells:
        return from.cannonActive != 0 && owned && from.shells + n <= kMaxShellsOnTile;
    case kAiBuildSoldiers:
        // Both limits hold at once: with 12 soldiers on the tile, buying 5 is within the 8 a turn
        // but is refused, since 17 is over 16.
        return from.barrackActive != 0 && owned && from.soldiersBought + n <= kMaxSoldiersBoughtPerTurn &&
               from.soldiers + n <= kMaxSoldiersOnTile;
    case kAiBuildTaxies:
        return from.barrackActive != 0 && owned && player.taxis + n <= kMaxTaxis;
    case kAiPowerHarvest:
        return from.harvesterActive != 0 && owned;
    case kAiMoveSoldiers:
    {
        const AiTile& to = state.GetTile(action.to);
        if (!owned || from.activeSoldiers < n || action.to == action.from || to.layers == 0)
        {
            return false;
        }
        // Next to an enemy tile the limit is not applied, because the arrivals fight instead of
        // adding up. Longer walks must be in the analysis's on-foot set, and there the limit
        // applies whoever owns the target.
        if (Distance(state, action.from, action.to) < 2)
        {
            return !(IsOwned(state, action.to) && to.soldiers + n > kMaxSoldiersOnTile);
        }
        return state.GetAnalysis().GetTileSet(kTilesReachableOnFoot, action.from).Contains(action.to) &&
               to.soldiers + n <= kMaxSoldiersOnTile;
    }
    case kAiUseShells:
    {
        // The target must lie in a ring of distances, both ends included. Its owner is not tested,
        // so a player may shell their own tiles.
        const uint32_t d = Distance(state, action.from, action.to);
        return state.GetTile(action.to).layers > 0 && owned && from.shellsReady >= n &&
               d >= DistanceCache::kRingLow && d <= DistanceCache::kRingHigh;
    }
    case kAiUseTaxi:
    {
        const AiTile& to = state.GetTile(action.to);
        // Neighbouring tiles are refused: a taxi is for distances above 1.
        return player.activeTaxis >= 1 && to.layers > 0 && owned && from.activeSoldiers >= n &&
               Distance(state, action.from, action.to) > 1 &&
               !(IsOwned(state, action.to) && to.soldiers + n > kMaxSoldiersOnTile);
    }
    default:
        return false;
    }
}

// Returns false before anything is changed if the action is too dear or illegal.
bool AiAction::Apply(const AiAction& action, AiWorldState& state)
{
    if (!IsAffordable(action, state) || !IsLegal(action, state))
    {
        return false;
    }
    // Relies on the order of the types: those from kAiPowerHarvest up can cost a player tiles, the
    // build actions below it cannot. The player list must be read before the action changes the
    // state.
    const bool settles = action.type >= kAiPowerHarvest;
    PlayerList before;
    if (settles)
    {
        before = state.GetAnalysis().GetPlayerList();
    }
    const int32_t n = action.count;
    AiPlayer* player = IsValidSlot(state.GetCurrentPlayer())
                           ? &state.GetPlayer(static_cast<uint32_t>(state.GetCurrentPlayer()))
                           : nullptr;
    switch (action.type)
    {
    case kAiBuildBarrack:
        ++state.GetTile(action.from).hasBarrack;
        break;
    case kAiBuildCannon:
        ++state.GetTile(action.from).hasCannon;
        break;
    case kAiBuildHarvester:
        ++state.GetTile(action.from).hasHarvester;
        break;
    case kAiBuildShells:
        state.GetTile(action.from).shells = static_cast<uint8_t>(state.GetTile(action.from).shells + n);
        break;
    case kAiBuildSoldiers:
    {
        AiTile& from = state.GetTile(action.from);
        from.soldiers = static_cast<uint8_t>(from.soldiers + n);
        from.soldiersBought = static_cast<uint8_t>(from.soldiersBought + n);
        break;
    }
    case kAiBuildTaxies:
        // player is not null here, as IsLegal demands a valid slot for everything but EndTurn. The
        // new taxi becomes active on the owner's next turn.
        player->taxis += n;
        break;
    case kAiPowerHarvest:
    {
        ZeroTile(state, action.from);
        // One-layer neighbours go first. If the thicker ones were lowered first, a neighbour with
        // 2 layers would drop to 1 and then be sunk by the other pass.
        for (uint32_t b : Neighbours(state, action.from))
        {
            if (b < kAiMaxTiles && state.GetTile(b).layers == 1)
            {
                SinkAiTile(state, b);
            }
        }
        for (uint32_t b : Neighbours(state, action.from))
        {
            if (b < kAiMaxTiles && state.GetTile(b).layers > 1)
            {
                SinkAiTile(state, b);
            }
        }
        break;
    }
    case kAiMoveSoldiers:
    case kAiUseTaxi:
    {
        AiTile& from = state.GetTile(action.from);
        from.activeSoldiers = static_cast<uint8_t>(from.activeSoldiers - n);
        from.soldiers = static_cast<uint8_t>(from.soldiers - n);
        Arrive(state, action.to, n);
        if (action.type == kAiUseTaxi)
        {
            // The taxi is used up by the trip, so it leaves both the active count and the total.
            --player->activeTaxis;
            --player->taxis;
        }
        break;
    }
    case kAiUseShells:
    {
        AiTile& from = state.GetTile(action.from);
        from.shellsReady = static_cast<uint8_t>(from.shellsReady - n);
        from.shells = static_cast<uint8_t>(from.shells - n);
        // Shells land one at a time: two of them on 3 layers and 12 soldiers leave 1 layer and 2
        // soldiers. Once the tile has sunk, further shells change nothing.
        for (int32_t i = 0; i < n; ++i)
        {
            SinkAiTile(state, action.to);
            AiTile& to = state.GetTile(action.to);
            to.soldiers = static_cast<uint8_t>(
                to.soldiers > kSoldiersKilledPerShell ? to.soldiers - kSoldiersKilledPerShell : 0);
            // Keeps active soldiers within those present. Otherwise a player who shelled their own
            // tile could move more than it holds, and the 8-bit count would wrap.
            if (to.activeSoldiers > to.soldiers)
            {
                to.activeSoldiers = to.soldiers;
            }
        }
        break;
    }
    case kAiEndTurn:
        EndTurn(state);
        break;
    default:
        break;
    }
    if (player != nullptr)
    {
        player->credits -= GetCost(action);
    }
    // Must come before SettleEliminations, which compares the old player list with a fresh one.
    state.ResetAnalysis();
    if (settles)
    {
        SettleEliminations(state, before);
    }
    return true;
}

// Stops at the first action refused; those before it stay applied. An empty list succeeds.
bool AiAction::ApplyList(const List<AiAction>& list, AiWorldState& state)
{
    for (const AiAction& action : list)
    {
        if (!Apply(action, state))
        {
            return false;
        }
    }
    return true;
}
