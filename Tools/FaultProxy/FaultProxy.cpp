/*
 * Relays accepted connections to a fixed target through pairs of sockets, and delays, stalls or
 * cuts the traffic by comparing times on one clock. Listen has to succeed before Poll can accept
 * anyone; after that nothing is forwarded except inside Poll. A round fires due schedule entries,
 * waits on the sockets and accepts newcomers, then for each pair has Carry queue received bytes on
 * the opposite side and Flush send those whose time has come. Stall only sets a deadline that
 * later rounds check, while Cut also closes the pairs at once.
 */
#include "FaultProxy/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

namespace
{
constexpr size_t kProxyChunk = 16 * 1024;

// Returns a socket whose connect may still be under way, or -1 if the address is no IPv4 literal
// or the connect fails at once. A refusal that comes later shows up in Poll as an error on the
// socket and ends the pair there.
int ConnectTo(const std::string& address, uint16_t port)
{
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
    {
        return -1;
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS)
    {
        ::close(socket);
        return -1;
    }
    return socket;
}
} // namespace

FaultProxy::FaultProxy(const std::string& targetAddress, uint16_t targetPort, const FaultSchedule& schedule)
    : m_targetAddress(targetAddress), m_targetPort(targetPort), m_schedule(schedule), m_random(schedule.seed)
{
    const uint64_t now = Now();
    m_nextCut = schedule.cutEveryMilliseconds != 0 ? now + schedule.cutEveryMilliseconds : 0;
    m_nextStall = schedule.stallEveryMilliseconds != 0 ? now + schedule.stallEveryMilliseconds : 0;
}

FaultProxy::~FaultProxy()
{
    ClosePairs();
    if (m_listener >= 0)
    {
        ::close(m_listener);
    }
}

uint64_t FaultProxy::Now() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool FaultProxy::Listen(const std::string& address, uint16_t port, std::string& error)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 || m_listener < 0 ||
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(m_listener, 128) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // getsockname has overwritten local with the bound address, so this is the real port even when
    // 0 was asked for.
    m_port = ntohs(local.sin_port);
    return true;
}

void FaultProxy::ClosePairs()
{
    for (auto& pair : m_pairs)
    {
        // A Side doesn't close its socket when destroyed, so this has to come before the clear.
        for (Side* side : {&pair->game, &pair->service})
        {
            if (side->socket >= 0)
            {
                ::close(side->socket);
            }
        }
    }
    m_pairs.clear();
}

// Pieces still queued go with their pairs. With 0 the pairs are closed all the same, but new
// connections are taken again at once.
void FaultProxy::Cut(uint64_t milliseconds)
{
    ++m_cuts;
    m_cutUntil = Now() + milliseconds;
    ClosePairs();
}

// Sets the deadline afresh rather than adding to it, so a second call can shorten a running stall
// and 0 ends it.
void FaultProxy::Stall(uint64_t milliseconds)
{
    m_stallUntil = Now() + milliseconds;
}

bool FaultProxy::Command(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    uint64_t milliseconds = 0;
    if (!(words >> verb >> milliseconds))
    {
        return false;
    }
    if (verb == "cut")
        Cut(milliseconds);
    else if (verb == "stall")
        Stall(milliseconds);
    else if (verb == "delay")
        SetDelay(milliseconds);
    else
        return false;
    return true;
}

void FaultProxy::Accept()
{
    for (;;)
    {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
        {
            return;
        }
        // During a cut a newcomer is accepted and closed at once; left in the backlog, it would
        // look connected and be served after the cut.
        if (Now() < m_cutUntil)
        {
            ::close(socket);
            continue;
        }
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto pair = std::make_unique<Pair>();
        pair->game.socket = socket;
        pair->service.socket = ConnectTo(m_targetAddress, m_targetPort);
        if (pair->service.socket < 0)
        {
            ::close(socket);
            continue;
        }
        m_pairs.push_back(std::move(pair));
    }
}

