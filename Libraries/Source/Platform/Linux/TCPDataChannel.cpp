/*
 * Carries whole messages over one IPv4 TCP connection, each sent as a four-byte big-endian length
 * and then its bytes. Connect gets a socket by accepting one peer or by dialling out, and Send and
 * Receive can call it themselves when the channel reconnects on use. The socket is non-blocking,
 * so the waiting is done in poll with time limits. A failed transfer leaves the stream at an
 * unknown place within a message, so SendAll and ReceiveAll mark the channel unhealthy, keep the
 * reason in m_status and drop the connection.
 */
#include "Platform/TCPDataChannel.h"

#include "Core/Format.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A waiting send looks at its cancel flag this often.
constexpr int kSendWaitSliceMilliseconds = 10;

bool MakeNonBlocking(int socket)
{
    // The flags are read first so that adding O_NONBLOCK keeps the others that are set.
    const int flags = fcntl(socket, F_GETFL, 0);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

// POLLERR and POLLHUP count as ready, so the caller goes on to the socket call that reports the
// actual error. A timeout or a failed poll gives false.
bool WaitFor(int socket, short events, int milliseconds)
{
    pollfd entry{socket, events, 0};
    return poll(&entry, 1, milliseconds) == 1 && (entry.revents & (events | POLLERR | POLLHUP)) != 0;
}
} // namespace

SharedPtr<TCPDataChannel> TCPDataChannel::Create(const String& host, uint16_t port, bool connectNow,
                                                 bool reconnectOnUse, bool server)
{
    // The channel is returned even when the connect fails; the caller learns the outcome from the
    // channel, not from a null pointer.
    SharedPtr<TCPDataChannel> channel(new TCPDataChannel(host, port, reconnectOnUse, server));
    if (connectNow)
    {
        channel->Connect();
    }
    return channel;
}

TCPDataChannel::TCPDataChannel(const String& host, uint16_t port, bool reconnectOnUse, bool server)
    : m_host(host), m_port(port), m_reconnectOnUse(reconnectOnUse), m_status("not yet connected"), m_server(server)
{
}

TCPDataChannel::~TCPDataChannel()
{
    Disconnect();
}

void TCPDataChannel::LogStatus()
{
    std::fprintf(stderr, "TCPDataChannel: Status: %s\n", m_status.Text());
}

// Puts the current errno into the pattern, so it has to run before another call can change errno.
// Callers with no system error of their own set errno first.
void TCPDataChannel::Fail(const char* pattern)
{
    m_status = String(Format(pattern).Arg(errno).Text());
}

void TCPDataChannel::Connect()
{
    if (IsConnected())
    {
        return;
    }
    std::fprintf(stderr, "TCPDataChannel: Trying to connect...\n");
    // A server waits a limited time for a peer; when none comes it dials the same host and port as
    // a client.
    if (m_server)
    {
        ConnectServer();
    }
    if (!IsConnected())
    {
        ConnectClient();
    }
    if (IsConnected())
    {
        // Send and Receive test this flag to decide whether to connect on use; Disconnect clears
        // it, so the next use tries again.
        m_hasConnected = true;
    }
    LogStatus();
}

void TCPDataChannel::ConnectClient()
{
    m_healthy = false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    if (inet_pton(AF_INET, m_host.Text(), &address.sin_addr) != 1)
    {
        m_status = String(Format("connect failed: not an IPv4 address: {0}").Arg(m_host).Text());
        return;
    }
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == -1)
    {
        Fail("socket failed: {0}");
        return;
    }
    // Non-blocking from the start: a connect that does not succeed at once gets a short wait.
    if (!MakeNonBlocking(m_socket))
    {
        Fail("fcntl failed: {0}");
    }
    else if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
             errno != EINPROGRESS)
    {
        Fail("connect failed: {0}");
    }
    else
    {
        int error = 0;
        socklen_t size = sizeof(error);
        // Writability only says that the attempt has ended. SO_ERROR tells how: 0 for a
        // connection, otherwise the error of the connect.
        if (!WaitFor(m_socket, POLLOUT, kConnectTimeoutMilliseconds) ||
            getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        {
            // After a timeout error is still 0, so ETIMEDOUT stands in for it.
            errno = error != 0 ? error : ETIMEDOUT;
            Fail("connect failed: {0}");
        }
        else
        {
            m_status = "connected";
            m_healthy = true;
        }
    }
    if (m_socket != -1 && !m_healthy)
    {
        // As m_healthy is false, Disconnect closes the socket without replacing the failure text
        // in m_status.
        Disconnect();
    }
}

void TCPDataChannel::ConnectServer()
{
    m_healthy = false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    if (inet_pton(AF_INET, m_host.Text(), &address.sin_addr) != 1)
    {
        m_status = String(Format("bind failed: not an IPv4 address: {0}").Arg(m_host).Text());
        return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == -1)
    {
        Fail("socket failed: {0}");
        return;
    }
    const int on = 1;
    // Lets bind succeed while old connections on this port are still in TIME_WAIT, as after a
    // quick restart.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        Fail("bind failed: {0}");
    }
    else if (listen(listener, SOMAXCONN) != 0)
    {
        Fail("listen failed: {0}");
    }
    else if (!WaitFor(listener, POLLIN, kConnectTimeoutMilliseconds))
    {
        errno = ETIMEDOUT;
        Fail("accept failed: {0}");
    }
    else if ((m_socket = accept(listener, nullptr, nullptr)) == -1)
    {
        Fail("accept failed: {0}");
    }
    else if (!MakeNonBlocking(m_socket))
    {
        Fail("fcntl failed: {0}");
    }
    else
    {
        m_status = "connected";
        m_healthy = true;
    }
    // One peer is all the channel serves. The accepted socket has its own descriptor and outlives
    // the listener.
    close(listener);
    if (m_socket != -1 && !m_healthy)
    {
        Disconnect();
    }
}

