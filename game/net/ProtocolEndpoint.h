#pragma once
// The local side of a game room's protocol: the room's shared record, one peer per remote member,
// and the per-frame step both room endpoints share. All room traffic goes through the host; every
// machine still keeps a peer for every member, for the case where one of them becomes the host.
// Main thread only.

#include "net/MessageRouter.h"
#include "net/ProtocolMessages.h"
#include "net/RoomRoster.h"

#include "Core/Timer.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "Platform/PlatformServices.h"
#include "Platform/SteamPacketQueues.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OnlineEventHub;

using OwnedMessage = std::unique_ptr<NetMessage>;

enum class LeaveReason : int32_t
{
    None = 0,
    UserRequest = 1,
    JoinRefused = 2,
    Removed = 3,
    NetworkFailure = 4,
    RoomClosed = 5,
};

// One remote member.
class NetPeer
{
public:
    NetPeer(uint64_t id, const WideString& name, OwnedPtr<MessageRouter> router);
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    uint64_t GetId() const { return m_id; }
    const WideString& GetName() const { return m_name; }
    MessageRouter& GetRouter() { return *m_router; }
    // Present once the member is established (accepted by the host, or learnt from it).
    const std::optional<Vector<uint8_t>>& GetMemberData() const { return m_memberData; }
    void SetMemberData(const Vector<uint8_t>& data) { m_memberData = data; }
    bool IsEstablished() const { return m_memberData.has_value(); }
    bool IsRemoved() const { return m_removed; }
    void SetRemoved(bool removed) { m_removed = removed; }
    uint32_t GetSequence() const { return m_sequence; }
    void SetSequence(uint32_t sequence) { m_sequence = sequence; }
    // Held until the peer is established.
    void QueuePending(OwnedMessage message) { m_pending.push_back(std::move(message)); }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    // Sends the pending messages once established, then reads at most one datagram and flushes.
    void Update();

private:
    uint64_t m_id;
    WideString m_name;
    OwnedPtr<MessageRouter> m_router;
    std::optional<Vector<uint8_t>> m_memberData;
    std::deque<OwnedMessage> m_pending;
    uint32_t m_sequence = 0;
    bool m_removed = false;
};

// The state of the room the local user is in, shared by the endpoints that serve it in turn.
class RoomContext
{
public:
    // Builds one member's datagram stack reading from the room's packet inbox.
    using ConnectionMaker = std::function<SharedPtr<DatagramConnection>(uint64_t member, SteamPacketQueues& inbox)>;

    // On the process's platform services and real clock.
    RoomContext();
    RoomContext(PlatformServices& services, ConnectionMaker makeConnection);
    RoomContext(const RoomContext&) = delete;
    RoomContext& operator=(const RoomContext&) = delete;

    std::shared_ptr<NetPeer> OpenPeer(uint64_t id, const WideString& name);
    // At most one waiting packet from the platform into the inbox.
    void PollPackets() { PollSteamPackets(inbox, m_services); }

    Vector<uint8_t> roomData;
    std::vector<std::shared_ptr<NetPeer>> peers;
    bool inMatch = false;
    std::vector<uint64_t> departed;
    std::deque<OwnedMessage> unacknowledged;
    std::optional<Vector<uint8_t>> ownMemberData;
    SteamPacketQueues inbox;

private:
    PlatformServices& m_services;
    ConnectionMaker m_makeConnection;
};

class ProtocolEndpoint
{
public:
    ProtocolEndpoint(RoomRoster& roster, OnlineEventHub& hub, std::shared_ptr<RoomContext> context,
                     uint32_t sendCounter);
    ProtocolEndpoint(const ProtocolEndpoint&) = delete;
    ProtocolEndpoint& operator=(const ProtocolEndpoint&) = delete;
    virtual ~ProtocolEndpoint() = default;

    virtual void ConnectRoomSignals() = 0;
    virtual void DisconnectRoomSignals() = 0;
    // Sends a message of the local user's; what becomes of it is each endpoint's.
    virtual void Queue(OwnedMessage message) = 0;

    // Once a frame: the drop list, the peers of present members, one packet in, the endpoint's own work.
    void UpdatePeers();

