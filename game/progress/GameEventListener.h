#pragma once
// Listeners of what happens in a match (tutorial tasks, titles, achievements, unlocks). Every hook
// does nothing unless a listener overrides it; the group forwards each hook to its children.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"

#include <cstdint>

class String;
class Tile;

class GameEventListener
{
public:
    virtual ~GameEventListener() = default;

    // Hook 1: the match was won.
    virtual void OnMatchWon(int32_t winner) { (void)winner; }
    // Hook 21: a tutorial match has started (the intro camera is over).
    virtual void OnTutorialMatchStarted() {}
    virtual void OnTileCollapsed(const Tile& collapsed, const Tile* cause, uint32_t causeEventType,
                                 int32_t player)
    {
        (void)collapsed;
        (void)cause;
        (void)causeEventType;
        (void)player;
    }
    virtual void OnFirstRoundTurnStarted(int32_t player) { (void)player; }
    virtual void OnTurnTimedOut(int32_t player) { (void)player; }
    virtual void OnTurnStarted(int32_t player) { (void)player; }
    // Hook 2: soldiers leave the source tile (on foot or by carrier).
    virtual void OnMoveStarted(int32_t source, int32_t target, bool byCarrier)
    {
        (void)source;
        (void)target;
        (void)byCarrier;
    }
    // Hook 5: the current player receives the eliminated player's possessions.
    virtual void OnEliminationBonus(int32_t player, int32_t eliminated)
    {
        (void)player;
        (void)eliminated;
    }
    // Hook 12: a player is eliminated during another's (or their own) turn.
    virtual void OnPlayerEliminated(int32_t player, int32_t eliminated)
    {
        (void)player;
        (void)eliminated;
    }
    // Hook 16: a tutorial match is over.
    virtual void OnTutorialMatchOver(int32_t winner) { (void)winner; }
    // Hook 17: moved soldiers arrive on the target tile.
    virtual void OnMoveLanded(int32_t source, int32_t target, bool byCarrier)
    {
        (void)source;
        (void)target;
        (void)byCarrier;
    }
    // Hook 3: a cannon fires (source tile, target tile); hook 18: that shell's effect is over.
    virtual void OnShellFired(int32_t source, int32_t target)
    {
        (void)source;
        (void)target;
    }
    virtual void OnShellEffectFinished(int32_t source, int32_t target)
    {
        (void)source;
        (void)target;
    }
    // Hooks 9, 13, 14 and 20: a harvester, shells, a cannon or a barrack bought on the tile.
    virtual void OnHarvesterBuilt(int32_t tile) { (void)tile; }
    virtual void OnShellsBought(int32_t tile) { (void)tile; }
    virtual void OnCannonBuilt(int32_t tile) { (void)tile; }
    virtual void OnBarrackBuilt(int32_t tile) { (void)tile; }
    // Hook 19: a power harvest's effect is over; hooks 26 and 27: an automatic harvest begins and ends.
    virtual void OnPowerHarvestEnded(int32_t player) { (void)player; }
    virtual void OnAutoHarvestBegan(int32_t player) { (void)player; }
    virtual void OnAutoHarvestEnded(int32_t player) { (void)player; }
    // The pointer is over this standing or sunk tile during a local turn (every frame).
    virtual void OnTileHovered(int32_t tile) { (void)tile; }
    // The end-turn button or key was used in a tutorial match; the lesson decides what follows.
    virtual void OnTutorialEndTurnUsed() {}
    // A HUD button was released (its clip name).
    virtual void OnHudButtonReleased(const String& button) { (void)button; }
};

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

class GameEventListenerGroup : public GameEventListener
{
public:
    // Children hear every hook in insertion order.
    void Add(const SharedPtr<GameEventListener>& listener) { m_children.PushBack(listener); }
    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    GameEventListener* GetChild(uint32_t index) const { return m_children.At(index).Get(); }

    void OnMatchWon(int32_t winner) override;
    void OnTutorialMatchStarted() override;
    void OnTileCollapsed(const Tile& collapsed, const Tile* cause, uint32_t causeEventType,
                         int32_t player) override;
    void OnFirstRoundTurnStarted(int32_t player) override;
    void OnTurnTimedOut(int32_t player) override;
    void OnTurnStarted(int32_t player) override;
    void OnMoveStarted(int32_t source, int32_t target, bool byCarrier) override;
    void OnEliminationBonus(int32_t player, int32_t eliminated) override;
    void OnPlayerEliminated(int32_t player, int32_t eliminated) override;
    void OnTutorialMatchOver(int32_t winner) override;
    void OnMoveLanded(int32_t source, int32_t target, bool byCarrier) override;
    void OnShellFired(int32_t source, int32_t target) override;
    void OnShellEffectFinished(int32_t source, int32_t target) override;
    void OnHarvesterBuilt(int32_t tile) override;
    void OnShellsBought(int32_t tile) override;
    void OnCannonBuilt(int32_t tile) override;
    void OnBarrackBuilt(int32_t tile) override;
    void OnPowerHarvestEnded(int32_t player) override;
    void OnAutoHarvestBegan(int32_t player) override;
    void OnAutoHarvestEnded(int32_t player) override;
    void OnTileHovered(int32_t tile) override;
    void OnTutorialEndTurnUsed() override;
    void OnHudButtonReleased(const String& button) override;

private:
    Vector<SharedPtr<GameEventListener>> m_children;
};
