#include "events/Eliminations.h"

#include "events/ActionScheduler.h"
#include "events/EventQueue.h"
#include "events/EventTypes.h"
#include "events/GameAction.h"
#include "events/TurnEvents.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "model/Scores.h"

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

bool CheckPlayerElimination(MatchSession& session, EventQueue* queue, int32_t player, const GameAction* action)
{
    Player& record = *session.GetPlayer(static_cast<uint32_t>(player));
    if (record.IsKilled() || !IsPlayerDefeated(session, player))
    {
        return false;
    }
    record.SetKilled(true);
    const uint32_t current = session.GetCurrentPlayer();
    SharedPtr<GameEvent> event(new EliminationEvent(static_cast<int32_t>(current), player, false));
    ActionScheduler* scheduler = action != nullptr ? action->GetScheduler() : nullptr;
    SharedPtr<GameAction> computerTurn =
        scheduler != nullptr ? scheduler->FindAncestorOfType(*action, kAiTurnEvent) : SharedPtr<GameAction>();
    const Player& playing = *session.GetPlayer(current);
    if (computerTurn.Get() != nullptr)
    {
        scheduler->StartEvent(event, computerTurn->GetRunningId());
    }
    else if (scheduler != nullptr && !playing.IsComputer() && queue != nullptr &&
             queue->GetScheduler(current) == scheduler)
    {
        // A person's later commands may already wait in the slot on a peer that received them
        // early: the elimination goes ahead of them, as on the machine that sent them.
        scheduler->StartEventAfterCause(event, *action);
    }
    else if (queue != nullptr)
    {
        queue->PostEvent(current, event, false);
    }
    return true;
}

bool EliminateIfDefeated(MatchSession& session, EventQueue* queue, int32_t player, const GameAction* action)
{
    return CheckPlayerElimination(session, queue, player, action);
}

void CheckEliminations(MatchSession& session, EventQueue* queue, const GameAction* action)
{
    // When several fall at once the lowest score goes first and takes the worse placing; the
    // current player comes last, so one check never kills the last two.
    Vector<SharedPtr<Player>> ranked;
    RankPlayers(session, static_cast<int32_t>(session.GetCurrentPlayer()), ranked);
    for (std::size_t i = 0; i < ranked.Size(); ++i)
    {
        if (CountUnkilled(session) < 2)
        {
            return;
        }
        EliminateIfDefeated(session, queue, ranked.At(i)->GetIndex(), action);
    }
}
