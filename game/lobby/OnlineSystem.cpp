/*
 * Turns the game's online requests into work for the three parts it owns: a session of states, a
 * room manager and an event hub. Searching, creating and joining switch the session to a new
 * state, and Update drives the session while the system is enabled. Inside a room the calls look
 * up the manager's endpoint afresh each time, then store data in it or queue a message on it. Host
 * operations also need that endpoint to be a HostRoomEndpoint, and lobby settings need the local
 * user to own the room.
 */
#include "lobby/OnlineSystem.h"

#include "lobby/OnlineStateBase.h"
#include "lobby/OnlineStates.h"
#include "net/HostRoomEndpoint.h"
#include "online/RatingFiles.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

OnlineSystem::OnlineSystem()
    : OnlineSystem(GetPlatformServices(), [] { return std::make_shared<RoomContext>(); })
{
}

OnlineSystem::OnlineSystem(PlatformServices& services, RoomContextMaker makeRoom)
    : m_hub(new OnlineEventHub()), m_manager(new GameRoomManager(services)), m_session(new OnlineSession()),
      m_makeRoom(std::move(makeRoom)), m_services(&services), m_stopwatches(&GetRealStopwatches())
{
    SetOnlineSystemInstance(this);
    // The idle state is given this system, so it is built in the body, once the hub, manager and
    // session it can reach exist.
    m_session->SwitchState(OwnedPtr<OnlineState>(new OnlineIdleState(*this)));
}

OnlineSystem::~OnlineSystem()
{
    // The states and their endpoints go first: they hold the manager and the hub.
    m_session = OwnedPtr<OnlineSession>();
    m_manager = OwnedPtr<GameRoomManager>();
    m_hub = OwnedPtr<OnlineEventHub>();
    // A system constructed later has put itself in the global instance; this one then leaves that
    // registration alone and clears only its own.
    if (GetOnlineSystemInstance() == this)
    {
        SetOnlineSystemInstance(nullptr);
    }
}

WideString OnlineSystem::GetLocalPlayerName() const
{
    return Utf8ToWide(m_services->GetPersonaName());
}

uint64_t OnlineSystem::GetLocalId() const
{
    return m_services->GetSteamID();
}

bool OnlineSystem::IsLobbyServiceReached() const
{
    return m_services->HasLobbyService() && m_services->BLoggedOn();
}

void OnlineSystem::Update(float seconds)
{
    (void)seconds;
    if (m_enabled)
    {
        m_session->Update();
    }
}

void OnlineSystem::SearchRooms(const Vector<RoomSearchEntry>& entries)
{
    m_session->SwitchState(OwnedPtr<OnlineState>(new OnlineSearchState(*this, entries)));
}

uint32_t OnlineSystem::GetRoomCount() const
{
    return static_cast<uint32_t>(m_manager->GetRoomList().Size());
}

RoomListEntryView OnlineSystem::GetRoomListEntry(int32_t index) const
{
    // With three rooms, 0 to 2 pass, while -1 and 3 log a line and get lobby 0, the value
    // JoinRoomByIndex takes as no room.
    if (index < 0 || static_cast<uint32_t>(index) >= GetRoomCount())
    {
        std::fprintf(stderr, "online: no room %d in a list of %u\n", index, GetRoomCount());
        return RoomListEntryView{ByteReader(nullptr, 0), 0};
    }
    const RoomListEntry& entry = m_manager->GetRoomList()[static_cast<std::size_t>(index)];
    return RoomListEntryView{ReaderOf(entry.bytes), entry.lobby};
}

void OnlineSystem::ClearRoomList()
{
    m_manager->ClearRoomList();
}

void OnlineSystem::CreateRoom(const Vector<uint8_t>& roomData, const Vector<uint8_t>& published,
                              const Vector<RoomSearchEntry>& keys)
{
    // The create state is built here but not entered: the ranking state takes ownership of it,
    // along with the local ratings read now. Switching straight to it would skip the settling of a
    // waiting ranked result.
    OwnedPtr<OnlineState> create(new OnlineCreateRoomState(*this, roomData, published, keys));
    m_session->SwitchState(
        OwnedPtr<OnlineState>(new OnlineRankingFirstState(*this, GetLocalSkillRatings(), std::move(create))));
}

