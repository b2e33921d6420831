#pragma once
// One running copy of the game per user.
// Provides: an flock on "vellmoor-<uid>.lock" in the folder (the runtime folder, else the temporary
// folder) and a Unix-domain socket "vellmoor-<uid>.socket" beside it; a second start sends its
// message to the first and is told to end, without waiting on a first that takes no connections;
// the first receives messages from its own user only, and drops its oldest silent peer when a new
// one needs the place.
// Does not: act on a message (the listener does), or guard across users or machines.
// Needs: POSIX. The lock dies with its process, so a killed first copy blocks nothing.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Platform/InstanceMessage.h"

using InstanceMessageListener = SharedPtr<Delegate<void(const InstanceMessage&)>>;

// $XDG_RUNTIME_DIR when it is an absolute path, else the temporary folder.
String GetInstanceFolder();

class SingleInstance
{
public:
    enum class Start
    {
        First,     // this copy runs (also when the guard cannot be set up: it then runs unguarded)
        HandedOver // another copy runs and was sent the message: this one ends with status 0
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Start Acquire(const String& folder, const InstanceMessage& message);
    void SetListener(const InstanceMessageListener& listener) { m_listener = listener; }
    // The first copy: takes the connections and messages waiting, waiting up to waitMilliseconds for
    // one (0: not at all), and hands each well-formed message to the listener.
    void Poll(int waitMilliseconds = 0);

private:
    struct Connection
    {
        int socket;
        uint32_t size;
        uint8_t bytes[kMaxInstanceMessageSize + 1];
    };
    void Accept();
    // False when the connection is finished (message handed on, or dropped).
    bool ReadFrom(Connection& connection);

    int m_lock = -1;
    int m_listening = -1;
    // Only the process that opened the socket removes it: a forked child does not.
    int m_owner = 0;
    String m_socketPath;
    Vector<Connection*> m_connections;
    InstanceMessageListener m_listener;
};
