#pragma once
// Development only, for trying the service's check of relayed commands: the connections of a host
// whose copies of one member command (channel 0) carry a byte more than the member sent. Built into
// the peer tool alone; the game's own network code has no such switch.

#include "net/ProtocolEndpoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>

class RelayAlteration
{
public:
    // Told once, with the original message, when its copies are altered.
    using Report = std::function<void(const SequencedGameMessage& original)>;

    // The local user's own messages are never altered; the wanted-th member command relayed is
    // (counted once a message, however many members get a copy; 0 alters nothing).
    RelayAlteration(const PlatformServices& services, uint32_t wanted, Report report);

    // One member's stack, its datagrams to that member passing through this alteration.
    SharedPtr<DatagramConnection> Wrap(const SharedPtr<DatagramConnection>& inner);
    // Room records whose every member stack is wrapped.
    RoomContext::ConnectionMaker MakeConnections(RoomContext::ConnectionMaker inner);

    // True, with the altered copy's bytes, when the datagram is a copy to alter.
    bool Alter(const DatagramBuffer& datagram, DatagramBuffer& altered);

private:
    // Asked for the local user at each datagram: it is known only once signed in.
    const PlatformServices& m_services;
    uint32_t m_wanted;
    Report m_report;
    // The registry that reads and writes the room's messages (over no connection of its own).
    std::unique_ptr<MessageRouter> m_codec;
    std::set<std::pair<uint64_t, uint32_t>> m_seen;
    std::pair<uint64_t, uint32_t> m_altered{0, 0};
};
