#pragma once
// After a queued match the results screen hands its room back to the quick-match queue: the queue
// takes the room over (its host in seat 0, the seats of those who left open to new players), or,
// when the room is gone, searches afresh with the same criteria.

#include <cstdint>

class GameSetup;
class OnlineQueue;
class RoomSetupSender;

// Who holds the room now: the match's player with the host mark.
struct RoomHost
{
    uint64_t id = 0;
    // The host's seat in the match's set-up; -1 when no player has the mark.
    int32_t seat = -1;
};

// When the host is not already in seat 0: every seat of kind 1 opens to the queue (kind 5), the
// host's seat and seat 0 change places (their indices too) and seat 0 becomes kind 1. Returns the
// local seat after the move; a host outside the four seats changes nothing.
int32_t MoveHostToFirstSeat(GameSetup& setup, const RoomHost& host, int32_t localSeat);

struct QueueRejoin
{
    bool roomLost = false;
    bool roomOwner = false;
    int32_t localSeat = 0;
    RoomHost host;
};

// Takes the set-up. With the room kept the owner publishes the rewritten set-up, every member
// sends its seat, and the queue is in the room at once.
void RejoinQueueFromMatch(OnlineQueue& queue, RoomSetupSender& sender, GameSetup* setup, const QueueRejoin& rejoin);
