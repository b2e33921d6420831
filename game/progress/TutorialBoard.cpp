/*
 * Answers questions about the tutorial board and plans a computer player's turn as a list of
 * scripted actions. The board and session are only read: planned moves are booked in a
 * SoldierTable, so that later choices take account of earlier ones. PlanTurn fills the table,
 * proposes at most one move for each tile and passes it through AddScriptedAction, which validates
 * it before recording it. The reachability checks all rest on SearchFrom, a breadth-first walk
 * over standing tiles. ChooseShellTarget works apart from the plan and picks a tile for a cannon
 * to fire at.
 */
#include "progress/TutorialBoard.h"

#include "Core/Random.h"
#include "model/ActionTargets.h"
#include "model/BarrackProperties.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SoldierProperties.h"
#include "model/Tile.h"
#include "model/TileProperties.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace
{
constexpr uint32_t kDirections = 6;
// The most soldiers a tile holds.
constexpr int32_t kTileSoldierCap = 16;

bool IsStanding(const Tile& tile)
{
    return tile.GetState() == kTileStanding;
}

bool IsOwnedBy(const Tile& tile, int32_t player)
{
    return tile.HasOwner() && tile.GetOwner() == player;
}

// Visits neighbours by rising direction and stops as soon as visit returns true, so where several
// would do, the lowest direction wins. A visitor that returns false throughout sees each
// neighbour.
template <typename Visit> void ForEachNeighbour(const Board& board, const Tile& tile, Visit visit)
{
    for (uint32_t direction = 0; direction < kDirections; ++direction)
    {
        if (board.HasNeighbour(&tile, direction))
        {
            if (visit(*board.GetNeighbour(&tile, direction)))
            {
                return;
            }
        }
    }
}

// start is the tile the search set out from, a the one now being looked at. Only
// kSearchStrongEnough uses start.
bool PassesSearchTest(const Board& board, int32_t player, const Tile& start, const Tile& a, int32_t test)
{
    switch (test)
    {
    case kSearchOwned:
        return IsStanding(a) && IsOwnedBy(a, player);
    case kSearchOwnedWithSoldiers:
        return IsStanding(a) && IsOwnedBy(a, player) && a.GetNumTotalSoldiers() > 0;
    case kSearchNextToHarvested:
        return IsNextToHarvestedTile(board, player, a);
    case kSearchStrongEnough:
        if (!IsStanding(a) || !IsOwnedBy(a, player))
        {
            return false;
        }
        // Against a foreign start tile the player's tile must at least equal its total: with 3
        // soldiers on start, 3 are enough and 2 are not. If start is free or the player's own, one
        // soldier will do.
        if (!start.HasOwner() || start.GetOwner() == player)
        {
            return a.GetNumTotalSoldiers() > 0;
        }
        return a.GetNumTotalSoldiers() >= start.GetNumTotalSoldiers();
    default:
        return false;
    }
}

// Limits which tiles the walk may pass through. A tile refused here is not tested either, because
// SearchFrom tests only what it takes from the queue.
bool MayQueue(const Tile& b, int32_t expand)
{
    switch (expand)
    {
    case kExpandOneLayer:
        return b.GetNumLayers() == 1;
    case kExpandOwned:
        return b.HasOwner();
    default:
        return true;
    }
}

bool HoldsAnything(const Tile& tile)
{
    return tile.GetNumTotalSoldiers() > 0 || tile.HasBarrack() || tile.HasCannon() || tile.HasHarvester();
}

// The move targets of a tile in the set's slot order (the order the set provides).
template <typename Visit> void ForEachTarget(const MatchSession& session, const Tile& source, uint32_t range, Visit visit)
{
    // The set returned by GetActionTargets is owned here and freed on leaving; a null set means no
    // visits.
    std::unique_ptr<ActionTargetSet> targets(GetActionTargets(session, source, range));
    if (targets == nullptr)
    {
        return;
    }
    for (auto it = targets->begin(); it != targets->end(); ++it)
    {
        visit(it.Key(), it.Value());
    }
}
} // namespace

