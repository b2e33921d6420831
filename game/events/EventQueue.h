#pragma once
// The match's event queue: one ActionScheduler per player slot; sends local commands to the peers.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"

#include <cstdint>

class ActionScheduler;
class GameEvent;
class MatchContext;

class EventQueue
{
public:
    EventQueue(MatchContext& context, uint32_t slotCount);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Sends a command posted from local input in an online match, then starts the event in the slot's
    // scheduler; answers the running id of its action (0 when the slot names no scheduler).
    uint32_t PostEvent(uint32_t slot, const SharedPtr<GameEvent>& event, bool local);
    void Update();
    bool IsCurrentPlayerIdle() const;
    bool IsActionFinished(uint32_t runningId, uint32_t slot) const;
    // ActionScheduler::CancelEventOfType on the current player's slot.
    bool CancelEventOfType(uint32_t typeId);

    uint32_t GetNumSchedulers() const { return static_cast<uint32_t>(m_schedulers.Size()); }
    // Null for a slot that names no scheduler.
    ActionScheduler* GetScheduler(uint32_t slot) const;

private:
    Vector<SharedPtr<ActionScheduler>> m_schedulers;
    MatchContext& m_context;
};
