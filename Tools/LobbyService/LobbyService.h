#pragma once
// The lobby service: rooms, peer packets relayed with their true sender, tickets, achievements and
// leaderboards for the games that log in to it over TCP (LobbyChannel.h), in one thread that polls
// its sockets (Poll), with the store on a worker of its own.
// Provides: log-in by key (an id's first log-in binds its key; another key is refused), the lobby
// core of the loopback twin, per-address and per-user limits (LobbyServiceLimits), named counters.
// Does not: block in Poll beyond its timeout, or trust a game's word for who sent a packet.

#include "LobbyService/LobbyStore.h"
#include "LobbyService/MatchVerifier.h"
#include "Platform/AuthTicket.h"
#include "Platform/LobbyChannel.h"
#include "Platform/LobbyCore.h"
#include "Platform/LobbyWire.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A refill rate a second and the most it holds.
struct TokenRate
{
    double perSecond = 1;
    double burst = 1;
};

struct LobbyServiceLimits
{
    uint32_t connectionsPerAddress = 5;
    uint32_t failedLoginsPerAddress = 10;
    uint64_t failedLoginBanMilliseconds = 60 * 60 * 1000;
    // First log-ins (new identities, each a row kept) from one address, an IPv6 address's /64: a
    // rate, and at most newUsersPerDay in the 24 hours from the first of them.
    TokenRate newUsers{1.0 / 60, 10};
    uint32_t newUsersPerDay = 50;
    uint64_t handshakeMilliseconds = 5000;
    // A request held back by a limit this long closes the connection.
    uint64_t heldMilliseconds = 10000;
    TokenRate create{2, 5};
    TokenRate join{4, 10};
    TokenRate search{4, 10};
    TokenRate dataWrites{50, 100};
    // 2.5 times the most one sender relayed in any second of a match played by computers
    // (docs/lobby-service.md).
    TokenRate relay{150, 150};
    // A receiver with this much unsent holds its senders back.
    uint32_t receiverBacklog = 256 * 1024;
    // A connection heard from for this long is taken as lost; each side pings well within it.
    uint64_t silenceMilliseconds = 10000;
    uint64_t pingMilliseconds = 2000;
    // A lost member stays in its lobby this long, its traffic kept up to keptBytes, for the game to
    // come back and go on; then the others hear of its departure and it is kicked.
    uint64_t graceMilliseconds = 30000;
    uint32_t keptBytes = 256 * 1024;
    // What the games have not read (the room unsent bytes take, and what was sent and not
    // acknowledged), over every connection:
    // past it the connections holding the most are cut first (closed.memory) until it is under.
    uint64_t unreadBytes = 64 * 1024 * 1024;
    // This node's number, 1 to 65535, in the high 16 bits of every lobby id it makes, so that the
    // nodes sharing one store never make the same id.
    uint16_t node = 1;
};

class LobbyService : public PlatformClock
{
public:
    using Boards = std::vector<std::string>;
    static const Boards& DefaultBoards();

    LobbyService(const TicketKeys& keys, std::unique_ptr<LobbyStore> store, LobbyServiceLimits limits = {},
                 const Boards& boards = DefaultBoards());
    ~LobbyService() override;
    LobbyService(const LobbyService&) = delete;
    LobbyService& operator=(const LobbyService&) = delete;

    // Listens on the address (an IPv4 or IPv6 literal) and port (0: one the system picks).
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    uint16_t GetPort() const { return m_port; }
    // One pass: waits up to timeout for sockets, the store or a timer, then serves what is ready.
    void Poll(int timeoutMilliseconds);
    // True when nothing is unsent, no request is held or with the store, and no socket has bytes.
    bool IsIdle();

    uint64_t NowMilliseconds() const override;
    uint64_t Count(const std::string& name) const;
    const std::map<std::string, uint64_t>& Counters() const { return m_counters; }
    // "name=value" pairs on one line.
    std::string FormatCounters() const;
    size_t GetConnectionCount() const { return m_connections.size(); }
    // Requests waiting for the store.
    size_t GetStoreQueue() const;
    // What the games had not read at the end of the last pass, over every connection.
    uint64_t GetUnreadBytes() const { return m_unread; }
    // The time each relayed packet spent in the service, from its bytes read to the copy handed to
    // the receiver's socket, since the last StartFigures: "relay.added" in FormatCounters.
    void StartFigures();

    // From now on each lobby draws the seed and turn order of its ranked matches (Platform/LobbyCore.h),
    // reading its owner's packets with the games' network key; members and owner hear each new draw
    // before the match start that made it.
    void EnableMatchDraws(uint64_t networkKey);
    // From now on ranked matches are recorded and verified, and only a verified match changes the
    // service's ratings and the boards; the network key is the games' own.
    void EnableVerification(const VerifierSettings& settings, uint64_t networkKey,
                            size_t roomBytes = MatchRecorder::kDefaultRoomBytes);
    // Verifications started and not yet concluded.
    size_t GetVerificationCount() const { return m_verifications.size(); }
    // For development only: without verification the boards take the games' uploads as they come.
    // Otherwise an unverified service answers each upload with the board's own value.
    void TakeUnverifiedUploads() { m_unverifiedUploads = true; }

private:
    struct Bucket
    {
        double tokens = 0;
        uint64_t at = 0;
    };
    // A user's limits, which outlive its connection so that connecting again does not refill them.
    struct UserBuckets
    {
        Bucket create, join, search, writes, relay;
    };
    struct Connection;
    struct AddressRecord
    {
        uint32_t connections = 0;
        uint32_t failedLogins = 0;
        // Failures count within the ban's time from the first of them.
        uint64_t firstFailure = 0;
        uint64_t bannedUntil = 0;
    };
    // What an address (an IPv6 address's /64) spent, kept while it is not all back. Its rates are a
    // user's times connectionsPerAddress, the most users it may have online at once, so that the
    // fresh identities of one address share them.
    struct SourceRecord
    {
        Bucket newUsers;
        uint32_t newToday = 0;
        uint64_t dayStart = 0;
        UserBuckets shared;
    };
    class StoreWorker;