// True for a tile with a harvester, or one beside a harvester tile that has at least as many
// layers. A tile of 2 layers next to a harvester on 3 is collapsible, next to one on 1 it is not.
bool IsTileCollapsible(const Board& board, const Tile& tile)
{
    if (tile.HasHarvester())
    {
        return true;
    }
    bool collapsible = false;
    ForEachNeighbour(board, tile, [&](const Tile& n) {
        // Each visit overwrites the result, so the walk must stop at the first true one or a later
        // neighbour would undo it. The same pattern is used in the checks below.
        collapsible = n.HasHarvester() && tile.GetNumLayers() <= n.GetNumLayers();
        return collapsible;
    });
    return collapsible;
}

// A tile with no neighbours at all counts as isolated as well.
bool IsTileIsolated(const Board& board, const Tile& tile)
{
    bool isolated = true;
    ForEachNeighbour(board, tile, [&](const Tile& n) {
        isolated = !IsStanding(n);
        return !isolated;
    });
    return isolated;
}

// Stricter than IsTileCollapsible on the tile itself, which must be down to one layer, but any
// harvester beside it counts, however many layers that neighbour has.
bool IsTileAboutToCollapse(const Board& board, const Tile& tile)
{
    if (tile.GetNumLayers() != 1)
    {
        return false;
    }
    bool harvested = tile.HasHarvester();
    ForEachNeighbour(board, tile, [&](const Tile& n) {
        harvested = harvested || n.HasHarvester();
        return harvested;
    });
    return harvested;
}

// Looks two steps out: a standing neighbour q must itself border a standing harvester tile r of
// the player with at least as many layers as q. The harvested tile is thus q, and r may turn out
// to be the tile asked about.
bool IsNextToHarvestedTile(const Board& board, int32_t player, const Tile& tile)
{
    bool found = false;
    ForEachNeighbour(board, tile, [&](const Tile& q) {
        if (IsStanding(q))
        {
            ForEachNeighbour(board, q, [&](const Tile& r) {
                found = IsStanding(r) && IsOwnedBy(r, player) && r.HasHarvester() &&
                        r.GetNumLayers() >= q.GetNumLayers();
                return found;
            });
        }
        return found;
    });
    return found;
}

// Tests the start tile first, so a start that passes gives true without a step. start must be a
// valid index. The expand rule is not applied to it, only to the tiles found from it.
bool SearchFrom(const Board& board, int32_t player, uint32_t start, int32_t test, int32_t expand)
{
    Vector<uint8_t> visited;
    visited.Resize(board.GetNumTiles());
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        visited[i] = 0;
    }
    const Tile& first = *board.GetTile(start);
    std::deque<const Tile*> queue;
    visited[start] = 1;
    queue.push_back(&first);
    while (!queue.empty())
    {
        const Tile& a = *queue.front();
        queue.pop_front();
        if (PassesSearchTest(board, player, first, a, test))
        {
            return true;
        }
        ForEachNeighbour(board, a, [&](const Tile& b) {
            if (visited[b.GetIndex()] == 0)
            {
                // Marked when found, not when taken from the queue, so a tile reached from two
                // sides is queued once. Refused tiles are marked too: the refusal depends on the
                // tile alone, not on the path to it.
                visited[b.GetIndex()] = 1;
                if (IsStanding(b) && MayQueue(b, expand))
                {
                    queue.push_back(&b);
                }
            }
            return false;
        });
    }
    return false;
}

// Passes over any standing tile, whoever owns it; the start itself counts if it is the player's.
bool IsConnectedToPlayer(const Board& board, int32_t player, uint32_t tile)
{
    return SearchFrom(board, player, tile, kSearchOwned, kExpandAll);
}

