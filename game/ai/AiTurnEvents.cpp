/*
 * Turns each computer-turn event into its action. The action keeps a reference to the event that
 * made it, so the event has to outlive the action.
 */
#include "ai/AiTurnEvents.h"

#include "ai/AiTurnAction.h"
#include "ai/TileConnectivityMap.h"
#include "events/EventTypes.h"

AiTurnEvent::AiTurnEvent(const SharedPtr<TileConnectivityMap>& map) : GameEvent(kAiTurnEvent), m_map(map) {}

AiTurnEvent::~AiTurnEvent() = default;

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
