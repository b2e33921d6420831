/*
 * Plays the member's side of a room owned by another machine. The first Update opens the owner's
 * peer, subscribes to its messages and queues the join request; the host's member list then brings
 * in the other peers and completes the join. From there the Handle overloads turn incoming
 * messages into state changes, hub events or a request to leave. Outgoing messages pass through
 * Queue into an unacknowledged list, which acknowledgements shorten from the front and a host
 * change sends again. That list and the departed ids live in the RoomContext, not in the endpoint.
 */
#include "net/JoinedRoomEndpoint.h"

#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

// The listener is built once and kept, because connecting and disconnecting must name the same
// one. The join data waits here for the first Update.
JoinedRoomEndpoint::JoinedRoomEndpoint(RoomRoster& roster, OnlineEventHub& hub, std::shared_ptr<RoomContext> context,
                                       const Vector<uint8_t>& joinData)
    : ProtocolEndpoint(roster, hub, std::move(context), 0), m_joinData(joinData),
      m_memberLeft(MakeDelegate(this, &JoinedRoomEndpoint::OnMemberLeft))
{
}

JoinedRoomEndpoint::~JoinedRoomEndpoint() = default;

void JoinedRoomEndpoint::ConnectRoomSignals()
{
    m_roster.ConnectMemberLeft(m_memberLeft);
}

void JoinedRoomEndpoint::DisconnectRoomSignals()
{
    m_roster.DisconnectMemberLeft(m_memberLeft);
}

void JoinedRoomEndpoint::Queue(OwnedMessage message)
{
    if (!m_hostPeer)
    {
        std::fprintf(stderr, "network: a message before the host's peer was open was not sent\n");
        return;
    }
    // Send takes the message by reference, so it must come before the move, which empties the
    // pointer. The list keeps sending order, on which the acknowledgement handler depends.
    m_hostPeer->GetRouter().Send(*message);
    GetContext().unacknowledged.push_back(std::move(message));
}

void JoinedRoomEndpoint::Update()
{
    // State 0 means no request yet, 1 that the join request was queued, 2 that the member list
    // arrived. Subscribing comes before the request, so that the reply finds its listeners.
    if (m_joinState == 0)
    {
        const RosterMember owner = m_roster.GetOwner();
        m_hostPeer = GetContext().OpenPeer(owner.id, owner.name);
        SubscribeHostMessages(*m_hostPeer);
        AddPeer(m_hostPeer);
        const RosterMember local = m_roster.FindLocalMember();
        Queue(std::make_unique<JoinRequestMessage>(local.id, local.name, m_joinData));
        m_joinState = 1;
    }
    if (!m_hostPeer->GetRouter().IsConnected())
    {
        RequestLeave(LeaveReason::NetworkFailure);
    }
}

// Notes a departure the roster reports until the host's MemberLeftMessage clears it. Ids without a
// peer are ignored, and a repeated signal adds nothing.
void JoinedRoomEndpoint::OnMemberLeft(const RosterMember& member)
{
    std::vector<uint64_t>& departed = GetContext().departed;
    if (HasPeer(member.id) && std::find(departed.begin(), departed.end(), member.id) == departed.end())
    {
        departed.push_back(member.id);
    }
}

void JoinedRoomEndpoint::SubscribeHostMessages(NetPeer& peer)
{
    auto subscription = std::make_unique<PeerSubscription<JoinedRoomEndpoint>>(*this, peer.GetId());
    MessageRouter& router = peer.GetRouter();
    subscription->Subscribe<RoomMembersMessage>(router);
    subscription->Subscribe<JoinRefusedMessage>(router);
    subscription->Subscribe<MemberJoinedMessage>(router);
    subscription->Subscribe<MemberLeftMessage>(router);
    subscription->Subscribe<MemberDataMessage>(router);
    subscription->Subscribe<HandshakeReplyMessage>(router);
    subscription->Subscribe<RoomDataMessage>(router);
    subscription->Subscribe<MatchStartMessage>(router);
    subscription->Subscribe<MatchEndMessage>(router);
    subscription->Subscribe<SequencedGameMessage>(router);
    subscription->Subscribe<MemberRemovedMessage>(router);
    subscription->Subscribe<AckMessage>(router);
    // The router holds listeners weakly, so the subscription must be kept here for messages to go
    // on arriving.
    m_subscriptions.push_back(std::move(subscription));
}

