/*
 * Passes packets between users of one process by appending a copy straight to the receiver's
 * inbox. LoopbackNetwork owns the users and finds them by id; each user reads its own inbox from
 * the front, so packets come out in the order they were sent.
 */
#include "Platform/Linux/LoopbackPeerPackets.h"

#include <cstring>

LoopbackPeerPacketService::LoopbackPeerPacketService(LoopbackNetwork& network, uint64_t user)
    : m_network(network), m_user(user)
{
}

bool LoopbackPeerPacketService::IsPacketAvailable(uint32_t& size)
{
    if (m_inbox.empty())
    {
        return false;
    }
    size = static_cast<uint32_t>(m_inbox.front().bytes.size());
    return true;
}

bool LoopbackPeerPacketService::ReadPacket(void* buffer, uint32_t capacity, uint32_t& length,
                                           uint64_t& sender)
{
    // A packet larger than the buffer stays at the front: 10 bytes into a capacity of 8 fails, and
    // a retry with 10 succeeds.
    if (m_inbox.empty() || m_inbox.front().bytes.size() > capacity)
    {
        return false;
    }
    const Packet& packet = m_inbox.front();
    if (!packet.bytes.empty())
    {
        std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
    }
    length = static_cast<uint32_t>(packet.bytes.size());
    sender = packet.sender;
    m_inbox.pop_front();
    return true;
}

bool LoopbackPeerPacketService::SendPacket(uint64_t receiver, const void* data, uint32_t length)
{
    // FindUser does not create users, so a packet to an id never added is refused, as is one to
    // oneself.
    LoopbackPeerPacketService* target = m_network.FindUser(receiver);
    if (target == nullptr || receiver == m_user)
    {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    target->m_inbox.push_back({m_user, std::vector<uint8_t>(bytes, bytes + length)});
    return true;
}

bool LoopbackPeerPacketService::IsRoomMember(uint64_t user) const
{
    // Room 0 must be ruled out first, or two users without a room would count as sharing one.
    if (m_room == 0 || user == m_user)
    {
        return false;
    }
    const LoopbackPeerPacketService* other = m_network.FindUser(user);
    return other != nullptr && other->m_room == m_room;
}

LoopbackPeerPacketService& LoopbackNetwork::AddUser(uint64_t user)
{
    std::unique_ptr<LoopbackPeerPacketService>& slot = m_users[user];
    if (!slot)
    {
        slot = std::make_unique<LoopbackPeerPacketService>(*this, user);
    }
    return *slot;
}

LoopbackPeerPacketService* LoopbackNetwork::FindUser(uint64_t user)
{
    const auto found = m_users.find(user);
    return found != m_users.end() ? found->second.get() : nullptr;
}

const LoopbackPeerPacketService* LoopbackNetwork::FindUser(uint64_t user) const
{
    const auto found = m_users.find(user);
    return found != m_users.end() ? found->second.get() : nullptr;
}
