#include "ServiceRig.h"

#include "Platform/LobbyChannel.h"
#include "Platform/LobbyWire.h"

#include <climits>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace
{
using LobbyCases::Create;
using LobbyCases::Join;

TEST(LobbyServiceCases, PlatformCaseTablePassesOnTheService)
{
    LobbyCases::RunTable([] { return std::make_unique<ServiceRig>(); });
}

TEST(LobbyServiceRooms, IdsAreTheNodeAndRandomBitsNotACount)
{
    LobbyServiceLimits limits;
    limits.node = 7;
    ServiceRig rig(limits);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 6; ++i)
    {
        const uint64_t lobby = Create(rig, i % 2);
        ASSERT_NE(0u, lobby);
        EXPECT_EQ(7u, lobby >> 48);
        ids.push_back(lobby);
    }
    // Counting up from any of them finds nothing: a stranger cannot guess the next room.
    for (size_t i = 1; i < ids.size(); ++i)
    {
        EXPECT_GT(std::max(ids[i], ids[i - 1]) - std::min(ids[i], ids[i - 1]), 1000u) << i;
    }
    EXPECT_EQ(kLobbyEnterDoesNotExist, Join(rig, 2, ids.back() + 1));
    EXPECT_NE(rig.User(0).GetLobbyInvitationSecret(ids[4]), rig.User(1).GetLobbyInvitationSecret(ids[5]));
}

// Two members of one lobby: 0 owns it, 1 joined.
struct RoomOfTwo
{
    // In the owner's lobby given, or one it makes.
    explicit RoomOfTwo(ServiceRig& rig, uint64_t made = 0) : rig(rig)
    {
        lobby = made != 0 ? made : Create(rig, 0);
        EXPECT_NE(0u, lobby);
        EXPECT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    }
    uint64_t Id(int index) { return rig.User(index).GetSteamID(); }
    ServiceRig& rig;
    uint64_t lobby = 0;
};

TEST(LobbyServicePackets, RelayedWithTheirSenderAndTicketsCheckAgainstTheServiceKey)
{
    ServiceRig rig;
    RoomOfTwo room(rig);
    PlatformServices& owner = rig.User(0);
    PlatformServices& member = rig.User(1);
    std::vector<PlatformEvent> requests;
    member.RegisterCallback(PlatformEventId::kP2PSessionRequest, [&](const PlatformEvent& e) { requests.push_back(e); });

    EXPECT_FALSE(owner.SendP2PPacket(rig.User(2).GetSteamID(), "x", 1)) << "not a member";
    ASSERT_TRUE(owner.SendP2PPacket(room.Id(1), "first", 5));
    ASSERT_TRUE(owner.SendP2PPacket(room.Id(1), "second", 6));
    rig.Pump();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(room.Id(0), requests[0].user);
    EXPECT_TRUE(ReadPackets(member).empty()) << "held until the session is accepted";
    ASSERT_TRUE(member.AcceptP2PSessionWithUser(room.Id(0)));
    const auto packets = ReadPackets(member);
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(std::make_pair(room.Id(0), std::string("first")), packets[0]);
    EXPECT_EQ(std::make_pair(room.Id(0), std::string("second")), packets[1]);

    // A ticket from the service proves the member to the owner; the owner's own is not the member's.
    uint8_t ticket[kAuthTicketSize];
    uint32_t length = 0;
    ASSERT_NE(0u, member.GetAuthSessionTicket(ticket, sizeof ticket, length));
    EXPECT_EQ(kAuthSessionOk, owner.BeginAuthSession(ticket, length, room.Id(1)));
    EXPECT_EQ(kAuthSessionDuplicate, owner.BeginAuthSession(ticket, length, room.Id(1)));
    uint8_t ownTicket[kAuthTicketSize];
    ASSERT_NE(0u, owner.GetAuthSessionTicket(ownTicket, sizeof ownTicket, length));
    EXPECT_EQ(kAuthSessionInvalidTicket, member.BeginAuthSession(ownTicket, length, room.Id(2)));
    ticket[20] ^= 1;
    member.EndAuthSession(room.Id(0));
    EXPECT_EQ(kAuthSessionInvalidTicket, member.BeginAuthSession(ticket, length, room.Id(1)));
    EXPECT_EQ(room.Id(0), owner.GetLobbyMemberByIndex(room.lobby, 0));
    EXPECT_STREQ("user 0", member.GetFriendPersonaName(room.Id(0)).Text());
}

// A raw game on its own socket, for the bytes no honest client sends.
class RawGame
{
public:
    // receiveBuffer: the socket's receive buffer (0: the system's), for a game that reads nothing.
    RawGame(ServiceRig& rig, uint64_t user, const TicketKeys& identity = NewKeys(), bool handshake = true,
            const std::string& name = "raw", int receiveBuffer = 0)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer != 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(rig.service->GetPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address));
        if (handshake)
        {
            EXPECT_TRUE(channel.StartGame(rig.ServiceKeys().publicKey, identity, user, 1));
            channel.SendControl(WireWriter(LobbyMessage::Hello).Text(name).U64(0).U64(0).Get());
        }
    }
    ~RawGame() { ::close(m_socket); }
    // Reads what the service sent so far (after a pump) into the channel.
    void Read()
    {
        uint8_t buffer[65536];
        ssize_t got = 0;
        while ((got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        {
            channel.Receive(buffer, static_cast<size_t>(got));
        }
        closed = closed || got == 0;
    }
    void Write(const std::vector<uint8_t>& bytes) { ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL)); }
    // As Write, for a connection the service may have closed meanwhile.
    void WriteIfOpen(const std::vector<uint8_t>& bytes)
    {
        [[maybe_unused]] const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // The channel's output so far, taken out of it.
    std::vector<uint8_t> Take()
    {
        std::vector<uint8_t> bytes = channel.Outgoing();
        channel.Consumed(bytes.size());
        return bytes;
    }
    // Sends the handshake and waits until the service welcomed the game.
    bool LogIn(ServiceRig& rig)
    {
        bool welcomed = false;
        return PumpUntil(
            [&]
            {
                rig.Step();
                Read();
                Write(Take());
            },
            [&]
            {
                std::vector<uint8_t> message;
                while (!welcomed && channel.NextMessage(message))
                {
                    welcomed = message[0] == static_cast<uint8_t>(LobbyMessage::Welcome);
                }
                if (welcomed && channel.AwaitsOwner())
                {
                    channel.Begin();
                }
                return welcomed;
            });
    }
    bool WaitClosed(ServiceRig& rig)
    {
        return PumpUntil(
                   [&]
                   {
                       rig.Step();
                       Read();
                   },
                   [&] { return closed; }) ||
               closed;
    }

    int Socket() const { return m_socket; }

    LobbyChannel channel;
    bool closed = false;

private:
    int m_socket = -1;
};

// One length-prefixed frame of the stream: its start and size in bytes.
std::vector<std::pair<size_t, size_t>> Frames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::pair<size_t, size_t>> frames;
    for (size_t at = 0; at + 2 <= bytes.size();)
    {
        const size_t length = (static_cast<size_t>(bytes[at]) << 8) | bytes[at + 1];
        frames.emplace_back(at, 2 + length);
        at += 2 + length;
    }
    return frames;
}

struct FrameCase
{
    const char* name;
    const char* counter;
    // Turns two sealed frames (each with its length) into what is sent.
    std::vector<uint8_t> (*tamper)(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);
};

