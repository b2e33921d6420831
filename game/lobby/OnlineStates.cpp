/*
 * Asks the room manager to search, create, join or leave, and acts when its signal answers. A
 * create or join that succeeds builds a room context and an endpoint and passes both to the
 * in-room state; one that fails raises its error and goes idle. In the room, a lost connection, a
 * removal or an owner lost outside a match only records a leave request on the endpoint. The next
 * update passes that to the leave state, which goes idle before it tells the hub the outcome.
 */
#include "lobby/OnlineStates.h"

#include "lobby/OnlineSystem.h"
#include "net/HostRoomEndpoint.h"
#include "net/JoinedRoomEndpoint.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "online/RoomSetupSender.h"

#include <cstdio>
#include <utility>

namespace
{
void RaiseError(OnlineEventHub& hub, OnlineError code)
{
    hub.Event<OnlineEvent::Error>().Emit(static_cast<int32_t>(code));
}
} // namespace

OnlineSearchState::OnlineSearchState(OnlineSystem& system, const Vector<RoomSearchEntry>& entries)
    : OnlineStateBase(system), m_entries(entries), m_onLobbyList(MakeDelegate(this, &OnlineSearchState::OnLobbyList))
{
}

void OnlineSearchState::Enter()
{
    // Connected before the request, so an answer given inside Search itself would still be heard.
    GetGameRoomManager().LobbyListReceived().Connect(m_onLobbyList);
    GetGameRoomManager().Search(m_entries);
}

void OnlineSearchState::Exit()
{
    GetGameRoomManager().LobbyListReceived().Disconnect(m_onLobbyList);
}

void OnlineSearchState::OnLobbyList(Vector<RoomListEntry>& found)
{
    // The rooms are in the manager's list before the event goes out, so a listener that reads the
    // list finds them. No switch is made here: unless a listener makes one, the search stays
    // current and a further answer is appended too.
    GetGameRoomManager().AppendRoomList(found);
    GetEventHub().Event<OnlineEvent::RoomListUpdated>().Emit();
}

OnlineCreateRoomState::OnlineCreateRoomState(OnlineSystem& system, const Vector<uint8_t>& roomData,
                                             const Vector<uint8_t>& published, const Vector<RoomSearchEntry>& keys)
    : OnlineStateBase(system), m_roomData(roomData), m_published(published), m_keys(keys),
      m_onLobbyCreated(MakeDelegate(this, &OnlineCreateRoomState::OnLobbyCreated))
{
}

void OnlineCreateRoomState::Enter()
{
    GetGameRoomManager().LobbyCreated().Connect(m_onLobbyCreated);
    GetGameRoomManager().Create(m_keys);
}

void OnlineCreateRoomState::Exit()
{
    GetGameRoomManager().LobbyCreated().Disconnect(m_onLobbyCreated);
}

void OnlineCreateRoomState::OnLobbyCreated(bool success)
{
    if (!success)
    {
        RaiseError(GetEventHub(), OnlineError::RoomCreateFailed);
        SwitchState(OwnedPtr<OnlineState>(new OnlineIdleState(GetOnlineSystem())));
        return;
    }
    std::shared_ptr<RoomContext> room = GetOnlineSystem().MakeRoomContext();
    // A room made here starts its counter at 0, whereas a takeover passes on the old host peer's
    // sequence.
    auto endpoint = std::make_shared<HostRoomEndpoint>(HostRoomEndpoint::Mode::Created, GetGameRoomManager(),
                                                       GetEventHub(), room, 0u);
    endpoint->SetRoomData(m_roomData);
    // The lobby takes one member for each online seat, nobody else (bytes that are not a set-up
    // leave the lobby as it was made).
    GameSetup published;
    // The seats are counted from the published bytes, not from m_roomData, so the lobby's places
    // match what SetRoomDataBytes receives below.
    ByteReader reader(m_published.Begin(), m_published.Size());
    if (published.Read(reader, 1))
    {
        int32_t publicSeats = 0;
        int32_t privateSeats = 0;
        CountOnlineSeats(published, publicSeats, privateSeats);
        GetGameRoomManager().SetPlaces(publicSeats, privateSeats);
    }
    endpoint->SetRoomDataBytes(m_published);
    GetGameRoomManager().SetRoomKeys(m_keys);
    // Comes last, once the endpoint, places and keys are set, because the switch runs this state's
    // Exit and the in-room state's Enter before it returns.
    SwitchState(OwnedPtr<OnlineState>(new OnlineInRoomState(GetOnlineSystem(), std::move(endpoint), std::move(room))));
}