// Listens to an ordinary member for one message only, its claim to be the new host. Until that
// claim is accepted, other messages from this peer reach no handler here.
void JoinedRoomEndpoint::SubscribeHostChange(NetPeer& peer)
{
    auto subscription = std::make_unique<PeerSubscription<JoinedRoomEndpoint>>(*this, peer.GetId());
    subscription->Subscribe<HostChangedMessage>(peer.GetRouter());
    m_subscriptions.push_back(std::move(subscription));
}

void JoinedRoomEndpoint::AddMember(uint64_t id, const WideString& name, const Vector<uint8_t>& data)
{
    std::shared_ptr<NetPeer> peer = GetContext().OpenPeer(id, name);
    peer->SetMemberData(data);
    // This uses the peer through the local pointer, so it has to precede the move into AddPeer.
    SubscribeHostChange(*peer);
    AddPeer(std::move(peer));
}

void JoinedRoomEndpoint::Handle(const RoomMembersMessage& message, uint64_t through)
{
    const Vector<SharedPtr<RoomMember>>& members = message.GetMembers();
    if (members.Size() > kMaximumMembers)
    {
        LogRefused("a member list longer than a room", members.Size(), through);
        return;
    }
    SetRoomData(message.GetRoomData());
    const uint64_t local = m_roster.FindLocalMember().id;
    ByteReader reader = ReaderOf(message.GetRoomData());
    // Listeners hear of the room before the loop below opens peers for its members, so they cannot
    // count on finding those peers yet.
    m_hub.Event<OnlineEvent::RoomJoined>().Emit(reader, local, members);
    for (const SharedPtr<RoomMember>& member : members)
    {
        const uint64_t id = member->GetNetworkId();
        if (id == local)
        {
            SetMemberData(member->GetData());
        }
        else if (NetPeer* peer = FindPeer(id))
        {
            // The host's entry, or a member already known: one stack per member.
            peer->SetMemberData(member->GetData());
        }
        else
        {
            AddMember(id, member->GetName(), member->GetData());
        }
    }
    m_joinState = 2;
}

void JoinedRoomEndpoint::Handle(const JoinRefusedMessage&, uint64_t)
{
    RequestLeave(LeaveReason::JoinRefused);
}

void JoinedRoomEndpoint::Handle(const MemberJoinedMessage& message, uint64_t through)
{
    if (message.GetId() == m_roster.FindLocalMember().id || HasPeer(message.GetId()))
    {
        LogRefused("an announcement of a member already known", message.GetId(), through);
        return;
    }
    AddMember(message.GetId(), message.GetName(), message.GetData());
    // The flag fills the event's last parameter and is not read back, so a listener's answer does
    // not undo AddMember.
    bool accept = false;
    ByteReader reader = ReaderOf(message.GetData());
    m_hub.Event<OnlineEvent::MemberJoined>().Emit(message.GetId(), message.GetName(), reader, accept);
}

void JoinedRoomEndpoint::Handle(const MemberLeftMessage& message, uint64_t)
{
    // The event goes out before DropPeer, so listeners run while the member's peer is still in
    // place.
    m_hub.Event<OnlineEvent::MemberLeft>().Emit(message.GetId());
    DropPeer(message.GetId());
    std::vector<uint64_t>& departed = GetContext().departed;
    departed.erase(std::remove(departed.begin(), departed.end(), message.GetId()), departed.end());
}

void JoinedRoomEndpoint::Handle(const MemberDataMessage& message, uint64_t)
{
    bool accept = false;
    ByteReader reader = ReaderOf(message.GetData());
    m_hub.Event<OnlineEvent::MemberDataReceived>().Emit(message.GetId(), reader, accept);
}

