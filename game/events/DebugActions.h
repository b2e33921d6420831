#pragma once
// Actions of the debug menu's direct edits of tiles, credits, shells and soldiers. They play only on
// the machine whose debug menu posted them.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "events/GameAction.h"

#include <cstdint>

class DebugCreditsEvent;
class GameEvent;
class DebugShellsEvent;
class DebugSoldiersEvent;
class DebugTileDestructibleEvent;

class DebugCreditsAction : public GameAction
{
public:
    explicit DebugCreditsAction(DebugCreditsEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    DebugCreditsEvent& GetEvent() const { return m_event; }

private:
    DebugCreditsEvent& m_event;
};

class DebugShellsAction : public GameAction
{
public:
    explicit DebugShellsAction(DebugShellsEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    DebugShellsEvent& GetEvent() const { return m_event; }

private:
    DebugShellsEvent& m_event;
};

class DebugSoldiersAction : public GameAction
{
public:
    explicit DebugSoldiersAction(DebugSoldiersEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    DebugSoldiersEvent& GetEvent() const { return m_event; }

private:
    DebugSoldiersEvent& m_event;
};

class DebugTileDestructibleAction : public GameAction
{
public:
    explicit DebugTileDestructibleAction(DebugTileDestructibleEvent& event) : GameAction(true), m_event(event)
    {
    }
    void Begin() override;

    DebugTileDestructibleEvent& GetEvent() const { return m_event; }

private:
    DebugTileDestructibleEvent& m_event;
};

// The debug menu's tile-state family (ids 14 to 22): builds, removes, raises, gives away or kills,
// after a wait of 0.4 s.
class DebugTileStateAction : public GameAction
{
public:
    explicit DebugTileStateAction(GameEvent& event);
    void Begin() override;
    void Update() override;

    GameEvent& GetEvent() const { return m_event; }

    static constexpr float kWait = 0.4f;

private:
    void Apply();
    void Raise();
    void KillPlayer(int32_t player);

    GameEvent& m_event;
    OwnedPtr<PausableTimer> m_timer;
    uint32_t m_newLayers = 0;
};