OnlineJoinRoomState::OnlineJoinRoomState(OnlineSystem& system, uint64_t lobby, const Vector<uint8_t>& memberData,
                                         uint64_t secret)
    : OnlineStateBase(system), m_lobby(lobby), m_secret(secret), m_memberData(memberData),
      m_onLobbyEntered(MakeDelegate(this, &OnlineJoinRoomState::OnLobbyEntered))
{
}

void OnlineJoinRoomState::Enter()
{
    GetGameRoomManager().LobbyEntered().Connect(m_onLobbyEntered);
    GetGameRoomManager().Join(m_lobby, m_secret);
}

void OnlineJoinRoomState::Exit()
{
    GetGameRoomManager().LobbyEntered().Disconnect(m_onLobbyEntered);
}

void OnlineJoinRoomState::OnLobbyEntered(bool success)
{
    if (!success)
    {
        RaiseError(GetEventHub(), OnlineError::JoinFailed);
        SwitchState(OwnedPtr<OnlineState>(new OnlineIdleState(GetOnlineSystem())));
        return;
    }
    // Shared by the endpoint and the in-room state: if this member later takes the room over, its
    // new host endpoint gets the same context.
    std::shared_ptr<RoomContext> room = GetOnlineSystem().MakeRoomContext();
    auto endpoint = std::make_shared<JoinedRoomEndpoint>(GetGameRoomManager(), GetEventHub(), room, m_memberData);
    SwitchState(OwnedPtr<OnlineState>(new OnlineInRoomState(GetOnlineSystem(), std::move(endpoint), std::move(room))));
}

OnlineInRoomState::OnlineInRoomState(OnlineSystem& system, std::shared_ptr<ProtocolEndpoint> endpoint,
                                     std::shared_ptr<RoomContext> room)
    : OnlineStateBase(system), m_endpoint(std::move(endpoint)),
      m_onOwnerChanged(MakeDelegate(this, &OnlineInRoomState::OnOwnerChanged)),
      m_onConnectionLost(MakeDelegate(this, &OnlineInRoomState::OnConnectionLost)),
      m_onRemoved(MakeDelegate(this, &OnlineInRoomState::OnRemoved)), m_room(std::move(room))
{
    // Done on construction, before the switch runs Enter, so the manager already has the endpoint
    // when its room signals are connected.
    GetGameRoomManager().SetEndpoint(m_endpoint);
}

void OnlineInRoomState::Enter()
{
    GetGameRoomManager().LobbyOwnerChanged().Connect(m_onOwnerChanged);
    GetGameRoomManager().LobbyConnectionLost().Connect(m_onConnectionLost);
    GetGameRoomManager().LobbyRemoved().Connect(m_onRemoved);
    m_endpoint->ConnectRoomSignals();
}

void OnlineInRoomState::Update()
{
    if (m_endpoint->IsLeaveRequested())
    {
        // Must be set before the switch: Exit runs inside it and would otherwise leave the lobby
        // itself, ahead of the leave state's own call.
        m_handedToLeave = true;
        SwitchState(OwnedPtr<OnlineState>(
            new OnlineLeaveRoomState(GetOnlineSystem(), m_endpoint, m_endpoint->GetLeaveReason())));
        return;
    }
    m_endpoint->UpdatePeers();
}

void OnlineInRoomState::Exit()
{
    // After a takeover this is the host endpoint, which OnOwnerChanged connected, so the
    // disconnect still matches.
    m_endpoint->DisconnectRoomSignals();
    GetGameRoomManager().LobbyRemoved().Disconnect(m_onRemoved);
    GetGameRoomManager().LobbyConnectionLost().Disconnect(m_onConnectionLost);
    GetGameRoomManager().LobbyOwnerChanged().Disconnect(m_onOwnerChanged);
    // Switched away by a search, create or join: the lobby is left too, so the others see the
    // departure rather than a member who never answers. A leave asked for but not yet acted on
    // does not leave it either.
    if (!m_handedToLeave)
    {
        GetGameRoomManager().Leave();
    }
}

// Only records the request; the switch to the leave state waits for the next Update.
void OnlineInRoomState::OnConnectionLost()
{
    m_endpoint->RequestLeave(LeaveReason::NetworkFailure);
}

void OnlineInRoomState::OnRemoved()
{
    // The owner's word reached the lobby before (or instead of) its message: a joiner the host never
    // took was refused, a member was sent away.
    const auto* joined = dynamic_cast<const JoinedRoomEndpoint*>(m_endpoint.get());
    // The reason picks the error raised once the lobby is left: a joiner not yet admitted gets
    // JoinDisallowed, an admitted one Kicked. With a host endpoint the cast gives null, which
    // counts as Removed.
    m_endpoint->RequestLeave(joined != nullptr && !joined->IsAdmitted() ? LeaveReason::JoinRefused
                                                                        : LeaveReason::Removed);
}

