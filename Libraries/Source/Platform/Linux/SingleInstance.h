#pragma once
// One running copy of the game per user.
// Provides: an flock on "vellmoor-<uid>.lock" in the folder (the runtime folder, else a private
// folder of the user's under the temporary folder) and a Unix-domain socket "vellmoor-<uid>.socket"
// beside it; a second start sends its message to the first and is told to end, without waiting on a
// first that takes no connections; either side deals only with its own user (folder, lock and socket
// owned by the user, the peer's credentials checked both ways), and the first drops its oldest
// silent peer when a new one needs the place.
// Does not: act on a message (the listener does), or guard across users or machines. Where the
// folder, the lock or the socket cannot be had it says so on standard error and the copy runs
// unguarded.
// Needs: POSIX. The lock dies with its process, so a killed first copy blocks nothing.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Platform/InstanceMessage.h"

using InstanceMessageListener = SharedPtr<Delegate<void(const InstanceMessage&)>>;

// $XDG_RUNTIME_DIR when it is an absolute path, else "vellmoor-<uid>" under the temporary folder
// ($TMPDIR when absolute, else /tmp), made here with mode 0700 when missing.
String GetInstanceFolder();

class SingleInstance
{
public:
    enum class Start
    {
        First,      // this copy runs (also when the guard cannot be set up: it then runs unguarded)
        HandedOver, // another copy runs and was sent the message: this one ends with status 0
        Unanswered  // another copy holds the lock but took no message (said on standard error): this
                    // one ends with status 0 too
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The folder must be a folder of this user's that no other user can write.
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
