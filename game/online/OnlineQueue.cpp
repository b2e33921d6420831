/*
 * Keeps the single queue instance and passes each match start, with its ownership, to the
 * listener.
 */
#include "online/OnlineQueue.h"

#include "online/GameSetup.h"

namespace
{
OnlineQueue* g_queue = nullptr;
} // namespace

PendingMatchStart::~PendingMatchStart()
{
    delete gameSetup;
}

void OnlineQueue::CreateInstance(OnlineSystem* onlineSystem, MatchStartListener* listener)
{
    delete g_queue;
    g_queue = new OnlineQueue(onlineSystem, listener);
}

OnlineQueue* OnlineQueue::Instance()
{
    return g_queue;
}

void OnlineQueue::DestroyInstance()
{
    delete g_queue;
    g_queue = nullptr;
}

void OnlineQueue::Update(float seconds)
{
    (void)seconds;
    (void)m_onlineSystem;
}

void OnlineQueue::DeliverMatchStart(PendingMatchStart* start)
{
    if (m_listener != nullptr)
    {
        m_listener->OnMatchStartReceived(start);
    }
    // A listener that took the start has cleared the pointer, making this a no-op; without a
    // listener the start is freed here.
    delete start;
}
