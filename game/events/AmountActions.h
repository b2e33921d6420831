/*
 * Each action is tied to the command that created it: Begin asks for a start through
 * StartWhenLockFree and Update does the work. The command is kept by reference, not copied, so it
 * has to outlive its action. Only the move action carries state of its own from one update to the
 * next.
 */
#pragma once
// Actions that set the move target and the amounts of the next move or purchase. Requested amounts
// above what the rules allow are clamped, never refused.

#include "events/GameAction.h"

#include <cstdint>

class SelectMoveTargetCommand;
class SetShellsToBuildCommand;
class SetSoldiersToBuildCommand;
class SetUnitsToMoveCommand;

class SelectMoveTargetAction : public GameAction
{
public:
    // The base class gets true here while the three amount actions below pass false, so the flag
    // can't be copied from one to the other.
    explicit SelectMoveTargetAction(SelectMoveTargetCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SelectMoveTargetCommand& GetEvent() const { return m_event; }

private:
    SelectMoveTargetCommand& m_event;
};

class SetUnitsToMoveAction : public GameAction
{
public:
    explicit SetUnitsToMoveAction(SetUnitsToMoveCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SetUnitsToMoveCommand& GetEvent() const { return m_event; }

private:
    SetUnitsToMoveCommand& m_event;
    // The number and the flag below belong together and outlast a single Update, so a later call
    // can tell that the child was already posted.
    uint32_t m_child = 0;
    bool m_childPosted = false;
};

class SetSoldiersToBuildAction : public GameAction
{
public:
    explicit SetSoldiersToBuildAction(SetSoldiersToBuildCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SetSoldiersToBuildCommand& GetEvent() const { return m_event; }

private:
    SetSoldiersToBuildCommand& m_event;
};

class SetShellsToBuildAction : public GameAction
{
public:
    explicit SetShellsToBuildAction(SetShellsToBuildCommand& event) : GameAction(false), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }
    void Update() override;

    SetShellsToBuildCommand& GetEvent() const { return m_event; }

private:
    SetShellsToBuildCommand& m_event;
};