std::vector<uint8_t> Join2(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LobbyServiceFaults, BadFramesCloseOnlyTheirConnectionAndAreCounted)
{
    const FrameCase cases[] = {
        {"replayed", "fault.frame", [](const auto& a, const auto&) { return Join2(a, a); }},
        {"reordered", "fault.frame", [](const auto& a, const auto& b) { return Join2(b, a); }},
        {"altered", "fault.frame",
         [](const auto& a, const auto&)
         {
             std::vector<uint8_t> bytes = a;
             bytes[bytes.size() / 2] ^= 0x40;
             return bytes;
         }},
        {"8 KiB + 1", "fault.size",
         [](const auto&, const auto&)
         {
             std::vector<uint8_t> bytes(2 + kMaxLobbyFrameSize + 1, 0);
             bytes[0] = static_cast<uint8_t>((kMaxLobbyFrameSize + 1) >> 8);
             bytes[1] = static_cast<uint8_t>(kMaxLobbyFrameSize + 1);
             return bytes;
         }},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServiceRig rig(LobbyServiceLimits{}, 2);
        RoomOfTwo room(rig);
        RawGame raw(rig, 0x0220000000000001ull);
        ASSERT_TRUE(raw.LogIn(rig));
        // Two requests the service would take, sealed but not sent.
        raw.channel.Send(WireWriter(LobbyMessage::RequestStats).U32(7).Get());
        raw.channel.Send(WireWriter(LobbyMessage::RequestStats).U32(8).Get());
        const std::vector<uint8_t> sealed = raw.Take();
        const auto frames = Frames(sealed);
        ASSERT_EQ(2u, frames.size());
        const std::vector<uint8_t> first(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(frames[0].second));
        const std::vector<uint8_t> second(sealed.begin() + static_cast<std::ptrdiff_t>(frames[1].first), sealed.end());
        raw.Write(c.tamper(first, second));
        EXPECT_TRUE(raw.WaitClosed(rig));
        EXPECT_EQ(1u, rig.service->Count(c.counter));
        // Nothing lost for the others.
        ASSERT_TRUE(rig.User(0).SendP2PPacket(room.Id(1), "still", 5));
        rig.User(1).AcceptP2PSessionWithUser(room.Id(0));
        rig.Pump();
        EXPECT_EQ(1u, ReadPackets(rig.User(1)).size());
    }
}

TEST(LobbyServiceFaults, HandshakeSignedByAnotherKeyIsRefused)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    // The game signs with a key other than the one its hello names.
    RawGame raw(rig, 0x0220000000000002ull);
    rig.Step();
    raw.Read();
    std::vector<uint8_t> hello = raw.Take();
    ASSERT_GE(hello.size(), kGameHelloSize);
    hello[100] ^= 1; // inside the signature
    raw.Write(hello);
    EXPECT_TRUE(raw.WaitClosed(rig));
    EXPECT_EQ(1u, rig.service->Count("fault.signature"));
}

TEST(LobbyServiceFaults, AGameThatOpensTheChannelButNeverSaysHelloIsClosedInTime)
{
    LobbyServiceLimits limits;
    limits.handshakeMilliseconds = 20;
    ServiceRig rig(limits, 0);
    // The sealed channel opens, but the log-in that should follow it never comes.
    RawGame raw(rig, 0x0220000000000003ull, NewKeys(), false);
    ASSERT_TRUE(raw.channel.StartGame(rig.ServiceKeys().publicKey, NewKeys(), 0x0220000000000003ull, 1));
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            raw.Read();
            const std::vector<uint8_t> bytes = raw.Take();
            if (!raw.closed && !bytes.empty())
                raw.Write(bytes);
        },
        [&] { return raw.closed; }));
    EXPECT_EQ(1u, rig.service->Count("closed.handshake"));
    EXPECT_EQ(0u, rig.service->GetConnectionCount());
}

// A game's boot before its first frame can outlast the handshake limit (several games starting at
// once on one machine): its log-on starts at the first frame's callbacks.
TEST(LobbyServiceFaults, AGameThatConnectsAtItsFirstCallbacksLogsOnAfterABootLongerThanTheHandshakeLimit)
{
    LobbyServiceLimits limits;
    limits.handshakeMilliseconds = 20;
    ServiceRig rig(limits, 0);
    NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), rig.ServiceKeys().publicKey, NewKeys(),
                                 0x0110000100000020ull, "slow boot", std::string(), false);
    EXPECT_TRUE(game.IsLoggingOn());
    // The boot: the service runs, the game does not pump.
    const auto booted = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * limits.handshakeMilliseconds);
    while (std::chrono::steady_clock::now() < booted)
        rig.service->Poll(1);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.service->Poll(1);
            game.RunCallbacks();
        },
        [&] { return !game.IsLoggingOn(); }));
    EXPECT_TRUE(game.BLoggedOn());
    EXPECT_EQ(0u, rig.service->Count("closed.handshake"));
}

// A game's clock that the test moves on: the pause before a log-on is made again costs no real time.
class GameClock
{
public:
    explicit GameClock(NetworkPlatformServices& game)
        : m_base(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count()))
    {
        game.SetClockForTests([this] { return m_base + m_offset; });
    }
    void Advance(uint64_t milliseconds) { m_offset += milliseconds; }

private:
    uint64_t m_base;
    uint64_t m_offset = 0;
};

// The pause before a first log-on is made again: 1 s, doubling up to 30 s.
uint64_t RetryPause(uint32_t attempt)
{
    return std::min(NetworkPlatformServices::kFirstRetryMilliseconds << std::min(attempt - 1, 16u),
                    NetworkPlatformServices::kLongestRetryMilliseconds);
}

// A frame of the game's (its boot, under load) that outlasts the handshake limit while its first
// log-on is under way: the service closes the log-on, and the game makes it again after a pause that
// doubles, however often it happens. What it asked meanwhile is answered once it is logged on.
TEST(LobbyServiceFaults, AFirstLogOnClosedDuringAStalledFrameIsMadeAgainAfterGrowingPauses)
{
    for (const uint32_t stalled : {1u, 7u})
    {
        SCOPED_TRACE(stalled);
        LobbyServiceLimits limits;
        limits.handshakeMilliseconds = 20;
        ServiceRig rig(limits, 0);
        NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), rig.ServiceKeys().publicKey, NewKeys(),
                                     0x0110000100000030ull + stalled, "stalls", std::string(), false);
        GameClock clock(game);
        std::vector<PlatformEvent> stats;
        game.RegisterCallback(PlatformEventId::kUserStatsReceived, [&](const PlatformEvent& e) { stats.push_back(e); });
        ASSERT_TRUE(game.RequestCurrentStats());
        game.RunCallbacks();
        for (uint32_t attempt = 1; attempt <= stalled; ++attempt)
        {
            // The stalled frame: the service runs, the game does not pump.
            ASSERT_TRUE(PumpUntil([&] { rig.service->Poll(1); },
                                  [&] { return rig.service->Count("closed.handshake") == attempt; }));
            game.RunCallbacks();
            EXPECT_TRUE(game.IsLoggingOn()) << "attempt " << attempt;
            EXPECT_EQ(LogOnProblem::None, game.GetLogOnProblem());
            clock.Advance(RetryPause(attempt) - 1);
            game.RunCallbacks();
            EXPECT_EQ(attempt, game.GetLogOnAttempts()) << "before its pause";
            clock.Advance(1);
            game.RunCallbacks();
            EXPECT_EQ(attempt + 1, game.GetLogOnAttempts());
        }
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                rig.service->Poll(1);
                game.RunCallbacks();
            },
            [&] { return !game.IsLoggingOn() && !stats.empty(); }));
        EXPECT_EQ(stalled, rig.service->Count("closed.handshake"));
        EXPECT_TRUE(game.BLoggedOn());
        ASSERT_EQ(1u, stats.size());
        EXPECT_EQ(kPlatformResultOk, stats[0].result);
    }
}

// A frame longer than the silence limit is the game's own pause, not the service's silence: what the
// service said meanwhile is read before the attempt is judged.
TEST(LobbyServiceFaults, AFrameLongerThanTheSilenceLimitDoesNotFailALogOnTheServiceAnswered)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), rig.ServiceKeys().publicKey, NewKeys(),
                                 0x0110000100000040ull, "long frame", std::string(), false);
    GameClock clock(game);
    game.RunCallbacks();
    ASSERT_TRUE(PumpUntil([&] { rig.service->Poll(1); }, [&] { return rig.service->GetConnectionCount() == 1; }));
    clock.Advance(NetworkPlatformServices::kSilenceMilliseconds + 1);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.service->Poll(1);
            game.RunCallbacks();
        },
        [&] { return !game.IsLoggingOn(); }));
    EXPECT_TRUE(game.BLoggedOn());
}