// Each search runs from the enemy tile towards the player, which makes the enemy tile the start
// that kSearchStrongEnough compares against. One successful search per enemy tile is enough, but
// each such tile needs one. With no occupied enemy tile the answer is true; with one and an empty
// list of searches it is false.
bool AreEnemyTilesReachable(const Board& board, int32_t player,
                            std::initializer_list<std::pair<int32_t, int32_t>> searches)
{
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (!IsStanding(tile) || !tile.HasOwner() || tile.GetOwner() == player || !HoldsAnything(tile))
        {
            continue;
        }
        const bool reached = std::any_of(searches.begin(), searches.end(), [&](const auto& search) {
            return SearchFrom(board, player, i, search.first, search.second);
        });
        if (!reached)
        {
            return false;
        }
    }
    return true;
}

// A snapshot of the live counts, one entry per tile index. Only AddScriptedAction changes it
// afterwards, as moves are planned.
SoldierTable BuildSoldierTable(const Board& board)
{
    SoldierTable table;
    table.Resize(board.GetNumTiles());
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        table[i] = {static_cast<int32_t>(tile.GetNumActiveSoldiers()), static_cast<int32_t>(tile.GetNumTotalSoldiers())};
    }
    return table;
}

// The smallest of three limits: room on the tile, what the credits buy, and what the barrack may
// still build this turn. Room for 4, money for 7 and 2 left in the turn give 2. Room follows the
// plan, while credits and the turn's count come from the live session.
int32_t GetPlannedBuyableSoldiers(const MatchSession& session, const SoldierTable& table, uint32_t tile)
{
    const Tile& t = *session.GetBoard()->GetTile(tile);
    const int32_t player = static_cast<int32_t>(session.GetCurrentPlayer());
    if (!IsOwnedBy(t, player) || !IsStanding(t) || !t.HasBarrack() || !t.IsBarrackActive())
    {
        return 0;
    }
    const int32_t room = GetTileMaximumSoldiers() - table[tile].total;
    const int32_t price = GetSoldierPrice();
    // A price of zero buys nothing, which also avoids dividing by it.
    const int32_t affordable =
        price > 0 ? static_cast<int32_t>(session.GetPlayer(static_cast<uint32_t>(player))->GetCredits() /
                                         static_cast<uint32_t>(price))
                  : 0;
    const int32_t inTurn = GetBarrackMaximumSoldiersInTurn() - static_cast<int32_t>(t.GetSoldiersBuiltThisTurn());
    return std::min({room, affordable, inTurn});
}

// Moving onto a tile of the same owner is limited by the room there: 9 active soldiers towards a
// tile holding 12 gives 4. Onto a free or enemy tile the active count is the only limit. Distance
// is not tested, so the caller has to pick a tile within reach.
int32_t GetPlannedMovableSoldiers(const MatchSession& session, const SoldierTable& table, uint32_t from,
                                  uint32_t to)
{
    const Board& board = *session.GetBoard();
    const Tile& source = *board.GetTile(from);
    const Tile& target = *board.GetTile(to);
    if (!source.HasOwner() || from == to || !IsStanding(target))
    {
        return 0;
    }
    if (IsOwnedBy(target, source.GetOwner()))
    {
        return std::min(table[from].active, kTileSoldierCap - table[to].total);
    }
    return table[from].active;
}

// Accepts actions only while the current player is a computer. Buildings and shells are judged on
// the live board, soldiers on the table, so a move planned earlier limits the next one. Counted
// actions need a count above zero, which also turns down a negative limit from the helpers.
bool IsActionValid(const ScriptedAction& action, const MatchSession& session, const SoldierTable& table)
{
    const Board* board = session.GetBoard();
    const Player* current = session.GetPlayer(session.GetCurrentPlayer());
    if (board == nullptr || current == nullptr || !current->IsComputer())
    {
        return false;
    }
    const auto onBoard = [&](int32_t tile) { return tile >= 0 && static_cast<uint32_t>(tile) < board->GetNumTiles(); };
    if (!onBoard(action.from))
    {
        return false;
    }
    const uint32_t from = static_cast<uint32_t>(action.from);
    const Tile& source = *board->GetTile(from);
    switch (action.type)
    {
    case kScriptedBuildBarrack:
        return CanPerformAction(session, source, kActionBarracks);
    case kScriptedBuildCannon:
        return CanPerformAction(session, source, kActionCannon);
    case kScriptedBuildHarvester:
        return CanPerformAction(session, source, kActionHarvester);
    case kScriptedBuildShells:
        return action.count > 0 && GetBuyableShells(*current, source) >= static_cast<uint32_t>(action.count);
    case kScriptedBuildSoldiers:
        return action.count > 0 && GetPlannedBuyableSoldiers(session, table, from) >= action.count;
    case kScriptedMoveSoldiers:
        return action.count > 0 && onBoard(action.to) &&
               GetPlannedMovableSoldiers(session, table, from, static_cast<uint32_t>(action.to)) >= action.count;
    // The target only has to be standing; whether the cannon reaches it is left to whoever chose
    // it.
    case kScriptedUseShells:
        return action.count > 0 && onBoard(action.to) && IsStanding(source) && source.HasCannon() &&
               source.IsCannonActive() && source.GetNumActiveShells() >= static_cast<uint32_t>(action.count) &&
               IsStanding(*board->GetTile(static_cast<uint32_t>(action.to)));
    default:
        return false;
    }
}

