#include "Platform/Linux/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kMaxConnections = 8;
// A first copy that has its lock but not yet its socket gets this long to open it.
constexpr int kConnectAttempts = 100;

String PathIn(const String& folder, const char* suffix)
{
    char name[64];
    std::snprintf(name, sizeof(name), "/vellmoor-%u.%s", static_cast<unsigned>(::getuid()), suffix);
    String path(folder);
    path.Append(name);
    return path;
}

bool FillAddress(const String& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.Length() >= sizeof(address.sun_path))
    {
        return false;
    }
    std::memcpy(address.sun_path, path.Text(), path.Length() + 1);
    return true;
}

void SendTo(const String& path, const InstanceMessage& message)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
    {
        return;
    }
    const String text = FormatInstanceMessage(message);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt)
    {
        // Never blocking: a first copy that has stopped taking connections fills its queue, and
        // a blocking connect would then wait for it for ever.
        const int sender = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (sender < 0)
        {
            return;
        }
        if (::connect(sender, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            const char* cursor = text.Text();
            std::size_t left = text.Length();
            while (left > 0)
            {
                // A message is far smaller than an empty socket's buffer.
                const ssize_t sent = ::send(sender, cursor, left, MSG_NOSIGNAL);
                if (sent < 0 && errno == EINTR)
                    continue;
                if (sent <= 0)
                    break;
                cursor += sent;
                left -= static_cast<std::size_t>(sent);
            }
            ::close(sender);
            return;
        }
        ::close(sender);
        const timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}
} // namespace

String GetInstanceFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
    {
        return String(runtime);
    }
    const char* temporary = std::getenv("TMPDIR");
    return String(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
}

SingleInstance::~SingleInstance()
{
    for (Connection* connection : m_connections)
    {
        ::close(connection->socket);
        delete connection;
    }
    if (m_listening >= 0)
    {
        ::close(m_listening);
        if (::getpid() == m_owner)
        {
            ::unlink(m_socketPath.Text());
        }
    }
    if (m_lock >= 0)
    {
        ::close(m_lock); // releases the lock
    }
}

SingleInstance::Start SingleInstance::Acquire(const String& folder, const InstanceMessage& message)
{
    const String lockPath = PathIn(folder, "lock");
    m_socketPath = PathIn(folder, "socket");
    m_lock = ::open(lockPath.Text(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
    {
        std::fprintf(stderr, "vellmoor: no single-instance lock (%s); running unguarded\n", lockPath.Text());
        return Start::First;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(m_lock);
        m_lock = -1;
        SendTo(m_socketPath, message);
        return Start::HandedOver;
    }
    // The lock is ours, so a socket file left there belongs to a copy that has ended.
    sockaddr_un address;
    if (!FillAddress(m_socketPath, address))
    {
        return Start::First;
    }
    ::unlink(m_socketPath.Text());
    m_listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listening >= 0 &&
        (::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
         ::listen(m_listening, static_cast<int>(kMaxConnections)) != 0))
    {
        ::close(m_listening);
        m_listening = -1;
    }
    if (m_listening < 0)
    {
        std::fprintf(stderr, "vellmoor: no single-instance socket (%s)\n", m_socketPath.Text());
    }
    m_owner = ::getpid();
    return Start::First;
}

void SingleInstance::Poll(int waitMilliseconds)
{
    if (m_listening < 0)
    {
        return;
    }
    if (waitMilliseconds > 0)
    {
        pollfd waiting[1 + kMaxConnections];
        nfds_t count = 0;
        waiting[count++] = {m_listening, POLLIN, 0};
        for (Connection* connection : m_connections)
        {
            waiting[count++] = {connection->socket, POLLIN, 0};
        }
        ::poll(waiting, count, waitMilliseconds);
    }
    Accept();
    for (std::size_t i = 0; i < m_connections.Size();)
    {
        if (ReadFrom(*m_connections[i]))
        {
            ++i;
            continue;
        }
        ::close(m_connections[i]->socket);
        delete m_connections[i];
        m_connections.Erase(m_connections.begin() + i);
    }
}

void SingleInstance::Accept()
{
    for (;;)
    {
        const int socket = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
        {
            return;
        }
        // Only this user's own copies may ask anything of this one.
        ucred peer;
        socklen_t size = sizeof(peer);
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
        {
            ::close(socket);
            continue;
        }
        Connection* connection = new Connection;
        connection->socket = socket;
        connection->size = 0;
        // A second copy sends and closes before it is accepted, so its message is read whole here.
        if (!ReadFrom(*connection))
        {
            ::close(connection->socket);
            delete connection;
            continue;
        }
        if (m_connections.Size() >= kMaxConnections)
        {
            // Peers that connect and stay silent must not shut the next copy out: the oldest goes.
            ::close(m_connections[0]->socket);
            delete m_connections[0];
            m_connections.Erase(m_connections.begin());
        }
        m_connections.PushBack(connection);
    }
}

bool SingleInstance::ReadFrom(Connection& connection)
{
    for (;;)
    {
        const ssize_t got = ::recv(connection.socket, connection.bytes + connection.size,
                                   sizeof(connection.bytes) - connection.size, 0);
        if (got < 0)
        {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        if (got == 0)
        {
            InstanceMessage message;
            if (ParseInstanceMessage(connection.bytes, connection.size, message) && m_listener.Get() != nullptr)
            {
                m_listener->Invoke(message);
            }
            return false;
        }
        connection.size += static_cast<uint32_t>(got);
        if (connection.size > kMaxInstanceMessageSize)
        {
            return false; // longer than any message: dropped unread
        }
    }
}
