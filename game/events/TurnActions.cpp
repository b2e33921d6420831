#include "events/TurnActions.h"

#include "events/TurnEvents.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"

void WaitForTurnAction::Begin()
{
    const MatchSession* session = GetOwner()->GetMatchSession();
    if (m_event.GetPlayerIndex() >= 0 &&
        session->GetCurrentPlayer() == static_cast<uint32_t>(m_event.GetPlayerIndex()))
    {
        Finish();
    }
}
