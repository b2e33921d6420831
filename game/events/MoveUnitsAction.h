#pragma once
// Carries out a player's prepared move of soldiers, on foot or by carrier.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

class MoveUnitsCommand;

class MoveUnitsAction : public GameAction
{
public:
    explicit MoveUnitsAction(MoveUnitsCommand& event) : GameAction(true), m_event(event) {}
    void Begin() override { StartWhenLockFree(); }

    MoveUnitsCommand& GetEvent() const { return m_event; }

private:
    MoveUnitsCommand& m_event;
};
