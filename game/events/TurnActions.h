#pragma once
// Turn start, turn end, elimination, victory, pause and debug-menu selection actions.
// Apart from the wait for the turn, their effects, clips and sounds are not built yet: each starts
// under the scheduler lock (a child without it) and finishes in its first update.

#include "events/GameAction.h"

class EliminationEvent;
class EndTurnEvent;
class EndTurnRequestEvent;
class NextPlayerEvent;
class PreviousPlayerEvent;
class VictoryEvent;
class WaitCommand;
class WaitForTurnEvent;

class EndTurnRequestAction : public GameAction
{
public:
    explicit EndTurnRequestAction(EndTurnRequestEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    EndTurnRequestEvent& GetEvent() const { return m_event; }

private:
    EndTurnRequestEvent& m_event;
};

class EndTurnAction : public GameAction
{
public:
    explicit EndTurnAction(EndTurnEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    EndTurnEvent& GetEvent() const { return m_event; }

private:
    EndTurnEvent& m_event;
};

class EliminationAction : public GameAction
{
public:
    explicit EliminationAction(EliminationEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    EliminationEvent& GetEvent() const { return m_event; }

private:
    EliminationEvent& m_event;
};

class VictoryAction : public GameAction
{
public:
    explicit VictoryAction(VictoryEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    VictoryEvent& GetEvent() const { return m_event; }

private:
    VictoryEvent& m_event;
};

class WaitAction : public GameAction
{
public:
    explicit WaitAction(WaitCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    WaitCommand& GetEvent() const { return m_event; }

private:
    WaitCommand& m_event;
};

class DebugMenuNextAction : public GameAction
{
public:
    explicit DebugMenuNextAction(NextPlayerEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    NextPlayerEvent& GetEvent() const { return m_event; }

private:
    NextPlayerEvent& m_event;
};

class DebugMenuPreviousAction : public GameAction
{
public:
    explicit DebugMenuPreviousAction(PreviousPlayerEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    PreviousPlayerEvent& GetEvent() const { return m_event; }

private:
    PreviousPlayerEvent& m_event;
};

// Holds back its slot until the event's player is the current player here; takes no lock.
class WaitForTurnAction : public GameAction
{
public:
    explicit WaitForTurnAction(WaitForTurnEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override;
    void Update() override {}

    WaitForTurnEvent& GetEvent() const { return m_event; }

private:
    WaitForTurnEvent& m_event;
};