// No service where the settings point: the game says so at once and fails what it asks at once,
// tries again after pauses of 1 s doubling up to 30 s, and logs on once a service starts there.
TEST(LobbyServiceFaults, AnAbsentServiceIsReportedAtOnceAndFoundOnceItStarts)
{
    // Bound and never listening: a connection to it is refused.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length));
    const uint16_t port = ntohs(address.sin_port);
    const TicketKeys serviceKeys = NewKeys();
    NetworkPlatformServices game("127.0.0.1", port, serviceKeys.publicKey, NewKeys(), 0x0110000100000041ull,
                                 "nobody there", std::string(), false);
    EXPECT_EQ("127.0.0.1:" + std::to_string(port), game.GetServiceAddress().Text());
    // The clock stands still: a failure seen here came without a pause for another attempt.
    GameClock clock(game);
    std::vector<PlatformEvent> stats;
    game.RegisterCallback(PlatformEventId::kUserStatsReceived, [&](const PlatformEvent& e) { stats.push_back(e); });
    ASSERT_TRUE(game.RequestCurrentStats());
    EXPECT_TRUE(PumpUntil([&] { game.RunCallbacks(); }, [&] { return !game.IsLoggingOn(); }));
    EXPECT_EQ(LogOnProblem::Unreachable, game.GetLogOnProblem());
    EXPECT_FALSE(game.HasFailed());
    ASSERT_EQ(1u, stats.size());
    EXPECT_NE(kPlatformResultOk, stats[0].result);
    std::vector<PlatformEvent> lists;
    game.SetCallResult(game.RequestLobbyList(), [&](const PlatformEvent& e) { lists.push_back(e); });
    game.RunCallbacks();
    EXPECT_EQ(1u, lists.size()) << "a request while the service is away fails at once";

    // Each pause, and no attempt before it ends: 1, 2, 4, 8, 16, 30, 30 s.
    for (uint32_t attempt = 1; attempt <= 7; ++attempt)
    {
        SCOPED_TRACE(attempt);
        clock.Advance(RetryPause(attempt) - 1);
        game.RunCallbacks();
        EXPECT_EQ(attempt, game.GetLogOnAttempts());
        clock.Advance(1);
        EXPECT_TRUE(PumpUntil([&] { game.RunCallbacks(); }, [&] { return game.GetLogOnAttempts() == attempt + 1; }));
        EXPECT_TRUE(PumpUntil([&] { game.RunCallbacks(); },
                              [&] { return game.GetLogOnProblem() == LogOnProblem::Unreachable; }));
    }
    EXPECT_EQ(RetryPause(7), NetworkPlatformServices::kLongestRetryMilliseconds);

    // The service starts where the settings point; the next attempt logs on, without a restart.
    ::close(socket);
    TemporaryFolder folder;
    std::string error;
    LobbyService service(serviceKeys, OpenSqliteLobbyStore(folder / "lobby.sqlite3", error), LobbyServiceLimits{});
    ASSERT_TRUE(service.Listen("127.0.0.1", port, error)) << error;
    clock.Advance(NetworkPlatformServices::kLongestRetryMilliseconds);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            service.Poll(1);
            game.RunCallbacks();
        },
        [&] { return game.BLoggedOn(); }));
    EXPECT_EQ(LogOnProblem::None, game.GetLogOnProblem());
    ASSERT_TRUE(game.RequestCurrentStats());
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            service.Poll(1);
            game.RunCallbacks();
        },
        [&] { return stats.size() == 2; }));
    EXPECT_EQ(kPlatformResultOk, stats.back().result);
}

// A service whose key is not the one the online settings pin: said at once, and final (trying again
// would change nothing).
TEST(LobbyServiceFaults, AServiceWithAnotherKeyIsReportedAtOnceAndNotTriedAgain)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), NewKeys().publicKey, NewKeys(),
                                 0x0110000100000042ull, "other key", std::string(), false);
    GameClock clock(game);
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.service->Poll(1);
            game.RunCallbacks();
        },
        [&] { return !game.IsLoggingOn(); }));
    EXPECT_EQ(LogOnProblem::KeyMismatch, game.GetLogOnProblem());
    EXPECT_TRUE(game.HasFailed());
    clock.Advance(NetworkPlatformServices::kLongestRetryMilliseconds);
    game.RunCallbacks();
    EXPECT_EQ(1u, game.GetLogOnAttempts());
}

// What such a game asks during its boot is answered before what it asks once connected.
TEST(LobbyServiceFaults, AGameThatConnectsLaterKeepsTheOrderOfItsRequests)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    NetworkPlatformServices game("127.0.0.1", rig.service->GetPort(), rig.ServiceKeys().publicKey, NewKeys(),
                                 0x0110000100000021ull, "boot asks", std::string(), false);
    std::vector<int32_t> answers;
    game.RegisterCallback(PlatformEventId::kUserStatsStored,
                          [&](const PlatformEvent& e) { answers.push_back(e.id); });
    game.RegisterCallback(PlatformEventId::kUserStatsReceived,
                          [&](const PlatformEvent& e) { answers.push_back(e.id); });
    ASSERT_TRUE(game.SetAchievement("Achievement_A"));
    ASSERT_TRUE(game.StoreStats());
    game.RunCallbacks();
    ASSERT_TRUE(game.ClearAchievement("Achievement_A"));
    ASSERT_TRUE(game.RequestCurrentStats());
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.service->Poll(1);
            game.RunCallbacks();
        },
        [&] { return answers.size() >= 2; }));
    EXPECT_EQ(answers,
              (std::vector<int32_t>{PlatformEventId::kUserStatsStored, PlatformEventId::kUserStatsReceived}));
    bool achieved = false;
    ASSERT_TRUE(game.GetAchievement("Achievement_A", achieved));
    EXPECT_TRUE(achieved) << "the stats read back before the boot's store reached the service";
}

TEST(LobbyServiceSessions, AGameThatEndsLeavesAtOnceNotAfterTheGrace)
{
    LobbyServiceLimits limits;
    limits.graceMilliseconds = 60 * 60 * 1000;
    ServiceRig rig(limits, 3);
    RoomOfTwo room(rig);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, room.lobby));
    LobbyCases::Watch owner(rig.User(0), PlatformEventId::kLobbyChatUpdate);
    const uint64_t ended = room.Id(1);
    rig.DropGame(1);
    rig.Pump();
    ASSERT_EQ(1u, owner.seen.size());
    EXPECT_EQ(kLobbyMemberLeft, owner.seen[0].event.stateChange);
    EXPECT_EQ(ended, owner.seen[0].event.user);
    EXPECT_EQ(1u, rig.service->Count("closed.bye"));
    EXPECT_EQ(0u, rig.service->Count("detached"));
    EXPECT_EQ(2, rig.User(0).GetNumLobbyMembers(room.lobby));
}

// Only a ticket's holder cancels it: another game's cancel is refused and the ticket stays good.
TEST(LobbyServiceTickets, OnlyItsHolderCancelsATicket)
{
    ServiceRig rig(LobbyServiceLimits{}, 2);
    const uint64_t lobby = Create(rig, 0);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    uint8_t ticket[kAuthTicketSize];
    uint32_t length = 0;
    ASSERT_NE(0u, rig.User(1).GetAuthSessionTicket(ticket, sizeof ticket, length));
    RawGame other(rig, 0x0660000000000009ull);
    ASSERT_TRUE(other.LogIn(rig));
    other.channel.Send(WireWriter(LobbyMessage::CancelTicket).Bytes(ticket, length).Get());
    other.Write(other.Take());
    ASSERT_TRUE(PumpUntil([&] { rig.Step(); }, [&] { return rig.service->Count("refused.cancel") == 1; }));
    rig.Pump();
    EXPECT_EQ(0u, rig.service->Count("tickets.cancelled"));
    EXPECT_EQ(kAuthSessionOk, rig.User(0).BeginAuthSession(ticket, length, rig.User(1).GetSteamID()));
}

