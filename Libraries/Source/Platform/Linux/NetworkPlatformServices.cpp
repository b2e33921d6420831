/*
 * Serves one user's lobbies, packets, tickets, achievements and leaderboards over a single
 * non-blocking TCP connection to the lobby service. A request is stored in m_awaited with the
 * answer to give should it fail, then queued and pumped; Take sorts the replies and TakeEvent
 * matches them to their request by tag. Answers are raised into m_callbacks, which RunCallbacks
 * runs at the end of a pass, so the game must call it regularly. A welcomed connection that breaks
 * is detached and may be resumed within the service's grace, while a failed one is not tried
 * again. Lobby getters answer from the last state received and do not ask the service.
 */
#include "Platform/Linux/NetworkPlatformServices.h"

#include "Core/ByteBuffer.h"
#include "Platform/Linux/LocalPlatformServices.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/StatisticsFile.h"

#include <sodium.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kClientReadChunk = 16 * 1024;
// What one pass reads at most, so that a flood cannot hold the main loop.
constexpr size_t kMaxReadPerPass = 1024 * 1024;
constexpr uint32_t kBuildVersion = 1;
// 0 means no claim, and Connect then reports kBuildVersion. A value set later counts from the next
// Connect on.
uint32_t g_claimedBuild = 0;

// Downloads whose entries stay readable.
constexpr size_t kKeptDownloads = 8;

// Statistics are answered through callbacks, not call results.
bool IsCallback(int32_t id)
{
    return id == PlatformEventId::kUserStatsReceived || id == PlatformEventId::kUserStatsStored;
}
} // namespace

void SetClaimedBuildVersion(uint32_t build)
{
    g_claimedBuild = build;
}

// Reads a secret key from its file, or makes a new pair and stores it if the file is missing. Only
// a missing file leads to a new key: one that is unreadable or of the wrong size is reported and
// left as it is, since overwriting it would destroy the identity it may hold.
bool LoadSecretKeyFile(const std::string& path, const char* what, TicketKeys& keys, std::string& error)
{
    if (sodium_init() < 0)
    {
        error = "the cryptography library does not start";
        return false;
    }
    ByteBuffer bytes;
    uint32_t mode = 0;
    // The limit is one byte above the key's size, so that a longer file shows itself as too long
    // instead of passing for a key.
    const StoredFileRead read = ReadStoredFile(path.c_str(), kTicketSecretKeySize + 1, bytes, &mode);
    if (read == StoredFileRead::Read && bytes.GetSize() == kTicketSecretKeySize)
    {
        // 077 covers the group and other permission bits: 0640 leaves 040 and is refused, while
        // 0600 and 0400 leave 0 and pass.
        if ((mode & 077) != 0)
        {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
            error = path + " may be read by others (mode " + octal + "): it must be mode 0600 (chmod 600 " + path + ")";
            // The key was read even though it is refused, so its bytes are wiped. sodium_memzero
            // is used because a plain memset before the buffer is freed may be optimized away.
            sodium_memzero(bytes.GetData(), bytes.GetSize());
            return false;
        }
        std::memcpy(keys.secretKey, bytes.GetData(), kTicketSecretKeySize);
        sodium_memzero(bytes.GetData(), bytes.GetSize());
        // The file holds the secret key alone; the public key is taken from it, so the two cannot
        // disagree.
        crypto_sign_ed25519_sk_to_pk(keys.publicKey, keys.secretKey);
        return true;
    }
    if (read != StoredFileRead::Missing)
    {
        error = path + (read == StoredFileRead::Read || read == StoredFileRead::TooLarge ? " is not " + std::string(what)
                                                                                          : " cannot be read");
        return false;
    }
    if (!MakeTicketKeys(keys) || !WriteStoredFile(path.c_str(), keys.secretKey, kTicketSecretKeySize))
    {
        error = path + " cannot be written";
        return false;
    }
    return true;
}

bool LoadUserIdentity(const std::string& folder, TicketKeys& keys, std::string& error)
{
    return LoadSecretKeyFile(folder + "/identity", "an identity", keys, error);
}

NetworkPlatformServices::NetworkPlatformServices(const std::string& host, uint16_t port,
                                                 const TicketPublicKey& serviceKey, const TicketKeys& identity,
                                                 uint64_t user, const std::string& name,
                                                 const std::string& localAddress, bool connectNow)
    : m_host(host), m_port(port), m_localAddress(localAddress), m_identity(identity), m_user(user),
      m_name(MakePersonaName(name))
{
    std::memcpy(m_serviceKey, serviceKey, sizeof m_serviceKey);
    if (connectNow)
    {
        Connect();
    }
    else
    {
        // Connect, whose name lookup can block, then runs in the first RunCallbacks.
        m_connectPending = true;
    }
}

