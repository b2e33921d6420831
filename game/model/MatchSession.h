#pragma once
// The state of one running match: players in turn order, current player, board and the
// selection's action targets.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "model/ActionTargetSet.h"
#include "model/Player.h"

#include <cstdint>

class Board;
class MatchController;
struct MatchSessionState;

class MatchSession
{
public:
    MatchSession(MatchController* controller, uint32_t numPlayers);
    ~MatchSession();
    MatchSession(const MatchSession&) = delete;
    MatchSession& operator=(const MatchSession&) = delete;

    MatchController* GetController() const;

    // Creates the player and stores it in the slot, replacing what was there.
    Player* AddPlayer(uint32_t slot, const WideString& name, Faction faction, PlayerType type, bool localUser,
                      bool host, int32_t friendNumber);
    // No bounds check.
    Player* GetPlayer(uint32_t index) const;
    bool IsValidPlayerIndex(uint32_t index) const;
    uint32_t GetNumPlayers() const;
    const SharedPtr<Player>* PlayersBegin() const;
    const SharedPtr<Player>* PlayersEnd() const;
    uint32_t GetCurrentPlayer() const;
    void SetCurrentPlayer(uint32_t index);

    // Mode 0 lets the turn timer run, 1 stops it, 2 refills it with the time limit (unless unlimited).
    void ControlTurnTimer(uint32_t mode);
    bool IsTurnTimerStopped() const;
    float GetTurnTimeLeft() const;

    // Takes the board over, deleting the previous one.
    void SetBoard(Board* board);
    Board* GetBoard() const;
    bool HasBoard() const;

    void SetMatchIdentifier(uint64_t id);
    uint64_t GetMatchIdentifier() const;
    void SetCampaignMap(int32_t index);
    int32_t GetCampaignMapIndex() const;
    int32_t GetSavedCampaignResult() const;
    bool IsCampaign() const;

    // Per-tile flags: 1 for the tiles that were collapsed when a harvest or shell began.
    void RecordCollapsedTiles();
    bool IsTileFlagged(uint32_t index) const;
    void ClearTileFlag(uint32_t index);

    void ShowRangeInfo(uint32_t tileIndex, uint32_t rangeType);
    bool IsActionTarget(uint32_t tileIndex) const;
    const ActionTargetSet* GetActionTargets() const;
    bool HasActionTargets() const;
    void ClearActionTargets();
    // The player must have a source tile.
    void ComputeOutOfRangeTiles(const Player& player, const ActionTargetSet* targets);
    void ComputeOutOfRangeTilesForTargets(const Player& player);
    const Vector<uint32_t>* GetOutOfRangeTiles() const;
    bool HasOutOfRangeTiles() const;
    void ClearOutOfRangeTiles();

private:
    MatchSessionState* m_state;
};
