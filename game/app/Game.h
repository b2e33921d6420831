#pragma once
// The application object. Holds so far only what a running match reaches through it.

class OnlineSystem;

class Game
{
public:
    // The online system the scene set-up creates; none before it (and in headless runs).
    OnlineSystem* GetOnlineSystem() const { return m_onlineSystem; }
    void SetOnlineSystem(OnlineSystem* onlineSystem) { m_onlineSystem = onlineSystem; }

private:
    OnlineSystem* m_onlineSystem = nullptr;
};