// A member acts on an "entered" notice at once (it opens a connection to the newcomer), so its copy
// of the lobby must list the newcomer by then: the lobby's state comes before the notice on the
// wire, whether the newcomer came from no lobby or left one to come. Read by a raw game, message by
// message, as a game whose reads split between the two sees them.
TEST(LobbyServiceNotices, AMemberHearsTheLobbyWithANewcomerBeforeTheNoticeOfIt)
{
    for (const bool fromAnotherLobby : {false, true})
    {
        SCOPED_TRACE(fromAnotherLobby ? "from another lobby" : "from no lobby");
        ServiceRig rig(LobbyServiceLimits{}, 1);
        RawGame owner(rig, 0x0660000000000003ull);
        ASSERT_TRUE(owner.LogIn(rig));
        owner.channel.Send(WireWriter(LobbyMessage::Create).U32(1).I32(kLobbyTypePublic).I32(4).Get());
        owner.Write(owner.Take());
        uint64_t lobby = 0;
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                rig.Step();
                owner.Read();
                std::vector<uint8_t> message;
                while (owner.channel.NextMessage(message))
                {
                    uint32_t tag = 0;
                    PlatformEvent event;
                    if (ReadEvent(message.data(), message.size(), tag, event) && tag == 1)
                        lobby = event.lobby;
                }
            },
            [&] { return lobby != 0; }));

        if (fromAnotherLobby)
            ASSERT_NE(0u, Create(rig, 0));
        const uint64_t newcomer = rig.User(0).GetSteamID();
        ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 0, lobby));

        owner.Read();
        std::vector<std::string> heard;
        std::vector<uint8_t> message;
        while (owner.channel.NextMessage(message))
        {
            uint32_t tag = 0;
            PlatformEvent event;
            LobbyView view;
            if (ReadLobbyView(message.data(), message.size(), view) && view.lobby == lobby)
            {
                const bool listed = std::count(view.members.begin(), view.members.end(), newcomer) != 0;
                heard.push_back(listed ? "state with newcomer" : "state");
            }
            else if (ReadEvent(message.data(), message.size(), tag, event) && event.user == newcomer &&
                     (event.stateChange & kLobbyMemberEntered) != 0)
            {
                heard.push_back("entered");
            }
        }
        EXPECT_EQ((std::vector<std::string>{"state with newcomer", "entered"}), heard);
    }
}

TEST(LobbyServiceIdentity, AnotherKeyForAnIdIsRefusedAndTheFirstStays)
{
    ServiceRig rig(LobbyServiceLimits{}, 1);
    ASSERT_TRUE(rig.Game(0).BLoggedOn());
    NetworkPlatformServices& thief = rig.AddGame(rig.Game(0).GetSteamID(), "thief");
    rig.Pump();
    EXPECT_FALSE(thief.BLoggedOn());
    // Refused is final, not a log-on to make again: callers read it as not signed in.
    EXPECT_TRUE(thief.HasFailed());
    EXPECT_FALSE(thief.IsLoggingOn());
    EXPECT_EQ(1u, rig.service->Count("refused.key"));
    const PlatformEvent answer = LobbyCases::Await(rig, thief, thief.CreateLobby(kLobbyTypePublic, 4));
    EXPECT_EQ(kPlatformResultNoConnection, answer.result);
    // The rightful owner keeps its connection.
    EXPECT_NE(0u, Create(rig, 0));
}

TEST(LobbyServiceLimitsTests, NamesAreCutAndASixthConnectionIsRefused)
{
    ServiceRig rig(LobbyServiceLimits{}, 1);
    std::string name;
    for (int i = 0; i < 33; ++i)
    {
        name += "\xC3\xA9"; // é
    }
    NetworkPlatformServices& longName = rig.AddGame(0x0330000000000001ull, name);
    rig.Pump();
    const uint64_t lobby = Create(rig, 0);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    EXPECT_EQ(name.substr(0, 64), std::string(rig.Game(0).GetFriendPersonaName(longName.GetSteamID()).Text()));
    // A game that sends the long name anyway has it cut by the service, counted.
    std::vector<std::unique_ptr<RawGame>> raws;
    raws.push_back(std::make_unique<RawGame>(rig, 0x0440000000000001ull, NewKeys(), true, name));
    ASSERT_TRUE(raws.back()->LogIn(rig));
    EXPECT_EQ(1u, rig.service->Count("refused.name"));

    // Three connections are open from 127.0.0.1; two more fill the five.
    for (int i = 1; i < 3; ++i)
    {
        raws.push_back(std::make_unique<RawGame>(rig, 0x0440000000000001ull + static_cast<uint64_t>(i)));
    }
    RawGame sixth(rig, 0x0440000000000009ull, NewKeys(), false);
    EXPECT_TRUE(sixth.WaitClosed(rig));
    EXPECT_EQ(1u, rig.service->Count("refused.connections"));
    EXPECT_EQ(5u, rig.service->GetConnectionCount());
}

// A first log-in by a raw game with the identity given: 0 when welcomed, the refusal's reason, or -1
// for a connection closed without an answer.
int TryLogIn(ServiceRig& rig, uint64_t user, const TicketKeys& identity)
{
    RawGame raw(rig, user, identity);
    int outcome = -2;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            raw.Read();
            if (!raw.closed)
                raw.Write(raw.Take());
        },
        [&]
        {
            std::vector<uint8_t> message;
            while (outcome == -2 && raw.channel.NextMessage(message))
            {
                WireReader reader(message.data(), message.size());
                const auto type = static_cast<LobbyMessage>(reader.U8());
                outcome = type == LobbyMessage::Welcome ? 0 : type == LobbyMessage::Refused ? static_cast<int>(reader.U32()) : -3;
            }
            if (outcome == -2 && raw.closed)
                outcome = -1;
            return outcome != -2;
        }));
    return outcome;
}

// New identities from one address stop at its rate or its day's cap, each counted; ids already
// bound log in whatever the limit.
TEST(LobbyServiceLimitsTests, FirstLogInsFromOneAddressStopAtTheLimit)
{
    struct Case
    {
        const char* name;
        TokenRate rate;
        uint32_t perDay;
        int attempts;
        int bound;
        const char* counter;
    };
    const LobbyServiceLimits defaults;
    const Case cases[] = {
        {"5,000 at the default rate", defaults.newUsers, defaults.newUsersPerDay, 5000,
         static_cast<int>(defaults.newUsers.burst), "refused.new.rate"},
        {"a day's cap under a fast rate", {1e6, 1e6}, 7, 50, 7, "refused.new.daily"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LobbyServiceLimits limits;
        limits.newUsers = c.rate;
        limits.newUsersPerDay = c.perDay;
        limits.connectionsPerAddress = 1000;
        ServiceRig rig(limits, 0);
        const TicketKeys identity = NewKeys();
        int welcomed = 0;
        int refused = 0;
        const uint64_t start = rig.service->NowMilliseconds();
        for (int i = 0; i < c.attempts; ++i)
        {
            const int outcome = TryLogIn(rig, 0x0990000000000001ull + static_cast<uint64_t>(i), identity);
            ASSERT_TRUE(outcome == 0 || outcome == 3) << "attempt " << i << ": " << outcome;
            welcomed += outcome == 0 ? 1 : 0;
            refused += outcome == 3 ? 1 : 0;
        }
        // The service's clock is the real one: a slow machine earns the rate's refills meanwhile.
        const double seconds = static_cast<double>(rig.service->NowMilliseconds() - start) / 1000.0;
        const int refills = c.perDay > static_cast<uint32_t>(c.bound)
                                ? static_cast<int>(seconds * c.rate.perSecond)
                                : 0;
        EXPECT_GE(welcomed, c.bound);
        EXPECT_LE(welcomed, c.bound + refills) << "in " << seconds << " s";
        EXPECT_EQ(c.attempts - welcomed, refused);
        EXPECT_EQ(static_cast<uint64_t>(welcomed), rig.service->Count("logins.new"));
        EXPECT_EQ(static_cast<uint64_t>(refused), rig.service->Count(c.counter));
        EXPECT_EQ(0, TryLogIn(rig, 0x0990000000000001ull, identity)) << "a bound id is no new identity";
        EXPECT_NE(std::string::npos, rig.service->FormatCounters().find(std::string(c.counter) + "="));
    }
}

TEST(LobbyServiceLimitsTests, FailedLogInsBarTheAddress)
{
    LobbyServiceLimits limits;
    limits.failedLoginsPerAddress = 3;
    ServiceRig rig(limits, 1);
    // Another key for the id is a failed log-in too.
    NetworkPlatformServices& thief = rig.AddGame(rig.Game(0).GetSteamID(), "thief");
    rig.Pump();
    ASSERT_TRUE(thief.HasFailed());
    for (int i = 0; i < 2; ++i)
    {
        RawGame raw(rig, 0x0880000000000001ull);
        rig.Step();
        raw.Read();
        std::vector<uint8_t> hello = raw.Take();
        ASSERT_GE(hello.size(), kGameHelloSize);
        hello[100] ^= 1;
        raw.Write(hello);
        EXPECT_TRUE(raw.WaitClosed(rig));
    }
    EXPECT_EQ(1u, rig.service->Count("banned"));
    // The rightful user from the same address is refused as well, for the ban's time.
    RawGame after(rig, 0x0880000000000002ull, NewKeys(), false);
    EXPECT_TRUE(after.WaitClosed(rig));
    EXPECT_EQ(1u, rig.service->Count("refused.banned"));
    EXPECT_TRUE(rig.Game(0).BLoggedOn()) << "a connection made before stays";
}

TEST(LobbyServiceLimitsTests, AFloodIsHeldBackAndLosesNothing)
{
    LobbyServiceLimits limits;
    limits.relay = {100, 10};
    ServiceRig rig(limits, 3);
    const uint64_t lobby = Create(rig, 0);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, lobby));
    const uint64_t flooder = rig.User(0).GetSteamID();
    const uint64_t quiet = rig.User(2).GetSteamID();
    rig.User(1).AcceptP2PSessionWithUser(flooder);
    rig.User(1).AcceptP2PSessionWithUser(quiet);
    constexpr int kPackets = 60;
    for (int i = 0; i < kPackets; ++i)
    {
        const std::string text = std::to_string(i);
        ASSERT_TRUE(rig.User(0).SendP2PPacket(rig.User(1).GetSteamID(), text.data(), static_cast<uint32_t>(text.size())));
    }
    ASSERT_TRUE(rig.User(2).SendP2PPacket(rig.User(1).GetSteamID(), "quiet", 5));
    std::vector<std::pair<uint64_t, std::string>> received;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            for (auto& packet : ReadPackets(rig.User(1)))
                received.push_back(packet);
        },
        [&] { return received.size() == kPackets + 1; }));
    EXPECT_GE(rig.service->Count("limited.relay"), 1u);
    int next = 0;
    for (const auto& [sender, text] : received)
    {
        if (sender == flooder)
        {
            EXPECT_EQ(std::to_string(next++), text) << "in order, none lost";
        }
    }
    EXPECT_EQ(kPackets, next);
    EXPECT_EQ(0u, rig.service->Count("closed.flood"));
}

