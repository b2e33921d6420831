#pragma once
// The development words that put the queue to work without the menus, shared by the game's command
// line and the headless peer: "quickmatch type=T players=P map=M faction=F" (each any or a number)
// starts a search; "room type=T level=N seats=local,online,ai2,..." makes that room and hands it to
// the queue, as the game room screen does.

#include "Core/Delegate.h"
#include "Core/OwnedPtr.h"
#include "Core/Signal.h"
#include "online/GameSetup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OnlineQueue;
class OnlineSystem;

struct QueueRequest
{
    enum class Kind
    {
        None,
        QuickMatch,
        Room,
    };
    Kind kind = Kind::None;
    GameRoomFilter criteria;
    // The room's game type (0 friendly, 1 ranked), level and seat kinds (1 the local player, 2 to 4
    // a computer of level 0 to 2, 5 a public online seat).
    int32_t type = 0;
    int32_t level = 0;
    std::vector<int32_t> seats;
};

// The value of a key, or null when the key was not given.
using OptionLookup = std::function<const char*(const char* key)>;

// Reads the words of the request that kind names; false with a message when a word is missing or
// malformed. Unused keys are the caller's business.
bool ReadQueueRequest(QueueRequest::Kind kind, const OptionLookup& lookup, QueueRequest& request,
                      std::string& error);

// The room's set-up: the local player in its seat (with the local ratings when ranked), a computer
// player in each computer seat, the online seats empty.
GameSetup* BuildRequestedRoom(const QueueRequest& request, const WideString& localName, int32_t title,
                              const SkillRatings& ratings);

// Puts the request to the queue: a search at once, or the room made through the online system and
// handed to the queue once it exists. Lives until the room is handed over or failed.
class QueueRequestRunner
{
public:
    QueueRequestRunner(const QueueRequest& request, OnlineSystem& online, OnlineQueue& queue, int32_t title);
    ~QueueRequestRunner();
    QueueRequestRunner(const QueueRequestRunner&) = delete;
    QueueRequestRunner& operator=(const QueueRequestRunner&) = delete;

    void Start();
    // The room failed to be made (the online error's code), or -1.
    int32_t GetFailure() const { return m_failure; }

private:
    void OnRoomCreated(uint64_t localId);
    void OnError(int32_t code);
    void Disconnect();

    QueueRequest m_request;
    OnlineSystem& m_online;
    OnlineQueue& m_queue;
    int32_t m_title;
    OwnedPtr<GameSetup> m_setup;
    int32_t m_localSeat = 0;
    int32_t m_failure = -1;
    bool m_connected = false;
    SignalListener<uint64_t> m_createdBinding;
    SignalListener<int32_t> m_errorBinding;
};
