#pragma once
// Small records shared by the online services, the game and the menus: 64-bit values in byte
// streams, one result of a room search and the owned byte vector.

#include "Core/ByteReader.h"
#include "Core/Vector.h"

#include <cstdint>

// 8 little-endian bytes, low word first. Fewer than 8 left fail the reader and yield 0.
uint64_t ReadU64(ByteReader& reader);
// Appends 8 little-endian bytes; a short vector grows to exactly the new size.
void WriteU64(Vector<uint8_t>& bytes, uint64_t value);

// Frees the vector and its storage; nothing for null.
void DeleteOwnedByteVector(Vector<uint8_t>* bytes);

// One room found by a search: its lobby id and the room data decoded from the lobby.
class RoomListEntry
{
public:
    // Takes the data over; the source is left empty.
    RoomListEntry(uint64_t lobbyId, Vector<uint8_t>& roomData);

    uint64_t GetLobbyId() const { return m_lobbyId; }
    // A reader from the start of the room data; an empty one when there is none.
    ByteReader GetDataRange() const { return ByteReader(m_roomData.Begin(), m_roomData.Size()); }

private:
    uint64_t m_lobbyId;
    Vector<uint8_t> m_roomData;
};
