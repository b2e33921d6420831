/*
 * Takes ownership of each state given to SwitchState and carries it from m_pending to m_current to
 * deletion, which Update does before it updates a state.
 */
#include "net/OnlineSession.h"

namespace
{
OnlineSession* g_onlineSession = nullptr;
}

void SetOnlineSessionInstance(OnlineSession* session)
{
    g_onlineSession = session;
}

OnlineSession* GetOnlineSessionInstance()
{
    return g_onlineSession;
}

OnlineSession::OnlineSession()
{
    SetOnlineSessionInstance(this);
}

OnlineSession::~OnlineSession()
{
    for (OnlineState* state : m_retired)
    {
        delete state;
    }
    if (g_onlineSession == this)
    {
        SetOnlineSessionInstance(nullptr);
    }
    delete m_pending;
    delete m_current;
}

void OnlineSession::Update()
{
    // Swapped out first: a state deleted here may not find itself in the list.
    Vector<OnlineState*> retired;
    retired.Swap(m_retired);
    for (OnlineState* state : retired)
    {
        delete state;
    }
    if (m_pending != nullptr)
    {
        delete m_current;
        m_current = m_pending;
        m_pending = nullptr;
    }
    if (m_current != nullptr)
    {
        m_current->Update();
    }
}

void OnlineSession::SwitchState(OwnedPtr<OnlineState> state)
{
    // A second switch before an Update: with A current and B pending, a switch to C retires A,
    // which has already had its Exit, and makes B current only to exit it. B gets no Update.
    if (m_pending != nullptr)
    {
        if (m_current != nullptr)
        {
            m_retired.PushBack(m_current);
        }
        m_current = m_pending;
        m_pending = nullptr;
    }
    if (m_current != nullptr)
    {
        m_current->Exit();
    }
    // Stored before Enter runs, so a switch made inside Enter finds this state pending. The state
    // must not be null.
    m_pending = state.Detach();
    m_pending->Enter();
}
