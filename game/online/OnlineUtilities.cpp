/*
 * Moves 64-bit values in and out of byte streams and hands room data over without copying.
 */
#include "online/OnlineUtilities.h"

uint64_t ReadU64(ByteReader& reader)
{
    uint64_t value = 0;
    reader.ReadUInt64(value);
    return value;
}

void WriteU64(Vector<uint8_t>& bytes, uint64_t value)
{
    if (bytes.Capacity() < bytes.Size() + 8)
    {
        bytes.Reserve(bytes.Size() + 8);
    }
    for (int shift = 0; shift < 64; shift += 8)
    {
        // Lowest byte first: 0x0102 becomes 02 01 and then six zero bytes.
        bytes.PushBack(static_cast<uint8_t>(value >> shift));
    }
}

void DeleteOwnedByteVector(Vector<uint8_t>* bytes)
{
    delete bytes;
}

RoomListEntry::RoomListEntry(uint64_t lobbyId, Vector<uint8_t>& roomData) : m_lobbyId(lobbyId)
{
    m_roomData.Swap(roomData);
}
