/*
 * Runs the room from the owner's side. Lobby signals open a peer for a newcomer or note a
 * departure, and messages from peers arrive in the Handle overloads, which check the sender, ask
 * the game through hub events, acknowledge and relay. A newcomer is at first heard only for its
 * join request; accepting it adds subscriptions for member data and sequenced messages.
 * Departures, a delayed match start and lost connections are dealt with in Update, working on the
 * peers and lists in the shared RoomContext.
 */
#include "net/HostRoomEndpoint.h"

#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

// A taken-over room counts as running from the start, so Update does not report it as created. Its
// established peers joined under the former host and send no new join request, so they are
// subscribed here and told the new host's id.
HostRoomEndpoint::HostRoomEndpoint(Mode mode, RoomRoster& roster, OnlineEventHub& hub,
                                   std::shared_ptr<RoomContext> context, uint32_t sendCounter)
    : ProtocolEndpoint(roster, hub, std::move(context), sendCounter),
      m_memberJoined(MakeDelegate(this, &HostRoomEndpoint::OnMemberJoined)),
      m_memberLeft(MakeDelegate(this, &HostRoomEndpoint::OnMemberLeft)), m_running(mode == Mode::TakenOver)
{
    if (mode != Mode::TakenOver)
    {
        return;
    }
    const uint64_t local = m_roster.FindLocalMember().id;
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (peer->IsEstablished())
        {
            SubscribeMember(*peer);
            peer->GetRouter().Send(HostChangedMessage(local));
        }
    }
}

HostRoomEndpoint::~HostRoomEndpoint() = default;

void HostRoomEndpoint::ConnectRoomSignals()
{
    // The listeners are kept as members so that disconnecting passes the same objects that were
    // connected.
    m_roster.ConnectMemberJoined(m_memberJoined);
    m_roster.ConnectMemberLeft(m_memberLeft);
}

void HostRoomEndpoint::DisconnectRoomSignals()
{
    m_roster.DisconnectMemberJoined(m_memberJoined);
    m_roster.DisconnectMemberLeft(m_memberLeft);
}

void HostRoomEndpoint::Queue(OwnedMessage message)
{
    SendToEstablished(*message, 0);
}

// The start goes out in either case; the result only tells the caller whether the host's own start
// must wait. Sequences are reset before sending, so the new match's numbering begins clean, and
// being in a match makes later join requests refused.
bool HostRoomEndpoint::StartMatch(const Vector<uint8_t>& data)
{
    ResetSequences();
    SendToEstablished(MatchStartMessage(data), 0);
    SetInMatch(true);
    m_drawBefore = m_roster.GetMatchDraw();
    // Without members the lobby sees no start and draws nothing: the host's own values stand.
    const bool anyMember =
        std::any_of(GetContext().peers.begin(), GetContext().peers.end(),
                    [](const std::shared_ptr<NetPeer>& peer) { return peer->IsEstablished(); });
    Vector<uint8_t> stamped = data;
    // Stamping a throwaway copy with 0 tests whether this start data can take a draw at all. The
    // data kept below is unstamped; Update stamps it with the real draw.
    if (m_drawBefore.empty() || !anyMember || !StampMatchStartData(stamped, 0))
    {
        return false;
    }
    m_awaitedStart = data;
    return true;
}

void HostRoomEndpoint::EndMatch()
{
    // Once the match flag is cleared, join requests are put to the game again.
    SendToEstablished(MatchEndMessage(), 0);
    SetInMatch(false);
}

// An unknown id does nothing. The peer is only marked, not erased, so this may be called while
// walking the peer list.
void HostRoomEndpoint::RemoveMember(uint64_t id)
{
    if (NetPeer* peer = FindPeer(id))
    {
        peer->SetRemoved(true);
        peer->GetRouter().Send(MemberRemovedMessage());
    }
}

