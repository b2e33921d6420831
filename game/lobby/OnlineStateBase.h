#pragma once
// What every online state shares: the online system it belongs to, with its room manager, session
// and event hub, and the switch to another state, which a state may call from its own Enter,
// Update, Exit and handlers. Each state holds its own system, so that several systems (one per
// user of the loopback twin) can run in one process.

#include "net/OnlineSession.h"

#include "Core/OwnedPtr.h"

class GameRoomManager;
class OnlineEventHub;
class OnlineSystem;

// Set by an online system when it is made, cleared when that one is destroyed.
void SetOnlineSystemInstance(OnlineSystem* system);
OnlineSystem* GetOnlineSystemInstance();

class OnlineStateBase : public OnlineState
{
public:
    explicit OnlineStateBase(OnlineSystem& system) : m_system(system) {}

    OnlineSystem& GetOnlineSystem() const { return m_system; }
    GameRoomManager& GetGameRoomManager() const;
    OnlineSession& GetOnlineSession() const;
    OnlineEventHub& GetEventHub() const;
    // Through the system's session: the current state's Exit and the new state's Enter run at once.
    void SwitchState(OwnedPtr<OnlineState> state);

private:
    OnlineSystem& m_system;
};
