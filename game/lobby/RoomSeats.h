#pragma once
// Keeping the members' copies of a game room's set-up in step: the host decides who sits where, the
// other members copy what it sends. The queue and the game room screen call these from their
// handlers of the online events; the set-up, the local seat index and the host flag are theirs.

#include "Core/ByteReader.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "online/RoomMember.h"
#include "online/RoomSetupSender.h"
#include "online/SkillRating.h"

#include <cstdint>

class GameSetup;
class GameSetupHolder;

// What the seat operations need of the online system besides the room sends.
class SeatLink : public RoomSetupSender
{
public:
    // Kept as the local member's own data when member is the local user, else sent to that member.
    virtual void SendSlotData(uint64_t member, const Vector<uint8_t>& bytes) = 0;
    virtual SkillRatings GetLocalSkillRatings() const = 0;
    virtual WideString GetLocalPlayerName() const = 0;
    // Whether the lobby says the member joined with the room's invitation secret.
    virtual bool IsInvitedMember(uint64_t /*member*/) const { return false; }
};

// Appends the local player's join request: factionChoice -1..3, title 26 when none is selected.
void CreateLocalSlotPlayer(const SeatLink& link, bool ranked, int32_t factionChoice, int32_t title,
                           Vector<uint8_t>& bytes, bool privateSeat);
// The room's creator: its own seats get its id and become its member data.
void UpdateLocalSlotPlayerId(GameSetup& setup, uint64_t localId, SeatLink& link);
// The set-up of a room just entered, from the room data and every member's slot list; localIndex
// becomes the seat holding localId and stays as it was when none does. A member without data or with
// an unreadable list adds nothing. False, and the holder untouched, when the room data does not read.
bool BuildRoomSetupFromData(uint64_t localId, ByteReader& roomData, const Vector<SharedPtr<RoomMember>>& members,
                            GameSetupHolder& holder, int32_t& localIndex);
// The host places a joiner in the first free public seat, or one the lobby says joined with the
// invitation's secret in the first free private seat before that (accepted false when there is
// none, or the room is ranked and the joiner did not queue for ranked); a member records the seat
// the host gave it. seatIndex is -1 when nothing was placed.
void AssignSlotToJoiningMember(bool isHost, SeatLink& link, uint64_t memberId, const WideString& memberName,
                               ByteReader& data, bool& accepted, GameSetup& setup, int32_t& seatIndex);
// A slot list a member sent. A member copies the host's seats but its own, and sends its own seat
// again when the host's list holds it with the same character but another ready flag. The host takes only the
// sender's own seat, changed in character and ready alone, to a character nobody else holds;
// anything else is refused (accepted false) and the set-up stays.
void ApplyReceivedSlotData(GameSetup& setup, SeatLink& link, bool isHost, int32_t localIndex, uint64_t memberId,
                           ByteReader& data, bool& accepted);
// Every seat of the list but the one at localIndex; nothing when the list does not read. True when
// the list holds the local seat's player with its character but not its ready flag.
bool ApplyRemoteSlots(GameSetup& setup, int32_t localIndex, ByteReader& data);
// Frees the seat of a member that left; the host tells the room. seatIndex is -1, and nothing is
// sent, when the member held no seat.
void RemoveMemberFromSetup(bool isHost, GameSetup& setup, SeatLink& link, uint64_t memberId, int32_t& seatIndex);

// The seat whose player has the id, or -1.
int32_t FindSeatOfMember(const GameSetup& setup, uint64_t id);