// During a match the room outlives its owner: the member that becomes owner swaps its joined
// endpoint for a host one, while the others keep theirs and just report HostChanged.
void OnlineInRoomState::OnOwnerChanged(const LobbyMember& owner)
{
    if (!m_endpoint->IsInMatch())
    {
        // Outside a match the room does not survive its owner.
        m_endpoint->RequestLeave(LeaveReason::RoomClosed);
        return;
    }
    auto* joined = dynamic_cast<JoinedRoomEndpoint*>(m_endpoint.get());
    // The host peer is needed for its sequence. After a takeover the endpoint is no longer a
    // joined one, so a second owner change fails the cast and builds no further endpoint.
    if (owner.local && joined != nullptr && joined->GetHostPeer())
    {
        // Read before m_endpoint is replaced, since joined points to the old endpoint, which may
        // be destroyed by that. If the host peer's sequence is 57, the new host endpoint is made
        // with 57.
        const uint32_t counter = joined->GetHostPeer()->GetSequence();
        // The old endpoint lets go before the new one connects, so a room signal does not reach
        // both.
        m_endpoint->DisconnectRoomSignals();
        m_endpoint = std::make_shared<HostRoomEndpoint>(HostRoomEndpoint::Mode::TakenOver, GetGameRoomManager(),
                                                        GetEventHub(), m_room, counter);
        m_endpoint->ConnectRoomSignals();
        GetGameRoomManager().SetEndpoint(m_endpoint);
    }
    GetEventHub().Event<OnlineEvent::HostChanged>().Emit(owner.id);
}

OnlineLeaveRoomState::OnlineLeaveRoomState(OnlineSystem& system, std::shared_ptr<ProtocolEndpoint> endpoint,
                                           LeaveReason reason)
    : OnlineStateBase(system), m_endpoint(std::move(endpoint)), m_reason(reason),
      m_onLobbyLeft(MakeDelegate(this, &OnlineLeaveRoomState::OnLobbyLeft))
{
}

void OnlineLeaveRoomState::Enter()
{
    GetGameRoomManager().LobbyLeft().Connect(m_onLobbyLeft);
    GetGameRoomManager().Leave();
}

void OnlineLeaveRoomState::Exit()
{
    GetGameRoomManager().LobbyLeft().Disconnect(m_onLobbyLeft);
}

void OnlineLeaveRoomState::OnLobbyLeft()
{
    // Idle comes first: a listener may answer the event by starting a new search or create, which
    // a later switch to idle would replace.
    SwitchState(OwnedPtr<OnlineState>(new OnlineIdleState(GetOnlineSystem())));
    OnlineEventHub& hub = GetEventHub();
    switch (m_reason)
    {
    case LeaveReason::UserRequest:
        hub.Event<OnlineEvent::RoomLeft>().Emit();
        break;
    case LeaveReason::JoinRefused:
        RaiseError(hub, OnlineError::JoinDisallowed);
        break;
    case LeaveReason::Removed:
        RaiseError(hub, OnlineError::Kicked);
        break;
    case LeaveReason::NetworkFailure:
        RaiseError(hub, OnlineError::NetworkFailure);
        break;
    case LeaveReason::RoomClosed:
        RaiseError(hub, OnlineError::RoomClosed);
        break;
    // A reason without a case above ends in idle with no event.
    default:
        break;
    }
}

// The wrapped state is built in advance but not entered, so its request to the room manager waits
// for the switch in Update. If this state is replaced earlier, the wrapped one is destroyed with
// it and never runs.
OnlineRankingFirstState::OnlineRankingFirstState(OnlineSystem& system, const SkillRatings& ratings,
                                                 OwnedPtr<OnlineState> wrapped)
    : OnlineStateBase(system), m_ratings(ratings), m_wrapped(std::move(wrapped))
{
}

void OnlineRankingFirstState::Enter()
{
    // Made here rather than in the constructor, so the report exists only while this state is
    // current.
    m_report = OwnedPtr<RankingReport>(new RankingReport(GetOnlineSystem().GetLeaderboardContext(), m_ratings));
}

void OnlineRankingFirstState::Update()
{
    if (!m_report)
    {
        return;
    }
    m_report->Update();
    // The wrapped state is handed over once, and the check keeps an empty pointer from being
    // switched to. The switch runs Exit at once, which drops the report, so it must not be used
    // after this.
    if (m_report->IsFinished() && m_wrapped)
    {
        SwitchState(std::move(m_wrapped));
    }
}

void OnlineRankingFirstState::Exit()
{
    m_report = OwnedPtr<RankingReport>();
}
