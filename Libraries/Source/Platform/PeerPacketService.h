#pragma once

// Peer-to-peer packets between the members of the local user's room, as the platform services
// deliver them: reliable and ordered per sender, one packet at a time, each with its sender's
// 64-bit user id. Main thread only.

#include <cstdint>

class PeerPacketService
{
public:
    virtual ~PeerPacketService() = default;

    // The signed-in user's 64-bit id.
    virtual uint64_t GetLocalUserId() const = 0;
    // True when a packet waits; size is then its byte size.
    virtual bool IsPacketAvailable(uint32_t& size) = 0;
    // Reads the waiting packet into buffer (capacity bytes); true when a packet was read.
    // A packet larger than the buffer is not read and stays waiting.
    virtual bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender) = 0;
    // Reliable, ordered delivery to one user; false when it cannot be sent.
    virtual bool SendPacket(uint64_t receiver, const void* data, uint32_t length) = 0;
    // Whether the user is another member of the local user's current room.
    virtual bool IsRoomMember(uint64_t user) const = 0;
};