// A refused action changes neither the list nor the table, so the caller can go on to another
// candidate.
bool AddScriptedAction(Vector<ScriptedAction>& list, const MatchSession& session, SoldierTable& table,
                       int32_t type, int32_t count, int32_t from, int32_t to)
{
    const ScriptedAction action{type, count, from, to};
    if (!IsActionValid(action, session, table))
    {
        return false;
    }
    if (type == kScriptedMoveSoldiers)
    {
        table[static_cast<uint32_t>(from)].active -= count;
        table[static_cast<uint32_t>(from)].total -= count;
        // Arrivals add to the total but not to the active count: they take up room, yet cannot be
        // sent on within the same plan. Sending 4 from a tile with 5 active of 5 leaves 1 of 1,
        // and a target with 2 in total then holds 6.
        table[static_cast<uint32_t>(to)].total += count;
    }
    list.PushBack(action);
    return true;
}

// Proposes a move without booking it; the caller passes it to AddScriptedAction. Targets are the
// owner's own standing tiles reached on foot that still have room in the table. With avoid set,
// collapsible ones are left out.
std::optional<ScriptedAction> PlanReinforcement(const MatchSession& session, const SoldierTable& table,
                                                uint32_t tile, bool avoid)
{
    const Board& board = *session.GetBoard();
    const Tile& source = *board.GetTile(tile);
    const int32_t owner = source.GetOwner();
    Vector<uint32_t> options;
    ForEachTarget(session, source, kRangeSoldierMovement, [&](uint32_t index, uint32_t how) {
        const Tile& option = *board.GetTile(index);
        if (how == kTargetOnFoot && IsStanding(option) && IsOwnedBy(option, owner) &&
            table[index].total < kTileSoldierCap && !(avoid && IsTileCollapsible(board, option)))
        {
            options.PushBack(index);
        }
    });
    if (options.Size() == 0)
    {
        return std::nullopt;
    }
    const uint32_t target =
        options.Size() == 1 ? options[0] : options[static_cast<uint32_t>(RandomInt(0, static_cast<int>(options.Size()) - 1))];
    const int32_t movable = GetPlannedMovableSoldiers(session, table, tile, target);
    // With fewer than 2 the range from 1 to movable - 1 below would be empty; with exactly 2 it is
    // 1 to 1.
    if (movable < 2)
    {
        return std::nullopt;
    }
    // A tile about to collapse sends as many as the target can take. Otherwise at least one
    // movable soldier stays behind.
    const int32_t count = avoid && IsTileAboutToCollapse(board, source) ? movable : RandomInt(1, movable - 1);
    return ScriptedAction{kScriptedMoveSoldiers, count, static_cast<int32_t>(tile), static_cast<int32_t>(target)};
}