NetworkPlatformServices::~NetworkPlatformServices()
{
    // Said once, without waiting: a service that does not hear it waits out its grace instead.
    if (m_socket >= 0 && m_welcomed && !m_detached && !m_failed)
    {
        // The conditions above matter to Send too: detached or not yet welcomed, it would put the
        // message into m_away, and nothing would reach the socket.
        Send(WireWriter(LobbyMessage::Bye).Get());
        const std::vector<uint8_t>& output = m_channel.Outgoing();
        // MSG_NOSIGNAL keeps a connection the other side has closed from raising SIGPIPE, which
        // would end the process by default. The result is ignored, as nobody is left to try again.
        [[maybe_unused]] const ssize_t sent = ::send(m_socket, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (m_socket >= 0)
    {
        ::close(m_socket);
    }
    sodium_memzero(m_identity.secretKey, sizeof m_identity.secretKey);
}

uint64_t NetworkPlatformServices::Now() const
{
    // A set m_clock replaces the system's. The steady clock is used otherwise because timeouts are
    // differences between two readings, which a change of the wall clock would upset.
    if (m_clock)
    {
        return m_clock();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Starts one attempt and returns without waiting for the connection or the welcome. A failure here
// goes to Unreached, except while detached: then the session and the queued messages are kept and
// RunCallbacks tries again at m_nextAttempt.
void NetworkPlatformServices::Connect()
{
    // Set before anything can fail, so that attempts made while detached keep their distance
    // however this one ends.
    m_nextAttempt = Now() + kReconnectMilliseconds;
    m_heard = false;
    m_retryAt = 0;
    if (!m_welcomed)
    {
        ++m_logOnAttempts;
    }
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_port);
    // User 0 cannot log on, and trying again would not change that, so this ends in Lost and not
    // in a retry.
    if (m_user == 0)
    {
        Lost();
        return;
    }
    if (::getaddrinfo(m_host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
    {
        if (!m_detached)
        {
            Unreached();
        }
        return;
    }
    m_socket = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    // The local address is read as IPv4 only; if the service's host resolves to another family, it
    // is left out of use.
    const bool bindLocal = !m_localAddress.empty() && found->ai_family == AF_INET;
    // The order counts: bind has to come before connect, and the channel starts only on a usable
    // socket. EINPROGRESS is the usual answer of a non-blocking connect; whether it succeeded
    // shows later, in Pump's recv and send.
    if (m_socket < 0 || ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        (bindLocal && (::inet_pton(AF_INET, m_localAddress.c_str(), &local.sin_addr) != 1 ||
                       ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)) ||
        (::connect(m_socket, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) ||
        !m_channel.StartGame(m_serviceKey, m_identity, m_user, g_claimedBuild != 0 ? g_claimedBuild : kBuildVersion))
    {
        ::freeaddrinfo(found);
        if (m_socket >= 0)
        {
            ::close(m_socket);
            m_socket = -1;
        }
        if (!m_detached)
        {
            Unreached();
        }
        return;
    }
    ::freeaddrinfo(found);
    m_connecting = true;
    // The silence limit of this attempt runs from here, not from the last bytes of the connection
    // before it.
    m_lastHeard = Now();
    // Goes to the channel directly, since Send would hold it back in m_away until the welcome that
    // it is meant to bring. The session and the count received let the service resume; after
    // EndSession the session is 0, which asks for a new one.
    m_channel.SendControl(WireWriter(LobbyMessage::Hello).Text(m_name).U64(m_session).U64(m_saved.received).Get());
}

// The final end: with m_failed set and m_detached cleared, RunCallbacks makes no further attempt.
// The problem is recorded only before the welcome, as it describes why the log-on failed.
void NetworkPlatformServices::Lost(LogOnProblem problem)
{
    if (m_socket >= 0)
    {
        ::close(m_socket);
        m_socket = -1;
    }
    if (!m_welcomed)
    {
        m_problem = problem;
    }
    m_failed = true;
    m_connecting = false;
    m_detached = false;
    EndSession();
}

// Drops the connection but keeps the session, so that the next welcome can resume it. Without a
// welcome there is no session to keep, and the call becomes Lost.
void NetworkPlatformServices::Detach()
{
    if (!m_welcomed || m_failed)
    {
        Lost();
        return;
    }
    if (m_socket >= 0)
    {
        ::close(m_socket);
        m_socket = -1;
    }
    // What this connection did not get across waits for the next; what is asked meanwhile queues.
    if (!m_detached)
    {
        // Only the first break does this. If an attempt to reconnect breaks as well, m_detached is
        // still set; taking the session again would replace the saved one with that of a channel
        // never welcomed, and a new m_lostAt would stretch the grace. The session must be taken
        // before the channel is replaced below.
        m_detached = true;
        m_lostAt = Now();
        m_saved = m_channel.TakeSession();
    }
    m_channel = LobbyChannel();
    m_connecting = false;
}

// Ends an attempt that the service did not answer. Unlike Lost it leaves m_failed clear and sets
// m_retryAt, so RunCallbacks logs on again later, but the requests made so far are answered as
// failed.
void NetworkPlatformServices::Unreached()
{
    if (m_socket >= 0)
    {
        ::close(m_socket);
        m_socket = -1;
    }
    m_channel = LobbyChannel();
    m_connecting = false;
    m_problem = LogOnProblem::Unreachable;
    RetryLater();
    // What was asked fails now rather than wait for a service that may not come.
    EndSession();
}

// Each failure doubles the next wait: from a pause p the waits are p, 2p, 4p and so on up to
// kLongestRetryMilliseconds. TakeWelcome sets the pause back to the first one.
void NetworkPlatformServices::RetryLater()
{
    m_retryAt = Now() + m_retryPause;
    m_retryPause = std::min(m_retryPause * 2, kLongestRetryMilliseconds);
}

// Sorts a closed connection by how far it got: after the welcome it is detached, with nothing
// heard it counts as unreached, and in between only the connection is given up while the requests
// stay.
void NetworkPlatformServices::Closed()
{
    if (m_welcomed || m_failed)
    {
        Detach();
        return;
    }
    if (!m_heard)
    {
        Unreached();
        return;
    }
    // Heard, then closed before the welcome: the service's handshake limit passed during a long frame
    // of ours. What was asked waits in m_away for the welcome, so nothing goes with this connection.
    ::close(m_socket);
    m_socket = -1;
    m_channel = LobbyChannel();
    m_connecting = false;
    RetryLater();
}

// Queued messages keep their order: TakeWelcome sends m_away from front to back once the session
// is continued or begun.
void NetworkPlatformServices::Send(const std::vector<uint8_t>& message)
{
    // Before the welcome too: a log-on made again starts on a new channel.
    if (m_detached || !m_welcomed)
    {
        m_away.push_back(message);
        return;
    }
    m_channel.Send(message);
}

// Answers everything still open, so that no caller waits for a reply that cannot come. Each
// awaited request gets its stored failure, and a lobby the user was in is reported as a kick
// caused by the disconnect.
void NetworkPlatformServices::EndSession()
{
    m_session = 0;
    m_saved = ChannelSession();
    m_channel.DropPending();
    m_away.clear();
    std::map<PlatformCall, PlatformEvent> awaited;
    // Swapped out first, so that m_awaited is already empty while the answers are raised and the
    // map being walked cannot change.
    awaited.swap(m_awaited);
    for (auto& [call, answer] : awaited)
    {
        // Statistics answers go to the handlers registered for their id and so carry call 0; the
        // others carry the number their caller was given.
        answer.call = IsCallback(answer.id) ? 0 : call;
        m_callbacks.Raise(answer);
    }
    if (m_lobby != 0)
    {
        PlatformEvent kick;
        kick.id = PlatformEventId::kLobbyKicked;
        kick.lobby = m_lobby;
        kick.user = m_user;
        kick.kickedDueToDisconnect = true;
        // Must come before the kick is raised: ForgetLobby drops waiting events of this lobby that
        // have call 0, and the kick is one of them.
        ForgetLobby(m_lobby);
        m_lobby = 0;
        m_callbacks.Raise(kick);
    }
}

// Completes a log-on or a reconnection. The flags are set first, then the channel either continues
// the saved session or begins a new one, and last goes what was queued in m_away.
void NetworkPlatformServices::TakeWelcome(WireReader& reader)
{
    const uint64_t serviceNow = reader.U64();
    const uint64_t session = reader.U64();
    const uint64_t serviceReceived = reader.U64();
    const bool resumed = reader.U8() != 0;
    const uint32_t grace = reader.U32();
    // Session 0 stands for no session in this class, so a welcome naming it is treated as
    // unreadable.
    if (!reader.Done() || session == 0)
    {
        Lost();
        return;
    }
    // The unsigned difference may wrap, and the cast turns it into a negative offset: with the
    // service at 5000 and this clock at 7000 the result is -2000.
    m_serviceOffset = static_cast<int64_t>(serviceNow - Now());
    m_grace = grace;
    m_detached = false;
    m_welcomed = true;
    m_problem = LogOnProblem::None;
    m_retryPause = kFirstRetryMilliseconds;
    m_lastPing = Now();
    if (resumed && session == m_session)
    {
        ++m_resumed;
        m_channel.Continue(std::move(m_saved), serviceReceived);
        m_saved = ChannelSession();
    }
    else
    {
        // m_session is still set only if this side had not yet ended the session itself. If
        // RunCallbacks already did so when the grace ran out, it is 0, and m_away holds only newer
        // requests, which must go to the new session.
        if (m_session != 0)
        {
            // Back after the grace: the service ended the session; what waited for it goes too.
            EndSession();
        }
        // Assigned after EndSession, which sets m_session to 0.
        m_session = session;
        m_channel.Begin();
    }
    // What was asked while the connection was made again.
    for (const std::vector<uint8_t>& message : m_away)
    {
        m_channel.Send(message);
    }
    m_away.clear();
}

// Reads what has arrived, handles each complete message, then writes what is queued, all without
// waiting. Requests call it as well as RunCallbacks, so a message can leave at once and not with
// the next pass.
void NetworkPlatformServices::Pump()
{
    if (m_socket < 0)
    {
        return;
    }
    size_t read = 0;
    // 1 MiB is 64 full reads of 16 KiB; whatever is left stays in the socket for the next pass.
    while (read < kMaxReadPerPass)
    {
        uint8_t buffer[kClientReadChunk];
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        // 0 means the other side closed the connection. Nothing to read, or a signal, only ends
        // the reading; other errors, such as a refused connect, end the connection.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            Closed();
            return;
        }
        if (got < 0)
        {
            break;
        }
        read += static_cast<size_t>(got);
        m_heard = true;
        m_lastHeard = Now();
        m_channel.Receive(buffer, static_cast<size_t>(got));
        std::vector<uint8_t> message;
        while (m_channel.NextMessage(message))
        {
            Take(message);
            // Handling a message can close the socket, through Lost or through a nested Pump when
            // arriving statistics make StoreStats send. Neither the loop nor the send below may go
            // on after that.
            if (m_socket < 0)
            {
                return;
            }
        }
        // Looked at after the messages, so that those complete before the fault still count. A
        // welcomed connection is detached and can be resumed; one not yet welcomed ends in Lost
        // through Detach.
        if (m_channel.GetFault() != ChannelFault::None)
        {
            if (!m_welcomed && m_channel.GetFault() == ChannelFault::BadSignature)
            {
                // The hello is not signed by the key the online settings pin.
                Lost(LogOnProblem::KeyMismatch);
                return;
            }
            Detach();
            return;
        }
    }
    const std::vector<uint8_t>& output = m_channel.Outgoing();
    if (!output.empty())
    {
        // The socket may take only part of the output. Consumed removes that part and the rest
        // waits for the next Pump; ENOTCONN is tolerated because the connect may still be under
        // way.
        const ssize_t sent = ::send(m_socket, output.data(), output.size(), MSG_NOSIGNAL);
        if (sent > 0)
        {
            m_channel.Consumed(static_cast<size_t>(sent));
        }
        else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOTCONN)
        {
            Closed();
        }
    }
}

// Idle means that no answer is awaited, nothing waits to be sent and no bytes lie unread in the
// socket, which FIONREAD counts. The order guards the ioctl, as a detached connection may have no
// socket.
bool NetworkPlatformServices::IsIdle() const
{
    int waiting = 0;
    return Unavailable() || (m_welcomed && !m_detached && m_awaited.empty() && m_channel.Outgoing().empty() &&
                        ::ioctl(m_socket, FIONREAD, &waiting) == 0 && waiting == 0);
}

// A case that could read its message returns. One that could not breaks out of the switch to the
// end, where the connection is given up for good, so a new case must return on success.
void NetworkPlatformServices::Take(const std::vector<uint8_t>& message)
{
    WireReader reader(message.data(), message.size());
    const auto type = static_cast<LobbyMessage>(reader.U8());
    switch (type)
    {
    case LobbyMessage::Welcome:
        TakeWelcome(reader);
        return;
    case LobbyMessage::Ping:
        if (reader.Done())
        {
            return;
        }
        break;
    case LobbyMessage::Refused:
        ++m_refusedCount;
        Lost();
        return;
    case LobbyMessage::Event:
    {
        uint32_t tag = 0;
        PlatformEvent event;
        if (ReadEvent(message.data(), message.size(), tag, event))
        {
            TakeEvent(tag, event);
            return;
        }
        break;
    }
    case LobbyMessage::LobbyState:
    {
        LobbyView view;
        if (ReadLobbyView(message.data(), message.size(), view))
        {
            CachedLobby& cached = m_lobbies[view.lobby];
            cached.owner = view.owner;
            cached.memberCount = view.memberCount;
            cached.members = view.members;
            cached.places = view.memberPlaces;
            cached.secret = view.secret;
            // SetLobbyData changes the local copy before the service has seen the write, and an
            // older view would undo it. With 3 writes sent and a view that has seen 2, owner and
            // members are taken over but the data is kept until a view has seen all 3.
            if (view.writesSeen == m_dataWritesSent)
            {
                cached.data.clear();
                cached.data.insert(view.data.begin(), view.data.end());
            }
            // A view without a ticket leaves the one already held in place.
            if (!view.ticket.empty())
            {
                cached.ticket = view.ticket;
            }
            for (size_t i = 0; i < view.members.size(); ++i)
            {
                m_names[view.members[i]] = MakePersonaName(view.memberNames[i]);
            }
            m_serviceOffset = static_cast<int64_t>(view.serviceNow - Now());
            return;
        }
        break;
    }
    case LobbyMessage::LobbyList:
    {
        const uint32_t tag = reader.U32();
        const uint32_t count = reader.Count(kMaxLobbyResults, 8);
        std::vector<uint64_t> list;
        for (uint32_t i = 0; i < count && reader.Ok(); ++i)
        {
            list.push_back(reader.U64());
        }
        if (reader.Done())
        {
            // Kept under its tag until the matching event arrives; TakeEvent then makes it the
            // current list. Achievement names and leaderboard entries wait for their event in the
            // same way.
            m_lists[tag] = std::move(list);
            return;
        }
        break;
    }
    case LobbyMessage::RelayedPacket:
    {
        const uint64_t sender = reader.U64();
        std::vector<uint8_t> bytes = reader.Bytes(kMaxRelayedPacketSize);
        if (reader.Done())
        {
            Deliver(sender, std::move(bytes));
            return;
        }
        break;
    }
    case LobbyMessage::TicketCancelled:
    {
        const std::vector<uint8_t> bytes = reader.Bytes(kAuthTicketSize);
        AuthTicket ticket;
        if (reader.Done() && ReadAuthTicket(bytes.data(), static_cast<uint32_t>(bytes.size()), ticket))
        {
            // Only the service's own tickets, of the members of this game's lobby, are kept.
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            // Cancelled tickets are remembered in m_tickets, where BeginAuthSession looks them up.
            // A readable ticket that does not pass these checks is ignored and does not cost the
            // connection.
            if (IsRoomMember(ticket.holder) &&
                CheckAuthTicket(bytes.data(), size, m_serviceKey, ticket.holder, m_lobby, ServiceNow()) == kAuthSessionOk)
            {
                m_tickets.Cancel(bytes.data(), size, ServiceNow());
            }
            return;
        }
        break;
    }
    case LobbyMessage::Achievements:
    {
        const uint32_t tag = reader.U32();
        std::vector<std::string> names;
        if (ReadNames(reader, names) && reader.Done())
        {
            m_achievementAnswers[tag] = std::set<std::string>(names.begin(), names.end());
            return;
        }
        break;
    }
    case LobbyMessage::Unreadable:
    {
        uint8_t request = 0;
        uint32_t tag = 0;
        if (ReadUnreadable(message.data(), message.size(), request, tag))
        {
            TakeUnreadable(request, tag);
            return;
        }
        break;
    }
    case LobbyMessage::Entries:
    {
        uint32_t tag = 0;
        uint64_t board = 0;
        int32_t count = 0;
        std::vector<WireEntry> entries;
        if (ReadEntries(message.data(), message.size(), tag, board, count, entries))
        {
            m_boardCounts[board] = count;
            for (WireEntry& entry : entries)
            {
                entry.name = MakePersonaName(entry.name);
                m_names[entry.user] = entry.name;
            }
            // A long download comes in several messages under one tag.
            std::vector<WireEntry>& answer = m_entryAnswers[tag];
            // The limit applies to the sum of all parts under the tag, so many small messages
            // cannot exceed it either. Going over it counts as unreadable and ends in Lost.
            if (answer.size() + entries.size() > kMaxDownloadEntries)
            {
                break;
            }
            answer.insert(answer.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
            return;
        }
        break;
    }
    default:
        break;
    }
    // The service sent what this game cannot read: nothing more of it is trusted.
    ++m_refusedCount;
    Lost();
}

// Answers a request the service could not read with the failure stored for it, and drops any
// partial results already received under its tag. Tag 0 belongs to messages that have no answer,
// so nothing is left to do for them.
void NetworkPlatformServices::TakeUnreadable(uint8_t request, uint32_t tag)
{
    // A fault of this build's, not of the player's: said once, and the call it made fails now.
    if (m_unreadable++ == 0)
    {
        std::fprintf(stderr, "vellmoor: the lobby service could not read a request of type %u from this game\n",
                     static_cast<unsigned>(request));
    }
    const auto awaited = m_awaited.find(tag);
    if (tag == 0 || awaited == m_awaited.end())
    {
        return;
    }
    // Copied before the erase, which makes the iterator invalid.
    PlatformEvent answer = awaited->second;
    m_awaited.erase(awaited);
    m_lists.erase(tag);
    m_achievementAnswers.erase(tag);
    m_entryAnswers.erase(tag);
    answer.call = IsCallback(answer.id) ? 0 : tag;
    m_callbacks.Raise(answer);
}

// Takes both kinds of event: tag 0 marks a notice nobody asked for, any other tag the answer to a
// request. An answer first updates the cached state it concerns and is then raised, so that a
// handler finds the new state in the getters.
void NetworkPlatformServices::TakeEvent(uint32_t tag, PlatformEvent event)
{
    if (tag == 0)
    {
        // Notices of a lobby just left can still be on their way, so only those of the current
        // lobby pass, and only the two kinds expected without a request.
        if (event.lobby != m_lobby || m_lobby == 0 ||
            (event.id != PlatformEventId::kLobbyChatUpdate && event.id != PlatformEventId::kLobbyKicked))
        {
            return;
        }
        if (event.id == PlatformEventId::kLobbyKicked)
        {
            // Forgetting comes before raising, as ForgetLobby would otherwise drop this very
            // notice.
            ForgetLobby(m_lobby);
            m_lobby = 0;
        }
        Raise(event);
        return;
    }
    const PlatformCall call = tag;
    // An answer nobody awaits is ignored, for example one to a request that EndSession has already
    // failed. It keeps a caller from being answered twice.
    if (m_awaited.erase(call) == 0)
    {
        return;
    }
    event.call = IsCallback(event.id) ? 0 : call;
    switch (event.id)
    {
    case PlatformEventId::kLobbyCreated:
        if (event.result == kPlatformResultOk)
        {
            ForgetLobby(m_lobby);
            m_lobby = event.lobby;
        }
        break;
    case PlatformEventId::kLobbyEnter:
        // Entering the lobby the user is already in must not forget it, as that would clear its
        // members and ticket and end the peer sessions.
        if (event.result == kLobbyEnterSuccess && event.lobby != m_lobby)
        {
            ForgetLobby(m_lobby);
            m_lobby = event.lobby;
        }
        break;
    case PlatformEventId::kLobbyMatchList:
        m_lobbyList = m_lists[tag];
        m_lists.clear();
        // The count is taken from the list itself, so that indexes below it are valid in
        // GetLobbyByIndex.
        event.count = static_cast<uint32_t>(m_lobbyList.size());
        // Lobbies neither listed nor the user's own are forgotten.
        for (auto it = m_lobbies.begin(); it != m_lobbies.end();)
        {
            const bool listed = std::find(m_lobbyList.begin(), m_lobbyList.end(), it->first) != m_lobbyList.end();
            // erase returns the following element, so the loop moves on by itself in either case.
            // The user's own lobby is kept even when the search did not list it.
            it = listed || it->first == m_lobby ? std::next(it) : m_lobbies.erase(it);
        }
        break;
    case PlatformEventId::kUserStatsReceived:
        if (event.result == kPlatformResultOk)
        {
            // The service's set replaces the local one, and the names in m_offline are then put
            // back on top. They are stored again only if at least one was not yet held.
            m_achieved.Names() = m_achievementAnswers[tag];
            bool added = false;
            for (const std::string& name : m_offline)
            {
                bool held = false;
                // added stands last on purpose: in front, it would cut the expression short after
                // the first new name, and the later ones would not be set.
                added = (m_achieved.Get(name.c_str(), held) && !held && m_achieved.Set(name.c_str())) || added;
            }
            m_offline.clear();
            if (added)
            {
                StoreStats();
            }
        }
        m_achievementAnswers.erase(tag);
        break;
    case PlatformEventId::kLeaderboardFindResult:
        if (event.board != 0)
        {
            // The count is kept for GetLeaderboardEntryCount and then removed from the event.
            // Board 0 means that no board was found, so nothing is recorded.
            m_boardCounts[event.board] = static_cast<int32_t>(event.count);
        }
        event.count = 0;
        break;
    case PlatformEventId::kLeaderboardScoresDownloaded:
    {
        const uint64_t handle = m_nextDownload++;
        m_downloads[handle] = std::move(m_entryAnswers[tag]);
        m_entryAnswers.erase(tag);
        // Entries are read while their answer is handled; only the latest few stay readable.
        while (m_downloads.size() > kKeptDownloads)
        {
            // Handles only grow and the map is ordered by them, so the first element is the
            // oldest. With a ninth download the lowest handle goes, and the one just added stays
            // readable.
            m_downloads.erase(m_downloads.begin());
        }
        event.entries = handle;
        event.count = static_cast<uint32_t>(m_downloads[handle].size());
        break;
    }
    default:
        break;
    }
    m_callbacks.Raise(event);
}

void NetworkPlatformServices::Raise(const PlatformEvent& event)
{
    m_callbacks.Raise(event);
}

bool NetworkPlatformServices::Refuse()
{
    ++m_refusedCount;
    return false;
}

// Gives a request that fails on the spot a call number and an answer through m_callbacks, so the
// caller can treat it like one the service refused.
PlatformCall NetworkPlatformServices::Fail(PlatformEvent event)
{
    event.call = m_callbacks.NextCall();
    m_callbacks.Raise(event);
    return event.call;
}

// Sends a request and notes the failure to report if no answer comes. Callers must write a 32-bit
// 0 as the first field, which is overwritten here with the call number.
PlatformCall NetworkPlatformServices::Request(const PlatformEvent& failed, WireWriter& request)
{
    if (Unavailable())
    {
        return Fail(failed);
    }
    const PlatformCall call = m_callbacks.NextCall();
    // The tag is the message's first field after its type.
    std::vector<uint8_t> bytes = request.Get();
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first, behind the type byte: call 0x01020304 puts 04 03 02 01 into bytes 1
        // to 4.
        bytes[1 + static_cast<size_t>(i)] = static_cast<uint8_t>(call >> (8 * i));
    }
    // Noted before the message goes out, because the Pump below may already read the answer, and
    // TakeEvent ignores answers that are not awaited.
    m_awaited[call] = failed;
    Send(bytes);
    Pump();
    return call;
}

uint32_t NetworkPlatformServices::RegisterCallback(int32_t id, Handler handler)
{
    return m_callbacks.Register(id, std::move(handler));
}

void NetworkPlatformServices::UnregisterCallback(uint32_t registration)
{
    m_callbacks.Unregister(registration);
}

void NetworkPlatformServices::SetCallResult(PlatformCall call, Handler handler)
{
    m_callbacks.SetCallResult(call, std::move(handler));
}

void NetworkPlatformServices::CancelCallResult(PlatformCall call)
{
    m_callbacks.CancelCallResult(call);
}

// One pass of the connection: connect if due, read, judge silence and grace, ping, write, and run
// the handlers last, so that they see the state this pass has reached.
void NetworkPlatformServices::RunCallbacks()
{
    if (m_connectPending)
    {
        m_connectPending = false;
        Connect();
    }
    // What came during a long frame is read before anything is judged silent.
    Pump();
    const uint64_t now = Now();
    // Repeats a log-on that was not welcomed. A connection lost after the welcome is made again
    // further down, under m_detached; m_retryAt is 0 while no retry is planned.
    if (!m_welcomed && !m_failed && m_socket < 0 && m_retryAt != 0 && now >= m_retryAt)
    {
        Connect();
    }
    if (m_socket >= 0 && !m_failed && (!m_welcomed || m_detached) && now - m_lastHeard >= kSilenceMilliseconds)
    {
        // An attempt nobody answers (a lost handshake waits minutes on the system's clock; a
        // process that accepts and says nothing, for ever) ends as a refused one: the first
        // connection fails, a connection made again is tried anew.
        if (m_detached)
        {
            ::close(m_socket);
            m_socket = -1;
            m_channel = LobbyChannel();
            m_connecting = false;
            m_nextAttempt = now + kReconnectMilliseconds;
        }
        else
        {
            Unreached();
        }
    }
    if (m_detached)
    {
        // Once for the session lost; what is asked after goes to the next session.
        if (now - m_lostAt >= m_grace && m_session != 0)
        {
            EndSession();
        }
        // An attempt still under way has a socket and is left alone. Ending the session above does
        // not stop the attempts, so the user can come back with a new one.
        if (m_socket < 0 && now >= m_nextAttempt)
        {
            Connect();
        }
    }
    else if (m_welcomed && !m_failed)
    {
        if (now - m_lastHeard >= kSilenceMilliseconds)
        {
            Detach();
        }
        else if (now - m_lastPing >= kPingMilliseconds)
        {
            m_lastPing = now;
            Send(WireWriter(LobbyMessage::Ping).Get());
        }
    }
    // Sends what this pass has queued, such as a ping, without waiting for the next one.
    Pump();
    m_peers.Expire(Now());
    m_callbacks.Run();
}

String NetworkPlatformServices::GetServiceAddress() const
{
    // A host with a colon in it is an IPv6 address and needs brackets, or its last group could not
    // be told from the port.
    const bool bracketed = m_host.find(':') != std::string::npos;
    const std::string address = (bracketed ? "[" + m_host + "]" : m_host) + ":" + std::to_string(m_port);
    return String(address.c_str());
}

String NetworkPlatformServices::GetPersonaName() const
{
    return String(m_name.c_str());
}

String NetworkPlatformServices::GetFriendPersonaName(uint64_t user) const
{
    if (user == m_user)
    {
        return GetPersonaName();
    }
    // Names are learned from lobby views and leaderboard downloads; for a user met in neither, the
    // answer is an empty string.
    const auto found = m_names.find(user);
    return found != m_names.end() ? String(found->second.c_str()) : String();
}

// Hands out the ticket the service sent with the lobby's state; none is made here. The returned
// handle is what CancelAuthTicket expects, and 0 with a length of 0 means there is no ticket or
// the buffer is too small.
uint32_t NetworkPlatformServices::GetAuthSessionTicket(void* buffer, uint32_t capacity, uint32_t& length)
{
    length = 0;
    const auto found = m_lobbies.find(m_lobby);
    if (m_lobby == 0 || found == m_lobbies.end() || found->second.ticket.size() != kAuthTicketSize ||
        buffer == nullptr || capacity < kAuthTicketSize)
    {
        Refuse();
        return 0;
    }
    std::memcpy(buffer, found->second.ticket.data(), kAuthTicketSize);
    length = kAuthTicketSize;
    m_tickets.Issue(m_nextTicket, found->second.ticket.data());
    return m_nextTicket++;
}

// Checks a ticket locally against the service's public key, the claimed user, the current lobby
// and the service's clock, without asking the service. Success is returned and also raised as an
// event.
int32_t NetworkPlatformServices::BeginAuthSession(const void* ticket, uint32_t length, uint64_t user)
{
    // One session per user: a second ticket is refused until EndAuthSession is called or the lobby
    // is forgotten.
    if (m_authSessions.count(user) != 0)
    {
        Refuse();
        return kAuthSessionDuplicate;
    }
    int32_t answer =
        CheckAuthTicket(static_cast<const uint8_t*>(ticket), length, m_serviceKey, user, m_lobby, ServiceNow());
    // A cancelled ticket still passes the check above, so it has to be looked up separately.
    if (answer == kAuthSessionOk && m_tickets.IsCancelled(static_cast<const uint8_t*>(ticket), length))
        answer = kAuthSessionInvalidTicket;
    if (answer != kAuthSessionOk)
    {
        Refuse();
        return answer;
    }
    m_authSessions.insert(user);
    PlatformEvent response;
    response.id = PlatformEventId::kValidateAuthTicketResponse;
    response.lobby = m_lobby;
    response.user = user;
    Raise(response);
    return kAuthSessionOk;
}

void NetworkPlatformServices::EndAuthSession(uint64_t user)
{
    m_authSessions.erase(user);
}

void NetworkPlatformServices::CancelAuthTicket(uint32_t ticket)
{
    // The service tells the lobby's members, and gives this game a new ticket for its next handle.
    const std::vector<uint8_t> bytes = m_tickets.Release(ticket);
    if (bytes.empty() || !m_tickets.Cancel(bytes.data(), static_cast<uint32_t>(bytes.size()), ServiceNow()))
        return;
    for (auto& [lobby, cached] : m_lobbies)
    {
        // Without this GetAuthSessionTicket would hand out the cancelled ticket again. It now
        // returns 0 until a lobby view brings a new one.
        if (cached.ticket == bytes)
            cached.ticket.clear();
    }
    if (!m_failed)
    {
        WireWriter cancel(LobbyMessage::CancelTicket);
        cancel.Bytes(bytes.data(), bytes.size());
        Send(cancel.Get());
        Pump();
    }
}

// Packets travel through the service and only to members of the current lobby. True means the
// packet was queued, not that it arrived.
bool NetworkPlatformServices::SendP2PPacket(uint64_t receiver, const void* data, uint32_t length)
{
    if (Unavailable() || !IsRoomMember(receiver) || length > kMaxRelayedPacketSize || (data == nullptr && length != 0))
    {
        return Refuse();
    }
    WireWriter packet(LobbyMessage::Packet);
    packet.U64(receiver).Bytes(data, length);
    Send(packet.Get());
    ++m_relayedPackets;
    m_peers.MarkAccepted(receiver);
    Pump();
    return true;
}

void NetworkPlatformServices::Deliver(uint64_t sender, std::vector<uint8_t> bytes)
{
    // A packet from someone outside the lobby is dropped without being counted; one that m_peers
    // does not take counts as refused.
    if (IsRoomMember(sender) && !m_peers.Deliver(sender, std::move(bytes), Now(), m_callbacks))
    {
        Refuse();
    }
}

bool NetworkPlatformServices::IsP2PPacketAvailable(uint32_t& size)
{
    return m_peers.IsAvailable(size);
}

bool NetworkPlatformServices::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender)
{
    return m_peers.Read(buffer, capacity, length, sender);
}

bool NetworkPlatformServices::AcceptP2PSessionWithUser(uint64_t user)
{
    if (user == 0 || user == m_user)
    {
        return Refuse();
    }
    m_peers.Accept(user, Now());
    return true;
}

bool NetworkPlatformServices::CloseP2PSessionWithUser(uint64_t user)
{
    return m_peers.Close(user);
}

bool NetworkPlatformServices::IsRoomMember(uint64_t user) const
{
    const auto found = m_lobbies.find(m_lobby);
    return m_lobby != 0 && user != m_user && found != m_lobbies.end() &&
           std::find(found->second.members.begin(), found->second.members.end(), user) != found->second.members.end();
}

// Clears what holds only for a member: the member list, places, ticket, secret, peer sessions and
// ticket sessions. Owner and data stay, since the lobby may still be shown from a search. It does
// not touch m_lobby, which callers set themselves.
void NetworkPlatformServices::ForgetLobby(uint64_t lobby)
{
    if (lobby == 0)
    {
        return;
    }
    // Only notices are dropped. Events with a call number answer a request, and its caller is
    // still waiting for them.
    m_callbacks.Drop([&](const PlatformEvent& e) { return e.call == 0 && e.lobby == lobby; });
    const auto cached = m_lobbies.find(lobby);
    if (cached != m_lobbies.end())
    {
        cached->second.members.clear();
        cached->second.places.clear();
        cached->second.ticket.clear();
        cached->second.secret = 0;
    }
    m_peers.EndSessions();
    m_authSessions.clear();
}

PlatformCall NetworkPlatformServices::CreateLobby(int32_t type, int32_t maxMembers)
{
    PlatformEvent failed;
    failed.id = PlatformEventId::kLobbyCreated;
    failed.result = kPlatformResultNoConnection;
    WireWriter request(LobbyMessage::Create);
    // The 0 holds the place of the tag that Request fills in; the other requests begin in the same
    // way.
    request.U32(0).I32(type).I32(maxMembers);
    return Request(failed, request);
}

PlatformCall NetworkPlatformServices::JoinLobbyWithSecret(uint64_t lobby, uint64_t secret)
{
    PlatformEvent failed;
    failed.id = PlatformEventId::kLobbyEnter;
    failed.lobby = lobby;
    failed.result = kLobbyEnterError;
    WireWriter request(LobbyMessage::Join);
    request.U32(0).U64(lobby).U64(secret);
    return Request(failed, request);
}

bool NetworkPlatformServices::SetLobbyPlaces(uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces)
{
    // The sum must stay below kMaxLobbyMembers, which leaves at least one place over. Nothing
    // changes locally: the new places show once the service sends the lobby's state.
    if (lobby == 0 || lobby != m_lobby || GetLobbyOwner(lobby) != m_user || publicPlaces < 0 || privatePlaces < 0 ||
        publicPlaces + privatePlaces >= kMaxLobbyMembers || m_failed)
    {
        return Refuse();
    }
    Send(WireWriter(LobbyMessage::SetPlaces)
             .U64(lobby)
             .U8(static_cast<uint8_t>(publicPlaces))
             .U8(static_cast<uint8_t>(privatePlaces))
             .Get());
    Pump();
    return true;
}

bool NetworkPlatformServices::RemoveLobbyMember(uint64_t lobby, uint64_t member)
{
    // Owners cannot remove themselves this way; leaving goes through LeaveLobby. The member stays
    // in the local list until the service sends a new view.
    if (lobby == 0 || lobby != m_lobby || GetLobbyOwner(lobby) != m_user || member == m_user || m_failed)
    {
        return Refuse();
    }
    Send(WireWriter(LobbyMessage::RemoveMember).U64(lobby).U64(member).Get());
    Pump();
    return true;
}

uint64_t NetworkPlatformServices::GetLobbyInvitationSecret(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return lobby != 0 && lobby == m_lobby && found != m_lobbies.end() && found->second.owner == m_user
               ? found->second.secret
               : 0;
}

bool NetworkPlatformServices::IsLobbyMemberInvited(uint64_t lobby, uint64_t member) const
{
    const auto found = m_lobbies.find(lobby);
    if (lobby == 0 || lobby != m_lobby || found == m_lobbies.end())
    {
        return false;
    }
    const std::vector<uint64_t>& members = found->second.members;
    const auto at = std::find(members.begin(), members.end(), member);
    const size_t index = static_cast<size_t>(at - members.begin());
    // places runs parallel to members but may be shorter, so the index is tested against it too; a
    // member without a place counts as not invited.
    return at != members.end() && index < found->second.places.size() &&
           found->second.places[index] == LobbyPlace::Private;
}

void NetworkPlatformServices::LeaveLobby(uint64_t lobby)
{
    if (lobby == 0 || lobby != m_lobby)
    {
        Refuse();
        return;
    }
    // The lobby is left locally at once, without waiting for the service. Its late notices no
    // longer match m_lobby and are ignored by TakeEvent.
    ForgetLobby(lobby);
    m_lobby = 0;
    if (!Unavailable())
    {
        Send(WireWriter(LobbyMessage::Leave).U64(lobby).Get());
        Pump();
    }
}

void NetworkPlatformServices::AddRequestLobbyListStringFilter(const char* key, const char* value, int32_t comparison)
{
    LobbyFilter filter;
    filter.key = key != nullptr ? key : "";
    filter.value = value != nullptr ? value : "";
    filter.comparison = comparison;
    // A filter that is invalid or one too many is left out, and the search goes ahead without it.
    if (!IsValidLobbyFilter(filter) || m_filters.size() >= kMaxLobbyFilters)
    {
        Refuse();
        return;
    }
    m_filters.push_back(std::move(filter));
}

PlatformCall NetworkPlatformServices::RequestLobbyList()
{
    std::vector<LobbyFilter> filters;
    // The swap uses the filters up even if the request fails, so they do not leak into the next
    // search.
    filters.swap(m_filters);
    PlatformEvent failed;
    failed.id = PlatformEventId::kLobbyMatchList;
    if (Unavailable())
    {
        // The request is about to fail with no lobbies found, so the earlier list must not stay
        // readable by index.
        m_lobbyList.clear();
    }
    WireWriter request(LobbyMessage::Search);
    request.U32(0);
    WriteFilters(request, filters);
    return Request(failed, request);
}

uint64_t NetworkPlatformServices::GetLobbyByIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_lobbyList.size() ? m_lobbyList[static_cast<size_t>(index)]
                                                                          : 0;
}

String NetworkPlatformServices::GetLobbyData(uint64_t lobby, const char* key) const
{
    const auto found = m_lobbies.find(lobby);
    if (found == m_lobbies.end() || key == nullptr)
    {
        return String();
    }
    const auto value = found->second.data.find(key);
    return value != found->second.data.end() ? String(value->second.c_str()) : String();
}

// Only the owner of the current lobby may write. The change shows in GetLobbyData at once, before
// the service has confirmed it, and kLobbyMatchDrawKey cannot be set from here.
bool NetworkPlatformServices::SetLobbyData(uint64_t lobby, const char* key, const char* value)
{
    const auto found = m_lobbies.find(lobby);
    if (Unavailable() || key == nullptr || value == nullptr || lobby == 0 || lobby != m_lobby ||
        found == m_lobbies.end() || found->second.owner != m_user || !IsValidLobbyKey(key) ||
        !IsValidLobbyValue(value) || std::string(key) == kLobbyMatchDrawKey)
    {
        return Refuse();
    }
    std::map<std::string, std::string>& data = found->second.data;
    if (value[0] == '\0')
    {
        // An empty value removes the key, which GetLobbyData reports in the same way, as an empty
        // string.
        data.erase(key);
    }
    else if (data.size() - data.count(kLobbyMatchDrawKey) >= kMaxLobbyKeys && data.find(key) == data.end())
    {
        return Refuse();
    }
    else
    {
        data[key] = value;
    }
    Send(WireWriter(LobbyMessage::SetData).U64(lobby).Text(key).Text(value).Get());
    // Must go up by one for each SetData sent, as Take compares it with the writes a view has
    // seen. It is raised before Pump, which may read a view made before this write.
    ++m_dataWritesSent;
    Pump();
    return true;
}

uint64_t NetworkPlatformServices::GetLobbyOwner(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return found != m_lobbies.end() ? found->second.owner : 0;
}

int32_t NetworkPlatformServices::GetNumLobbyMembers(uint64_t lobby) const
{
    const auto found = m_lobbies.find(lobby);
    return lobby != 0 && lobby == m_lobby && found != m_lobbies.end()
               ? static_cast<int32_t>(found->second.members.size())
               : 0;
}

uint64_t NetworkPlatformServices::GetLobbyMemberByIndex(uint64_t lobby, int32_t index) const
{
    // For any lobby but the current one the member count is 0, so this test also makes sure that
    // the lobby is cached and at() cannot throw.
    if (index < 0 || index >= GetNumLobbyMembers(lobby))
    {
        return 0;
    }
    return m_lobbies.at(lobby).members[static_cast<size_t>(index)];
}

bool NetworkPlatformServices::RequestCurrentStats()
{
    if (Unavailable())
    {
        return Refuse();
    }
    PlatformEvent failed;
    failed.id = PlatformEventId::kUserStatsReceived;
    failed.user = m_user;
    failed.result = kPlatformResultFail;
    WireWriter request(LobbyMessage::RequestStats);
    request.U32(0);
    // The call number is not needed: the answer comes to the handlers registered for the event id.
    // True only means that the request was made.
    Request(failed, request);
    return true;
}

bool NetworkPlatformServices::GetAchievement(const char* name, bool& achieved) const
{
    return m_achieved.Get(name, achieved);
}

// Changes only the local set; StoreStats has to be called to send it.
bool NetworkPlatformServices::SetAchievement(const char* name)
{
    return m_achieved.Set(name) || Refuse();
}

bool NetworkPlatformServices::ClearAchievement(const char* name)
{
    return m_achieved.Clear(name) || Refuse();
}

bool NetworkPlatformServices::StoreStats()
{
    if (Unavailable())
    {
        return Refuse();
    }
    PlatformEvent failed;
    failed.id = PlatformEventId::kUserStatsStored;
    failed.user = m_user;
    failed.result = kPlatformResultFail;
    WireWriter request(LobbyMessage::StoreStats);
    // The whole set is sent, with its count first, and not just what changed, so a cleared
    // achievement is simply absent from it.
    request.U32(0).U32(static_cast<uint32_t>(m_achieved.Names().size()));
    for (const std::string& name : m_achieved.Names())
    {
        request.Text(name);
    }
    Request(failed, request);
    return true;
}

PlatformCall NetworkPlatformServices::FindLeaderboard(const char* name)
{
    PlatformEvent failed;
    failed.id = PlatformEventId::kLeaderboardFindResult;
    // Board names follow the rule for achievement names. A bad one is not sent, but the caller
    // still gets a call number and a failure answer.
    if (name == nullptr || !IsValidAchievementName(name))
    {
        Refuse();
        return Fail(failed);
    }
    WireWriter request(LobbyMessage::FindBoard);
    request.U32(0).Text(name);
    return Request(failed, request);
}

int32_t NetworkPlatformServices::GetLeaderboardEntryCount(uint64_t board) const
{
    const auto found = m_boardCounts.find(board);
    return found != m_boardCounts.end() ? found->second : 0;
}

PlatformCall NetworkPlatformServices::DownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t start,
                                                                 int32_t end)
{
    PlatformEvent failed;
    failed.id = PlatformEventId::kLeaderboardScoresDownloaded;
    failed.board = board;
    WireWriter message(LobbyMessage::Download);
    message.U32(0).U64(board).I32(request).I32(start).I32(end);
    return Request(failed, message);
}

bool NetworkPlatformServices::GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry& entry,
                                                            int32_t* details, int32_t detailCount)
{
    const auto found = m_downloads.find(entries);
    // Handles of downloads already pushed out by newer ones are refused here as well as indexes
    // out of range.
    if (found == m_downloads.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
    {
        return Refuse();
    }
    const WireEntry& stored = found->second[static_cast<size_t>(index)];
    entry.user = stored.user;
    entry.globalRank = stored.globalRank;
    entry.score = stored.score;
    // Reports how many details are stored, not how many are copied: with 5 stored and room for 3,
    // 3 are copied and detailCount is 5, so the caller can tell that some are left out.
    entry.detailCount = static_cast<int32_t>(stored.details.size());
    for (int32_t i = 0; details != nullptr && i < detailCount && static_cast<size_t>(i) < stored.details.size(); ++i)
    {
        details[i] = stored.details[static_cast<size_t>(i)];
    }
    return true;
}

PlatformCall NetworkPlatformServices::UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score,
                                                             const int32_t* details, int32_t detailCount)
{
    PlatformEvent failed;
    failed.id = PlatformEventId::kLeaderboardScoreUploaded;
    failed.board = board;
    failed.score = score;
    // Checked before the loop below reads details; a null pointer is accepted only with a count of
    // 0.
    if (detailCount < 0 || detailCount > static_cast<int32_t>(kMaxLeaderboardDetails) ||
        (details == nullptr && detailCount != 0))
    {
        Refuse();
        return Fail(failed);
    }
    WireWriter request(LobbyMessage::Upload);
    request.U32(0).U64(board).I32(method).I32(score).U32(static_cast<uint32_t>(detailCount));
    for (int32_t i = 0; i < detailCount; ++i)
    {
        request.I32(details[i]);
    }
    return Request(failed, request);
}
