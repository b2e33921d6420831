#pragma once
// PlatformServices for the profile's user over the lobby service (LobbyChannel.h, LobbyWire.h): one
// TCP connection, worked without blocking and without a thread inside RunCallbacks.
// Provides: what the loopback twin provides, with the lobbies held by the service. The lobby the user
// is in, the lobbies of the last list, the members' names and the user's ticket are kept here as the
// service last sent them, so the interface's readers answer at once; the owner's data writes are
// kept here at once and sent.
// The service's answers and notices become events in the order they arrive. Until the service
// welcomes the user, requests wait; when it refuses the user's key (another key holds the id), or
// the service's hello is not signed by the pinned key, BLoggedOn is false for good and every request
// fails as with no connection (GetLogOnProblem says which).
// A first log-on that does not reach the service, or that the service leaves unanswered for
// kSilenceMilliseconds, is made again after a pause: kFirstRetryMilliseconds, doubling up to
// kLongestRetryMilliseconds, for as long as the game runs; meanwhile requests fail at once
// (Unreachable). One the service closed after it was heard (a frame of the game outlasted the
// service's handshake limit) is made again after the same pauses, its requests waiting.
// Silence is judged after reading what waits, so a long frame of the game's own is not silence.
// A connection lost later (closed, or silent for kSilenceMilliseconds) is made again, and the session
// goes on where each side's records stopped, the game seeing nothing; when that takes longer than the
// service's grace, the calls under way fail and the user is kicked from its lobby
// (kickedDueToDisconnect), and a new session begins once the service is reached.
// Does not: resolve host names without blocking (a name is looked up once, at the first pass).

#include "Platform/AuthTicket.h"
#include "Platform/LobbyChannel.h"
#include "Platform/LobbyWire.h"
#include "Platform/PeerInbox.h"
#include "Platform/PlatformCallbacks.h"
#include "Platform/PlatformServices.h"
#include "Platform/StatisticsFile.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A secret key file (mode 0600) read, or made when there is none. False, with nothing made, when the
// file is not a key of what it names, others may read it (as ssh, the key is not used), or it cannot
// be read or written; error then says why.
bool LoadSecretKeyFile(const std::string& path, const char* what, TicketKeys& keys, std::string& error);
// The key pair that proves the user to the service: <folder>/identity, made at the first use.
bool LoadUserIdentity(const std::string& folder, TicketKeys& keys, std::string& error);

// The game build told at log-in: this build's unless a development tool claims another (0: this
// build's again), for the service's handling of mixed builds to be tried.
void SetClaimedBuildVersion(uint32_t build);

class NetworkPlatformServices : public PlatformServices
{
public:
    static constexpr uint64_t kSilenceMilliseconds = 10000;
    static constexpr uint64_t kPingMilliseconds = 2000;
    static constexpr uint64_t kReconnectMilliseconds = 100;
    static constexpr uint64_t kFirstRetryMilliseconds = 1000;
    static constexpr uint64_t kLongestRetryMilliseconds = 30000;

    // localAddress: the IPv4 address the connections go out from (load tests); empty for any.
    // connectNow false: the connection is made at the first RunCallbacks, for a program that does
    // long work before it pumps (the service closes a log-on not finished within its handshake
    // limit); what is asked before then waits for the welcome.
    NetworkPlatformServices(const std::string& host, uint16_t port, const TicketPublicKey& serviceKey,
                            const TicketKeys& identity, uint64_t user, const std::string& name,
                            const std::string& localAddress = std::string(), bool connectNow = true);
    ~NetworkPlatformServices() override;
    NetworkPlatformServices(const NetworkPlatformServices&) = delete;
    NetworkPlatformServices& operator=(const NetworkPlatformServices&) = delete;

