#include "lobby/MatchStartLine.h"

#include "Core/OwnedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "lobby/OnlineQueue.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
GameSetup* TwoSeatSetup(int32_t secondCharacter)
{
    auto* setup = new GameSetup();
    setup->SetMap(4);
    setup->SetSlot(0, CreateOccupiedSlot(0, 1, WideString(u"host"), 26));
    setup->SetSlot(1, CreateOccupiedSlot(1, secondCharacter, WideString(u"member"), 26));
    return setup;
}
} // namespace

// A room's match and a queued one are compared by the same line: the machines of one match print
// it equal but for the seat and the host flag, and a different set-up changes it.
TEST(MatchStartLine, ARoomsStartReadsAsAQueuedOne)
{
    Vector<uint32_t> queueOrder;
    queueOrder.PushBack(1);
    queueOrder.PushBack(0);
    Vector<int32_t> roomOrder;
    roomOrder.PushBack(1);
    roomOrder.PushBack(0);
    const PendingMatchStart queued(0x100000007ull, TwoSeatSetup(2), queueOrder, 1, false);
    const std::string line = DescribeMatchStart(queued);
    EXPECT_EQ(line.rfind("{\"event\":\"MatchStart\",\"seed\":4294967303,\"order\":\"1,0\",\"seat\":1,\"host\":0,", 0),
              0u)
        << line;

    OwnedPtr<GameSetup> same(TwoSeatSetup(2));
    EXPECT_EQ(DescribeMatchStart(0x100000007ull, *same, roomOrder, 1, false), line);
    const std::string host = DescribeMatchStart(0x100000007ull, *same, roomOrder, 0, true);
    EXPECT_NE(host.find("\"seat\":0,\"host\":1,"), std::string::npos) << host;
    EXPECT_EQ(host.substr(host.find("\"setup\"")), line.substr(line.find("\"setup\"")));

    OwnedPtr<GameSetup> other(TwoSeatSetup(3));
    const std::string changed = DescribeMatchStart(0x100000007ull, *other, roomOrder, 1, false);
    EXPECT_NE(changed.substr(changed.find("\"setup\"")), line.substr(line.find("\"setup\"")));
}
