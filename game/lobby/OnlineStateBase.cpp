/*
 * Reaches the room manager, session and event hub through the state's own system rather than the
 * global pointer, so a state stays with its system even after another one has been registered.
 */
#include "lobby/OnlineStateBase.h"

#include "lobby/OnlineSystem.h"

#include <utility>

namespace
{
// Not owned; null until a system is set.
OnlineSystem* g_onlineSystem = nullptr;
}

void SetOnlineSystemInstance(OnlineSystem* system)
{
    g_onlineSystem = system;
}

OnlineSystem* GetOnlineSystemInstance()
{
    return g_onlineSystem;
}

GameRoomManager& OnlineStateBase::GetGameRoomManager() const
{
    return m_system.GetGameRoomManager();
}

OnlineSession& OnlineStateBase::GetOnlineSession() const
{
    return m_system.GetOnlineSession();
}

OnlineEventHub& OnlineStateBase::GetEventHub() const
{
    return m_system.GetEventHub();
}

void OnlineStateBase::SwitchState(OwnedPtr<OnlineState> state)
{
    m_system.GetOnlineSession().SwitchState(std::move(state));
}
