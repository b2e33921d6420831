#pragma once
// The overlay's queue as the menus' tests script it.

#include "menus/QueueHudController.h"

#include <string>
#include <vector>

namespace MenuTest
{
// A queue whose room the test sets by hand and whose signals it raises; what the overlay asks of it
// goes into the view's call list, so its order against the overlay's own calls shows.
class ScriptedQueue final : public OverlayQueue
{
public:
    explicit ScriptedQueue(std::vector<std::string>& calls) : m_calls(calls) {}

    bool IsInGameRoom() const override { return inRoom; }
    bool IsRoomFull() const override { return open == occupied; }
    uint32_t CountOpenSlots() const override { return open; }
    uint32_t CountOccupiedSlots() const override { return occupied; }
    bool IsSlotReady(uint32_t index) const override { return index < 4 && ready[index]; }
    int32_t GetMap() const override { return map; }
    int32_t GetReadySecondsLeft() const override { return seconds; }
    bool IsServiceUnreachable() const override { return unreachable; }
    void SetReady(bool set) override { m_calls.push_back(set ? "queue SetReady(true)" : "queue SetReady(false)"); }
    void Leave() override { m_calls.push_back("queue Leave()"); }

    void ConnectQueueJoined(const SignalListener<>& l) override { queueJoined.Connect(l); }
    void ConnectRoomEntered(const SignalListener<>& l) override { roomEntered.Connect(l); }
    void ConnectRoomLeft(const SignalListener<>& l) override { roomLeft.Connect(l); }
    void ConnectQueueLeft(const SignalListener<>& l) override { queueLeft.Connect(l); }
    void ConnectMembersChanged(const SignalListener<>& l) override { membersChanged.Connect(l); }
    void ConnectSlotChanged(const SignalListener<int32_t>& l) override { slotChanged.Connect(l); }
    void ConnectSlotEvent(const SignalListener<>& l) override { slotEvent.Connect(l); }

    // In a room of `seats` with `players`, as the queue is when it raises room entered.
    void Enter(uint32_t seats, uint32_t players)
    {
        inRoom = true;
        open = seats;
        occupied = players;
        roomEntered.Emit();
    }
    void Members(uint32_t players)
    {
        occupied = players;
        membersChanged.Emit();
    }

    bool inRoom = false;
    uint32_t open = 0;
    uint32_t occupied = 0;
    bool ready[4] = {};
    int32_t seconds = 20;
    bool unreachable = false;
    int32_t map = 24;
    Signal<> queueJoined, roomEntered, roomLeft, queueLeft, membersChanged, slotEvent;
    Signal<int32_t> slotChanged;

private:
    std::vector<std::string>& m_calls;
};

} // namespace MenuTest