    void Accept();
    void ReadFrom(Connection& connection);
    void WriteTo(Connection& connection);
    void Serve(Connection& connection);
    // False when the message must wait (a limit or a full receiver).
    bool Handle(Connection& connection, const std::vector<uint8_t>& message);
    void LogIn(Connection& connection, const std::vector<uint8_t>& message);
    // A token from the user's bucket and its address's (shared) one, or none.
    bool Take(Connection& connection, Bucket& bucket, Bucket UserBuckets::*shared, const TokenRate& rate,
              const char* counter);
    void Answer(Connection& connection, uint32_t tag, const PlatformEvent& event);
    void SendTo(uint64_t user, const std::vector<uint8_t>& message);
    // Each lobby's state to its members, then the notices raised: a member acting on a notice finds
    // it in its copy of the lobby (a join publishes the lobby left and the one entered together).
    void Publish(uint64_t lobby, uint64_t other = 0);
    void FlushNotices();
    LobbyView ViewFor(uint64_t lobby, uint64_t recipient);
    void Close(Connection& connection, const char* counter);
    // An online member's connection is lost: it waits for the game to come back.
    void Detach(Connection& connection, const char* counter);
    void Resume(Connection& connection, Connection& old, uint64_t peerReceived);
    void Fault(Connection& connection);
    void FailedLogIn(const std::string& address);
    void ForgetAddress(const std::string& address);
    // The limits of an address's key (SourceKey), made full when it has none.
    SourceRecord& Source(const std::string& key);
    void Timers();
    // What the poll set watches the connection for, brought up to date.
    void Interest(Connection& connection);
    Connection* Find(uint64_t serial);
    // The lobby's recording goes to verification: its match ended, or its room emptied.
    void StartVerification(uint64_t lobby);
    // Before a member leaves lobby: the recorder keeps the departure when the host has nobody left
    // to tell it to.
    void NoteDeparture(uint64_t lobby, uint64_t user);
    void CheckVerifications();
    // The match's files are kept; past the setting the oldest go.
    void KeepMatchFiles(const MatchVerification& verification);
    struct PendingUpload
    {
        uint64_t serial = 0;
        uint64_t user = 0;
        uint32_t tag = 0;
        uint64_t board = 0;
        int32_t score = 0;
        uint64_t deadline = 0;
    };
    // Answered with the service's own score and rank; the upload sets nothing.
    void AnswerUpload(const PendingUpload& upload);
    void Bump(const std::string& name) { ++m_counters[name]; }
    // Past the service's limit of unread bytes, the connections holding the most are cut.
    void CutWorstReaders();
    // The connection's socket took size bytes: the relayed packets among them are timed.
    void Sent(Connection& connection, size_t size);
    void NoteRelayAdded(uint64_t micros);

    TicketKeys m_keys;
    LobbyServiceLimits m_limits;
    Boards m_boards;
    std::unique_ptr<StoreWorker> m_store;
    LobbyCore m_lobbies;
    std::vector<std::pair<uint64_t, PlatformEvent>> m_notices;
    int m_listener = -1;
    uint16_t m_port = 0;
    // Serials from 16: the smaller keys of the poll set are the store's and the listener's.
    uint64_t m_nextSerial = 16;
    int m_epoll = -1;
    uint64_t m_lastTimers = 0;
    size_t m_heldCount = 0;
    uint64_t m_lastSweep = 0;
    std::map<uint64_t, std::unique_ptr<Connection>> m_connections;
    std::map<uint64_t, uint64_t> m_online; // user -> connection serial
    std::map<std::string, AddressRecord> m_addresses;
    std::map<std::string, SourceRecord> m_sources;
    std::map<uint64_t, UserBuckets> m_spent; // users gone with a limit not yet full again
    std::map<std::string, uint64_t> m_counters;
    std::unique_ptr<MatchRecorder> m_recorder;
    bool m_draws = false;
    uint64_t m_drawKey = 0;
    VerifierSettings m_verifier;
    struct RunningVerification
    {
        std::shared_ptr<MatchVerification> verification;
        bool withStore = false;
    };
    std::vector<RunningVerification> m_verifications;
    uint64_t m_nextVerification = 1;
    std::deque<std::pair<std::string, std::string>> m_keptMatches;
    std::vector<PendingUpload> m_pendingUploads;
    bool m_unverifiedUploads = false;
    uint64_t m_unread = 0;
    // The most unread since memory was last given back to the system, and when that was.
    uint64_t m_unreadPeak = 0;
    uint64_t m_lastTrim = 0;
    // Relay times: microseconds 0 to 999 one by one, then 1 ms to 100 ms by 100 microseconds.
    static constexpr size_t kRelayBuckets = 1000 + 990 + 1;
    std::vector<uint64_t> m_relayAdded = std::vector<uint64_t>(kRelayBuckets, 0);
    uint64_t m_relayAddedMax = 0;
};
