#pragma once

// In-process loopback of the peer packet service: several simulated users in one process.
// Provides: users with 64-bit ids, rooms to join and leave, reliable ordered packets between any
// two users of the same loopback network (room membership does not stop delivery, as on the
// real service; receivers decide what to accept).
// Does not: lose, delay or reorder packets, or cross process boundaries.
// Needs: nothing beyond the C++ standard library. Used by tests and headless runs.

#include "Platform/PeerPacketService.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class LoopbackNetwork;

class LoopbackPeerPacketService : public PeerPacketService
{
public:
    LoopbackPeerPacketService(LoopbackNetwork& network, uint64_t user);

    uint64_t GetLocalUserId() const override { return m_user; }
    bool IsPacketAvailable(uint32_t& size) override;
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender) override;
    bool SendPacket(uint64_t receiver, const void* data, uint32_t length) override;
    bool IsRoomMember(uint64_t user) const override;

    // 0 means no room.
    void JoinRoom(uint64_t room) { m_room = room; }
    void LeaveRoom() { m_room = 0; }
    uint64_t GetRoom() const { return m_room; }

private:
    friend class LoopbackNetwork;
    struct Packet
    {
        uint64_t sender;
        std::vector<uint8_t> bytes;
    };

    LoopbackNetwork& m_network;
    uint64_t m_user;
    uint64_t m_room = 0;
    std::deque<Packet> m_inbox;
};

// The simulated platform: owns every user's service.
class LoopbackNetwork
{
public:
    // The user's service, made on first use.
    LoopbackPeerPacketService& AddUser(uint64_t user);
    LoopbackPeerPacketService* FindUser(uint64_t user);
    const LoopbackPeerPacketService* FindUser(uint64_t user) const;

private:
    std::map<uint64_t, std::unique_ptr<LoopbackPeerPacketService>> m_users;
};
