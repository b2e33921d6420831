#pragma once
// The rules of buying, building, moving and battle. Deterministic integer functions: every online
// peer computes the same answer from the same board. Counts, prices and credits compare unsigned.

#include "model/MatchTypes.h"
#include "model/Player.h"

#include <cstdint>

class MatchSession;
class Tile;

enum ActionKind : uint32_t
{
    kActionSelfDestruct = 0,
    kActionHarvester = 1,
    kActionAmmunition = 2,
    kActionCannon = 3,
    kActionWalker = 4,
    kActionBarracks = 5,
    kActionTaxi = 6,
    kActionMove = 7,
    kActionShoot = 8,
    kActionRangeInformation = 9,
};

enum BattleOutcome : uint32_t
{
    kBattleAttackerWins = 0,
    kBattleDefenderHolds = 1,
    kBattleDraw = 2,
};

struct BattleResult
{
    uint32_t attackersLeft;
    uint32_t defendersLeft;
    uint32_t outcome;
};

// The most soldiers a move may bring onto a tile of the mover's own.
constexpr uint32_t kMaximumSoldiersAfterMove = 16;

bool CanPerformAction(const MatchSession& session, const Tile& tile, uint32_t kind);
uint32_t GetBuyableSoldiers(const Player& player, const Tile& tile);
uint32_t GetBuyableShells(const Player& player, const Tile& tile);
uint32_t GetMovableSoldiers(int32_t player, const Tile& source, const Tile& destination);
bool CanMoveSoldiers(int32_t player, const Tile& source, const Tile& destination, uint32_t count);
bool CanBuildTaxi(const Player& player);
BattleResult ResolveBattle(uint32_t attackers, uint32_t defenders);
void SpendCredits(Player& player, uint32_t amount);

// Each stores the applied amount in the player and returns it.
uint32_t ClampSoldiersToBuild(const MatchSession& session, int32_t player);
uint32_t ClampShellsToBuild(const MatchSession& session, int32_t player);
uint32_t ClampUnitsToMove(const MatchSession& session, int32_t player);

bool IsPlayerDefeated(const MatchSession& session, int32_t player);
uint32_t CountPlayersInPlay(const MatchSession& session);
bool IsMatchOver(const MatchSession& session);
bool HasFewerThanTwoActivePlayers(const MatchSession& session);
bool HasFewerThanTwoPlayersLeft(const MatchSession& session);
// The match has its result: fewer than two players in play, or every player but one eliminated. A
// person who left is eliminated but keeps its land, so the board alone never ends that match.
bool IsMatchDecided(const MatchSession& session);
bool AnyPlayerLeft(const MatchSession& session);
int32_t GetLastPlayerLeft(const MatchSession& session);

uint32_t GetTurnDuration(int32_t limit);
uint32_t GetInteractionStateForAction(uint32_t kind);
uint32_t Min3(uint32_t a, uint32_t b, uint32_t c);
bool IsRankedMatch(GameMode mode, int32_t gameType);
bool IsTileOwnedByCurrentPlayer(const MatchSession& session, const Tile& tile);
bool CurrentPlayerHasFocussedTile(const MatchSession& session);
Tile* GetCurrentPlayerFocussedTile(const MatchSession& session);
bool GetLowestComputerLevel(const MatchSession& session, ComputerLevel& level);