// The default relay setting against the honest peak of a match played by computers (60 packets in
// one second of one sender): such a second sent at once goes through untouched; a sender past the
// burst is held back, and loses nothing.
TEST(LobbyServiceLimitsTests, TheDefaultRelayTakesAnHonestPeakAndHoldsBackMore)
{
    const LobbyServiceLimits limits;
    constexpr int kHonestPeak = 60;
    ASSERT_GE(limits.relay.perSecond, 2.0 * kHonestPeak);
    ASSERT_GE(limits.relay.burst, 2.0 * kHonestPeak);
    ServiceRig rig(limits, 2);
    RoomOfTwo room(rig);
    rig.User(1).AcceptP2PSessionWithUser(room.Id(0));
    std::vector<std::string> received;
    const auto send = [&](int from, int count)
    {
        for (int i = from; i < from + count; ++i)
        {
            const std::string text = std::to_string(i);
            ASSERT_TRUE(rig.User(0).SendP2PPacket(room.Id(1), text.data(), static_cast<uint32_t>(text.size())));
        }
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                rig.Step();
                for (auto& packet : ReadPackets(rig.User(1)))
                    received.push_back(packet.second);
            },
            [&] { return received.size() == static_cast<size_t>(from + count); }));
    };
    send(0, kHonestPeak);
    EXPECT_EQ(0u, rig.service->Count("limited.relay"));
    // Twice the burst: the bucket cannot refill that much while the service reads them.
    const int more = 2 * static_cast<int>(limits.relay.burst);
    send(kHonestPeak, more);
    EXPECT_GE(rig.service->Count("limited.relay"), 1u);
    for (int i = 0; i < static_cast<int>(received.size()); ++i)
        EXPECT_EQ(std::to_string(i), received[static_cast<size_t>(i)]) << "in order, none lost";
    EXPECT_EQ(0u, rig.service->Count("closed.flood"));
}

TEST(LobbyServiceLimitsTests, AMemberThatReadsNothingIsTakenAsLostNotTheOnesSendingToIt)
{
    LobbyServiceLimits limits;
    limits.relay = {1e6, 1e6};
    limits.receiverBacklog = 1024;
    limits.heldMilliseconds = 100;
    ServiceRig rig(limits, 2);
    RoomOfTwo room(rig);
    RawGame stalled(rig, 0x0660000000000001ull);
    ASSERT_TRUE(stalled.LogIn(rig));
    stalled.channel.Send(WireWriter(LobbyMessage::Join).U32(1).U64(room.lobby).U64(0).Get());
    stalled.Write(stalled.Take());
    rig.Pump();
    ASSERT_EQ(3, rig.User(0).GetNumLobbyMembers(room.lobby));
    // Sent to until its socket and backlog are full; it reads none of it.
    const std::string packet(kMaxRelayedPacketSize, 'p');
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.User(0).SendP2PPacket(0x0660000000000001ull, packet.data(), static_cast<uint32_t>(packet.size()));
            rig.Step();
        },
        [&] { return rig.service->Count("closed.stalled") + rig.service->Count("closed.flood") != 0; }));
    EXPECT_EQ(1u, rig.service->Count("closed.stalled"));
    EXPECT_EQ(0u, rig.service->Count("closed.flood"));
    EXPECT_TRUE(rig.Game(0).BLoggedOn());
    rig.User(1).AcceptP2PSessionWithUser(room.Id(0));
    ASSERT_TRUE(rig.User(0).SendP2PPacket(room.Id(1), "after", 5));
    rig.Pump();
    EXPECT_EQ(1u, ReadPackets(rig.User(1)).size());
}

// The one sending to a member that reads nothing is held back, unread, until that member is taken
// as lost: its pings wait unread too, and it is not closed as silent meanwhile (it was, under load:
// a game signed out mid-match). The silence limit here is shorter than the hold, longer than a ping.
TEST(LobbyServiceLimitsTests, AGameHeldBackByAStalledReceiverIsNotTakenAsSilent)
{
    LobbyServiceLimits limits;
    limits.relay = {1e6, 1e6};
    limits.receiverBacklog = 1024;
    // Silence comes well before the stalled receiver is given up, with room for a slow pass of the
    // loop below between the stalled member's pings.
    limits.silenceMilliseconds = NetworkPlatformServices::kPingMilliseconds + 5000;
    limits.heldMilliseconds = 2 * limits.silenceMilliseconds;
    ServiceRig rig(limits, 2);
    RoomOfTwo room(rig);
    // A small receive buffer: the service's own backlog fills long before it has sent much.
    RawGame stalled(rig, 0x0660000000000005ull, NewKeys(), true, "raw", 4096);
    ASSERT_TRUE(stalled.LogIn(rig));
    stalled.channel.Send(WireWriter(LobbyMessage::Join).U32(1).U64(room.lobby).U64(0).Get());
    stalled.Write(stalled.Take());
    rig.Pump();
    ASSERT_EQ(3, rig.User(0).GetNumLobbyMembers(room.lobby));
    const std::string packet(kMaxRelayedPacketSize, 'p');
    // The stalled member pings, but reads nothing.
    auto nextPing = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.User(0).SendP2PPacket(0x0660000000000005ull, packet.data(), static_cast<uint32_t>(packet.size()));
            rig.Step();
            if (std::chrono::steady_clock::now() >= nextPing)
            {
                nextPing += std::chrono::milliseconds(NetworkPlatformServices::kPingMilliseconds);
                stalled.channel.Send(WireWriter(LobbyMessage::Ping).Get());
                stalled.WriteIfOpen(stalled.Take());
            }
        },
        [&] { return rig.service->Count("closed.stalled") != 0; }))
        << rig.service->FormatCounters();
    EXPECT_GE(rig.service->Count("held.receiver"), 1u);
    EXPECT_EQ(0u, rig.service->Count("closed.silent")) << rig.service->FormatCounters();
    EXPECT_TRUE(rig.Game(0).IsConnected());
}