void TCPDataChannel::Disconnect()
{
    if (!IsConnected())
    {
        return;
    }
    std::fprintf(stderr, "TCPDataChannel: Disconnecting...\n");
    // Only a healthy connection is ended in order, with the end of the stream sent after the
    // queued bytes. After a failure m_status already holds the reason and must keep it.
    if (m_healthy)
    {
        shutdown(m_socket, SHUT_WR);
        m_status = "disconnected";
    }
    close(m_socket);
    m_socket = -1;
    m_healthy = false;
    m_hasConnected = false;
    LogStatus();
}

bool TCPDataChannel::SendAll(const uint8_t* data, uint32_t length)
{
    // The deadline matters only when send cannot take more: a peer that keeps reading may take
    // longer in total. Send calls this twice, so the prefix and the body each get the full
    // patience.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_sendPatienceMilliseconds);
    uint32_t sent = 0;
    while (sent < length)
    {
        if (!IsConnected() || !m_healthy)
        {
            return false;
        }
        if (m_cancel != nullptr && m_cancel->load())
        {
            // Part of a message may already be out, and the peer would take the next prefix for
            // the rest of it, so a cancel ends the connection too.
            m_status = "send cancelled";
            m_healthy = false;
            Disconnect();
            return false;
        }
        // No SIGPIPE when the observer has gone: the error comes back here instead.
        const ssize_t n = send(m_socket, data + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
            std::chrono::steady_clock::now() < deadline)
        {
            // The short slice brings the loop back to the cancel flag even while the peer reads
            // nothing.
            WaitFor(m_socket, POLLOUT, kSendWaitSliceMilliseconds);
            continue;
        }
        Fail("send failed: {0}");
        m_healthy = false;
        Disconnect();
        return false;
    }
    return true;
}

bool TCPDataChannel::Send(const void* data, uint32_t length)
{
    // This comes before the check of the arguments, so even a refused empty message can open the
    // connection.
    if (m_reconnectOnUse && !m_hasConnected)
    {
        Connect();
    }
    if (data == nullptr || length == 0)
    {
        return false;
    }
    // Highest byte first: a length of 300 gives 0, 0, 1, 44.
    const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    return SendAll(prefix, 4) && SendAll(static_cast<const uint8_t*>(data), length);
}

bool TCPDataChannel::SendBuffer(const std::vector<uint8_t>& buffer)
{
    return Send(buffer.data(), static_cast<uint32_t>(buffer.size()));
}

bool TCPDataChannel::ReceiveAll(uint8_t* data, uint32_t length)
{
    uint32_t got = 0;
    while (got < length)
    {
        const ssize_t n = recv(m_socket, data + got, length - got, 0);
        if (n > 0)
        {
            got += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            // The patience starts anew at each wait, so it limits the silence between bytes, not
            // the whole transfer.
            if (!WaitFor(m_socket, POLLIN, kSendPatienceMilliseconds))
            {
                errno = ETIMEDOUT;
                Fail("recv failed: {0}");
                m_healthy = false;
                Disconnect();
                return false;
            }
            continue;
        }
        if (n == 0)
        {
            // A return of 0 means the peer closed its side and sets no errno, so one is supplied
            // for the status text.
            errno = ECONNRESET;
        }
        Fail("recv failed: {0}");
        m_healthy = false;
        Disconnect();
        return false;
    }
    return true;
}

// Returns false at once, with the connection kept, when no byte is waiting. Once a message has
// begun it waits for the rest. The content of message counts only when the result is true.
bool TCPDataChannel::Receive(std::vector<uint8_t>& message)
{
    if (m_reconnectOnUse && !m_hasConnected)
    {
        Connect();
    }
    if (!IsConnected())
    {
        return false;
    }
    uint8_t prefix[4];
    // Peeking leaves the byte in the socket for ReceiveAll. A closed or broken connection passes
    // the test below and is handled there.
    const ssize_t n = recv(m_socket, prefix, 1, MSG_PEEK);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    {
        return false;
    }
    if (!ReceiveAll(prefix, 4))
    {
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(prefix[0]) << 24 | static_cast<uint32_t>(prefix[1]) << 16 |
                            static_cast<uint32_t>(prefix[2]) << 8 | prefix[3];
    // Checked before the buffer is sized, so a peer's prefix cannot demand more memory than the
    // limit. The unread body makes the stream useless, hence the disconnect.
    if (length > kMaxReceiveLength)
    {
        m_status = String(Format("recv failed: a message of {0} bytes is too long").Arg(length).Text());
        m_healthy = false;
        Disconnect();
        return false;
    }
    message.assign(length, 0);
    // A length of 0 is a complete, empty message, though Send here never produces one.
    return length == 0 || ReceiveAll(message.data(), length);
}
