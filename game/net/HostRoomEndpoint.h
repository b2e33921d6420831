#pragma once
// The room owner's endpoint: a peer for every lobby member, the join handshake, every member's slot
// data, acknowledgement and relay of what members send, departures, match start and end, removal.
// Built again on the same room when the local user takes over a running match from a lost host.

#include "net/ProtocolEndpoint.h"

#include <string>

class HostRoomEndpoint final : public ProtocolEndpoint
{
public:
    enum class Mode
    {
        Created,
        TakenOver,
    };
    // A pending list this long belongs to a peer that never established: it is removed.
    static constexpr std::size_t kMaximumPending = 1024;

    HostRoomEndpoint(Mode mode, RoomRoster& roster, OnlineEventHub& hub, std::shared_ptr<RoomContext> context,
                     uint32_t sendCounter);
    ~HostRoomEndpoint() override;

    void ConnectRoomSignals() override;
    void DisconnectRoomSignals() override;
    // To every established peer; the message is not kept.
    void Queue(OwnedMessage message) override;

    // True when the start is a ranked one whose seed and turn order the lobby draws: the host then
    // hears its own start, stamped with the draw, as a member would (OnlineEvent::MatchStarted) once
    // the new draw has reached it, and starts nothing before.
    bool StartMatch(const Vector<uint8_t>& data);
    void EndMatch();
    // Marks the peer removed and tells the member to go; the peer stays until the lobby reports it gone.
    void RemoveMember(uint64_t id);

    void Handle(const JoinRequestMessage& message, uint64_t through);
    void Handle(const MemberDataMessage& message, uint64_t through);
    void Handle(const SequencedGameMessage& message, uint64_t through);

private:
    void Update() override;
    void OnMemberJoined(const RosterMember& member);
    void OnMemberLeft(const RosterMember& member);
    void SubscribeMember(NetPeer& peer);
    // Removes the member and announces it as departed in the next update.
    void Expel(uint64_t id);
    // Whether the peer's join was accepted (its data and sequenced messages are heard).
    bool IsAccepted(const NetPeer& peer) const;
    void SendToEstablished(const NetMessage& message, uint64_t except);

    RoomRoster::MemberListener m_memberJoined;
    RoomRoster::MemberListener m_memberLeft;
    std::vector<std::unique_ptr<PeerSubscription<HostRoomEndpoint>>> m_subscriptions;
    // Expire with their peers, so a member who comes back is accepted afresh.
    std::vector<std::weak_ptr<NetPeer>> m_accepted;
    bool m_running;
    // A ranked start sent, waiting for the lobby's draw to change from the one it had.
    Vector<uint8_t> m_awaitedStart;
    std::string m_drawBefore;
};
