#pragma once
// A member's endpoint in someone else's room: opens the host's peer, introduces itself, learns the
// other members from the host, turns the host's messages into hub events, and keeps each message it
// sends until the host acknowledges it, so that a new host after a migration gets them again.

#include "net/ProtocolEndpoint.h"

class JoinedRoomEndpoint final : public ProtocolEndpoint
{
public:
    // Rooms hold four members; a longer list is not the host's.
    static constexpr std::size_t kMaximumMembers = 4;

    JoinedRoomEndpoint(RoomRoster& roster, OnlineEventHub& hub, std::shared_ptr<RoomContext> context,
                       const Vector<uint8_t>& joinData);
    ~JoinedRoomEndpoint() override;

    void ConnectRoomSignals() override;
    void DisconnectRoomSignals() override;
    // Sent to the host and kept until acknowledged.
    void Queue(OwnedMessage message) override;

    // Empty before the first update.
    const std::shared_ptr<NetPeer>& GetHostPeer() const { return m_hostPeer; }
    // The host's member list arrived: the host took the join.
    bool IsAdmitted() const { return m_joinState == 2; }

    void Handle(const JoinRequestMessage&, uint64_t) {}
    void Handle(const RoomMembersMessage& message, uint64_t through);
    void Handle(const JoinRefusedMessage& message, uint64_t through);
    void Handle(const MemberJoinedMessage& message, uint64_t through);
    void Handle(const MemberLeftMessage& message, uint64_t through);
    void Handle(const MemberDataMessage& message, uint64_t through);
    void Handle(const HandshakeReplyMessage& message, uint64_t through);
    void Handle(const RoomDataMessage& message, uint64_t through);
    void Handle(const MatchStartMessage& message, uint64_t through);
    void Handle(const MatchEndMessage& message, uint64_t through);
    void Handle(const SequencedGameMessage& message, uint64_t through);
    void Handle(const MemberRemovedMessage& message, uint64_t through);
    void Handle(const HostChangedMessage& message, uint64_t through);
    void Handle(const AckMessage& message, uint64_t through);

private:
    void Update() override;
    void OnMemberLeft(const RosterMember& member);
    void SubscribeHostMessages(NetPeer& peer);
    void SubscribeHostChange(NetPeer& peer);
    // Opens, subscribes and adds the peer of another member the host told of.
    void AddMember(uint64_t id, const WideString& name, const Vector<uint8_t>& data);

    int m_joinState = 0;
    Vector<uint8_t> m_joinData;
    RoomRoster::MemberListener m_memberLeft;
    std::vector<std::unique_ptr<PeerSubscription<JoinedRoomEndpoint>>> m_subscriptions;
    std::shared_ptr<NetPeer> m_hostPeer;
};
