/*
 * Moves received packets from the platform services into per-sender queues and hands them out
 * oldest first. PollSteamPackets frees the queues of departed members, then takes at most one
 * packet from the service and passes it to Add; PopPacket later gives it to the reader. The store
 * owns its queues and packet records through raw pointers, so code that takes one out must delete
 * it. Each queue's count is kept beside its list and must change with it.
 */
#include "Platform/SteamPacketQueues.h"

#include "Core/HashedName.h"

#include <utility>

uint32_t PeerIdHash::Hash(uint64_t id)
{
    // The bytes are taken by shifting, not by copying memory, so the hash input is the same
    // whatever the machine's byte order.
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = static_cast<uint8_t>(id >> (8 * i));
    }
    return static_cast<uint32_t>(HashBytes(bytes, sizeof(bytes)));
}

SteamPacketQueues::~SteamPacketQueues()
{
    for (auto entry : m_queues)
    {
        DeleteQueue(entry.value);
    }
}

void SteamPacketQueues::DeleteQueue(SenderQueue* queue)
{
    for (DataBlock* packet : queue->packets)
    {
        delete packet;
    }
    delete queue;
}

bool SteamPacketQueues::HasPacket(uint64_t sender) const
{
    return m_queues.Contains(sender) && m_queues.Get(sender)->count != 0;
}

uint32_t SteamPacketQueues::GetQueuedCount(uint64_t sender) const
{
    return m_queues.Contains(sender) ? m_queues.Get(sender)->count : 0;
}

DataBlock SteamPacketQueues::PopPacket(uint64_t sender)
{
    if (!HasPacket(sender))
    {
        return DataBlock();
    }
    SenderQueue* queue = m_queues.Get(sender);
    DataBlock* record = queue->packets.PopFront();
    --queue->count;
    // The contents are moved out before the record is deleted. The queue itself stays in the map
    // even when this empties it, until its sender leaves the room.
    DataBlock packet(std::move(*record));
    delete record;
    return packet;
}

bool SteamPacketQueues::Add(uint64_t sender, DataBlock packet)
{
    if (!m_queues.Contains(sender))
    {
        m_queues.Insert(sender, new SenderQueue());
    }
    SenderQueue* queue = m_queues.Get(sender);
    if (queue->count >= kMaximumQueuedPackets)
    {
        return false;
    }
    queue->packets.PushBack(new DataBlock(std::move(packet)));
    ++queue->count;
    return true;
}

void SteamPacketQueues::FreeDepartedSenders(const PlatformServices& service)
{
    // Rooms hold at most four members, so this walk is short.
    for (uint32_t i = m_queues.SkipEmpty(0); i < m_queues.Capacity(); i = m_queues.SkipEmpty(i + 1))
    {
        auto entry = *HashMap<uint64_t, SenderQueue*, PeerIdHash>::Iterator(m_queues, i);
        if (!service.IsRoomMember(entry.key))
        {
            const uint64_t sender = entry.key;
            DeleteQueue(entry.value);
            m_queues.Erase(sender);
        }
    }
}

void PollSteamPackets(SteamPacketQueues& store, PlatformServices& service)
{
    store.FreeDepartedSenders(service);

    uint32_t size = 0;
    if (!service.IsP2PPacketAvailable(size))
    {
        return;
    }
    DataBlock buffer = DataBlock::Allocate(size);
    uint32_t length = 0;
    uint64_t sender = 0;
    if (!service.ReadP2PPacket(buffer.GetData(), size, length, sender))
    {
        return;
    }
    // The sender is known only after the read, so a non-member's packet is consumed from the
    // service and dropped here, before Add could make a queue for it.
    if (length > size || !service.IsRoomMember(sender))
    {
        return;
    }
    if (length != size)
    {
        buffer = DataBlock(buffer.GetData(), length);
    }
    store.Add(sender, std::move(buffer));
}
