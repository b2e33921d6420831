#pragma once
// Carries out a player's prepared move of soldiers, on foot or by carrier.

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
