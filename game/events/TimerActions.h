#pragma once
// Turn-timer, leave-watch, selection-reset and tile-focus actions.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class CheckEliminationEvent;
class DebugTurnTimerEvent;
class FocusTileCommand;
class ResetSelectionCommand;

class DebugTurnTimerAction : public GameAction
{
public:
    explicit DebugTurnTimerAction(DebugTurnTimerEvent& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    DebugTurnTimerEvent& GetEvent() const { return m_event; }

private:
    DebugTurnTimerEvent& m_event;
};

class CheckEliminationAction : public GameAction
{
public:
    explicit CheckEliminationAction(CheckEliminationEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    CheckEliminationEvent& GetEvent() const { return m_event; }

private:
    CheckEliminationEvent& m_event;
};

class ResetSelectionAction : public GameAction
{
public:
    explicit ResetSelectionAction(ResetSelectionCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    ResetSelectionCommand& GetEvent() const { return m_event; }

private:
    ResetSelectionCommand& m_event;
};

class FocusTileAction : public GameAction
{
public:
    explicit FocusTileAction(FocusTileCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    FocusTileCommand& GetEvent() const { return m_event; }

private:
    FocusTileCommand& m_event;
};