    // Welcomed by the service, on a connection that is up.
    bool IsConnected() const { return m_welcomed && !m_detached; }
    // Connections made again and sessions gone on with (for tests and figures).
    uint32_t GetResumedCount() const { return m_resumed; }
    // The service refused the user, or does not hold the pinned key: for good.
    bool HasFailed() const { return m_failed; }
    // First log-on attempts made, the first included.
    uint32_t GetLogOnAttempts() const { return m_logOnAttempts; }
    uint64_t GetRefusedCount() const { return m_refusedCount; }
    // Requests the service said it could not read (logged the first time).
    uint64_t GetUnreadableCount() const { return m_unreadable; }
    // Peer packets handed to the service to relay since the start.
    uint64_t GetRelayedPacketCount() const { return m_relayedPackets; }
    // Nothing unsent, no answer awaited and no byte unread (for tests that pump until quiet).
    bool IsIdle() const;
    // Achievements earned offline: joined to the service's at the next statistics received, and
    // stored there when they add to them.
    void CarryOfflineAchievements(const std::set<std::string>& names) { m_offline = names; }
    // Milliseconds on a clock of the test's in place of the steady clock.
    void SetClockForTests(std::function<uint64_t()> clock) { m_clock = std::move(clock); }

    uint32_t RegisterCallback(int32_t id, Handler handler) override;
    void UnregisterCallback(uint32_t registration) override;
    void SetCallResult(PlatformCall call, Handler handler) override;
    void CancelCallResult(PlatformCall call) override;
    void RunCallbacks() override;

    uint64_t GetSteamID() const override { return m_user; }
    bool BLoggedOn() const override { return m_welcomed && !m_failed; }
    bool IsLoggingOn() const override { return !m_welcomed && !m_failed && m_problem == LogOnProblem::None; }
    LogOnProblem GetLogOnProblem() const override { return m_welcomed ? LogOnProblem::None : m_problem; }
    String GetServiceAddress() const override;
    String GetPersonaName() const override;
    String GetFriendPersonaName(uint64_t user) const override;
    uint32_t GetAppID() const override { return 1; }

    uint32_t GetAuthSessionTicket(void* buffer, uint32_t capacity, uint32_t& length) override;
    int32_t BeginAuthSession(const void* ticket, uint32_t length, uint64_t user) override;
    void EndAuthSession(uint64_t user) override;
    void CancelAuthTicket(uint32_t ticket) override;

    bool SendP2PPacket(uint64_t receiver, const void* data, uint32_t length) override;
    bool IsP2PPacketAvailable(uint32_t& size) override;
    bool ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender) override;
    bool AcceptP2PSessionWithUser(uint64_t user) override;
    bool CloseP2PSessionWithUser(uint64_t user) override;
    bool IsRoomMember(uint64_t user) const override;

    PlatformCall CreateLobby(int32_t type, int32_t maxMembers) override;
    PlatformCall JoinLobby(uint64_t lobby) override { return JoinLobbyWithSecret(lobby, 0); }
    PlatformCall JoinLobbyWithSecret(uint64_t lobby, uint64_t secret) override;
    void LeaveLobby(uint64_t lobby) override;
    bool SetLobbyPlaces(uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces) override;
    bool RemoveLobbyMember(uint64_t lobby, uint64_t member) override;
    uint64_t GetLobbyInvitationSecret(uint64_t lobby) const override;
    bool IsLobbyMemberInvited(uint64_t lobby, uint64_t member) const override;
    void AddRequestLobbyListStringFilter(const char* key, const char* value, int32_t comparison) override;
    PlatformCall RequestLobbyList() override;
    uint64_t GetLobbyByIndex(int32_t index) const override;
    String GetLobbyData(uint64_t lobby, const char* key) const override;
    bool SetLobbyData(uint64_t lobby, const char* key, const char* value) override;
    uint64_t GetLobbyOwner(uint64_t lobby) const override;
    int32_t GetNumLobbyMembers(uint64_t lobby) const override;
    uint64_t GetLobbyMemberByIndex(uint64_t lobby, int32_t index) const override;

    bool RequestCurrentStats() override;
    bool GetAchievement(const char* name, bool& achieved) const override;
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool StoreStats() override;

    PlatformCall FindLeaderboard(const char* name) override;
    int32_t GetLeaderboardEntryCount(uint64_t board) const override;
    PlatformCall DownloadLeaderboardEntries(uint64_t board, int32_t request, int32_t start, int32_t end) override;
    bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, LeaderboardEntry& entry, int32_t* details,
                                       int32_t detailCount) override;
    PlatformCall UploadLeaderboardScore(uint64_t board, int32_t method, int32_t score, const int32_t* details,
                                        int32_t detailCount) override;

