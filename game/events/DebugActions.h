#pragma once
// Actions of the debug menu's direct edits of tiles, credits, shells and soldiers.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class DebugCreditsEvent;
class GameEvent;
class DebugShellsEvent;
class DebugSoldiersEvent;
class DebugTileDestructibleEvent;

class DebugCreditsAction : public GameAction
{
public:
    explicit DebugCreditsAction(DebugCreditsEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    DebugCreditsEvent& GetEvent() const { return m_event; }

private:
    DebugCreditsEvent& m_event;
};

class DebugShellsAction : public GameAction
{
public:
    explicit DebugShellsAction(DebugShellsEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    DebugShellsEvent& GetEvent() const { return m_event; }

private:
    DebugShellsEvent& m_event;
};

class DebugSoldiersAction : public GameAction
{
public:
    explicit DebugSoldiersAction(DebugSoldiersEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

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
    void Begin() override { StartWhenLockFree(); }

    DebugTileDestructibleEvent& GetEvent() const { return m_event; }

private:
    DebugTileDestructibleEvent& m_event;
};

// The debug menu's tile-state family (ids 14 to 22): builds, removes, raises, gives away or kills.
class DebugTileStateAction : public GameAction
{
public:
    explicit DebugTileStateAction(GameEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    GameEvent& GetEvent() const { return m_event; }

private:
    GameEvent& m_event;
};
