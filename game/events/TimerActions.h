#pragma once
// Turn-timer, leave-watch, selection-reset and tile-focus actions.

#include "events/GameAction.h"

#include <cstdint>

class CheckEliminationEvent;
class DebugTurnTimerEvent;
class FocusTileCommand;
class ResetSelectionCommand;

// Runs (0), stops (1) or refills (2) the turn timer; any other mode does nothing.
class DebugTurnTimerAction : public GameAction
{
public:
    explicit DebugTurnTimerAction(DebugTurnTimerEvent& event);
    void Begin() override;

    DebugTurnTimerEvent& GetEvent() const { return m_event; }

private:
    DebugTurnTimerEvent& m_event;
    int32_t m_mode;
};

// Watches the turn of one remote player without holding anything back; a player who leaves during
// that turn is eliminated through a top-level event of this slot, never sent to peers.
class CheckEliminationAction : public GameAction
{
public:
    explicit CheckEliminationAction(CheckEliminationEvent& event) : GameAction(true), m_event(event) {}
    void Begin() override;
    void Update() override;

    CheckEliminationEvent& GetEvent() const { return m_event; }

private:
    CheckEliminationEvent& m_event;
};

class ResetSelectionAction : public GameAction
{
public:
    explicit ResetSelectionAction(ResetSelectionCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override;

    ResetSelectionCommand& GetEvent() const { return m_event; }

private:
    ResetSelectionCommand& m_event;
};

class FocusTileAction : public GameAction
{
public:
    explicit FocusTileAction(FocusTileCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override;

    FocusTileCommand& GetEvent() const { return m_event; }

private:
    FocusTileCommand& m_event;
};
