#pragma once
// Platform lobbies as game rooms: creating, joining, searching and leaving a lobby, its members and
// owner, its published set-up text and search keys, and the room list searches fill. Answers and
// member changes arrive as the lobby signals, inside the platform's RunCallbacks; notices of any
// other lobby than the current one are ignored. It is the endpoints' roster of the room.
// Main thread only.

#include "net/ProtocolEndpoint.h"
#include "net/RoomRoster.h"

#include "Core/Signal.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "Platform/PlatformServices.h"
#include "online/GameSetup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

struct LobbyMember
{
    WideString name;
    uint64_t id = 0;
    bool local = false;

    RosterMember AsRoster() const { return RosterMember{id, name}; }
};

// A room found by a search: its lobby and its published set-up bytes.
struct RoomListEntry
{
    uint64_t lobby = 0;
    Vector<uint8_t> bytes;
};

// The text form of a search entry: the lobby key, its value and the platform's comparison.
struct LobbyKeyText
{
    std::string key;
    std::string value;
    int32_t comparison = kLobbyCompareEqual;
};

// Every byte as three decimal digits.
std::string EncodeRoomDataText(const uint8_t* bytes, std::size_t count);
// False, leaving bytes empty, for a text that is not whole groups of three digits of at most 255.
bool DecodeRoomDataText(const std::string& text, Vector<uint8_t>& bytes);
// "SearchableKey<key>" = "<value>" as unsigned 32-bit decimals; comparison 1 at most, 2 at least,
// anything else equal.
Vector<LobbyKeyText> BuildLobbyKeyTexts(const Vector<RoomSearchEntry>& entries);

class GameRoomManager final : public RoomRoster
{
public:
    static constexpr const char* kRoomDataKey = "ExternalGameRoomData";

    explicit GameRoomManager(PlatformServices& services);
    ~GameRoomManager() override;
    GameRoomManager(const GameRoomManager&) = delete;
    GameRoomManager& operator=(const GameRoomManager&) = delete;

    // A new public lobby of four; the keys are written once it exists. Drops a pending create.
    void Create(const Vector<RoomSearchEntry>& keys);
    // Drops a pending join. The secret (0: none) is the invitation's.
    void Join(uint64_t lobby, uint64_t secret = 0);
    // The owner's: how many others the lobby takes, in public and private places.
    void SetPlaces(int32_t publicPlaces, int32_t privatePlaces);
    // The secret the owner's invitations carry; 0 for a member.
    uint64_t GetInvitationSecret() const;
    // Whether the member took a private place with the invitation's secret.
    bool IsInvited(uint64_t id) const;
    // The entries become filters of one lobby list request; drops a pending search.
    void Search(const Vector<RoomSearchEntry>& entries);
    // LobbyLeft is raised before it returns.
    void Leave();
    void SetRoomKeys(const Vector<RoomSearchEntry>& entries);

    uint64_t GetLobby() const { return m_lobby; }
    const Vector<LobbyMember>& GetMembers() const { return m_members; }
    bool IsLocalUserOwner() const;
    bool IsLocalMemberPresent() const;

    // The endpoint of the room the user is in, or null.
    ProtocolEndpoint* GetEndpoint() const { return m_endpoint.lock().get(); }
    void SetEndpoint(std::weak_ptr<ProtocolEndpoint> endpoint) { m_endpoint = std::move(endpoint); }

    const Vector<RoomListEntry>& GetRoomList() const { return m_roomList; }
    void AppendRoomList(Vector<RoomListEntry>& entries);
    void ClearRoomList() { m_roomList.Resize(0); }

    SignalBase<const LobbyMember&>& LobbyMemberJoined() { return m_memberJoined; }
    SignalBase<const LobbyMember&>& LobbyMemberLeft() { return m_memberLeft; }
    SignalBase<bool>& LobbyCreated() { return m_created; }
    SignalBase<bool>& LobbyEntered() { return m_entered; }
    SignalBase<Vector<RoomListEntry>&>& LobbyListReceived() { return m_listReceived; }
    SignalBase<>& LobbyLeft() { return m_left; }
    SignalBase<const LobbyMember&>& LobbyOwnerChanged() { return m_ownerChanged; }
    SignalBase<>& LobbyConnectionLost() { return m_connectionLost; }
    // The owner put the local user out of the lobby.
    SignalBase<>& LobbyRemoved() { return m_removed; }

    // The roster the endpoints read.
    bool HasMember(uint64_t id) const override;
    RosterMember GetOwner() const override;
    RosterMember FindLocalMember() const override;
    void SetRoomDataBytes(const Vector<uint8_t>& bytes) override;
    void SetRoomKeys(const Vector<std::pair<std::string, std::string>>& keys) override;
    void RemoveFromRoom(uint64_t id) override;
    std::string GetMatchDraw() const override;
    void ConnectMemberJoined(const MemberListener& listener) override { m_rosterJoined.Connect(listener); }
    void DisconnectMemberJoined(const MemberListener& listener) override { m_rosterJoined.Disconnect(listener); }
    void ConnectMemberLeft(const MemberListener& listener) override { m_rosterLeft.Connect(listener); }
    void DisconnectMemberLeft(const MemberListener& listener) override { m_rosterLeft.Disconnect(listener); }

private:
    void OnRoomCreated(const PlatformEvent& event);
    void OnRoomEntered(const PlatformEvent& event);
    void OnRoomList(const PlatformEvent& event);
    void OnMembersChanged(const PlatformEvent& event);
    void OnKicked(const PlatformEvent& event);
    // Cancels the pending call of a kind and waits for the new one.
    void Await(PlatformCall& slot, PlatformCall call, void (GameRoomManager::*handler)(const PlatformEvent&));
    const LobbyMember* FindMember(uint64_t id) const;
    LobbyMember LocalRecord() const;

    PlatformServices& m_services;
    Vector<RoomListEntry> m_roomList;
    std::weak_ptr<ProtocolEndpoint> m_endpoint;
    Vector<LobbyMember> m_members;
    Signal<const LobbyMember&> m_memberJoined;
    Signal<const LobbyMember&> m_memberLeft;
    Signal<bool> m_created;
    Signal<bool> m_entered;
    Signal<Vector<RoomListEntry>&> m_listReceived;
    Signal<> m_left;
    Signal<const LobbyMember&> m_ownerChanged;
    Signal<> m_connectionLost;
    Signal<> m_removed;
    Signal<const RosterMember&> m_rosterJoined;
    Signal<const RosterMember&> m_rosterLeft;
    uint32_t m_membersChangedRegistration = 0;
    uint32_t m_kickedRegistration = 0;
    PlatformCall m_listCall = 0;
    PlatformCall m_createCall = 0;
    PlatformCall m_enterCall = 0;
    uint64_t m_lobby = 0;
    uint64_t m_owner = 0;
    Vector<RoomSearchEntry> m_roomKeys;
};
