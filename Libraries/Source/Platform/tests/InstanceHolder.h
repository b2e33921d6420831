#pragma once
// A process of the test's that holds a single-instance lock file (its pid written in it) and, when
// given a socket path, listens there without ever taking a connection; as another user when one is
// given (root only). It ends with the object.

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class InstanceHolder
{
public:
    InstanceHolder() = default;
    InstanceHolder(const InstanceHolder&) = delete;
    InstanceHolder& operator=(const InstanceHolder&) = delete;
    ~InstanceHolder()
    {
        if (m_pid > 0)
        {
            ::close(m_release);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // False when the holder could not take the lock or the socket. With a full queue the socket
    // refuses every connection, as a hung copy's soon does.
    bool Start(const std::string& lock, const std::string& socket = "", uid_t user = ::getuid(),
               bool fullQueue = false)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::close(ready[0]);
            ::close(release[1]); // so that the read below ends when the test's end closes
            const int file = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            bool held = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) == 0;
            const std::string pid = std::to_string(::getpid());
            held = held && ::write(file, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
            if (!socket.empty())
            {
                const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket.c_str());
                held = held &&
                       ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
                // The listener's credentials are those it has at listen(). A backlog of 0 takes one.
                held = held && (user == ::getuid() || ::setuid(user) == 0) &&
                       ::listen(listener, fullQueue ? 0 : 8) == 0;
                if (fullQueue)
                {
                    const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    held = held && ::connect(filler, reinterpret_cast<const sockaddr*>(&address),
                                             sizeof(address)) == 0;
                }
            }
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 0;
        const bool held = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return held;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};
