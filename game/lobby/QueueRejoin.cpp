/*
 * Rewrites a finished match's set-up and gives it back to the queue, as search criteria when the
 * room is lost or as a room to rejoin. The host is moved to seat 0 first, so that what is sent and
 * what the queue gets agree on the seats.
 */
#include "lobby/QueueRejoin.h"

#include "lobby/OnlineQueue.h"
#include "online/GameSetup.h"
#include "online/RoomSetupSender.h"

int32_t MoveHostToFirstSeat(GameSetup& setup, const RoomHost& host, int32_t localSeat)
{
    if (host.seat < 0 || host.seat >= static_cast<int32_t>(GameSetup::kNumSlots))
    {
        return localSeat;
    }
    const GameSetupSlot& first = setup.GetSlot(0);
    if (first.HasPlayer() && first.GetPlayer()->GetSteamId() == host.id)
    {
        return localSeat;
    }
    // Old local seats open before the swap, leaving seat 0 the only one of kind 1. With the host
    // in seat 2, a local seat of 0 becomes 2, 2 becomes 0 and 1 stays.
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        if (setup.GetSlot(s).GetKind() == kSlotLocalHuman)
        {
            setup.GetSlot(s).SetKind(kSlotPublicOnline);
        }
    }
    const uint32_t seat = static_cast<uint32_t>(host.seat);
    setup.SwapSlots(0, seat);
    setup.GetSlot(0).SetIndex(0);
    setup.GetSlot(seat).SetIndex(host.seat);
    setup.GetSlot(0).SetKind(kSlotLocalHuman);
    // The local player moves with his seat.
    return localSeat == 0 ? host.seat : localSeat == host.seat ? 0 : localSeat;
}

void RejoinQueueFromMatch(OnlineQueue& queue, RoomSetupSender& sender, GameSetup* setup, const QueueRejoin& rejoin)
{
    if (setup == nullptr)
    {
        return;
    }
    if (rejoin.roomLost)
    {
        queue.SetSearchCriteriaFromSetup(*setup, static_cast<uint32_t>(rejoin.localSeat));
        delete setup;
        return;
    }
    const int32_t local = MoveHostToFirstSeat(*setup, rejoin.host, rejoin.localSeat);
    if (rejoin.roomOwner)
    {
        SendRoomSetup(*setup, sender);
    }
    SendSlotUpdate(rejoin.roomOwner, *setup, sender, local, false);
    // This comes last because the queue takes the set-up, which both sends above still read.
    queue.JoinFromGameRoom(setup, rejoin.roomOwner, local);
}
