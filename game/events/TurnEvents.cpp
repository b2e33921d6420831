/*
 * Builds the turn and match events and lets each create the action that carries it out. An event
 * holds its type and the few values its action needs. The action keeps a reference to the event,
 * not a copy, so the event must live at least as long as its action. EndCurrentTurn closes the
 * circle by posting the request that EndTurnRequestAction handles.
 */
#include "events/TurnEvents.h"

#include "events/ActionContext.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/InteractionStates.h"
#include "events/MatchContext.h"
#include "events/TimerActions.h"
#include "events/TurnActions.h"
#include "model/MatchSession.h"
#include "model/Player.h"

WaitForTurnEvent::WaitForTurnEvent(int32_t playerIndex)
    : GameEvent(kWaitForTurnEvent), m_playerIndex(playerIndex)
{
}

// Each call returns a new action as a raw pointer and the event keeps none, so the caller has to
// take ownership. The other events do the same.
GameAction* WaitForTurnEvent::CreateAction()
{
    return new WaitForTurnAction(*this);
}

EndTurnRequestEvent::EndTurnRequestEvent() : GameEvent(kEndTurnRequestEvent) {}

GameAction* EndTurnRequestEvent::CreateAction()
{
    return new EndTurnRequestAction(*this);
}

NextPlayerEvent::NextPlayerEvent() : GameEvent(kNextPlayerEvent) {}

GameAction* NextPlayerEvent::CreateAction()
{
    return new DebugMenuNextAction(*this);
}

PreviousPlayerEvent::PreviousPlayerEvent() : GameEvent(kPreviousPlayerEvent) {}

GameAction* PreviousPlayerEvent::CreateAction()
{
    return new DebugMenuPreviousAction(*this);
}

VictoryEvent::VictoryEvent() : GameEvent(kVictoryEvent) {}

GameAction* VictoryEvent::CreateAction()
{
    return new VictoryAction(*this);
}

EliminationEvent::EliminationEvent(int32_t currentPlayerIndex, int32_t eliminatedPlayerIndex,
                                   bool leftTheMatch)
    : GameEvent(kEliminationEvent), m_currentPlayerIndex(currentPlayerIndex),
      m_eliminatedPlayerIndex(eliminatedPlayerIndex), m_leftTheMatch(leftTheMatch)
{
}

GameAction* EliminationEvent::CreateAction()
{
    return new EliminationAction(*this);
}

EndTurnEvent::EndTurnEvent() : GameEvent(kEndTurnEvent) {}

GameAction* EndTurnEvent::CreateAction()
{
    return new EndTurnAction(*this);
}

WaitCommand::WaitCommand(float seconds) : GameEvent(kWaitCommand), m_seconds(seconds) {}

GameAction* WaitCommand::CreateAction()
{
    return new WaitAction(*this);
}

CheckEliminationEvent::CheckEliminationEvent(int32_t playerIndex)
    : GameEvent(kCheckEliminationEvent), m_playerIndex(playerIndex)
{
}

GameAction* CheckEliminationEvent::CreateAction()
{
    return new CheckEliminationAction(*this);
}

void EndCurrentTurn(MatchContext& context, bool local)
{
    MatchSession& session = *context.GetMatchSession();
    const uint32_t current = session.GetCurrentPlayer();
    if (session.GetPlayer(current)->IsLocalHuman())
    {
        // A local human's interaction goes to idle before the request is posted.
        InteractionOf(context).SwitchStateNow(kInteractionIdle);
    }
    if (EventQueue* queue = context.GetEventQueue())
    {
        // The request goes into the current player's own slot, because EndTurnRequestAction drops
        // one that arrives in another slot. Without a queue nothing is posted and the turn goes
        // on.
        queue->PostEvent(current, SharedPtr<GameEvent>(new EndTurnRequestEvent()), local);
    }
}