TEST(LobbyServiceLimitsTests, AMemberThatNeverSaysWhatItReceivedIsTakenAsLost)
{
    LobbyServiceLimits limits;
    limits.relay = {1e6, 1e6};
    ServiceRig rig(limits, 2);
    RoomOfTwo room(rig);
    constexpr uint64_t kLiar = 0x0660000000000004ull;
    RawGame liar(rig, kLiar);
    ASSERT_TRUE(liar.LogIn(rig));
    liar.channel.Send(WireWriter(LobbyMessage::Join).U32(1).U64(room.lobby).U64(0).Get());
    liar.Write(liar.Take());
    rig.Pump();
    ASSERT_EQ(3, rig.User(0).GetNumLobbyMembers(room.lobby));
    // It drains its socket but opens none of it, so its pings own to nothing new received and the
    // service would keep all it sent.
    const std::string packet(kMaxRelayedPacketSize, 'p');
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.User(0).SendP2PPacket(kLiar, packet.data(), static_cast<uint32_t>(packet.size()));
            rig.Step();
            uint8_t buffer[65536];
            ssize_t got = 0;
            while ((got = ::recv(liar.Socket(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            {
            }
            liar.closed = liar.closed || got == 0;
            liar.channel.Send(WireWriter(LobbyMessage::Ping).Get());
            const std::vector<uint8_t> ping = liar.Take();
            if (!liar.closed)
                liar.Write(ping);
        },
        [&] { return rig.service->Count("closed.unacknowledged") != 0; }));
    EXPECT_EQ(0u, rig.service->Count("closed.flood"));
    EXPECT_TRUE(rig.Game(0).BLoggedOn());
}

// Games that search and never read their answers: the service's unread bytes stay under its limit
// at the end of every pass, the worst readers are cut and counted, the others are served meanwhile,
// and once the readers are gone the memory is given back.
TEST(LobbyServiceLimitsTests, TwoHundredGamesThatNeverReadStayUnderTheServicesLimit)
{
    LobbyServiceLimits limits;
    limits.connectionsPerAddress = 1000;
    limits.newUsers = {1e6, 1e6};
    limits.newUsersPerDay = 1000000;
    limits.search = {1e6, 1e6};
    // Cut for memory, not for silence or a full backlog, however slow the run.
    limits.silenceMilliseconds = 600000;
    limits.heldMilliseconds = 600000;
    // Each reader asks for more than the limit: every one of them is cut once it is served.
    limits.unreadBytes = 256 * 1024;
    ServiceRig rig(limits, 2);
    // Each search answers the lobby with its data: some 16 KB. Written before the second member
    // comes, so that the copies the owner is sent stay within the limit until it acknowledges them.
    const uint64_t lobby = Create(rig, 0);
    for (int key = 0; key < 8; ++key)
        ASSERT_TRUE(rig.User(0).SetLobbyData(lobby, ("key" + std::to_string(key)).c_str(),
                                             std::string(kMaxLobbyValueSize, 'v').c_str()));
    rig.Pump();
    RoomOfTwo room(rig, lobby);
    constexpr int kReaders = 200;
    constexpr int kSearches = 40;
    std::vector<std::unique_ptr<RawGame>> readers;
    for (int i = 0; i < kReaders; ++i)
    {
        readers.push_back(
            std::make_unique<RawGame>(rig, 0x0770000000000001ull + static_cast<uint64_t>(i), NewKeys(), true, "silent", 4096));
        ASSERT_TRUE(readers.back()->LogIn(rig)) << i;
    }
    for (auto& reader : readers)
    {
        for (int i = 0; i < kSearches; ++i)
            reader->channel.Send(WireWriter(LobbyMessage::Search).U32(static_cast<uint32_t>(i + 1)).U32(0).Get());
        reader->Write(reader->Take());
    }
    uint64_t most = 0;
    int searched = 0;
    int relayed = 0;
    bool asking = false;
    rig.User(1).AcceptP2PSessionWithUser(room.Id(0));
    PlatformServices& other = rig.User(1);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            most = std::max(most, rig.service->GetUnreadBytes());
            // The honest games search, one search at a time, and relay throughout.
            if (rig.User(0).SendP2PPacket(room.Id(1), "y", 1))
                relayed += static_cast<int>(ReadPackets(other).size());
            if (!asking)
            {
                asking = true;
                other.SetCallResult(other.RequestLobbyList(),
                                    [&](const PlatformEvent& e)
                                    {
                                        asking = false;
                                        searched += e.count == 1 ? 1 : 0;
                                    });
            }
        },
        [&] { return rig.service->GetConnectionCount() == 2 && rig.service->Count("memory.trimmed") != 0; },
        std::chrono::seconds(300)))
        << rig.service->FormatCounters();
    EXPECT_LE(most, limits.unreadBytes);
    EXPECT_EQ(static_cast<uint64_t>(kReaders), rig.service->Count("closed.memory")) << rig.service->FormatCounters();
    EXPECT_TRUE(rig.Game(0).IsConnected() && rig.Game(1).IsConnected());
    EXPECT_GT(searched, 0);
    EXPECT_GT(relayed, 0);
}

TEST(LobbyServiceLimitsTests, OneGamesStoreRequestsWaitTheirTurnAndAllAreAnswered)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    RawGame raw(rig, 0x0660000000000002ull);
    ASSERT_TRUE(raw.LogIn(rig));
    constexpr int kRequests = 300;
    for (int i = 0; i < kRequests; ++i)
        raw.channel.Send(WireWriter(LobbyMessage::StoreStats).U32(static_cast<uint32_t>(i)).U32(0).Get());
    raw.Write(raw.Take());
    size_t most = 0;
    int answered = 0;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            most = std::max(most, rig.service->GetStoreQueue());
            raw.Read();
            std::vector<uint8_t> message;
            while (raw.channel.NextMessage(message))
                answered += message[0] == static_cast<uint8_t>(LobbyMessage::Event) ? 1 : 0;
        },
        [&] { return answered == kRequests; }));
    EXPECT_EQ(kRequests, answered);
    // The others' log-ins and requests are not queued behind the whole flood.
    EXPECT_LE(most, 8u);
}

TEST(LobbyServiceLimitsTests, ALimitSpentIsStillSpentOnTheUsersNextConnection)
{
    LobbyServiceLimits limits;
    limits.create = {0.001, 2};
    ServiceRig rig(limits, 0);
    const TicketKeys identity = NewKeys();
    constexpr uint64_t kUser = 0x0660000000000003ull;
    rig.AddGame(kUser, "again", identity);
    rig.Pump();
    EXPECT_NE(0u, Create(rig, 0));
    EXPECT_NE(0u, Create(rig, 0));
    // The game ends and starts again: a new connection, the same user.
    rig.DropGame(0);
    NetworkPlatformServices& again = rig.AddGame(kUser, "again", identity);
    rig.Pump();
    ASSERT_TRUE(again.BLoggedOn());
    uint64_t created = 0;
    again.SetCallResult(again.CreateLobby(kLobbyTypePublic, 4), [&](const PlatformEvent& e) { created = e.lobby; });
    EXPECT_TRUE(PumpUntil([&] { rig.Step(); },
                          [&] { return created != 0 || rig.service->Count("limited.create") != 0; }));
    EXPECT_EQ(0u, created);
    EXPECT_EQ(1u, rig.service->Count("limited.create"));
}

// The rates are the address's too: a fresh identity from it does not come with a full limit. Each
// user may spend the address's rate divided by connectionsPerAddress; one connection an address here.
TEST(LobbyServiceLimitsTests, AFreshIdentityFromTheSameAddressFindsTheLimitSpent)
{
    LobbyServiceLimits limits;
    limits.create = {0.001, 2};
    limits.connectionsPerAddress = 1;
    ServiceRig rig(limits, 0);
    rig.AddGame(0x0660000000000005ull, "first");
    rig.Pump();
    EXPECT_NE(0u, Create(rig, 0));
    EXPECT_NE(0u, Create(rig, 0));
    rig.DropGame(0);
    rig.Pump();
    NetworkPlatformServices& fresh = rig.AddGame(0x0660000000000006ull, "fresh");
    rig.Pump();
    ASSERT_TRUE(fresh.BLoggedOn());
    uint64_t created = 0;
    fresh.SetCallResult(fresh.CreateLobby(kLobbyTypePublic, 4), [&](const PlatformEvent& e) { created = e.lobby; });
    EXPECT_TRUE(PumpUntil([&] { rig.Step(); },
                          [&] { return created != 0 || rig.service->Count("limited.create") != 0; }));
    EXPECT_EQ(0u, created);
    EXPECT_EQ(1u, rig.service->Count("limited.create"));
}

