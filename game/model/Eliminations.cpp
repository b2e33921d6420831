/*
 * Marks defeated players as killed and announces each one with an EliminationEvent.
 * CheckEliminations goes through the other players before the current one and stops when fewer
 * than two are left unkilled, so it never kills the last survivor.
 */
#include "model/Eliminations.h"

#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameAction.h"
#include "events/TurnEvents.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Rules.h"

namespace
{
uint32_t CountUnkilled(const MatchSession& session)
{
    uint32_t count = 0;
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        count += (*it)->IsKilled() ? 0u : 1u;
    }
    return count;
}
} // namespace

// True only when this call killed the player; one already killed or not defeated gives false.
bool CheckPlayerElimination(MatchController& controller, int32_t player, const GameAction* action)
{
    MatchSession& session = *controller.GetMatchSession();
    Player& record = *session.GetPlayer(static_cast<uint32_t>(player));
    if (record.IsKilled() || !IsPlayerDefeated(session, player))
    {
        return false;
    }
    // Set before the event goes out, so a repeated check returns early and no second event is
    // made.
    record.SetKilled(true);
    const uint32_t current = session.GetCurrentPlayer();
    SharedPtr<GameEvent> event(new EliminationEvent(static_cast<int32_t>(current), player, false));
    ActionScheduler* scheduler = action != nullptr ? action->GetScheduler() : nullptr;
    SharedPtr<GameAction> computerTurn =
        scheduler != nullptr ? scheduler->FindAncestorOfType(*action, kAiTurnEvent) : SharedPtr<GameAction>();
    // Inside a computer's turn the event starts under that turn's running id; otherwise it is
    // posted to the queue, if there is one.
    if (computerTurn.Get() != nullptr)
    {
        scheduler->StartEvent(event, computerTurn->GetRunningId());
    }
    else if (EventQueue* queue = controller.GetEventQueue())
    {
        queue->PostEvent(current, event, false);
    }
    return true;
}

void CheckEliminations(MatchController& controller, const GameAction* action)
{
    MatchSession& session = *controller.GetMatchSession();
    const uint32_t current = session.GetCurrentPlayer();
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        // Counted anew each pass, as the previous one may have killed a player: with three left
        // and all defeated, two fall and the current player stays.
        if (CountUnkilled(session) < 2)
        {
            return;
        }
        const int32_t index = (*it)->GetIndex();
        if (static_cast<uint32_t>(index) != current)
        {
            CheckPlayerElimination(controller, index, action);
        }
    }
    if (CountUnkilled(session) >= 2)
    {
        CheckPlayerElimination(controller, static_cast<int32_t>(current), action);
    }
}
