#pragma once
// The matchmaking queue: finds a ranked match and hands its start to a listener. No queue service
// is reached yet, so no match is ever found; the listener hears only starts handed in by hand.

#include "Core/Vector.h"

#include <cstdint>

class GameSetup;
class OnlineSystem;

// A match the queue (or a room) started, waiting for the game to build it.
struct PendingMatchStart
{
    PendingMatchStart() = default;
    ~PendingMatchStart();
    PendingMatchStart(const PendingMatchStart&) = delete;
    PendingMatchStart& operator=(const PendingMatchStart&) = delete;

    // Its low 32 bits seed the draws every peer makes alike.
    uint64_t matchIdentifier = 0;
    // Owned.
    GameSetup* gameSetup = nullptr;
    Vector<int32_t> slotOrder;
    uint32_t localSlot = 0;
    bool localHost = false;
};

class MatchStartListener
{
public:
    virtual ~MatchStartListener() = default;
    // Takes the start over and clears the caller's pointer.
    virtual void OnMatchStartReceived(PendingMatchStart*& start) = 0;
};

class OnlineQueue
{
public:
    static void CreateInstance(OnlineSystem* onlineSystem, MatchStartListener* listener);
    // Null outside CreateInstance ... DestroyInstance.
    static OnlineQueue* Instance();
    static void DestroyInstance();

    void Update(float seconds);
    // Hands a started match to the listener.
    void DeliverMatchStart(PendingMatchStart* start);

private:
    OnlineQueue(OnlineSystem* onlineSystem, MatchStartListener* listener)
        : m_onlineSystem(onlineSystem), m_listener(listener)
    {
    }

    OnlineSystem* m_onlineSystem;
    MatchStartListener* m_listener;
};
