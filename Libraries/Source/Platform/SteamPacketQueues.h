#pragma once

// The room's inbox of received peer packets: one first-in-first-out queue per sender, keyed by the
// sender's 64-bit user id, filled by PollSteamPackets and read by each peer's connection.
// Only current room members are heard: packets from anyone else are dropped, each sender's queue
// holds at most kMaximumQueuedPackets packets, and the queue of a member who left is freed.

#include "Core/DataBlock.h"
#include "Core/HashMap.h"
#include "Core/List.h"
#include "Platform/PlatformServices.h"

#include <cstdint>

// The low 32 bits of the name hash over the id's 8 bytes, low byte first.
struct PeerIdHash
{
    static uint32_t Hash(uint64_t id);
};

class SteamPacketQueues
{
public:
    // One packet enters the store per frame and each connection takes one per frame, so a queue
    // only grows while its member's connection is not reading (before its peer is set up, say).
    // 64 packets is over a second of frames, far beyond any backlog the protocol makes, and bounds
    // what one member can make us hold.
    static constexpr uint32_t kMaximumQueuedPackets = 64;

    SteamPacketQueues() = default;
    SteamPacketQueues(const SteamPacketQueues&) = delete;
    SteamPacketQueues& operator=(const SteamPacketQueues&) = delete;
    ~SteamPacketQueues();

    // The sender's queue exists and is not empty.
    bool HasPacket(uint64_t sender) const;
    // Removes and returns the sender's oldest packet, bytes as delivered; an empty block when none.
    DataBlock PopPacket(uint64_t sender);
    DataBlock TakePacket(uint64_t sender) { return PopPacket(sender); }

    // Appends to the sender's queue, making it on first use; false (packet dropped) when it is full.
    bool Add(uint64_t sender, DataBlock packet);
    // Frees the queues of senders who are no longer members of the room.
    void FreeDepartedSenders(const PlatformServices& service);
    uint32_t GetQueuedCount(uint64_t sender) const;

private:
    struct SenderQueue
    {
        List<DataBlock*> packets;
        uint32_t count = 0;
    };
    static void DeleteQueue(SenderQueue* queue);

    HashMap<uint64_t, SenderQueue*, PeerIdHash> m_queues;
};

// Moves at most one waiting packet from the service into the store, dropping it when its sender is
// not a member of the room or the sender's queue is full. Called once per endpoint update.
void PollSteamPackets(SteamPacketQueues& store, PlatformServices& service);
