#include "Platform/Linux/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

enum class Sent
{
    Delivered,
    NoAnswer, // no socket, or no connection taken in time
    Foreign   // the socket, or the process behind it, is another user's
};

// The socket file, when there is one, must be a socket of this user's.
bool IsForeignSocket(const String& path)
{
    struct stat status;
    return ::lstat(path.Text(), &status) == 0 && (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid());
}

Sent SendTo(const String& path, const InstanceMessage& message)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
    {
        return Sent::NoAnswer;
    }
    const String text = FormatInstanceMessage(message);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt)
    {
        if (IsForeignSocket(path))
        {
            return Sent::Foreign;
        }
        // Never blocking: a first copy that has stopped taking connections fills its queue, and
        // a blocking connect would then wait for it for ever.
        const int sender = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (sender < 0)
        {
            return Sent::NoAnswer;
        }
        if (::connect(sender, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            // The file may have been swapped since it was looked at: the listener itself must be ours.
            ucred peer;
            socklen_t size = sizeof(peer);
            if (::getsockopt(sender, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
            {
                ::close(sender);
                return Sent::Foreign;
            }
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
            return left == 0 ? Sent::Delivered : Sent::NoAnswer;
        }
        ::close(sender);
        const timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return Sent::NoAnswer;
}

// Why the folder cannot hold the guard; null when it can.
const char* FolderProblem(const String& folder)
{
    struct stat status;
    if (::lstat(folder.Text(), &status) != 0)
    {
        return std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode))
    {
        return "not a folder";
    }
    if (status.st_uid != ::getuid())
    {
        return "another user's folder";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        return "other users can write to it";
    }
    return nullptr;
}

// The holder writes its process id into the lock file; 0 when none can be read.
long ReadHolder(int lock)
{
    char text[24] = {};
    const ssize_t got = ::pread(lock, text, sizeof(text) - 1, 0);
    if (got <= 0)
    {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

void WriteHolder(int lock)
{
    char text[24];
    const int length = std::snprintf(text, sizeof(text), "%ld\n", static_cast<long>(::getpid()));
    // Should this fail, a later start's message only lacks the pid.
    if (::ftruncate(lock, 0) == 0)
    {
        (void)!::pwrite(lock, text, static_cast<std::size_t>(length), 0);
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
    // The temporary folder is shared: the lock and socket go into a folder only this user can use,
    // which Acquire checks.
    const char* temporary = std::getenv("TMPDIR");
    String folder(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
    char name[32];
    std::snprintf(name, sizeof(name), "/vellmoor-%u", static_cast<unsigned>(::getuid()));
    folder.Append(name);
    ::mkdir(folder.Text(), 0700);
    return folder;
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
    if (const char* problem = FolderProblem(folder))
    {
        std::fprintf(stderr, "vellmoor: no single-instance guard (%s: %s); running unguarded\n",
                     folder.Text(), problem);
        return Start::First;
    }
    const String lockPath = PathIn(folder, "lock");
    m_socketPath = PathIn(folder, "socket");
    m_lock = ::open(lockPath.Text(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
    {
        std::fprintf(stderr, "vellmoor: no single-instance lock (%s: %s); running unguarded\n",
                     lockPath.Text(), std::strerror(errno));
        return Start::First;
    }
    struct stat status;
    if (::fstat(m_lock, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid())
    {
        std::fprintf(stderr,
                     "vellmoor: no single-instance lock (%s is not this user's file); running unguarded\n",
                     lockPath.Text());
        ::close(m_lock);
        m_lock = -1;
        return Start::First;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EWOULDBLOCK)
        {
            std::fprintf(stderr, "vellmoor: no single-instance lock (%s: %s); running unguarded\n",
                         lockPath.Text(), std::strerror(errno));
            ::close(m_lock);
            m_lock = -1;
            return Start::First;
        }
        const Sent sent = SendTo(m_socketPath, message);
        const long holder = ReadHolder(m_lock);
        ::close(m_lock);
        m_lock = -1;
        if (sent == Sent::Delivered)
        {
            return Start::HandedOver;
        }
        const char* why = sent == Sent::Foreign ? "its socket is not this user's" : "does not answer";
        if (holder > 0)
        {
            std::fprintf(
                stderr,
                "vellmoor: another copy (process %ld) holds %s but %s; end it (kill %ld) if it is stuck, "
                "then start again\n",
                holder, lockPath.Text(), why, holder);
        }
        else
        {
            std::fprintf(stderr,
                         "vellmoor: another copy holds %s but %s; end it if it is stuck, then start again\n",
                         lockPath.Text(), why);
        }
        return Start::Unanswered;
    }
    WriteHolder(m_lock);
    m_owner = ::getpid();
    // The lock is ours, so a socket file left there belongs to a copy that has ended.
    sockaddr_un address;
    if (!FillAddress(m_socketPath, address))
    {
        std::fprintf(stderr,
                     "vellmoor: no single-instance socket (%s is too long a path); later starts cannot "
                     "reach this copy\n",
                     m_socketPath.Text());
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
        std::fprintf(stderr,
                     "vellmoor: no single-instance socket (%s: %s); later starts cannot reach this copy\n",
                     m_socketPath.Text(), std::strerror(errno));
    }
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