// The first call on a created room only reports the room; everything else starts with the next
// call. After that the order is the awaited start, leftover messages, departures, then lost
// connections.
void HostRoomEndpoint::Update()
{
    if (!m_running)
    {
        m_hub.Event<OnlineEvent::RoomCreated>().Emit(m_roster.FindLocalMember().id);
        m_running = true;
        return;
    }
    uint64_t draw = 0;
    // The draw must both parse and differ from the one noted in StartMatch; an unchanged draw is
    // still the previous match's.
    if (!m_awaitedStart.IsEmpty() && ReadMatchDraw(m_roster.GetMatchDraw().c_str(), draw) &&
        m_roster.GetMatchDraw() != m_drawBefore)
    {
        Vector<uint8_t> start;
        // Swapping empties the awaited start before the event, so it is reported once and a
        // handler may begin another wait.
        start.Swap(m_awaitedStart);
        StampMatchStartData(start, draw);
        ByteReader reader = ReaderOf(start);
        m_hub.Event<OnlineEvent::MatchStarted>().Emit(reader);
    }
    RoomContext& context = GetContext();
    // After a take-over: what the local user sent as a member and never saw acknowledged.
    std::deque<OwnedMessage> unacknowledged = std::move(context.unacknowledged);
    // A moved-from container has no promised content, so it is cleared explicitly. The loop then
    // works on its own list, and so does the one for departures, where ids added by a handler wait
    // for the next update.
    context.unacknowledged.clear();
    for (OwnedMessage& message : unacknowledged)
    {
        Queue(std::move(message));
    }
    const std::vector<uint64_t> departed = std::move(context.departed);
    context.departed.clear();
    for (const uint64_t id : departed)
    {
        m_hub.Event<OnlineEvent::MemberLeft>().Emit(id);
        const NetPeer* peer = FindPeer(id);
        // Members were only told of peers that had established, so a newcomer that left before
        // that is not announced to them.
        if (peer != nullptr && peer->IsEstablished())
        {
            SendToEstablished(MemberLeftMessage(id), 0);
        }
        // Comes last, because the peer found above is still needed until here.
        RemovePeer(id);
    }
    const std::vector<std::shared_ptr<NetPeer>> peers = context.peers;
    for (const std::shared_ptr<NetPeer>& peer : peers)
    {
        // The removed mark keeps a dead connection from being handled again on each update while
        // its peer waits for the lobby to report it gone.
        if (peer->IsEstablished() && !peer->IsRemoved() && !peer->GetRouter().IsConnected())
        {
            RemoveMember(peer->GetId());
        }
    }
}

void HostRoomEndpoint::Expel(uint64_t id)
{
    RemoveMember(id);
    // Out of the service's room too: a member that ignores its removal keeps no place there.
    m_roster.RemoveFromRoom(id);
    std::vector<uint64_t>& departed = GetContext().departed;
    // Leaving the lobby room can also bring OnMemberLeft for the same id. Both places check the
    // list first, so one departure is reported once.
    if (std::find(departed.begin(), departed.end(), id) == departed.end())
    {
        departed.push_back(id);
    }
}

bool HostRoomEndpoint::IsAccepted(const NetPeer& peer) const
{
    // An expired entry locks to null and so never matches a live peer, even one that reuses the
    // old address.
    return std::any_of(m_accepted.begin(), m_accepted.end(),
                       [&peer](const std::weak_ptr<NetPeer>& accepted) { return accepted.lock().get() == &peer; });
}

void HostRoomEndpoint::OnMemberJoined(const RosterMember& member)
{
    // The lobby also lists the local user, who needs no peer, and may name a member already known;
    // a second peer would double its subscriptions.
    if (member.id == m_roster.FindLocalMember().id || HasPeer(member.id))
    {
        return;
    }
    std::shared_ptr<NetPeer> peer = GetContext().OpenPeer(member.id, member.name);
    auto subscription = std::make_unique<PeerSubscription<HostRoomEndpoint>>(*this, member.id);
    // Only the join request is heard at this stage; SubscribeMember adds the rest after
    // acceptance.
    subscription->Subscribe<JoinRequestMessage>(peer->GetRouter());
    m_subscriptions.push_back(std::move(subscription));
    AddPeer(std::move(peer));
}