// Goes through the tiles by index, so lower ones claim room first. Attack, expansion and
// reinforcement are tried in that order, each only if its flag is set and nothing was accepted
// before it. The list stays empty when the current player is not a computer, since IsActionValid
// then refuses each move.
Vector<ScriptedAction> PlanTurn(const MatchSession& session, int32_t player, uint32_t flags)
{
    const Board& board = *session.GetBoard();
    SoldierTable table = BuildSoldierTable(board);
    Vector<ScriptedAction> list;
    for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
    {
        const Tile& tile = *board.GetTile(t);
        if (!IsStanding(tile) || !IsOwnedBy(tile, player) || table[t].active == 0)
        {
            continue;
        }
        // One active soldier is held back. The live count still equals the table's here, because
        // active counts drop only through moves from the tile itself, and this one has not moved
        // yet.
        const int32_t sent = static_cast<int32_t>(tile.GetNumActiveSoldiers()) - 1;
        bool accepted = false;
        const auto tryMove = [&](const Tile& n) {
            accepted = AddScriptedAction(list, session, table, kScriptedMoveSoldiers, sent, static_cast<int32_t>(t),
                                         static_cast<int32_t>(n.GetIndex()));
            return accepted;
        };
        if ((flags & kPlanAttack) != 0)
        {
            ForEachNeighbour(board, tile, [&](const Tile& n) {
                const bool enemy = IsStanding(n) && n.HasOwner() && n.GetOwner() != player;
                // The soldiers sent must outnumber the target's planned total: 6 active send 5,
                // enough against 4 but not against 5. tryMove comes last because it books the move
                // as soon as the action is valid.
                return enemy && table[t].active > 1 && table[t].active - 1 >= table[n.GetIndex()].total + 1 &&
                       tryMove(n);
            });
        }
        if (!accepted && (flags & kPlanExpand) != 0)
        {
            ForEachNeighbour(board, tile, [&](const Tile& n) {
                return IsStanding(n) && !n.HasOwner() && table[t].active > 1 && tryMove(n);
            });
        }
        if (!accepted && (flags & kPlanReinforce) != 0)
        {
            const std::optional<ScriptedAction> move =
                PlanReinforcement(session, table, t, (flags & kPlanAvoidCollapse) != 0);
            if (move.has_value())
            {
                // The result can be ignored: nothing else is tried for this tile, and a refused
                // move leaves the plan unchanged.
                AddScriptedAction(list, session, table, move->type, move->count, move->from, move->to);
            }
        }
    }
    return list;
}

// Aims at player, not on that player's behalf: tiles of other owners are skipped, free ones are
// kept as a fallback. The first of the player's tiles with a single layer is preferred, then the
// one with the most soldiers, then a random candidate. Empty when nothing suitable is in range.
std::optional<uint32_t> ChooseShellTarget(const MatchSession& session, uint32_t cannon, int32_t player)
{
    const Board& board = *session.GetBoard();
    Vector<uint32_t> candidates;
    std::optional<uint32_t> oneLayer;
    std::optional<uint32_t> strongest;
    ForEachTarget(session, *board.GetTile(cannon), kRangeCannon, [&](uint32_t index, uint32_t) {
        const Tile& tile = *board.GetTile(index);
        if (!IsStanding(tile) || (tile.HasOwner() && tile.GetOwner() != player))
        {
            return;
        }
        candidates.PushBack(index);
        if (!IsOwnedBy(tile, player))
        {
            return;
        }
        if (!oneLayer.has_value() && tile.GetNumLayers() == 1)
        {
            oneLayer = index;
        }
        const uint32_t soldiers = tile.GetNumTotalSoldiers();
        // The strict comparison keeps the earlier tile on a tie: totals of 3, 5 and 5 choose the
        // first 5. Tiles without soldiers do not qualify.
        if (soldiers > 0 && (!strongest.has_value() || soldiers > board.GetTile(*strongest)->GetNumTotalSoldiers()))
        {
            strongest = index;
        }
    });
    if (oneLayer.has_value())
    {
        return oneLayer;
    }
    if (strongest.has_value())
    {
        return strongest;
    }
    if (candidates.Size() == 0)
    {
        return std::nullopt;
    }
    // What is left here are free tiles and the player's tiles that hold no soldiers and do not
    // have exactly one layer.
    return candidates[static_cast<uint32_t>(RandomInt(0, static_cast<int>(candidates.Size()) - 1))];
}
