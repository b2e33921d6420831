/*
 * Routes game events to one ActionScheduler per player slot, the slot number being the index in
 * the list. A posted event may first go out to the peers and then starts in its slot's scheduler,
 * which Update steps once per call. The queries ask a single scheduler, picked by the given slot
 * or by the session's current player.
 */
#include "events/EventQueue.h"

#include "Core/ByteBuffer.h"
#include "events/ActionScheduler.h"
#include "events/EventPacket.h"
#include "events/EventTypes.h"
#include "events/GameEvent.h"
#include "events/MatchContext.h"
#include "model/MatchSession.h"

#include <cstdio>

EventQueue::EventQueue(MatchContext& context, uint32_t slotCount) : m_context(context)
{
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        m_schedulers.PushBack(
            SharedPtr<ActionScheduler>(new ActionScheduler(context, static_cast<int32_t>(i))));
    }
}

EventQueue::~EventQueue() = default;

ActionScheduler* EventQueue::GetScheduler(uint32_t slot) const
{
    // With two schedulers, slot 1 is the last valid one and slot 2 gives null, so callers test the
    // result.
    return slot < m_schedulers.Size() ? m_schedulers[slot].Get() : nullptr;
}

uint32_t EventQueue::PostEvent(uint32_t slot, const SharedPtr<GameEvent>& event, bool local)
{
    ActionScheduler* scheduler = GetScheduler(slot);
    if (scheduler == nullptr || !event)
    {
        char line[80];
        std::snprintf(line, sizeof line, "Event not posted: slot %u names no player", slot);
        WriteEventDiagnostic(line);
        return 0;
    }
    // Debug events stay on this machine: the peers could not rebuild them.
    if (local && m_context.GetGameMode() == kGameModeOnline && IsSendableEventType(event->GetEventType()))
    {
        // The packet is written before the event starts here, so it holds the event as it was
        // posted.
        ByteBuffer packet;
        WriteEventPacket(slot, *event, packet);
        m_context.SendToPeers(packet.GetData(), packet.GetSize());
    }
    return scheduler->StartEvent(event, 0);
}

void EventQueue::Update()
{
    for (SharedPtr<ActionScheduler>& scheduler : m_schedulers)
    {
        scheduler->Update();
    }
}

bool EventQueue::IsCurrentPlayerIdle() const
{
    const ActionScheduler* scheduler = GetScheduler(m_context.GetMatchSession()->GetCurrentPlayer());
    // A current player without a scheduler counts as idle, so waiting for idleness cannot hang on
    // it.
    return scheduler == nullptr || scheduler->AllFinished();
}

bool EventQueue::IsActionFinished(uint32_t runningId, uint32_t slot) const
{
    const ActionScheduler* scheduler = GetScheduler(slot);
    return scheduler != nullptr && scheduler->IsKnownActionFinished(runningId);
}

bool EventQueue::CancelEventOfType(uint32_t typeId)
{
    ActionScheduler* scheduler = GetScheduler(m_context.GetMatchSession()->GetCurrentPlayer());
    return scheduler != nullptr && scheduler->CancelEventOfType(typeId);
}
