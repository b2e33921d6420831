#pragma once
// The match-making queue: when a queued match starts it hands the match to its listener. So far it
// only exists and holds whom it tells; nothing queues yet.

#include "Core/Vector.h"

#include <cstdint>

class GameSetup;
class OnlineSystem;

// A match the queue started, waiting for the game to build it.
class PendingMatchStart
{
public:
    PendingMatchStart() = default;
    // Takes the game setup.
    PendingMatchStart(uint64_t matchId, GameSetup* setup, const Vector<uint32_t>& slotOrder, uint32_t localSlot,
                      bool localHost);
    ~PendingMatchStart();
    PendingMatchStart(const PendingMatchStart&) = delete;
    PendingMatchStart& operator=(const PendingMatchStart&) = delete;

    // Its low 32 bits seed the runtime library's generator before the match is built.
    uint64_t GetMatchId() const { return m_matchId; }
    GameSetup* GetGameSetup() const { return m_setup; }
    // Hands the game setup to the caller and keeps none.
    GameSetup* TakeGameSetup()
    {
        GameSetup* setup = m_setup;
        m_setup = nullptr;
        return setup;
    }
    const Vector<uint32_t>& GetSlotOrder() const { return m_slotOrder; }
    uint32_t GetLocalSlot() const { return m_localSlot; }
    bool IsLocalHost() const { return m_localHost; }

private:
    uint64_t m_matchId = 0;
    GameSetup* m_setup = nullptr;
    Vector<uint32_t> m_slotOrder;
    uint32_t m_localSlot = 0;
    bool m_localHost = false;
};

class MatchStartListener
{
public:
    virtual ~MatchStartListener() = default;
    // The listener takes the match and clears the caller's pointer.
    virtual void OnMatchStartReceived(PendingMatchStart*& start) = 0;
};

class OnlineQueue
{
public:
    // Replaces an instance made before.
    static void CreateInstance(OnlineSystem& onlineSystem, MatchStartListener& listener);
    // Null outside CreateInstance ... DestroyInstance.
    static OnlineQueue* Instance();
    static void DestroyInstance();

    void Update(float dt);
    OnlineSystem& GetOnlineSystem() const { return m_onlineSystem; }
    MatchStartListener& GetListener() const { return m_listener; }

private:
    OnlineQueue(OnlineSystem& onlineSystem, MatchStartListener& listener)
        : m_onlineSystem(onlineSystem), m_listener(listener)
    {
    }

    OnlineSystem& m_onlineSystem;
    MatchStartListener& m_listener;
};
