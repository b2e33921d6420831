/*
 * Moves seats between a room's host and its members as serialised slots and merges what arrives
 * into the local GameSetup. A joiner's request is built by CreateLocalSlotPlayer, placed by the
 * host in AssignSlotToJoiningMember, and answered with the seat alone and then the whole set-up.
 * Later changes pass through ApplyReceivedSlotData, where the host checks them against the seat it
 * holds and a member copies them. The host changes its set-up before calling SendRoomSetup, so
 * that what goes out already contains the change.
 */
#include "lobby/RoomSeats.h"

#include "model/MatchSetup.h"
#include "online/GameSetup.h"

namespace
{
// Looks at the asking member's own seat too, so it suits a player not yet seated or one changing
// to a different character.
bool CharacterHeld(const GameSetup& setup, int32_t character)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        if ((*slot)->HasPlayer() && (*slot)->GetPlayer()->GetDetails().GetCharacter() == character)
        {
            return true;
        }
    }
    return false;
}

// Gives the lowest seat of the kind without a player: with seat 0 taken, seat 1 private and seat 2
// public and empty, a search for a public seat gives 2.
int32_t FirstFreeSeat(const GameSetup& setup, int32_t kind)
{
    for (uint32_t i = 0; i < GameSetup::kNumSlots; ++i)
    {
        const GameSetupSlot& slot = setup.GetSlot(i);
        if (slot.GetKind() == kind && !slot.HasPlayer())
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A member may change only its character and ready: the seat it sent must be its own seat as the
// host holds it in everything else.
bool IsOwnSeatChange(const GameSetupSlot& sent, const GameSetupSlot& held, uint64_t memberId)
{
    // The players are dereferenced below, so both seats must have one before anything else is
    // compared.
    if (sent.GetIndex() != held.GetIndex() || sent.GetKind() != held.GetKind() || !sent.HasPlayer() ||
        !held.HasPlayer())
    {
        return false;
    }
    const GameSetupPlayer& to = *sent.GetPlayer();
    const GameSetupPlayer& from = *held.GetPlayer();
    if (to.GetSteamId() != memberId || to.GetName() != from.GetName() ||
        to.GetDetails().GetTitle() != from.GetDetails().GetTitle() || to.HasRatings() != from.HasRatings())
    {
        return false;
    }
    return !to.HasRatings() || to.GetRatings() == from.GetRatings();
}
} // namespace

int32_t FindSeatOfMember(const GameSetup& setup, uint64_t id)
{
    for (uint32_t i = 0; i < GameSetup::kNumSlots; ++i)
    {
        const GameSetupSlot& slot = setup.GetSlot(i);
        if (slot.HasPlayer() && slot.GetPlayer()->GetSteamId() == id)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Seat index 0 is provisional and no member id is set: the host overwrites index, kind, id and
// name when it places the joiner. The title and ratings survive from here, and so does the
// character if it is not 0 and nobody holds it.
void CreateLocalSlotPlayer(const SeatLink& link, bool ranked, int32_t factionChoice, int32_t title,
                           Vector<uint8_t>& bytes, bool privateSeat)
{
    GameSetupPlayer* player = new GameSetupPlayer(new GameSetupPlayerDetails(title, FactionToCharacter(factionChoice)));
    player->SetName(link.GetLocalPlayerName());
    player->SetRatings(link.GetLocalSkillRatings());
    GameSetupSlot slot(0, privateSeat ? kSlotPrivateOnline : kSlotPublicOnline);
    slot.SetPlayer(player);
    WriteRoomSlotRequest(slot, ranked, bytes);
}

// The ids go in before the slots are serialised, otherwise the member data would carry the seats
// without them. Seats of other kinds keep the id they have.
void UpdateLocalSlotPlayerId(GameSetup& setup, uint64_t localId, SeatLink& link)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        if ((*slot)->GetKind() == kSlotLocalHuman && (*slot)->HasPlayer())
        {
            (*slot)->GetPlayer()->SetSteamId(localId);
        }
    }
    Vector<uint8_t> bytes;
    WriteRoomSlots(setup, bytes);
    link.SendSlotData(localId, bytes);
}

// Works in two layers: the room data gives the base set-up, then the members' own slots replace
// the seats at their indices. Where two members name the same seat, the later one in the list
// wins.
bool BuildRoomSetupFromData(uint64_t localId, ByteReader& roomData, const Vector<SharedPtr<RoomMember>>& members,
                            GameSetupHolder& holder, int32_t& localIndex)
{
    GameSetup* setup = new GameSetup();
    if (!setup->Read(roomData, 0))
    {
        // The holder has not taken the set-up yet, so it has to be deleted here.
        delete setup;
        return false;
    }
    for (const SharedPtr<RoomMember>& member : members)
    {
        ByteReader reader = member->GetDataReader();
        Vector<SharedPtr<GameSetupSlot>> slots;
        if (member->GetData().IsEmpty() || !ReadRoomSlots(reader, slots))
        {
            continue;
        }
        for (const SharedPtr<GameSetupSlot>& slot : slots)
        {
            if (slot->HasPlayer() && slot->GetPlayer()->GetSteamId() == localId)
            {
                localIndex = slot->GetIndex();
            }
            setup->SetSlot(static_cast<uint32_t>(slot->GetIndex()), slot);
        }
    }
    holder.Replace(setup);
    return true;
}

// The host validates, picks seat and character, then sends; a member only copies a list of exactly
// one seat and leaves accepted as it was.
void AssignSlotToJoiningMember(bool isHost, SeatLink& link, uint64_t memberId, const WideString& memberName,
                               ByteReader& data, bool& accepted, GameSetup& setup, int32_t& seatIndex)
{
    seatIndex = -1;
    if (!isHost)
    {
        Vector<SharedPtr<GameSetupSlot>> slots;
        if (ReadRoomSlots(data, slots) && slots.Size() == 1)
        {
            seatIndex = slots[0]->GetIndex();
            setup.SetSlot(static_cast<uint32_t>(seatIndex), slots[0]);
        }
        return;
    }
    SharedPtr<GameSetupSlot> slot;
    bool ranked = false;
    // A private seat is an invitation's: only the lobby's word that the joiner had its secret takes one.
    const int32_t invitedSeat = link.IsInvitedMember(memberId) ? FirstFreeSeat(setup, kSlotPrivateOnline) : -1;
    const int32_t free = invitedSeat >= 0 ? invitedSeat : FirstFreeSeat(setup, kSlotPublicOnline);
    // The request has to read before slot can be looked at, hence the order of the tests. In a
    // room of game type 1 a request that is not ranked is turned down even if a seat is free.
    accepted = ReadRoomSlotRequest(data, slot, ranked) && slot->HasPlayer() && free >= 0 &&
               (ranked || setup.GetGameType() != 1);
    if (!accepted)
    {
        return;
    }
    seatIndex = free;
    slot->SetIndex(free);
    // The seat keeps the host's kind whatever the joiner asked for.
    slot->SetKind(setup.GetSlot(static_cast<uint32_t>(free)).GetKind());
    GameSetupPlayer& player = *slot->GetPlayer();
    player.SetSteamId(memberId);
    player.SetName(memberName);
    const int32_t character = player.GetDetails().GetCharacter();
    // The joiner's slot is not in the set-up yet, so a match here is another seat's character. The
    // replacement is the second entry of the free list; with fewer than two entries the character
    // becomes 0.
    if (character == 0 || CharacterHeld(setup, character))
    {
        Vector<int32_t> freeCharacters;
        ListFreeCharacters(setup, freeCharacters);
        player.GetDetails().SetCharacter(freeCharacters.Size() > 1 ? freeCharacters[1] : 0);
    }
    Vector<uint8_t> bytes;
    bytes.PushBack(1);
    WriteGameSetupSlot(*slot, bytes, 0);
    link.SendSlotData(memberId, bytes);
    setup.SetSlot(static_cast<uint32_t>(free), slot);
    SendRoomSetup(setup, link);
}

bool ApplyRemoteSlots(GameSetup& setup, int32_t localIndex, ByteReader& data)
{
    Vector<SharedPtr<GameSetupSlot>> slots;
    if (!ReadRoomSlots(data, slots))
    {
        return false;
    }
    bool missed = false;
    for (const SharedPtr<GameSetupSlot>& slot : slots)
    {
        if (slot->GetIndex() != localIndex)
        {
            setup.SetSlot(static_cast<uint32_t>(slot->GetIndex()), slot);
            continue;
        }
        const GameSetupSlot& own = setup.GetSlot(static_cast<uint32_t>(localIndex));
        if (slot->HasPlayer() && own.HasPlayer() && slot->GetPlayer()->GetSteamId() == own.GetPlayer()->GetSteamId())
        {
            const GameSetupPlayerDetails& held = slot->GetPlayer()->GetDetails();
            const GameSetupPlayerDetails& mine = own.GetPlayer()->GetDetails();
            missed = held.GetCharacter() == mine.GetCharacter() && held.IsReady() != mine.IsReady();
        }
    }
    return missed;
}

void ApplyReceivedSlotData(GameSetup& setup, SeatLink& link, bool isHost, int32_t localIndex, uint64_t memberId,
                           ByteReader& data, bool& accepted)
{
    if (!isHost)
    {
        // The host's list holds our seat as the host last took it. A ready it never took (sent while
        // it was still on its way back from a match, nobody there to take it) goes again; a
        // character it refused is put back through its own answer instead.
        if (ApplyRemoteSlots(setup, localIndex, data))
        {
            SendSlotUpdate(false, setup, link, localIndex, false);
        }
        return;
    }
    Vector<SharedPtr<GameSetupSlot>> slots;
    const int32_t own = FindSeatOfMember(setup, memberId);
    // Finding the seat also guarantees that held has a player, which the lines below rely on.
    if (own < 0 || !ReadRoomSlots(data, slots) || slots.Size() != 1)
    {
        accepted = false;
        return;
    }
    const GameSetupSlot& sent = *slots[0];
    GameSetupSlot& held = setup.GetSlot(static_cast<uint32_t>(own));
    const int32_t character = sent.HasPlayer() ? sent.GetPlayer()->GetDetails().GetCharacter() : 0;
    const int32_t current = held.GetPlayer()->GetDetails().GetCharacter();
    // An unchanged character skips the CharacterHeld test, which would find the sender's own seat
    // and refuse a mere ready change.
    accepted = IsOwnSeatChange(sent, held, memberId) && (character == current || !CharacterHeld(setup, character));
    if (!accepted)
    {
        return;
    }
    // Two fields are copied into the host's slot instead of swapping in the sent one, so the rest
    // of the seat stays the host's.
    GameSetupPlayerDetails& details = held.GetPlayer()->GetDetails();
    details.SetCharacter(character);
    details.SetReady(sent.GetPlayer()->GetDetails().IsReady());
    SendRoomSetup(setup, link);
}

void RemoveMemberFromSetup(bool isHost, GameSetup& setup, SeatLink& link, uint64_t memberId, int32_t& seatIndex)
{
    // Looked up before the player is cleared, because the id goes with the player.
    seatIndex = FindSeatOfMember(setup, memberId);
    if (seatIndex < 0)
    {
        return;
    }
    setup.GetSlot(static_cast<uint32_t>(seatIndex)).ClearPlayer();
    if (isHost)
    {
        SendSlotUpdate(true, setup, link, seatIndex, false);
        SendRoomSetup(setup, link);
    }
}
