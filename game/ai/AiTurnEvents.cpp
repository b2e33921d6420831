#include "ai/AiTurnEvents.h"

#include "ai/AiTurnAction.h"
#include "events/EventTypes.h"

AiTurnEvent::AiTurnEvent() : GameEvent(kAiTurnEvent) {}

GameAction* AiTurnEvent::CreateAction()
{
    return new AiTurnAction(*this);
}

ScriptedTurnEvent::ScriptedTurnEvent(const SharedPtr<Vector<AiAction>>& moves)
    : GameEvent(kScriptedTurnEvent), m_moves(moves)
{
}

GameAction* ScriptedTurnEvent::CreateAction()
{
    return new ScriptedTurnAction(*this);
}
