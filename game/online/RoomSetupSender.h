#pragma once
// Where a game room's set-up goes: the local member's seats to the room and the host's published
// set-up. The screen widgets' senders write the bytes and the online system implements it; it
// sits with the set-up records, which both include (neither includes the other).

#include "Core/Vector.h"

#include <cstdint>

struct RoomSearchEntry;

class RoomSetupSender
{
public:
    virtual ~RoomSetupSender() = default;

    // The local member's own member data (its seats) to the room, with a reply requested or not.
    virtual void SendMemberData(const Vector<uint8_t>& bytes, bool replyRequested) = 0;
    // The host's room set-up and the values a room browser searches on.
    virtual void PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>& entries) = 0;
    // The host's: how many others the room takes, one for each public and private online seat.
    virtual void SetRoomPlaces(int32_t /*publicPlaces*/, int32_t /*privatePlaces*/) {}
};

class GameSetup;

// Both send nothing for a set-up without online seats (kinds 5 and 6). The host sends the slot list
// of all four seats, a member count 1 and its seat at slot; a member without a seat (-1) sends nothing.
void SendSlotUpdate(bool allSlots, const GameSetup& setup, RoomSetupSender& sender, int32_t slot, bool flag);
// The set-up in mode 1 with its searchable values, and the room's places.
void SendRoomSetup(const GameSetup& setup, RoomSetupSender& sender);
// The public (kind 5) and private (kind 6) online seats, held or free.
void CountOnlineSeats(const GameSetup& setup, int32_t& publicSeats, int32_t& privateSeats);
