#pragma once
// Actions that set the move target and the amounts of the next move or purchase.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class SelectMoveTargetCommand;
class SetShellsToBuildCommand;
class SetSoldiersToBuildCommand;
class SetUnitsToMoveCommand;

class SelectMoveTargetAction : public GameAction
{
public:
    explicit SelectMoveTargetAction(SelectMoveTargetCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SelectMoveTargetCommand& GetEvent() const { return m_event; }

private:
    SelectMoveTargetCommand& m_event;
};

class SetUnitsToMoveAction : public GameAction
{
public:
    explicit SetUnitsToMoveAction(SetUnitsToMoveCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SetUnitsToMoveCommand& GetEvent() const { return m_event; }

private:
    SetUnitsToMoveCommand& m_event;
};

class SetSoldiersToBuildAction : public GameAction
{
public:
    explicit SetSoldiersToBuildAction(SetSoldiersToBuildCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SetSoldiersToBuildCommand& GetEvent() const { return m_event; }

private:
    SetSoldiersToBuildCommand& m_event;
};

class SetShellsToBuildAction : public GameAction
{
public:
    explicit SetShellsToBuildAction(SetShellsToBuildCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    SetShellsToBuildCommand& GetEvent() const { return m_event; }

private:
    SetShellsToBuildCommand& m_event;
};
