#pragma once
// The one object through which the game, the match and the menus use online play. Operations
// return at once; every outcome arrives later as an event of its hub, from its Update or from a
// platform callback. It owns the hub, the room manager and the session of online states, and finds
// the room endpoint through the manager. In-room operations outside a room do nothing but say so.
// Main thread only.

#include "lobby/GameRoomManager.h"
#include "lobby/Leaderboards.h"
#include "lobby/PendingRankingFile.h"
#include "lobby/RoomSeats.h"

#include "Core/ByteReader.h"
#include "Core/OwnedPtr.h"
#include "Core/Vector.h"
#include "Platform/PlatformServices.h"
#include "net/OnlineSession.h"
#include "net/ProtocolEndpoint.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "online/RoomSetupSender.h"
#include "online/SkillRating.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class HostRoomEndpoint;

// A room of the list: its published set-up bytes (null data when there are none; valid until the
// list changes) and its lobby.
struct RoomListEntryView
{
    ByteReader reader;
    uint64_t lobby = 0;
};

class OnlineSystem : public SeatLink
{
public:
    // The record each room reached gets, with the peer stacks it makes.
    using RoomContextMaker = std::function<std::shared_ptr<RoomContext>()>;

    // On the process's platform services and clock.
    OnlineSystem();
    OnlineSystem(PlatformServices& services, RoomContextMaker makeRoom);
    ~OnlineSystem() override;
    OnlineSystem(const OnlineSystem&) = delete;
    OnlineSystem& operator=(const OnlineSystem&) = delete;

    // Runs the current state and with it the room's traffic; nothing while switched off (a match
    // start waits to be built). Platform callbacks still reach the manager meanwhile.
    virtual void Update(float seconds);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // Logged on to the online service.
    bool IsSignedIn() const { return m_services != nullptr && m_services->BLoggedOn(); }
    OnlineEventHub& GetEventHub() { return *m_hub; }
    GameRoomManager& GetGameRoomManager() { return *m_manager; }
    OnlineSession& GetOnlineSession() { return *m_session; }
    std::shared_ptr<RoomContext> MakeRoomContext() const { return m_makeRoom(); }

    // Results are added to the room list and announced by RoomListUpdated.
    void SearchRooms(const Vector<RoomSearchEntry>& entries);
    uint32_t GetRoomCount() const;
    // An index outside the list gives an empty view.
    RoomListEntryView GetRoomListEntry(int32_t index) const;
    void ClearRoomList();

    // Both settle a waiting ranked result first. An index outside the list joins nothing.
    void CreateRoom(const Vector<uint8_t>& roomData, const Vector<uint8_t>& published,
                    const Vector<RoomSearchEntry>& keys);
    void JoinRoomByIndex(const Vector<uint8_t>& memberData, int32_t index);
    // The secret (0: none) is the invitation's.
    void JoinRoom(uint64_t lobby, const Vector<uint8_t>& memberData, uint64_t secret = 0);

    // Acted on in the session's next update: RoomLeft once the lobby is left.
    virtual void LeaveRoom();
    // The owner's published set-up and search keys; a member's call does nothing.
    void PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>& entries) override;
    void SetRoomPlaces(int32_t publicPlaces, int32_t privatePlaces) override;
    bool IsInvitedMember(uint64_t member) const override;
    // The room's lobby and the secret its invitations carry; both 0 unless the local user owns a room.
    uint64_t GetInvitationLobby() const;
    uint64_t GetInvitationSecret() const;
    void SendRoomData(const Vector<uint8_t>& bytes);
    void SendMemberData(const Vector<uint8_t>& bytes, bool replyRequested) override;
    // Kept as the local user's own data, or sent to that member.
    void SendSlotData(uint64_t member, const Vector<uint8_t>& bytes) override;
    // Whether this member keeps a sequenced message of that channel the host has not acknowledged:
    // what the host relays meanwhile it ordered before that message. False on the host.
    bool HasUnacknowledgedSequenced(uint32_t channel) const;
    // Channel 0 match event packets, 1 the post-game notice; nothing, and the counter kept, while the
    // local user has no member record.
    virtual void SendSequenced(uint32_t channel, const void* bytes, size_t size);
    // The host's operations; on a member's endpoint they do nothing. StartMatch is true when the
    // start is ranked and the lobby draws its seed and turn order: the host then starts its match
    // only on the MatchStarted event that brings them, as a member does.
    bool StartMatch(const Vector<uint8_t>& data);
    void EndMatch();
    void RemoveMember(uint64_t member);

    // The local player's ratings as "00001.bin" holds them, and one of them saved there.
    SkillRatings GetLocalSkillRatings() const override;
    void SetLocalSkillRating(uint32_t board, const SkillRating& rating);
    WideString GetLocalPlayerName() const override;
    uint64_t GetLocalId() const;
    // A lobby service is reached and has taken the user: rooms, boards and rankings can work.
    bool IsLobbyServiceReached() const;
    // A new, idle file owned by the caller.
    PendingRankingFile* CreatePendingRankingFile() { return new PendingRankingFile(); }
    // New objects owned by the caller, on this system's platform services and board handles.
    LeaderboardDownload* CreateScoreboardRequest();
    LeaderboardRequest* CreateScoreUpload(uint32_t board, int32_t score, int32_t detail);
    LeaderboardContext GetLeaderboardContext();
    // Where the leaderboards' timers come from (tests script them); the real clock otherwise.
    void SetStopwatches(StopwatchSource& stopwatches) { m_stopwatches = &stopwatches; }

private:
    // The current endpoint, or null with a log line naming the operation.
    ProtocolEndpoint* EndpointFor(const char* operation) const;
    HostRoomEndpoint* HostEndpointFor(const char* operation) const;

    OwnedPtr<OnlineEventHub> m_hub;
    OwnedPtr<GameRoomManager> m_manager;
    OwnedPtr<OnlineSession> m_session;
    RoomContextMaker m_makeRoom;
    bool m_enabled = true;
    PlatformServices* m_services;
    StopwatchSource* m_stopwatches;
    LeaderboardHandles m_boardHandles;
};
