/*
 * Runs the local side of a room frame by frame. UpdatePeers drives each peer's router, which
 * handles that member's traffic, then polls the platform into the context's inbox, where the
 * peers' connections read. The context is shared, so an endpoint that takes over keeps the same
 * peers and unread packets; the send counter is handed to its constructor, while the drop list and
 * leave request stay behind.
 */
#include "net/ProtocolEndpoint.h"

#include "net/PeerConnection.h"

#include "online/OnlineEventHub.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

NetPeer::NetPeer(uint64_t id, const WideString& name, OwnedPtr<MessageRouter> router)
    : m_id(id), m_name(name), m_router(std::move(router))
{
}

void NetPeer::Update()
{
    if (IsEstablished())
    {
        while (!m_pending.empty())
        {
            // Sent in the order queued, and before the router's Update below, so that its flush
            // can take them in the same frame.
            m_router->Send(*m_pending.front());
            m_pending.pop_front();
        }
    }
    m_router->Update();
}

RoomContext::RoomContext()
    : RoomContext(GetPlatformServices(), [](uint64_t member, SteamPacketQueues& inbox) {
          // The key is read anew for each connection, not once for the room.
          return CreatePeerConnection(member, inbox, GetNetworkKey());
      })
{
}

RoomContext::RoomContext(PlatformServices& services, ConnectionMaker makeConnection)
    : m_services(services), m_makeConnection(std::move(makeConnection))
{
}

std::shared_ptr<NetPeer> RoomContext::OpenPeer(uint64_t id, const WideString& name)
{
    // Ownership nests: the peer owns the router, the router the registry, the registry the
    // connection. The new peer is not in the peers list until AddPeer puts it there.
    OwnedPtr<MessageRouter> router(new MessageRouter(OwnedPtr<MessageRegistry>(new MessageRegistry(m_makeConnection(id, inbox)))));
    return std::make_shared<NetPeer>(id, name, std::move(router));
}

ProtocolEndpoint::ProtocolEndpoint(RoomRoster& roster, OnlineEventHub& hub, std::shared_ptr<RoomContext> context,
                                   uint32_t sendCounter)
    : m_roster(roster), m_hub(hub), m_context(std::move(context)), m_sendCounter(sendCounter)
{
}

void ProtocolEndpoint::UpdatePeers()
{
    // Drops go by id, so an id listed twice is harmless: the second removal finds nothing.
    for (const uint64_t id : m_dropList)
    {
        RemovePeer(id);
    }
    m_dropList.clear();
    // A snapshot: a handler may add a peer while the others are updated.
    const std::vector<std::shared_ptr<NetPeer>> peers = m_context->peers;
    // The copied pointers also keep a peer alive if a handler removes it during its own Update. A
    // peer added meanwhile gets its first update next frame.
    for (const std::shared_ptr<NetPeer>& peer : peers)
    {
        if (m_roster.HasMember(peer->GetId()))
        {
            peer->Update();
        }
    }
    // Polled after the peers have read, so a packet taken here waits for their next update.
    m_context->PollPackets();
    Update();
}

void ProtocolEndpoint::RequestLeave(LeaveReason reason)
{
    m_leaveRequested = true;
    m_leaveReason = reason;
}

void ProtocolEndpoint::StoreMemberData(uint64_t id, const Vector<uint8_t>& bytes)
{
    if (id == m_roster.FindLocalMember().id)
    {
        SetMemberData(bytes);
    }
    else if (NetPeer* peer = FindPeer(id))
    {
        // Storing data, even an empty blob, is what makes the peer established, so its next Update
        // releases the pending messages. An unknown id is ignored.
        peer->SetMemberData(bytes);
    }
}

void ProtocolEndpoint::SendSlotData(uint64_t id, const Vector<uint8_t>& bytes)
{
    if (id == m_roster.FindLocalMember().id)
    {
        SetMemberData(bytes);
    }
    else if (NetPeer* peer = FindPeer(id))
    {
        // Goes straight to the router, not through QueuePending, so it does not wait for the peer
        // to be established. The data stored on the peer stays as it was.
        peer->GetRouter().Send(MemberDataMessage(id, bytes, false));
    }
    else
    {
        LogRefused("slot data for a member without a peer", id, 0);
    }
}

NetPeer* ProtocolEndpoint::FindPeer(uint64_t id) const
{
    for (const std::shared_ptr<NetPeer>& peer : m_context->peers)
    {
        if (peer->GetId() == id)
        {
            return peer.get();
        }
    }
    return nullptr;
}

void ProtocolEndpoint::RemovePeer(uint64_t id)
{
    std::vector<std::shared_ptr<NetPeer>>& peers = m_context->peers;
    const auto found = std::find_if(peers.begin(), peers.end(), [id](const std::shared_ptr<NetPeer>& peer) {
        return peer->GetId() == id;
    });
    if (found != peers.end())
    {
        peers.erase(found);
    }
}

void ProtocolEndpoint::ResetSequences()
{
    m_sendCounter = 0;
    for (const std::shared_ptr<NetPeer>& peer : m_context->peers)
    {
        peer->SetSequence(0);
    }
}

ProtocolEndpoint::SequenceCheck ProtocolEndpoint::CheckSequence(const SequencedGameMessage& message)
{
    NetPeer* sender = FindPeer(message.GetSenderId());
    if (sender == nullptr)
    {
        LogRefused("a sequenced message from a sender without a peer", message.GetSenderId(), 0);
        return SequenceCheck::NoPeer;
    }
    // The counter counts arrivals and never jumps to the message's number. At 4, message 5 is in
    // step; if 6 is lost, 7 meets a counter of 6, and 8 a counter of 7, so the sender stays out of
    // step until its counter is set again.
    sender->SetSequence(sender->GetSequence() + 1);
    return message.GetSequence() == sender->GetSequence() ? SequenceCheck::InStep : SequenceCheck::OutOfStep;
}

void ProtocolEndpoint::LogOutOfStep(const SequencedGameMessage& message, const char* outcome) const
{
    // Call after CheckSequence: the peer's counter has then been advanced to the number that was
    // due.
    const NetPeer* sender = FindPeer(message.GetSenderId());
    std::fprintf(stderr, "network: sequenced message %" PRIu32 " from %" PRIu64 " where %" PRIu32 " was due; %s\n",
                 message.GetSequence(), message.GetSenderId(), sender != nullptr ? sender->GetSequence() : 0u,
                 outcome);
}

void ProtocolEndpoint::LogRefused(const char* what, uint64_t named, uint64_t through)
{
    std::fprintf(stderr, "network: dropped %s (names %" PRIu64 ", came through %" PRIu64 ")\n", what, named, through);
}
