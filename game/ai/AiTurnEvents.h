#pragma once
// The events that start a computer player's turn and the tutorial's scripted turn.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "ai/AiAction.h"
#include "events/GameEvent.h"

class AiTurnEvent : public GameEvent
{
public:
    AiTurnEvent();
    GameAction* CreateAction() override;
};

class ScriptedTurnEvent : public GameEvent
{
public:
    explicit ScriptedTurnEvent(const SharedPtr<Vector<AiAction>>& moves);
    GameAction* CreateAction() override;

    const SharedPtr<Vector<AiAction>>& GetMoves() const { return m_moves; }

private:
    SharedPtr<Vector<AiAction>> m_moves;
};
