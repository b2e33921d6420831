#pragma once
// PlatformServices for one user, on a hub that holds the lobbies (the loopback twin in tests; none
// in a run without a lobby service).
// Without a hub: rooms fail as they would with the service out of reach (kLobbyCreated with
// kPlatformResultNoConnection, kLobbyEnter with kLobbyEnterError, empty lists), no packet goes out,
// statistics and achievements answer at once from this process (and the user's data folder), and leaderboards are never found.
// Packets: a sender's packets wait at the receiver until it accepts the session (sending to a
// user accepts theirs); at most kMaxWaitingPackets wait, and they are dropped kSessionWait after the
// first arrived. Leaving a lobby ends every session and ticket check of it.

#include "Platform/AuthTicket.h"
#include "Platform/LobbyCore.h"
#include "Platform/PeerInbox.h"
#include "Platform/PlatformCallbacks.h"
#include "Platform/PlatformServices.h"
#include "Platform/StatisticsFile.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

class LocalPlatformServices;

// What the users of one platform share.
class PlatformHub : public PlatformClock
{
public:
    virtual LobbyCore& Lobbies() = 0;
    virtual LocalPlatformServices* FindUser(uint64_t user) = 0;
    virtual void SignTicket(AuthTicket& ticket, uint8_t (&out)[kAuthTicketSize]) = 0;
    virtual const TicketPublicKey& GetTicketPublicKey() const = 0;
    // The tickets cancelled by their holders, refused by every user of the hub.
    virtual TicketLedger& CancelledTickets() = 0;
    // Each packet a member sends within its lobby, before it is delivered.
    virtual void ObservePacket(uint64_t lobby, uint64_t sender, const uint8_t* data, uint32_t length) = 0;
};

class LocalPlatformServices : public PlatformServices
{
public:
    static constexpr uint32_t kAppId = 1;
    static constexpr uint32_t kMaxWaitingPackets = PeerInbox::kMaxWaitingPackets;
    static constexpr uint64_t kSessionWaitMilliseconds = PeerInbox::kSessionWaitMilliseconds;
    // Bounds what one sender can make a receiver hold.
    static constexpr uint32_t kMaxPacketSize = 1024 * 1024;

    // A user of 0 is nobody: not logged on.
    LocalPlatformServices(PlatformHub* hub, uint64_t user, const std::string& name);

    // Becomes another user (StartPlatform), forgetting everything but the hub.
    void Reset(uint64_t user, const std::string& name);
    // The service refuses this identity: BLoggedOn is false.
    void SetRefused(bool refused) { m_refused = refused; }
    // Achievements read from the file now and written to it by StoreStats (StatisticsFile.h). A
    // damaged file is set aside and said on standard error; without a file they live in this process.
    void KeepStatisticsIn(const std::string& path);
    const std::set<std::string>& GetAchievedNames() const { return m_achieved.Names(); }
    uint64_t GetRefusedCount() const { return m_refusedCount; }
    uint32_t GetWaitingPacketCount(uint64_t sender) const;

    uint32_t RegisterCallback(int32_t id, Handler handler) override;
    void UnregisterCallback(uint32_t registration) override;
    void SetCallResult(PlatformCall call, Handler handler) override;
    void CancelCallResult(PlatformCall call) override;
    void RunCallbacks() override;

    uint64_t GetSteamID() const override { return m_user; }
    bool BLoggedOn() const override { return m_user != 0 && !m_refused; }
    bool HasLobbyService() const override { return m_hub != nullptr; }
    String GetPersonaName() const override;
    String GetFriendPersonaName(uint64_t user) const override;
    uint32_t GetAppID() const override { return kAppId; }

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

    // The hub's side: a notice or a packet for this user.
    void Raise(const PlatformEvent& event);
    bool Deliver(uint64_t sender, const uint8_t* data, uint32_t length);

private:
    uint64_t CurrentLobby() const;
    PlatformCall Answer(PlatformEvent event);
    bool Refuse();
    // Statistics live in this process: received and stored at the next RunCallbacks.
    bool AnswerStatistics(int32_t id);
    // Drops what belongs to a lobby the user leaves: its queued notices, sessions and ticket checks.
    void ForgetLobby(uint64_t lobby);
    void ExpireWaitingSessions();

    PlatformHub* m_hub;
    uint64_t m_user = 0;
    std::string m_name;
    bool m_refused = false;
    uint64_t m_refusedCount = 0;

    PlatformCallbacks m_callbacks;
    PeerInbox m_peers;
    std::set<uint64_t> m_authSessions;
    uint32_t m_nextTicket = 1;
    TicketLedger m_tickets;

    std::vector<LobbyFilter> m_filters;
    std::vector<uint64_t> m_lobbyList;
    AchievementFlags m_achieved;
    std::string m_statisticsPath;
};

// Cut to kMaxPersonaCodePoints code points; empty when the text is not UTF-8 or holds control
// characters.
std::string MakePersonaName(const std::string& text);
