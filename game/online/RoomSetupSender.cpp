/*
 * Turns a game set-up into the bytes a room needs and passes them to a RoomSetupSender.
 * HasOnlineSeat guards both senders, so a purely local game sends nothing. Members send their
 * seats through SendSlotUpdate, while SendRoomSetup gives the sender the seat counts first and
 * then the set-up with its search values.
 */
#include "online/RoomSetupSender.h"

#include "online/GameSetup.h"

namespace
{
bool HasOnlineSeat(const GameSetup& setup)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        const int32_t kind = (*slot)->GetKind();
        if (kind == kSlotPublicOnline || kind == kSlotPrivateOnline)
        {
            return true;
        }
    }
    return false;
}
} // namespace

void SendSlotUpdate(bool allSlots, const GameSetup& setup, RoomSetupSender& sender, int32_t slot, bool flag)
{
    if (!HasOnlineSeat(setup))
    {
        return;
    }
    // Checked before the cast below, which would turn -1 into a huge index. With allSlots the slot
    // is not used, so its value does not matter.
    if (!allSlots && (slot < 0 || slot >= static_cast<int32_t>(GameSetup::kNumSlots)))
    {
        return;
    }
    Vector<uint8_t> bytes;
    if (allSlots)
    {
        WriteRoomSlots(setup, bytes);
    }
    else
    {
        bytes.PushBack(1);
        WriteGameSetupSlot(setup.GetSlot(static_cast<uint32_t>(slot)), bytes, 0);
    }
    sender.SendMemberData(bytes, flag);
}

void CountOnlineSeats(const GameSetup& setup, int32_t& publicSeats, int32_t& privateSeats)
{
    // Reset here because the loop adds to the caller's variables.
    publicSeats = 0;
    privateSeats = 0;
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        publicSeats += (*slot)->GetKind() == kSlotPublicOnline ? 1 : 0;
        privateSeats += (*slot)->GetKind() == kSlotPrivateOnline ? 1 : 0;
    }
}

void SendRoomSetup(const GameSetup& setup, RoomSetupSender& sender)
{
    if (!HasOnlineSeat(setup))
    {
        return;
    }
    int32_t publicSeats = 0;
    int32_t privateSeats = 0;
    CountOnlineSeats(setup, publicSeats, privateSeats);
    sender.SetRoomPlaces(publicSeats, privateSeats);
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 1);
    Vector<RoomSearchEntry> entries;
    BuildRoomSearchFilters(setup, entries);
    sender.PublishRoomSetup(bytes, entries);
}