private:
    struct CachedLobby
    {
        uint64_t owner = 0;
        uint32_t memberCount = 0;
        std::vector<uint64_t> members;
        std::vector<LobbyPlace> places;
        std::map<std::string, std::string> data;
        std::vector<uint8_t> ticket;
        uint64_t secret = 0;
    };

    uint64_t Now() const;
    uint64_t ServiceNow() const { return Now() + m_serviceOffset; }
    void Connect();
    void Pump();
    // The service refused, or is not the one pinned: for good.
    void Lost(LogOnProblem problem = LogOnProblem::Refused);
    // A first log-on that did not get through: made again after the pause, its requests failed.
    void Unreached();
    // The next first log-on attempt after the current pause, which then doubles.
    void RetryLater();
    // Requests fail at once: refused for good, or not logged on with the service not reached.
    bool Unavailable() const { return m_failed || (!m_welcomed && m_problem != LogOnProblem::None); }
    // The connection went: the session waits for the next one.
    void Detach();
    // The service closed the connection: a first log-on is tried again while attempts are left.
    void Closed();
    // The session is over: its calls fail, its lobby is left as by a kick.
    void EndSession();
    void TakeWelcome(WireReader& reader);
    // Into the channel, or kept while the connection is made again.
    void Send(const std::vector<uint8_t>& message);
    void Take(const std::vector<uint8_t>& message);
    void TakeEvent(uint32_t tag, PlatformEvent event);
    // The service could not read a request: the call it awaited fails.
    void TakeUnreadable(uint8_t request, uint32_t tag);
    // Sends a request that is answered under a new call (the call's id is its tag).
    PlatformCall Request(const PlatformEvent& failed, WireWriter& request);
    PlatformCall Fail(PlatformEvent event);
    void Raise(const PlatformEvent& event);
    bool Refuse();
    void ForgetLobby(uint64_t lobby);
    void Deliver(uint64_t sender, std::vector<uint8_t> bytes);

    std::string m_host;
    uint16_t m_port;
    std::string m_localAddress;
    TicketPublicKey m_serviceKey;
    TicketKeys m_identity;
    uint64_t m_user;
    std::string m_name;

    int m_socket = -1;
    bool m_connecting = false;
    bool m_welcomed = false;
    bool m_failed = false;
    LobbyChannel m_channel;
    int64_t m_serviceOffset = 0;
    uint64_t m_session = 0;
    ChannelSession m_saved;
    std::deque<std::vector<uint8_t>> m_away;
    bool m_detached = false;
    bool m_connectPending = false;
    // Bytes came from the service on this attempt: it was reached.
    bool m_heard = false;
    uint32_t m_logOnAttempts = 0;
    uint64_t m_retryAt = 0;
    uint64_t m_retryPause = kFirstRetryMilliseconds;
    LogOnProblem m_problem = LogOnProblem::None;
    uint64_t m_lostAt = 0;
    uint64_t m_nextAttempt = 0;
    uint64_t m_lastHeard = 0;
    std::function<uint64_t()> m_clock;
    uint64_t m_lastPing = 0;
    uint64_t m_grace = 30000;
    uint32_t m_resumed = 0;
    uint64_t m_unreadable = 0;

    PlatformCallbacks m_callbacks;
    // Calls sent and not answered: the answer each gets should the connection end.
    std::map<PlatformCall, PlatformEvent> m_awaited;
    uint64_t m_refusedCount = 0;
    uint64_t m_relayedPackets = 0;

    uint64_t m_lobby = 0;
    std::map<uint64_t, CachedLobby> m_lobbies;
    uint32_t m_dataWritesSent = 0;
    std::map<uint64_t, std::string> m_names;
    std::vector<LobbyFilter> m_filters;
    std::vector<uint64_t> m_lobbyList;
    std::map<uint32_t, std::vector<uint64_t>> m_lists;

    PeerInbox m_peers;
    std::set<uint64_t> m_authSessions;
    uint32_t m_nextTicket = 1;
    TicketLedger m_tickets;

    AchievementFlags m_achieved;
    std::set<std::string> m_offline;
    std::map<uint32_t, std::set<std::string>> m_achievementAnswers;
    std::map<uint64_t, int32_t> m_boardCounts;
    std::map<uint32_t, std::vector<WireEntry>> m_entryAnswers;
    std::map<uint64_t, std::vector<WireEntry>> m_downloads;
    uint64_t m_nextDownload = 1;
};