TEST(LobbyServiceFaults, APacketClaimingAnotherSenderIsRefusedAndStampedRight)
{
    ServiceRig rig(LobbyServiceLimits{}, 2);
    RoomOfTwo room(rig);
    RawGame raw(rig, 0x0550000000000001ull);
    ASSERT_TRUE(raw.LogIn(rig));
    // A relayed packet is the service's word: from a game it is no request.
    raw.channel.Send(WireWriter(LobbyMessage::RelayedPacket).U64(room.Id(0)).Bytes("x", 1).Get());
    // Nor can a game outside the lobby reach its members.
    raw.channel.Send(WireWriter(LobbyMessage::Packet).U64(room.Id(1)).Bytes("y", 1).Get());
    raw.Write(raw.Take());
    rig.User(1).AcceptP2PSessionWithUser(room.Id(0));
    rig.Pump();
    EXPECT_EQ(1u, rig.service->Count("refused.request"));
    EXPECT_EQ(1u, rig.service->Count("refused.packet"));
    EXPECT_TRUE(ReadPackets(rig.User(1)).empty());
}

// A request that opens but does not read is answered with its type and, where it can be read, its
// tag; the connection goes on.
TEST(LobbyServiceFaults, AnUnreadableRequestIsAnsweredWithItsTypeAndTag)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> request;
        uint8_t type;
        uint32_t tag;
    };
    const auto cut = [](std::vector<uint8_t> bytes, size_t size)
    {
        bytes.resize(size);
        return bytes;
    };
    const auto longer = [](std::vector<uint8_t> bytes)
    {
        bytes.push_back(0);
        return bytes;
    };
    const Case cases[] = {
        {"a creation cut short", cut(WireWriter(LobbyMessage::Create).U32(7).I32(2).I32(4).Get(), 9), 2, 7},
        {"a join with a byte left over", longer(WireWriter(LobbyMessage::Join).U32(8).U64(1).Get()), 3, 8},
        {"a search whose tag is cut", cut(WireWriter(LobbyMessage::Search).U32(9).U32(0).Get(), 3), 6, 0},
        {"a type no game sends", {99, 1, 0, 0, 0}, 99, 0},
        {"the service's own message", WireWriter(LobbyMessage::RelayedPacket).U64(1).Bytes("x", 1).Get(), 69, 0},
        {"a second hello", WireWriter(LobbyMessage::Hello).Text("again").U64(0).U64(0).Get(), 1, 0},
    };
    ServiceRig rig(LobbyServiceLimits{}, 0);
    RawGame raw(rig, 0x0550000000000002ull);
    ASSERT_TRUE(raw.LogIn(rig));
    uint64_t refused = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        raw.channel.Send(c.request);
        raw.channel.Send(WireWriter(LobbyMessage::RequestStats).U32(100).Get());
        raw.Write(raw.Take());
        std::vector<std::vector<uint8_t>> answers;
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                rig.Step();
                raw.Read();
                std::vector<uint8_t> message;
                while (raw.channel.NextMessage(message))
                    if (message[0] != static_cast<uint8_t>(LobbyMessage::Ping))
                        answers.push_back(message);
            },
            [&] { return answers.size() >= 3 || raw.closed; }));
        ASSERT_FALSE(raw.closed);
        uint8_t type = 0;
        uint32_t tag = 0;
        ASSERT_TRUE(ReadUnreadable(answers[0].data(), answers[0].size(), type, tag));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.tag, tag);
        // The good request after it is served as ever.
        EXPECT_EQ(static_cast<uint8_t>(LobbyMessage::Achievements), answers[1][0]);
        EXPECT_EQ(static_cast<uint8_t>(LobbyMessage::Event), answers[2][0]);
        EXPECT_EQ(++refused, rig.service->Count("refused.request"));
    }
}

// A service of the test's own that answers every request of a real game as unreadable: the game's
// call fails at once, not at a time-out, and the game says so once.
TEST(LobbyServiceFaults, AGamesCallTheServiceCannotReadFailsAtOnce)
{
    const TicketKeys serviceKeys = NewKeys();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(listener, 1));
    ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    NetworkPlatformServices game("127.0.0.1", ntohs(address.sin_port), serviceKeys.publicKey, NewKeys(),
                                 0x0550000000000003ull, "faulty");
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ASSERT_GE(socket, 0);
    LobbyChannel channel;
    ASSERT_TRUE(channel.StartService(serviceKeys));
    const auto serve = [&]
    {
        game.RunCallbacks();
        uint8_t buffer[65536];
        ssize_t got = 0;
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            channel.Receive(buffer, static_cast<size_t>(got));
        std::vector<uint8_t> message;
        while (channel.NextMessage(message))
        {
            if (message[0] == static_cast<uint8_t>(LobbyMessage::Hello))
            {
                channel.SendControl(WireWriter(LobbyMessage::Welcome).U64(0).U64(5).U64(0).U8(0).U32(30000).Get());
                channel.Begin();
            }
            else if (message[0] != static_cast<uint8_t>(LobbyMessage::Ping))
            {
                channel.Send(WriteUnreadable(message.data(), message.size()));
            }
        }
        const std::vector<uint8_t>& output = channel.Outgoing();
        const ssize_t sent = ::send(socket, output.data(), output.size(), MSG_NOSIGNAL);
        if (sent > 0)
            channel.Consumed(static_cast<size_t>(sent));
    };
    ASSERT_TRUE(PumpUntil(serve, [&] { return game.IsConnected(); }));
    std::vector<PlatformEvent> answers;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i)
        game.SetCallResult(game.FindLeaderboard("Combined"), [&](const PlatformEvent& e) { answers.push_back(e); });
    const bool answered = PumpUntil(serve, [&] { return answers.size() == 2; }, std::chrono::seconds(5));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    for (const PlatformEvent& answer : answers)
        EXPECT_EQ(0, answer.result);
    EXPECT_EQ(2u, game.GetUnreadableCount());
    const size_t first = said.find("could not read a request of type 10");
    EXPECT_NE(std::string::npos, first) << said;
    EXPECT_EQ(std::string::npos, said.find("could not read", first + 1)) << "said once";
    EXPECT_TRUE(game.IsConnected()) << "one unreadable request is no reason to drop the service";
    ::close(socket);
    ::close(listener);
}

TEST(LobbyServiceStatistics, AchievementsAndBoardsThroughTheClient)
{
    ServiceRig rig(LobbyServiceLimits{}, 2);
    rig.service->TakeUnverifiedUploads(); // the boards take what the game uploads
    PlatformServices& game = rig.User(0);
    std::vector<PlatformEvent> stats;
    game.RegisterCallback(PlatformEventId::kUserStatsStored, [&](const PlatformEvent& e) { stats.push_back(e); });
    game.RegisterCallback(PlatformEventId::kUserStatsReceived, [&](const PlatformEvent& e) { stats.push_back(e); });
    ASSERT_TRUE(game.SetAchievement("Achievement_A"));
    ASSERT_TRUE(game.StoreStats());
    ASSERT_TRUE(game.ClearAchievement("Achievement_A"));
    ASSERT_TRUE(game.RequestCurrentStats());
    rig.Pump();
    ASSERT_EQ(2u, stats.size());
    EXPECT_EQ(kPlatformResultOk, stats[0].result);
    EXPECT_EQ(PlatformEventId::kUserStatsReceived, stats[1].id);
    bool achieved = false;
    ASSERT_TRUE(game.GetAchievement("Achievement_A", achieved));
    EXPECT_TRUE(achieved) << "read back from the service";

    const PlatformEvent missing = LobbyCases::Await(rig, game, game.FindLeaderboard("Nowhere"));
    EXPECT_EQ(0, missing.result);
    const PlatformEvent found = LobbyCases::Await(rig, game, game.FindLeaderboard("2-Player"));
    ASSERT_EQ(1, found.result);
    const int32_t detail = 7;
    const PlatformEvent uploaded =
        LobbyCases::Await(rig, game, game.UploadLeaderboardScore(found.board, 2, 1500, &detail, 1));
    EXPECT_EQ(1, uploaded.result);
    EXPECT_EQ(1, uploaded.globalRank);
    PlatformServices& other = rig.User(1);
    const PlatformEvent board = LobbyCases::Await(rig, other, other.FindLeaderboard("2-Player"));
    EXPECT_EQ(1, other.GetLeaderboardEntryCount(board.board));
    const PlatformEvent download =
        LobbyCases::Await(rig, other, other.DownloadLeaderboardEntries(board.board, 0, 1, 10));
    ASSERT_EQ(1u, download.count);
    LeaderboardEntry entry;
    int32_t details[1] = {};
    ASSERT_TRUE(other.GetDownloadedLeaderboardEntry(download.entries, 0, entry, details, 1));
    EXPECT_EQ(game.GetSteamID(), entry.user);
    EXPECT_EQ(1500, entry.score);
    EXPECT_EQ(7, details[0]);
    EXPECT_STREQ("user 0", other.GetFriendPersonaName(game.GetSteamID()).Text());
}
} // namespace

