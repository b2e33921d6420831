#pragma once
// The holder of the program's current online state (idle, searching, creating, joining, in a room,
// leaving). A switch runs the old state's Exit and the new one's Enter at once; the new state is
// updated from the next frame, and a replaced state is deleted only in a later Update, so no state
// is deleted while one of its own operations runs. Main thread only.

#include "Core/OwnedPtr.h"
#include "Core/Vector.h"

// The states live with the online services, which add the shared accessors.
class OnlineState
{
public:
    virtual ~OnlineState() = default;
    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void Exit() = 0;
};

class OnlineSession
{
public:
    // Registers itself as the global session.
    OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;
    // Deletes every state it holds without calling Exit, and clears the global session.
    virtual ~OnlineSession();

    // Deletes the retired states, makes a pending state current, then updates the current state.
    virtual void Update();
    // Runs Exit on the current state and Enter on the new one, which is updated from the next Update.
    virtual void SwitchState(OwnedPtr<OnlineState> state);

    OnlineState* GetCurrentState() const { return m_current; }
    OnlineState* GetPendingState() const { return m_pending; }

private:
    OnlineState* m_current = nullptr;
    OnlineState* m_pending = nullptr;
    Vector<OnlineState*> m_retired;
};

void SetOnlineSessionInstance(OnlineSession* session);
OnlineSession* GetOnlineSessionInstance();