// Only notes the id. Update does the removal, so a signal arriving in the middle of a walk over
// the peers does not change that list.
void HostRoomEndpoint::OnMemberLeft(const RosterMember& member)
{
    std::vector<uint64_t>& departed = GetContext().departed;
    if (!HasPeer(member.id) || member.id == m_roster.FindLocalMember().id)
    {
        return;
    }
    if (std::find(departed.begin(), departed.end(), member.id) == departed.end())
    {
        departed.push_back(member.id);
    }
}

void HostRoomEndpoint::SubscribeMember(NetPeer& peer)
{
    // The caller has a plain reference, but a weak pointer can only be made from the shared one,
    // so the owner is looked up in the list.
    for (const std::shared_ptr<NetPeer>& held : GetContext().peers)
    {
        if (held.get() == &peer)
        {
            m_accepted.push_back(held);
        }
    }
    auto subscription = std::make_unique<PeerSubscription<HostRoomEndpoint>>(*this, peer.GetId());
    subscription->Subscribe<MemberDataMessage>(peer.GetRouter());
    subscription->Subscribe<SequencedGameMessage>(peer.GetRouter());
    m_subscriptions.push_back(std::move(subscription));
}

// Peers that have not established are skipped and nothing is stored for them. Callers pass 0 as
// the exception when no member is to be left out.
void HostRoomEndpoint::SendToEstablished(const NetMessage& message, uint64_t except)
{
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (peer->IsEstablished() && peer->GetId() != except)
        {
            peer->GetRouter().Send(message);
        }
    }
}

// Takes a newcomer through checks, the game's verdict, acknowledgement and answer. The
// acknowledgement is sent for a refusal too, so the sender stops keeping its request; the verdict
// follows as a separate message.
void HostRoomEndpoint::Handle(const JoinRequestMessage& message, uint64_t through)
{
    NetPeer* joiner = FindPeer(through);
    if (joiner == nullptr)
    {
        return;
    }
    // Only the member itself may introduce itself.
    if (message.GetId() != through)
    {
        LogRefused("a join request for another member", message.GetId(), through);
        return;
    }
    // A second join from a member already in: answered, so its sender stops keeping it, and
    // otherwise ignored (subscribing again would count its messages twice).
    if (IsAccepted(*joiner))
    {
        joiner->GetRouter().Send(AckMessage());
        LogRefused("a repeated join request", message.GetId(), through);
        return;
    }
    // During a match the game is not even asked. Otherwise the answer starts as yes and a handler
    // of the event may turn it to no.
    bool accept = !IsInMatch();
    if (accept)
    {
        ByteReader reader = ReaderOf(message.GetData());
        m_hub.Event<OnlineEvent::MemberJoined>().Emit(message.GetId(), message.GetName(), reader, accept);
    }
    MessageRouter& router = joiner->GetRouter();
    router.Send(AckMessage());
    if (!accept)
    {
        router.Send(JoinRefusedMessage());
        // A refused newcomer keeps no place in the lobby and hears nothing more of the room. A member
        // already in the room that asks again is not put out for it.
        if (!joiner->IsEstablished())
        {
            joiner->SetRemoved(true);
            m_roster.RemoveFromRoom(joiner->GetId());
        }
        return;
    }
    if (!joiner->IsEstablished())
    {
        // Must come before the announcement, which reads the member data without checking that it
        // is there.
        joiner->SetMemberData(message.GetData());
    }
    SubscribeMember(*joiner);
    const RosterMember local = m_roster.FindLocalMember();
    Vector<SharedPtr<RoomMember>> members;
    // The host has no peer of its own, so it is put in by hand ahead of the others, with empty
    // data if it has set none.
    members.PushBack(SharedPtr<RoomMember>(
        new RoomMember(local.id, local.name, GetContext().ownMemberData.value_or(Vector<uint8_t>()))));
    const MemberJoinedMessage announcement(joiner->GetId(), joiner->GetName(), *joiner->GetMemberData());
    // One pass does two jobs: it collects the established members for the joiner's list and tells
    // each of them, except the joiner, who has arrived.
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (!peer->IsEstablished())
        {
            continue;
        }
        members.PushBack(SharedPtr<RoomMember>(new RoomMember(peer->GetId(), peer->GetName(), *peer->GetMemberData())));
        if (peer.get() != joiner)
        {
            peer->GetRouter().Send(announcement);
        }
    }
    router.Send(RoomMembersMessage(GetContext().roomData, members));
}

