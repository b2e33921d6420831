#pragma once
// The listeners every match adds to its group: the new-maps notice (with the campaign winning
// streak), the rank titles and the achievements. Each reads the match through the MatchView it was
// made with and reaches texts, notices and achievements through the services it was handed.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "progress/GameEventListener.h"
#include "progress/ProgressHost.h"

#include <cstdint>

class Board;
class MatchSession;
class MatchView;
class PlayerProgress;
class Tile;

// Calls the hook with the arguments on each child, in order.
template <typename Child, typename... Params, typename... Args>
void ForwardToChildren(const Vector<SharedPtr<Child>>& children, void (GameEventListener::*hook)(Params...),
                       Args... args)
{
    for (uint32_t i = 0; i < children.Size(); ++i)
    {
        (children.At(i).Get()->*hook)(args...);
    }
}

// What the progress listeners share: the match, its services, the local user's player index and
// the checks of the board and player indices the hooks carry.
class ProgressListener : public GameEventListener
{
public:
    ProgressListener(MatchView* match, const ProgressServices& services);
    MatchView* GetMatch() const { return m_match; }
    int32_t GetLocalPlayer() const { return m_localPlayer; }

protected:
    MatchSession* GetSession() const;
    // The saved progress the next save writes; null before the first load.
    PlayerProgress* GetProgress() const;
    // The tile of a live board, or null (logged once) for an index outside it.
    Tile* FindTile(int32_t index);
    // Whether the index names a player of the session (logged once when not).
    bool IsPlayer(int32_t index);
    bool IsOwnedBy(const Tile& tile, int32_t player) const;
    bool IsLocalTile(const Tile& tile) const { return IsOwnedBy(tile, m_localPlayer); }
    // Whether the move's soldiers take the target tile (the attackers win or draw).
    bool PredictsCapture(const Tile& source, const Tile& target) const;
    void QueueNotice(const WideString& text) const;
    WideString GetText(const char* label) const;

    const ProgressServices m_services;

private:
    void ReportBadIndex(const char* what, int32_t index);

    MatchView* m_match;
    int32_t m_localPlayer;
    bool m_reported = false;
};

// Keeps the campaign winning streak and unlocks the campaign maps a result has reached.
class NewMapsUnlockedListener : public ProgressListener
{
public:
    NewMapsUnlockedListener(MatchView* match, const ProgressServices& services)
        : ProgressListener(match, services)
    {
    }

    void OnMatchWon(int32_t winner) override;
    void OnResultsShown() override;
    void OnPlayerEliminated(int32_t eliminating, int32_t eliminated) override;
};

// One of titles 14 to 24: granted once, when the local player wins and the title's condition holds.
class TitleUnlockListener : public ProgressListener
{
public:
    TitleUnlockListener(MatchView* match, const ProgressServices& services, uint32_t titleId)
        : ProgressListener(match, services), m_titleId(titleId)
    {
    }

    uint32_t GetTitleId() const { return m_titleId; }
    // True while the title is not unlocked in the current progress.
    virtual bool IsActive() const;
    void OnMatchWon(int32_t winner) override;

protected:
    bool ConditionHolds() const;
    void UnlockTitle();

private:
    uint32_t m_titleId;
};

// Titles 0 to 13 from the leaderboard ranks; a grant here never selects the title.
class TitleRangeListener : public ProgressListener
{
public:
    TitleRangeListener(MatchView* match, const ProgressServices& services) : ProgressListener(match, services)
    {
    }

    void OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed) override;
    void OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed) override;

private:
    void CheckTitles(uint32_t first, uint32_t count, int32_t rank, int32_t gamesPlayed);
};

class TitleListenerSet : public GameEventListener
{
public:
    TitleListenerSet(MatchView* match, const ProgressServices& services);

    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    GameEventListener* GetChild(uint32_t index) const { return m_children.At(index).Get(); }

    void OnMatchWon(int32_t winner) override;
    void OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed) override;
    void OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed) override;

private:
    void AddListener(uint32_t titleId);

    MatchView* m_match;
    ProgressServices m_services;
    Vector<SharedPtr<GameEventListener>> m_children;
};

// The base of the twelve achievement listeners; every hook is silent unless IsActive.
class AchievementListener : public ProgressListener
{
public:
    AchievementListener(MatchView* match, const ProgressServices& services, uint32_t id)
        : ProgressListener(match, services), m_id(id)
    {
    }

    uint32_t GetAchievementId() const { return m_id; }
    virtual bool IsActive() const;

protected:
    void Unlock();
    bool IsLocal(int32_t player) const { return player == GetLocalPlayer(); }

private:
    uint32_t m_id;
    bool m_done = false;
};

// The listener of achievement id 0 to 11, or null for another id.
AchievementListener* CreateAchievementListener(MatchView* match, const ProgressServices& services,
                                               uint32_t id);

class AchievementListenerSet : public GameEventListener
{
public:
    AchievementListenerSet(MatchView* match, const ProgressServices& services);

    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    AchievementListener* GetChild(uint32_t index) const { return m_children.At(index).Get(); }

    void OnMatchWon(int32_t winner) override;
    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellFired(int32_t cannon, int32_t target) override;
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override;
    void OnEliminationBonus(int32_t eliminating, int32_t eliminated) override;
    void OnFirstTurnStarted(int32_t player) override;
    void OnTurnTimeExpired(int32_t player) override;
    void OnTurnStarted(int32_t player) override;
    void OnHarvesterBuilt(int32_t tile) override;
    void OnPlayerEliminated(int32_t eliminating, int32_t eliminated) override;
    void OnShellsBuilt(int32_t cannon) override;
    void OnCannonBuilt(int32_t tile) override;

private:
    void AddListener(uint32_t id);

    MatchView* m_match;
    ProgressServices m_services;
    Vector<SharedPtr<AchievementListener>> m_children;
};