void OnlineSystem::JoinRoomByIndex(const Vector<uint8_t>& memberData, int32_t index)
{
    const RoomListEntryView entry = GetRoomListEntry(index);
    if (entry.lobby != 0)
    {
        JoinRoom(entry.lobby, memberData);
    }
}

void OnlineSystem::JoinRoom(uint64_t lobby, const Vector<uint8_t>& memberData, uint64_t secret)
{
    OwnedPtr<OnlineState> join(new OnlineJoinRoomState(*this, lobby, memberData, secret));
    m_session->SwitchState(
        OwnedPtr<OnlineState>(new OnlineRankingFirstState(*this, GetLocalSkillRatings(), std::move(join))));
}

ProtocolEndpoint* OnlineSystem::EndpointFor(const char* operation) const
{
    ProtocolEndpoint* endpoint = m_manager->GetEndpoint();
    if (endpoint == nullptr)
    {
        std::fprintf(stderr, "online: %s outside a room does nothing\n", operation);
    }
    return endpoint;
}

HostRoomEndpoint* OnlineSystem::HostEndpointFor(const char* operation) const
{
    auto* host = dynamic_cast<HostRoomEndpoint*>(EndpointFor(operation));
    // A null endpoint has been logged by EndpointFor and stays null through the cast. The second
    // look at the manager limits this message to a member's endpoint, so a failed call logs one
    // line, not two.
    if (host == nullptr && m_manager->GetEndpoint() != nullptr)
    {
        std::fprintf(stderr, "online: %s is the host's; a member's call does nothing\n", operation);
    }
    return host;
}

void OnlineSystem::LeaveRoom()
{
    if (ProtocolEndpoint* endpoint = EndpointFor("leaving a room"))
    {
        endpoint->RequestLeave(LeaveReason::UserRequest);
    }
}

void OnlineSystem::PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>& entries)
{
    ProtocolEndpoint* endpoint = EndpointFor("publishing the room set-up");
    // A missing room is logged; a member returns silently. The set-up bytes go through the
    // endpoint and the search keys through the manager, so both are updated here to describe the
    // same room.
    if (endpoint == nullptr || !m_manager->IsLocalUserOwner())
    {
        return;
    }
    endpoint->SetRoomDataBytes(bytes);
    m_manager->SetRoomKeys(entries);
}

void OnlineSystem::SetRoomPlaces(int32_t publicPlaces, int32_t privatePlaces)
{
    if (m_manager->GetEndpoint() != nullptr && m_manager->IsLocalUserOwner())
    {
        m_manager->SetPlaces(publicPlaces, privatePlaces);
    }
}

bool OnlineSystem::IsInvitedMember(uint64_t member) const
{
    return m_manager->IsInvited(member);
}

uint64_t OnlineSystem::GetInvitationLobby() const
{
    // The secret already answers whether there is a room and the local user owns it, so a zero
    // secret makes the lobby 0 too and the two are given out together.
    return GetInvitationSecret() != 0 ? m_manager->GetLobby() : 0;
}

uint64_t OnlineSystem::GetInvitationSecret() const
{
    return m_manager->GetEndpoint() != nullptr && m_manager->IsLocalUserOwner() ? m_manager->GetInvitationSecret() : 0;
}

void OnlineSystem::SendRoomData(const Vector<uint8_t>& bytes)
{
    if (ProtocolEndpoint* endpoint = EndpointFor("sending room data"))
    {
        endpoint->SetRoomData(bytes);
        endpoint->Queue(std::make_unique<RoomDataMessage>(bytes));
    }
}