namespace
{
TEST(LobbyServiceBoards, AThousandRanksComeWholeAndTheFriendsViewIsTheUsersOwnEntry)
{
    TemporaryFolder storeFolder;
    std::string error;
    std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(storeFolder / "lobby.sqlite3", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->AddBoard("Combined"));
    const uint64_t handle = store->FindBoard("Combined");
    int32_t rank = 0;
    for (uint64_t user = 1; user <= 1200; ++user)
    {
        ASSERT_TRUE(store->UploadScore(handle, user, kUploadForceUpdate, static_cast<int32_t>(5000 - user), {1}, rank));
    }
    ServiceRig rig(std::move(store), LobbyServiceLimits{}, 1);
    rig.service->TakeUnverifiedUploads(); // the boards take what the game uploads
    NetworkPlatformServices& game = rig.Game(0);
    const PlatformEvent board = LobbyCases::Await(rig, game, game.FindLeaderboard("Combined"));
    ASSERT_EQ(1, board.result);
    const PlatformEvent window =
        LobbyCases::Await(rig, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardGlobal, 101, 1100));
    ASSERT_EQ(1000u, window.count) << "ten messages joined";
    LeaderboardEntry entry;
    int32_t detail = 0;
    ASSERT_TRUE(game.GetDownloadedLeaderboardEntry(window.entries, 999, entry, &detail, 1));
    EXPECT_EQ(1100, entry.globalRank);
    EXPECT_EQ(1200, game.GetLeaderboardEntryCount(board.board));

    const PlatformEvent none =
        LobbyCases::Await(rig, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardFriends, 0, 0));
    EXPECT_EQ(0u, none.count) << "no entry of the user's yet";
    const int32_t games = 3;
    ASSERT_EQ(1, LobbyCases::Await(rig, game, game.UploadLeaderboardScore(board.board, 2, 4500, &games, 1)).result);
    const PlatformEvent own =
        LobbyCases::Await(rig, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardFriends, 0, 0));
    ASSERT_EQ(1u, own.count);
    ASSERT_TRUE(game.GetDownloadedLeaderboardEntry(own.entries, 0, entry, &detail, 1));
    EXPECT_EQ(game.GetSteamID(), entry.user);
    EXPECT_EQ(501, entry.globalRank);
}

TEST(LobbyServiceBoards, BoardsAndAchievementsSurviveARestart)
{
    TemporaryFolder storeFolder;
    const TicketKeys identity = NewKeys();
    const uint64_t user = 0x0110000100000099ull;
    for (int run = 0; run < 2; ++run)
    {
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(storeFolder / "lobby.sqlite3", error);
        ASSERT_TRUE(store) << error;
        ServiceRig rig(std::move(store), LobbyServiceLimits{}, 0);
        rig.service->TakeUnverifiedUploads(); // the boards take what the game uploads
        NetworkPlatformServices& game = rig.AddGame(user, "keeper", identity);
        rig.Pump();
        const PlatformEvent board = LobbyCases::Await(rig, game, game.FindLeaderboard("3-Player"));
        ASSERT_EQ(1, board.result) << run;
        if (run == 0)
        {
            const int32_t games = 4;
            ASSERT_EQ(1, LobbyCases::Await(rig, game, game.UploadLeaderboardScore(board.board, 2, 777, &games, 1)).result);
            ASSERT_TRUE(game.SetAchievement("Achievement_IslandOfDoom"));
            ASSERT_TRUE(game.StoreStats());
            rig.Pump();
            continue;
        }
        ASSERT_TRUE(game.RequestCurrentStats());
        rig.Pump();
        bool achieved = false;
        EXPECT_TRUE(game.GetAchievement("Achievement_IslandOfDoom", achieved) && achieved);
        const PlatformEvent kept =
            LobbyCases::Await(rig, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardGlobal, 1, 10));
        ASSERT_EQ(1u, kept.count);
        LeaderboardEntry entry;
        int32_t detail = 0;
        ASSERT_TRUE(game.GetDownloadedLeaderboardEntry(kept.entries, 0, entry, &detail, 1));
        EXPECT_EQ(777, entry.score);
        EXPECT_EQ(4, detail);
    }
}
} // namespace

namespace
{
// A service that cannot verify takes no game's word for a score: the upload is answered with the
// board's own value and rank, and the board is unchanged.
TEST(LobbyServiceBoards, WithoutVerificationAnUploadIsAnsweredWithTheBoardsOwnValue)
{
    TemporaryFolder storeFolder;
    std::string error;
    std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(storeFolder / "lobby.sqlite3", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->AddBoard("Combined"));
    const uint64_t user = 0x0110000100000010ull;
    int32_t rank = 0;
    ASSERT_TRUE(store->UploadScore(store->FindBoard("Combined"), 1, kUploadForceUpdate, 1500, {4}, rank));
    ASSERT_TRUE(store->UploadScore(store->FindBoard("Combined"), user, kUploadForceUpdate, 1200, {3}, rank));
    ServiceRig rig(std::move(store), LobbyServiceLimits{}, 1);
    NetworkPlatformServices& game = rig.Game(0);
    ASSERT_EQ(user, game.GetSteamID());
    const PlatformEvent board = LobbyCases::Await(rig, game, game.FindLeaderboard("Combined"));
    const int32_t games = 9;
    const PlatformEvent answer =
        LobbyCases::Await(rig, game, game.UploadLeaderboardScore(board.board, kUploadForceUpdate, INT32_MAX, &games, 1));
    EXPECT_EQ(1, answer.result);
    EXPECT_EQ(1200, answer.score);
    EXPECT_EQ(2, answer.globalRank);
    EXPECT_EQ(1u, rig.service->Count("upload.unverified"));
    EXPECT_EQ(1u, rig.service->Count("upload.differs"));
    const PlatformEvent own =
        LobbyCases::Await(rig, game, game.DownloadLeaderboardEntries(board.board, kLeaderboardFriends, 0, 0));
    ASSERT_EQ(1u, own.count);
    LeaderboardEntry entry;
    int32_t detail = 0;
    ASSERT_TRUE(game.GetDownloadedLeaderboardEntry(own.entries, 0, entry, &detail, 1));
    EXPECT_EQ(1200, entry.score);
    EXPECT_EQ(3, detail);
}

TEST(LobbyServiceBoards, AchievementsEarnedOfflineReachTheServiceAtTheNextLogIn)
{
    ServiceRig rig(LobbyServiceLimits{}, 0);
    const TicketKeys identity = NewKeys();
    const uint64_t user = 0x0110000100000077ull;
    const auto received = [&](NetworkPlatformServices& game, const char* name)
    {
        EXPECT_TRUE(game.RequestCurrentStats());
        rig.Pump();
        bool achieved = false;
        return game.GetAchievement(name, achieved) && achieved;
    };
    {
        NetworkPlatformServices& first = rig.AddGame(user, "keeper", identity);
        rig.Pump();
        first.CarryOfflineAchievements({"Achievement_FearOfFlying"});
        EXPECT_TRUE(received(first, "Achievement_FearOfFlying")) << "joined to the service's";
        rig.DropGame(0);
    }
    NetworkPlatformServices& later = rig.AddGame(user, "keeper", identity);
    rig.Pump();
    EXPECT_TRUE(received(later, "Achievement_FearOfFlying")) << "stored on the service";
}
} // namespace
