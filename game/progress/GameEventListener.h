#pragma once
// Listeners of what happens in a match (tutorial tasks, titles, achievements, unlocks). Every hook
// does nothing unless a listener overrides it. Player arguments are player indices of the session,
// tile arguments tile indices of the board. The hook numbers are what the progression rules name.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"

#include <cstdint>

class String;

class GameEventListener
{
public:
    virtual ~GameEventListener() = 0;

    // Hook 1: the match was won (reaches the listeners only through the match's three notify calls).
    virtual void OnMatchWon(int32_t winner) { (void)winner; }
    // Hook 2: a move of soldiers begins, before the battle.
    virtual void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier)
    {
        (void)source;
        (void)target;
        (void)byCarrier;
    }
    // Hook 3: a shell is fired.
    virtual void OnShellFired(int32_t cannon, int32_t target)
    {
        (void)cannon;
        (void)target;
    }
    // Hook 4: a tile collapses from an automatic harvest (kind 1, the harvested tile), a shell (31, its
    // target) or a power harvest (37, the harvested tile).
    virtual void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t currentPlayer)
    {
        (void)collapsed;
        (void)cause;
        (void)causeKind;
        (void)currentPlayer;
    }
    // Hook 5: just before the eliminated player's tiles, credits and carriers pass on.
    virtual void OnEliminationBonus(int32_t eliminating, int32_t eliminated)
    {
        (void)eliminating;
        (void)eliminated;
    }
    // Hook 6: a player's first turn starts, before its income.
    virtual void OnFirstTurnStarted(int32_t player) { (void)player; }
    // Hook 7: the turn time ran out while the player's actions were idle, just before the turn ends.
    virtual void OnTurnTimeExpired(int32_t player) { (void)player; }
    // Hook 8: every turn start, after the income.
    virtual void OnTurnStarted(int32_t player) { (void)player; }
    // Hook 9: just before the harvester is placed.
    virtual void OnHarvesterBuilt(int32_t tile) { (void)tile; }
    // Hook 10: the combined board's upload succeeded.
    virtual void OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed)
    {
        (void)rank;
        (void)gamesPlayed;
    }
    // Hook 11: the upload to the board of 2, 3 or 4 players succeeded.
    virtual void OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed)
    {
        (void)playerCount;
        (void)rank;
        (void)gamesPlayed;
    }
    // Hook 12: the elimination begins (placing fixed).
    virtual void OnPlayerEliminated(int32_t eliminating, int32_t eliminated)
    {
        (void)eliminating;
        (void)eliminated;
    }
    // Hook 13: just before bought shells are paid and added.
    virtual void OnShellsBuilt(int32_t cannon) { (void)cannon; }
    // Hook 14: just before the cannon is placed.
    virtual void OnCannonBuilt(int32_t tile) { (void)tile; }
    // Hook 15: the results or spectate screen is entered at the end of a match.
    virtual void OnResultsShown() {}
    // Hook 16: a tutorial match is won or lost.
    virtual void OnGameOver(int32_t winner) { (void)winner; }
    // Hook 17: the move, battle and capture are done.
    virtual void OnUnitsMoved(int32_t source, int32_t target, bool byCarrier)
    {
        (void)source;
        (void)target;
        (void)byCarrier;
    }
    // Hook 18: the impact has been applied.
    virtual void OnShellImpact(int32_t cannon, int32_t target)
    {
        (void)cannon;
        (void)target;
    }
    // Hook 19: a power harvest is done.
    virtual void OnPowerHarvest(int32_t currentPlayer) { (void)currentPlayer; }
    // Hook 20: just before the barracks are placed.
    virtual void OnBarrackBuilt(int32_t tile) { (void)tile; }
    // Hook 21: a tutorial match's opening presentation ended.
    virtual void OnMatchStarted() {}
    // Hook 22: 0 tutorial info screen, 1 tutorial fail screen, 2 HUD error popup.
    virtual void OnTutorialPopupClosed(int32_t which) { (void)which; }
    // Hook 23: each update while the pointer rests on a tile.
    virtual void OnTilePointed(int32_t tile) { (void)tile; }
    // Hook 24: end turn asked for in a tutorial match (it replaces the request there).
    virtual void OnEndTurnRequested() {}
    // Hook 25: a HUD button was released, before the state handles it.
    virtual void OnHudButtonReleased(const String& button) { (void)button; }
    // Hook 26: the player's turn-start harvest begins.
    virtual void OnAutoHarvestStarting(int32_t player) { (void)player; }
    // Hook 27: the turn-start harvest is done.
    virtual void OnAutoHarvestDone(int32_t currentPlayer) { (void)currentPlayer; }
};

inline GameEventListener::~GameEventListener() = default;

// Hears nothing: the listener of a match without listeners.
class NullGameEventListener final : public GameEventListener
{
public:
    static NullGameEventListener& Instance()
    {
        static NullGameEventListener instance;
        return instance;
    }
};

// The match's listener: hooks 2-27 reach each child once, in insertion order (a child added twice
// hears twice). Hook 1 is not forwarded: the match hands it to its own listeners one by one.
class GameEventListenerGroup : public GameEventListener
{
public:
    void Add(const SharedPtr<GameEventListener>& listener) { m_children.PushBack(listener); }
    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    GameEventListener* GetChild(uint32_t index) const { return m_children.At(index).Get(); }

    void OnUnitsMoving(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellFired(int32_t cannon, int32_t target) override;
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind,
                          int32_t currentPlayer) override;
    void OnEliminationBonus(int32_t eliminating, int32_t eliminated) override;
    void OnFirstTurnStarted(int32_t player) override;
    void OnTurnTimeExpired(int32_t player) override;
    void OnTurnStarted(int32_t player) override;
    void OnHarvesterBuilt(int32_t tile) override;
    void OnCombinedRankUpdated(int32_t rank, int32_t gamesPlayed) override;
    void OnBoardRankUpdated(int32_t playerCount, int32_t rank, int32_t gamesPlayed) override;
    void OnPlayerEliminated(int32_t eliminating, int32_t eliminated) override;
    void OnShellsBuilt(int32_t cannon) override;
    void OnCannonBuilt(int32_t tile) override;
    void OnResultsShown() override;
    void OnGameOver(int32_t winner) override;
    void OnUnitsMoved(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellImpact(int32_t cannon, int32_t target) override;
    void OnPowerHarvest(int32_t currentPlayer) override;
    void OnBarrackBuilt(int32_t tile) override;
    void OnMatchStarted() override;
    void OnTutorialPopupClosed(int32_t which) override;
    void OnTilePointed(int32_t tile) override;
    void OnEndTurnRequested() override;
    void OnHudButtonReleased(const String& button) override;
    void OnAutoHarvestStarting(int32_t player) override;
    void OnAutoHarvestDone(int32_t currentPlayer) override;

private:
    Vector<SharedPtr<GameEventListener>> m_children;
};
