#pragma once
// What the online system is doing: nothing, searching for rooms, settling a pending ranked result,
// creating or joining a room, being in a room (as host or member), leaving it. The states drive the
// room manager, make the room endpoint once a lobby is reached, hand the endpoint over when the
// owner leaves during a match, and turn outcomes into hub events. Each handler's delegate is
// connected in Enter and disconnected in Exit.

#include "lobby/GameRoomManager.h"
#include "lobby/OnlineStateBase.h"
#include "lobby/RankingReport.h"

#include "Core/Delegate.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "online/GameSetup.h"

#include <cstdint>
#include <memory>

class OnlineIdleState final : public OnlineStateBase
{
public:
    using OnlineStateBase::OnlineStateBase;
    void Enter() override {}
    void Update() override {}
    void Exit() override {}
};

class OnlineSearchState final : public OnlineStateBase
{
public:
    OnlineSearchState(OnlineSystem& system, const Vector<RoomSearchEntry>& entries);
    void Enter() override;
    void Update() override {}
    void Exit() override;

private:
    void OnLobbyList(Vector<RoomListEntry>& found);

    Vector<RoomSearchEntry> m_entries;
    SharedPtr<Delegate<void(Vector<RoomListEntry>&)>> m_onLobbyList;
};

class OnlineCreateRoomState final : public OnlineStateBase
{
public:
    OnlineCreateRoomState(OnlineSystem& system, const Vector<uint8_t>& roomData, const Vector<uint8_t>& published,
                          const Vector<RoomSearchEntry>& keys);
    void Enter() override;
    void Update() override {}
    void Exit() override;

private:
    void OnLobbyCreated(bool success);

    Vector<uint8_t> m_roomData;
    Vector<uint8_t> m_published;
    Vector<RoomSearchEntry> m_keys;
    SharedPtr<Delegate<void(bool)>> m_onLobbyCreated;
};

class OnlineJoinRoomState final : public OnlineStateBase
{
public:
    OnlineJoinRoomState(OnlineSystem& system, uint64_t lobby, const Vector<uint8_t>& memberData, uint64_t secret = 0);
    void Enter() override;
    void Update() override {}
    void Exit() override;

private:
    void OnLobbyEntered(bool success);

    uint64_t m_lobby;
    uint64_t m_secret;
    Vector<uint8_t> m_memberData;
    SharedPtr<Delegate<void(bool)>> m_onLobbyEntered;
};

class OnlineInRoomState final : public OnlineStateBase
{
public:
    OnlineInRoomState(OnlineSystem& system, std::shared_ptr<ProtocolEndpoint> endpoint,
                      std::shared_ptr<RoomContext> room);
    void Enter() override;
    void Update() override;
    void Exit() override;

    ProtocolEndpoint& GetEndpoint() const { return *m_endpoint; }

private:
    void OnOwnerChanged(const LobbyMember& owner);
    void OnConnectionLost();
    void OnRemoved();

    std::shared_ptr<ProtocolEndpoint> m_endpoint;
    SharedPtr<Delegate<void(const LobbyMember&)>> m_onOwnerChanged;
    SharedPtr<Delegate<void()>> m_onConnectionLost;
    SharedPtr<Delegate<void()>> m_onRemoved;
    std::shared_ptr<RoomContext> m_room;
    // The leave state follows and leaves the lobby itself.
    bool m_handedToLeave = false;
};

class OnlineLeaveRoomState final : public OnlineStateBase
{
public:
    OnlineLeaveRoomState(OnlineSystem& system, std::shared_ptr<ProtocolEndpoint> endpoint, LeaveReason reason);
    void Enter() override;
    void Update() override {}
    void Exit() override;

private:
    void OnLobbyLeft();

    std::shared_ptr<ProtocolEndpoint> m_endpoint;
    LeaveReason m_reason;
    SharedPtr<Delegate<void()>> m_onLobbyLeft;
};

// Runs the wrapped create or join once the ranking report has finished.
class OnlineRankingFirstState final : public OnlineStateBase
{
public:
    OnlineRankingFirstState(OnlineSystem& system, const SkillRatings& ratings, OwnedPtr<OnlineState> wrapped);
    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    OwnedPtr<RankingReport> m_report;
    SkillRatings m_ratings;
    OwnedPtr<OnlineState> m_wrapped;
};
