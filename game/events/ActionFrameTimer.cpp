/*
 * Adds the owner's frame seconds to an action's time; without an owner time stands still, and the
 * action must outlive its timer.
 */
#include "events/ActionFrameTimer.h"

#include "events/GameAction.h"
#include "model/MatchController.h"

float ActionFrameTimer::Advance(float t)
{
    const MatchController* owner = m_action.GetOwner();
    return owner != nullptr ? t + owner->GetFrameSeconds() : t;
}

PausableTimer* CreateActionTimer(const GameAction& action)
{
    return new PausableTimer(new ActionFrameTimer(action));
}