// The sender gets an acknowledgement whatever the verdict, and the verdict itself only if it asked
// for a reply. Refused data is neither stored nor relayed, so the last accepted data stands.
void HostRoomEndpoint::Handle(const MemberDataMessage& message, uint64_t through)
{
    NetPeer* sender = FindPeer(through);
    if (sender == nullptr)
    {
        return;
    }
    if (message.GetId() != through)
    {
        LogRefused("member data for another member", message.GetId(), through);
        return;
    }
    // Unlike a join, this starts as no: the data is taken only if a handler of the event says yes.
    bool accept = false;
    ByteReader reader = ReaderOf(message.GetData());
    m_hub.Event<OnlineEvent::MemberDataReceived>().Emit(message.GetId(), reader, accept);
    sender->GetRouter().Send(AckMessage());
    if (message.IsReplyRequested())
    {
        sender->GetRouter().Send(HandshakeReplyMessage(accept));
    }
    if (!accept)
    {
        return;
    }
    sender->SetMemberData(message.GetData());
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (peer->IsEstablished() && !peer->IsRemoved() && peer->GetId() != through)
        {
            peer->GetRouter().Send(message);
        }
    }
}

// Puts a member's game message into the room's common order: check its sequence, acknowledge, give
// it to the local game, then relay it with sequence and sender unchanged.
void HostRoomEndpoint::Handle(const SequencedGameMessage& message, uint64_t through)
{
    NetPeer* sender = FindPeer(through);
    if (sender == nullptr)
    {
        return;
    }
    // The match trusts the sender id: it must be the member's own.
    if (message.GetSenderId() != through)
    {
        LogRefused("a sequenced message in another member's name", message.GetSenderId(), through);
        return;
    }
    const SequenceCheck check = CheckSequence(message);
    if (check == SequenceCheck::OutOfStep)
    {
        // One member out of step must not end everyone's match: it goes, the room plays on.
        LogOutOfStep(message, "member removed");
        Expel(through);
    }
    // A message that is not in step stops here, without acknowledgement or relay.
    if (check != SequenceCheck::InStep)
    {
        return;
    }
    sender->GetRouter().Send(AckMessage());
    ByteReader reader = ReaderOf(message.GetPayload());
    m_hub.Event<OnlineEvent::SequencedMessageReceived>().Emit(message.GetSenderId(), message.GetChannel(), reader);
    for (const std::shared_ptr<NetPeer>& peer : GetContext().peers)
    {
        if (peer->GetId() == through || peer->IsRemoved())
        {
            continue;
        }
        // Sent at once to a member already in, so that every member gets the room's messages in
        // the order this machine took them, its own included; the others get them once established.
        if (peer->IsEstablished() && peer->GetPendingCount() == 0 && m_roster.HasMember(peer->GetId()))
        {
            peer->GetRouter().Send(message);
            continue;
        }
        // The pending list owns its messages, so each waiting peer gets a copy of its own.
        peer->QueuePending(std::make_unique<SequencedGameMessage>(message.GetSequence(), message.GetSenderId(),
                                                                  message.GetChannel(), message.GetPayload()));
        // The 1024th queued message triggers the removal. The mark set by it makes the check at
        // the top of this loop skip the peer from then on, so its queue stops growing.
        if (peer->GetPendingCount() >= kMaximumPending)
        {
            std::fprintf(stderr, "network: member %" PRIu64 " never established; removed\n", peer->GetId());
            RemoveMember(peer->GetId());
        }
    }
}
