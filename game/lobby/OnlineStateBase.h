#pragma once
// What every online state shares: the online system and the session it runs in, and the switch to
// another state, which it may call from its own Enter, Update, Exit and event handlers.

#include "net/OnlineSession.h"

#include "Core/OwnedPtr.h"

#include <utility>

class OnlineSystem;

// Set by the online system when it is made; never cleared.
void SetOnlineSystemInstance(OnlineSystem* system);
OnlineSystem* GetOnlineSystemInstance();

class OnlineStateBase : public OnlineState
{
public:
    OnlineSystem* GetOnlineSystem() const { return GetOnlineSystemInstance(); }
    OnlineSession* GetOnlineSession() const { return GetOnlineSessionInstance(); }
    // Through the global session: the current state's Exit and the new state's Enter run at once.
    void SwitchState(OwnedPtr<OnlineState> state) { GetOnlineSessionInstance()->SwitchState(std::move(state)); }
};
