#include "lobby/OnlineQueue.h"

#include "online/GameSetup.h"

namespace
{
OnlineQueue* s_instance = nullptr;
} // namespace

PendingMatchStart::PendingMatchStart(uint64_t matchId, GameSetup* setup, const Vector<uint32_t>& slotOrder,
                                     uint32_t localSlot, bool localHost)
    : m_matchId(matchId), m_setup(setup), m_slotOrder(slotOrder), m_localSlot(localSlot), m_localHost(localHost)
{
}

PendingMatchStart::~PendingMatchStart()
{
    delete m_setup;
}

void OnlineQueue::CreateInstance(OnlineSystem& onlineSystem, MatchStartListener& listener)
{
    DestroyInstance();
    s_instance = new OnlineQueue(onlineSystem, listener);
}

OnlineQueue* OnlineQueue::Instance()
{
    return s_instance;
}

void OnlineQueue::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void OnlineQueue::Update(float)
{
}