void JoinedRoomEndpoint::Handle(const HandshakeReplyMessage& message, uint64_t)
{
    if (message.IsAccepted())
    {
        m_hub.Event<OnlineEvent::HandshakeAccepted>().Emit();
    }
    else
    {
        // A refused handshake is reported as an error and, unlike a refused join, does not request
        // a leave.
        m_hub.Event<OnlineEvent::Error>().Emit(static_cast<int32_t>(OnlineError::HandshakeUploadFailed));
    }
}

void JoinedRoomEndpoint::Handle(const RoomDataMessage& message, uint64_t)
{
    SetRoomData(message.GetData());
    ByteReader reader = ReaderOf(message.GetData());
    m_hub.Event<OnlineEvent::RoomDataReceived>().Emit(reader);
}

void JoinedRoomEndpoint::Handle(const MatchStartMessage& message, uint64_t)
{
    ResetSequences();
    SetInMatch(true);
    // A ranked match plays the lobby's draw, whatever seed and turn order the host sent.
    Vector<uint8_t> start = message.GetData();
    uint64_t draw = 0;
    // Without a readable draw, the host's start data is passed on as it came.
    if (ReadMatchDraw(m_roster.GetMatchDraw().c_str(), draw))
    {
        StampMatchStartData(start, draw);
    }
    ByteReader reader = ReaderOf(start);
    m_hub.Event<OnlineEvent::MatchStarted>().Emit(reader);
}

void JoinedRoomEndpoint::Handle(const MatchEndMessage&, uint64_t)
{
    SetInMatch(false);
}

void JoinedRoomEndpoint::Handle(const SequencedGameMessage& message, uint64_t)
{
    const SequenceCheck check = CheckSequence(message);
    if (check == SequenceCheck::OutOfStep)
    {
        // The host orders the room: out of step with it, this machine cannot follow the match.
        LogOutOfStep(message, "leaving");
        RequestLeave(LeaveReason::NetworkFailure);
    }
    // An out of step message stops here too, after its leave request; any other result but InStep
    // drops the message and stays in the room.
    if (check != SequenceCheck::InStep)
    {
        return;
    }
    ByteReader reader = ReaderOf(message.GetPayload());
    m_hub.Event<OnlineEvent::SequencedMessageReceived>().Emit(message.GetSenderId(), message.GetChannel(), reader);
}

void JoinedRoomEndpoint::Handle(const MemberRemovedMessage&, uint64_t)
{
    RequestLeave(LeaveReason::Removed);
}

void JoinedRoomEndpoint::Handle(const HostChangedMessage& message, uint64_t through)
{
    // Only the new owner itself may claim the room, and only while a match runs.
    NetPeer* newHost = FindPeer(message.GetId());
    if (!IsInMatch() || message.GetId() != through || newHost == nullptr || newHost == m_hostPeer.get() ||
        m_roster.GetOwner().id != message.GetId())
    {
        LogRefused("a host change", message.GetId(), through);
        return;
    }
    // Read from the old host's peer before m_hostPeer is replaced, then given to the new one, so
    // that sequence checking continues where it stopped.
    const uint32_t sequence = m_hostPeer->GetSequence();
    // FindPeer gives a plain pointer, but m_hostPeer shares ownership, so the matching shared
    // pointer is looked up.
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (peer.get() == newHost)
        {
            m_hostPeer = peer;
        }
    }
    m_hostPeer->SetSequence(sequence);
    SubscribeHostMessages(*m_hostPeer);
    // Sent again oldest first, and kept: each message still waits for an acknowledgement, now from
    // the new host.
    for (const OwnedMessage& unacknowledged : GetContext().unacknowledged)
    {
        m_hostPeer->GetRouter().Send(*unacknowledged);
    }
}

// An acknowledgement stands for the oldest message waiting. With A, B and C kept, one leaves B and
// C, so acknowledgements must come in sending order. With nothing waiting it is ignored.
void JoinedRoomEndpoint::Handle(const AckMessage&, uint64_t)
{
    std::deque<OwnedMessage>& unacknowledged = GetContext().unacknowledged;
    if (!unacknowledged.empty())
    {
        unacknowledged.pop_front();
    }
}