bool FaultProxy::Carry(Side& from, Side& to)
{
    uint8_t buffer[kProxyChunk];
    const ssize_t got = ::recv(from.socket, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
    {
        return false;
    }
    if (got > 0)
    {
        uint64_t wait = 0;
        if (m_schedule.delayMilliseconds != 0)
        {
            wait = m_random() % (m_schedule.delayMilliseconds + 1);
        }
        // Pieces keep their order: none is due before the one ahead of it.
        uint64_t due = Now() + wait;
        if (!to.toSend.empty())
        {
            // If the last piece is due at 1080 and this one drew 1030, it too waits until 1080.
            due = std::max(due, to.toSend.back().due);
        }
        to.toSend.push_back({due, std::vector<uint8_t>(buffer, buffer + got)});
    }
    return true;
}

bool FaultProxy::Flush(Side& side)
{
    const uint64_t now = Now();
    // A stall leaves the due times alone, so pieces that came due meanwhile go out as soon as it
    // ends, as far as the socket takes them.
    while (!side.toSend.empty() && side.toSend.front().due <= now && now >= m_stallUntil)
    {
        Piece& piece = side.toSend.front();
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, which ends the
        // pair, instead of a signal.
        const ssize_t sent = ::send(side.socket, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
        if (sent < 0)
        {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        // send may take only part; the rest stays at the front, already due, so the bytes keep
        // their order.
        piece.bytes.erase(piece.bytes.begin(), piece.bytes.begin() + sent);
        if (!piece.bytes.empty())
        {
            return true;
        }
        side.toSend.pop_front();
    }
    return true;
}

void FaultProxy::Scheduled()
{
    const uint64_t now = Now();
    if (m_nextCut != 0 && now >= m_nextCut)
    {
        // Counted from now, not from the missed time: with an interval of 1000, a cut due at 5000
        // but polled at 5030 comes next at 6030, and a long pause brings one cut, not a burst.
        m_nextCut = now + m_schedule.cutEveryMilliseconds;
        Cut(m_schedule.cutForMilliseconds);
    }
    if (m_nextStall != 0 && now >= m_nextStall)
    {
        m_nextStall = now + m_schedule.stallEveryMilliseconds;
        Stall(m_schedule.stallForMilliseconds);
    }
}

void FaultProxy::Poll(int timeoutMilliseconds)
{
    // Has to come before the list is built: a cut closes sockets, and their numbers must not reach
    // poll.
    Scheduled();
    std::vector<pollfd> fds;
    fds.push_back({m_listener, POLLIN, 0});
    bool waiting = false;
    for (auto& pair : m_pairs)
    {
        // During a stall no input is asked for, so unread data stays in the kernel; poll still
        // reports POLLHUP and POLLERR.
        const bool stalled = Now() < m_stallUntil;
        fds.push_back({pair->game.socket, static_cast<short>(stalled ? 0 : POLLIN), 0});
        fds.push_back({pair->service.socket, static_cast<short>(stalled ? 0 : POLLIN), 0});
        waiting = waiting || !pair->game.toSend.empty() || !pair->service.toSend.empty();
    }
    // Pieces held back are looked at again soon.
    const int timeout = waiting || Now() < m_stallUntil ? std::min(timeoutMilliseconds, 2) : timeoutMilliseconds;
    ::poll(fds.data(), fds.size(), std::max(timeout, 0));
    if (fds[0].revents & POLLIN)
    {
        Accept();
    }
    for (size_t i = 0; i < m_pairs.size();)
    {
        Pair& pair = *m_pairs[i];
        // Entry 0 is the listener, so pair 2 has entries 5 and 6. Pairs that Accept has just added
        // have none yet, hence the size checks below.
        const size_t at = 1 + 2 * i;
        bool alive = true;
        if (at < fds.size() && (fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
            alive = Carry(pair.game, pair.service);
        if (alive && at + 1 < fds.size() && (fds[at + 1].revents & (POLLIN | POLLHUP | POLLERR)))
            alive = Carry(pair.service, pair.game);
        alive = alive && Flush(pair.game) && Flush(pair.service);
        if (!alive)
        {
            // One side went: the other goes too, as through a real network's end.
            ::close(pair.game.socket);
            ::close(pair.service.socket);
            m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(i));
            // Both lists lose the same pair, so the index arithmetic stays right for those after
            // it.
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(at), fds.begin() + static_cast<std::ptrdiff_t>(at + 2));
            continue;
        }
        ++i;
    }
}