    // A later request overwrites the reason.
    void RequestLeave(LeaveReason reason);
    bool IsLeaveRequested() const { return m_leaveRequested; }
    LeaveReason GetLeaveReason() const { return m_leaveReason; }

    bool IsInMatch() const { return m_context->inMatch; }
    void SetInMatch(bool inMatch) { m_context->inMatch = inMatch; }
    void SetRoomData(const Vector<uint8_t>& bytes) { m_context->roomData = bytes; }
    void SetMemberData(const Vector<uint8_t>& bytes) { m_context->ownMemberData = bytes; }
    // The local user's own data, or that of the member's peer; nothing is sent.
    void StoreMemberData(uint64_t id, const Vector<uint8_t>& bytes);
    // The local user's own data, else member data sent to that member's peer alone.
    void SendSlotData(uint64_t id, const Vector<uint8_t>& bytes);
    void SetRoomDataBytes(const Vector<uint8_t>& bytes) { m_roster.SetRoomDataBytes(bytes); }
    void SetRoomKeys(const Vector<std::pair<std::string, std::string>>& keys) { m_roster.SetRoomKeys(keys); }
    // The counter for the next sequenced message of the local user.
    uint32_t NextSendCounter() { return ++m_sendCounter; }
    uint32_t GetSendCounter() const { return m_sendCounter; }

    bool HasPeer(uint64_t id) const { return FindPeer(id) != nullptr; }
    NetPeer* FindPeer(uint64_t id) const;
    void AddPeer(std::shared_ptr<NetPeer> peer) { m_context->peers.push_back(std::move(peer)); }
    void RemovePeer(uint64_t id);
    // Removed at the start of the next UpdatePeers.
    void DropPeer(uint64_t id) { m_dropList.push_back(id); }
    void ResetSequences();
    RoomContext& GetContext() { return *m_context; }
    const std::shared_ptr<RoomContext>& GetSharedContext() const { return m_context; }

protected:
    virtual void Update() = 0;

    enum class SequenceCheck
    {
        InStep,
        NoPeer,
        OutOfStep,
    };
    // Counts the message on its sender's peer and says whether it is the next one due; what a gap
    // costs is each endpoint's to decide. A sender without a peer is logged.
    SequenceCheck CheckSequence(const SequencedGameMessage& message);
    // One line for a message out of step, ending with what the endpoint does about it.
    void LogOutOfStep(const SequencedGameMessage& message, const char* outcome) const;
    // A message that names another member than the peer it came through, and the like.
    static void LogRefused(const char* what, uint64_t named, uint64_t through);

    RoomRoster& m_roster;
    OnlineEventHub& m_hub;
    std::shared_ptr<RoomContext> m_context;

private:
    std::vector<uint64_t> m_dropList;
    uint32_t m_sendCounter;
    bool m_leaveRequested = false;
    LeaveReason m_leaveReason = LeaveReason::None;
};

// Connects one handler per listed message type on one peer's router, remembering that peer, so the
// endpoint learns which peer a message came through. Ends with its owner.
template <typename Endpoint> class PeerSubscription
{
public:
    PeerSubscription(Endpoint& endpoint, uint64_t peerId) : m_endpoint(endpoint), m_peerId(peerId) {}
    PeerSubscription(const PeerSubscription&) = delete;
    PeerSubscription& operator=(const PeerSubscription&) = delete;

    template <typename Message> void Subscribe(MessageRouter& router)
    {
        MessageRouter::Listener<Message> listener = MakeDelegate(this, &PeerSubscription::On<Message>);
        router.Connect<Message>(listener);
        m_listeners.push_back(std::shared_ptr<void>(new MessageRouter::Listener<Message>(listener), [](void* p) {
            delete static_cast<MessageRouter::Listener<Message>*>(p);
        }));
    }
    uint64_t GetPeerId() const { return m_peerId; }

private:
    template <typename Message> void On(const Message& message) { m_endpoint.Handle(message, m_peerId); }

    Endpoint& m_endpoint;
    uint64_t m_peerId;
    std::vector<std::shared_ptr<void>> m_listeners;
};
