#pragma once
// The state of one running match: players in turn order, whose turn it is, the turn and round
// counters, the turn timer, the income of each turn start, the board, the build menu and the
// selection's action targets. The match above it drives the turns.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "model/ActionTargetSet.h"
#include "model/MatchTypes.h"
#include "model/Player.h"
#include "online/SkillRating.h"

#include <cstdint>

class Board;
class BuildMenu;
class DebugMenu;
class PausableTimer;
struct MatchSessionState;

enum TurnTimerMode : uint32_t
{
    kTurnTimerRun = 0,
    kTurnTimerStop = 1,
    kTurnTimerRefill = 2,
};

// Where the session shows the values its turns change (the HUD). The match's owner sets one.
class SessionDisplay
{
public:
    virtual ~SessionDisplay() = default;

    virtual void ShowTurnIncome(int32_t income) = 0;
    virtual void ShowTileActiveSoldiers(uint32_t tile, uint32_t count) = 0;
    virtual void ShowTileActiveShells(uint32_t tile, uint32_t count) = 0;
};

// Shows nothing.
class NullSessionDisplay final : public SessionDisplay
{
public:
    static NullSessionDisplay& Instance();

    void ShowTurnIncome(int32_t) override {}
    void ShowTileActiveSoldiers(uint32_t, uint32_t) override {}
    void ShowTileActiveShells(uint32_t, uint32_t) override {}
};

class MatchSession
{
public:
    MatchSession(GameMode mode, uint32_t numPlayers);
    ~MatchSession();
    MatchSession(const MatchSession&) = delete;
    MatchSession& operator=(const MatchSession&) = delete;

    GameMode GetGameMode() const;
    // The HUD the turn changes are shown on; the null display until the match's owner sets one.
    void SetDisplay(SessionDisplay& display);
    void ClearDisplay();
    // The match's frame timer, read as the match time; none gives 0.
    void SetMatchTimer(const PausableTimer* timer);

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
    // The player EndTurn would choose: the next one in turn order that is not eliminated, or the
    // current one when every other player is. The current player must be in the player vector.
    uint32_t GetNextPlayer() const;
    uint32_t GetNextPlayer(uint32_t from) const;

    // The turn cycle's state changes (main thread); the match above drives them.
    // Stop and run switch the timer; a refill sets the limit's full time (none when unlimited).
    void ControlTurnTimer(uint32_t mode, TimeLimit limit);
    void SetTurnTimeLeft(float seconds);
    void SetEndPending(bool pending);
    void CountTurn();
    // Makes next the current player; a lower index than the ending one starts a new round.
    void PassTurnTo(uint32_t next);
    void RefreshTilesForTurn(uint32_t player);
    // The income the next turn start will pay, shown on the HUD but not paid.
    void RefreshTurnIncome();

    uint32_t GetTurnNumber() const;
    uint32_t GetRoundNumber() const;
    uint32_t GetPreviousPlayer() const;
    float GetTurnTimeLeft() const;
    bool IsTurnTimerStopped() const;
    bool IsEndPending() const;
    int32_t GetLastIncome() const;

    // Takes the board over, deleting the previous one.
    void SetBoard(Board* board);
    Board* GetBoard() const;
    bool HasBoard() const;
    BuildMenu& GetBuildMenu() const;

    // The caller marks the menu changed so that it is drawn.
    void OpenDebugMenu(const SharedPtr<DebugMenu>& menu);
    void CloseDebugMenu();
    const SharedPtr<DebugMenu>& GetDebugMenu() const;
    bool HasDebugMenu() const;

    float GetMatchTime() const;
    void SetCameraView(int32_t view);
    int32_t GetCameraView() const;
    void ClearVisualsFlag();
    bool GetVisualsFlag() const;

    void StoreRatings(const SkillRating& before, const SkillRating& after);
    bool HasStoredRatings() const;
    SkillRating GetRatingBefore() const;
    SkillRating GetRatingAfter() const;

    void SetMatchIdentifier(uint64_t id);
    uint64_t GetMatchIdentifier() const;
    void SetSettingsSavePending(bool pending);
    bool GetSettingsSavePending() const;
    bool GetStartTurnVibration() const;
    void SetStartTurnVibration(bool on);
    bool GetStartTurnVibrationEnabled() const;

    // Campaign map index and the placing points already stored for it, which the match's owner reads
    // from the player's progress.
    void SetCampaignMap(int32_t index);
    void SetSavedCampaignResult(int32_t points);
    int32_t GetCampaignMapIndex() const;
    int32_t GetSavedCampaignResult() const;
    bool IsCampaign() const;

    const String& GetTutorialInfoText() const;
    void SetTutorialInfoText(const String& text);
    const String& GetWarningText() const;
    void SetWarningText(const String& text);
    bool GetTutorialSceneFlag() const;
    void SetTutorialSceneFlag(bool on);
    // Overlay texts 1 to 3.
    const String& GetOverlayText(uint32_t which) const;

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
    int32_t ComputeTurnIncome() const;

    MatchSessionState* m_state;
};

namespace Session
{
bool IsLocalPlayer(const MatchSession& session, uint32_t player);
bool IsOnlinePlayer(const MatchSession& session, uint32_t player);
bool IsComputerPlayer(const MatchSession& session, uint32_t player);
} // namespace Session