void OnlineSystem::SendMemberData(const Vector<uint8_t>& bytes, bool replyRequested)
{
    if (ProtocolEndpoint* endpoint = EndpointFor("sending member data"))
    {
        const uint64_t local = m_manager->FindLocalMember().id;
        endpoint->SetMemberData(bytes);
        endpoint->Queue(std::make_unique<MemberDataMessage>(local, bytes, replyRequested));
    }
}

void OnlineSystem::SendSlotData(uint64_t member, const Vector<uint8_t>& bytes)
{
    if (ProtocolEndpoint* endpoint = EndpointFor("sending slot data"))
    {
        endpoint->SendSlotData(member, bytes);
    }
}

void OnlineSystem::SendSequenced(uint32_t channel, const void* bytes, size_t size)
{
    ProtocolEndpoint* endpoint = EndpointFor("a sequenced message");
    // This test comes before NextSendCounter: a call dropped here uses up no number, so it leaves
    // no gap in the sequence of queued messages.
    if (endpoint == nullptr || !m_manager->IsLocalMemberPresent())
    {
        return;
    }
    // The message gets its own copy, so the caller may reuse the buffer on return; with size 0 the
    // pointer is not read.
    Vector<uint8_t> payload;
    payload.Resize(size);
    for (size_t i = 0; i < size; ++i)
    {
        payload[i] = static_cast<const uint8_t*>(bytes)[i];
    }
    const uint64_t local = m_manager->FindLocalMember().id;
    endpoint->Queue(std::make_unique<SequencedGameMessage>(endpoint->NextSendCounter(), local, channel, payload));
}

bool OnlineSystem::HasUnacknowledgedSequenced(uint32_t channel) const
{
    ProtocolEndpoint* endpoint = m_manager->GetEndpoint();
    if (endpoint == nullptr)
    {
        return false;
    }
    for (const OwnedMessage& message : endpoint->GetContext().unacknowledged)
    {
        // The list holds messages through their base type, so the type id must match before the
        // static_cast; casting another message this way would be undefined behaviour.
        if (message->GetTypeId() == SequencedGameMessage::TypeId() &&
            static_cast<const SequencedGameMessage&>(*message).GetChannel() == channel)
        {
            return true;
        }
    }
    return false;
}

bool OnlineSystem::StartMatch(const Vector<uint8_t>& data)
{
    HostRoomEndpoint* host = HostEndpointFor("starting a match");
    return host != nullptr && host->StartMatch(data);
}

void OnlineSystem::EndMatch()
{
    HostRoomEndpoint* host = HostEndpointFor("ending a match");
    // A host endpoint alone is not enough to end a match: the local user must also own the room at
    // this moment.
    if (host != nullptr && m_manager->IsLocalUserOwner())
    {
        host->EndMatch();
    }
}

void OnlineSystem::RemoveMember(uint64_t member)
{
    if (HostRoomEndpoint* host = HostEndpointFor("removing a member"))
    {
        host->RemoveMember(member);
        // The lobby puts it out too: a member that ignores the message keeps no place.
        m_manager->RemoveFromRoom(member);
    }
}

SkillRatings OnlineSystem::GetLocalSkillRatings() const
{
    return ReadCloudSkillRatings();
}

void OnlineSystem::SetLocalSkillRating(uint32_t board, const SkillRating& rating)
{
    if (board >= SkillRatings::kNumBoards)
    {
        return;
    }
    SkillRatings saved;
    UpdateCloudSkillRating(board, rating, saved);
}

LeaderboardContext OnlineSystem::GetLeaderboardContext()
{
    // The context points at this system's own handles and services, so requests made from it share
    // them and must not use them once the system is gone. The stopwatch source is the one set at
    // this moment; a later SetStopwatches reaches only later contexts.
    return LeaderboardContext{m_services, &m_boardHandles, m_stopwatches};
}

LeaderboardDownload* OnlineSystem::CreateScoreboardRequest()
{
    return new LeaderboardDownload(GetLeaderboardContext());
}

LeaderboardRequest* OnlineSystem::CreateScoreUpload(uint32_t board, int32_t score, int32_t detail)
{
    return new LeaderboardRequest(GetLeaderboardContext(), board, score, detail);
}
