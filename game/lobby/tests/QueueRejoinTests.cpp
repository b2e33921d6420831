// The room of a queued match handed back to the queue: the host's seat moved to the front with the
// seats of those who left opened, and the queue taking the room over or searching afresh.
#include "lobby/QueueRejoin.h"

#include "lobby/OnlineQueue.h"
#include "lobby/tests/OnlineRoomRig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// "kind:id" per seat, "-" for no player: "1:7 5:- 5:9 0:-". A seat whose index differs from its
// place shows it after '@'.
GameSetup* SeatsFrom(const std::string& seats)
{
    auto* setup = new GameSetup();
    size_t at = 0;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const int32_t kind = seats[at] - '0';
        const char id = seats[at + 2];
        SharedPtr<GameSetupSlot> slot =
            id == '-' ? SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(s), kind))
                      : CreateOccupiedSlot(static_cast<int32_t>(s), 1, WideString(u"p"), 26);
        slot->SetKind(kind);
        if (id != '-')
        {
            slot->GetPlayer()->SetSteamId(static_cast<uint64_t>(id - '0'));
        }
        setup->SetSlot(s, slot);
        at += 4;
    }
    return setup;
}

std::string SeatsOf(const GameSetup& setup)
{
    std::string text;
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        text += (s == 0 ? "" : " ") + std::to_string(slot.GetKind()) + ":" +
                (slot.HasPlayer() ? std::to_string(slot.GetPlayer()->GetSteamId()) : "-");
        if (slot.GetIndex() != static_cast<int32_t>(s))
        {
            text += "@" + std::to_string(slot.GetIndex());
        }
    }
    return text;
}
} // namespace

TEST(QueueRejoin, TheHostMovesToTheFirstSeatAndTheSeatsOfThoseWhoLeftOpen)
{
    const struct
    {
        const char* name;
        const char* before;
        RoomHost host;
        int32_t local;
        const char* after;
        int32_t localAfter;
    } cases[] = {
        {"the host still in seat 0", "1:7 5:8 5:9 0:-", {7, 0}, 1, "1:7 5:8 5:9 0:-", 1},
        {"the host left, the member in seat 2 took over", "1:- 5:8 5:9 0:-", {9, 2}, 2, "1:9 5:8 5:- 0:-", 0},
        {"seen by another member", "1:- 5:8 5:9 0:-", {9, 2}, 1, "1:9 5:8 5:- 0:-", 1},
        {"nobody has the host mark", "1:- 5:8 5:9 0:-", {0, -1}, 1, "1:- 5:8 5:9 0:-", 1},
        {"a seat past the four", "1:- 5:8 5:9 0:-", {9, 4}, 2, "1:- 5:8 5:9 0:-", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameSetup* setup = SeatsFrom(c.before);
        EXPECT_EQ(MoveHostToFirstSeat(*setup, c.host, c.local), c.localAfter);
        EXPECT_EQ(SeatsOf(*setup), c.after);
        delete setup;
    }
}
