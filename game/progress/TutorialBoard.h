#pragma once
// The board questions the tutorial lessons and their scripted opponent ask, and the planner of the
// opponent's turns. Tiles are board tile indices; players are player indices of the session.

#include "Core/Vector.h"
#include "progress/TutorialHost.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

class Board;
class MatchSession;
class Tile;

bool IsTileCollapsible(const Board& board, const Tile& tile);
bool IsTileIsolated(const Board& board, const Tile& tile);
bool IsTileAboutToCollapse(const Board& board, const Tile& tile);
bool IsNextToHarvestedTile(const Board& board, int32_t player, const Tile& tile);

enum TutorialSearchTest : int32_t
{
    kSearchOwned = 0,
    kSearchOwnedWithSoldiers = 1,
    kSearchNextToHarvested = 2,
    kSearchStrongEnough = 3,
};

enum TutorialSearchExpand : int32_t
{
    kExpandAll = 0,
    kExpandOneLayer = 1,
    kExpandOwned = 2,
};

// Breadth first from start over standing tiles (as expand allows) until a tile passes test.
bool SearchFrom(const Board& board, int32_t player, uint32_t start, int32_t test, int32_t expand);
bool IsConnectedToPlayer(const Board& board, int32_t player, uint32_t tile);
// False as soon as one enemy tile holding soldiers or a structure passes none of the searches
// (test, expand) started from it.
bool AreEnemyTilesReachable(const Board& board, int32_t player,
                            std::initializer_list<std::pair<int32_t, int32_t>> searches);

// Per board tile: the soldiers a turn's plan may still use and the soldiers it will hold.
struct PlannedSoldiers
{
    int32_t active;
    int32_t total;
};
using SoldierTable = Vector<PlannedSoldiers>;

SoldierTable BuildSoldierTable(const Board& board);
int32_t GetPlannedBuyableSoldiers(const MatchSession& session, const SoldierTable& table, uint32_t tile);
int32_t GetPlannedMovableSoldiers(const MatchSession& session, const SoldierTable& table, uint32_t from,
                                  uint32_t to);
bool IsActionValid(const ScriptedAction& action, const MatchSession& session, const SoldierTable& table);
// Appends the record when it is valid and lets a move reduce the table; an invalid one changes nothing.
bool AddScriptedAction(Vector<ScriptedAction>& list, const MatchSession& session, SoldierTable& table,
                       int32_t type, int32_t count, int32_t from, int32_t to);

enum TutorialPlanFlags : uint32_t
{
    kPlanAttack = 1u << 0,
    kPlanExpand = 1u << 1,
    kPlanReinforce = 1u << 2,
    kPlanAvoidCollapse = 1u << 3,
};

std::optional<ScriptedAction> PlanReinforcement(const MatchSession& session, const SoldierTable& table,
                                                uint32_t tile, bool avoid);
// The turn of the current player p (without the closing "EndTurn").
Vector<ScriptedAction> PlanTurn(const MatchSession& session, int32_t player, uint32_t flags);

// The target of a scripted shot at player p's land: none when nothing is in range.
std::optional<uint32_t> ChooseShellTarget(const MatchSession& session, uint32_t cannon, int32_t player);
