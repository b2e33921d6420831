#include "Platform/Linux/LoopbackPeerPackets.h"
#include "Platform/SteamPacketQueues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr uint64_t kHost = 0x0110000100000001ull;
constexpr uint64_t kMemberB = 0x0110000100000002ull;
constexpr uint64_t kMemberC = 0x0110000100000003ull;
constexpr uint64_t kStranger = 0x0110000100000004ull;
constexpr uint64_t kRoom = 77;

std::string Text(const DataBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetSize());
}

void Send(LoopbackNetwork& network, uint64_t from, uint64_t to, const std::string& text)
{
    ASSERT_TRUE(network.AddUser(from).SendPacket(to, text.data(), static_cast<uint32_t>(text.size())));
}

// Four simulated users; all but the stranger in one room.
struct Room
{
    LoopbackNetwork network;
    LoopbackPeerPacketService& host = network.AddUser(kHost);
    SteamPacketQueues inbox;

    Room()
    {
        for (uint64_t user : {kHost, kMemberB, kMemberC})
        {
            network.AddUser(user).JoinRoom(kRoom);
        }
        network.AddUser(kStranger);
    }
};
} // namespace

TEST(LoopbackPeerPackets, DeliversInOrderWithTheSender)
{
    Room room;
    Send(room.network, kMemberB, kHost, "one");
    Send(room.network, kMemberC, kHost, "two!");
    EXPECT_FALSE(room.host.SendPacket(0x9999, "x", 1));
    EXPECT_FALSE(room.host.SendPacket(kHost, "x", 1));

    uint32_t size = 0;
    ASSERT_TRUE(room.host.IsPacketAvailable(size));
    EXPECT_EQ(3u, size);
    char buffer[8];
    uint32_t length = 0;
    uint64_t sender = 0;
    EXPECT_FALSE(room.host.ReadPacket(buffer, 2, length, sender)) << "too small a buffer leaves it waiting";
    ASSERT_TRUE(room.host.ReadPacket(buffer, sizeof(buffer), length, sender));
    EXPECT_EQ(kMemberB, sender);
    EXPECT_EQ("one", std::string(buffer, length));
    ASSERT_TRUE(room.host.ReadPacket(buffer, sizeof(buffer), length, sender));
    EXPECT_EQ(kMemberC, sender);
    EXPECT_FALSE(room.host.IsPacketAvailable(size));

    EXPECT_TRUE(room.host.IsRoomMember(kMemberB));
    EXPECT_FALSE(room.host.IsRoomMember(kHost));
    EXPECT_FALSE(room.host.IsRoomMember(kStranger));
    EXPECT_FALSE(room.host.IsRoomMember(0x9999));
}

TEST(SteamPacketQueues, PollMovesOnePacketPerCallIntoItsSendersQueue)
{
    Room room;
    Send(room.network, kMemberB, kHost, "b1");
    Send(room.network, kMemberC, kHost, "c1");
    Send(room.network, kMemberB, kHost, "b2");
    EXPECT_FALSE(room.inbox.HasPacket(kMemberB));

    PollSteamPackets(room.inbox, room.host);
    EXPECT_TRUE(room.inbox.HasPacket(kMemberB));
    EXPECT_FALSE(room.inbox.HasPacket(kMemberC));
    PollSteamPackets(room.inbox, room.host);
    PollSteamPackets(room.inbox, room.host);
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ(2u, room.inbox.GetQueuedCount(kMemberB));

    EXPECT_EQ("b1", Text(room.inbox.PopPacket(kMemberB)));
    EXPECT_EQ("b2", Text(room.inbox.TakePacket(kMemberB)));
    EXPECT_EQ("c1", Text(room.inbox.PopPacket(kMemberC)));
    EXPECT_FALSE(room.inbox.HasPacket(kMemberB));
    // Asking with nothing queued gives an empty packet, never a read past the table.
    EXPECT_EQ(0u, room.inbox.PopPacket(kMemberB).GetSize());
    EXPECT_EQ(0u, room.inbox.PopPacket(0x1234).GetSize());

    // An empty packet is a packet too.
    Send(room.network, kMemberC, kHost, "");
    PollSteamPackets(room.inbox, room.host);
    EXPECT_TRUE(room.inbox.HasPacket(kMemberC));
    EXPECT_EQ(0u, room.inbox.PopPacket(kMemberC).GetSize());
}

TEST(SteamPacketQueues, PacketsFromOutsideTheRoomAreDropped)
{
    Room room;
    Send(room.network, kStranger, kHost, "let me in");
    Send(room.network, kMemberB, kHost, "hello");
    PollSteamPackets(room.inbox, room.host);
    EXPECT_FALSE(room.inbox.HasPacket(kStranger));
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ("hello", Text(room.inbox.PopPacket(kMemberB)));

    // Once the stranger joins, it is heard.
    room.network.AddUser(kStranger).JoinRoom(kRoom);
    Send(room.network, kStranger, kHost, "joined");
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ("joined", Text(room.inbox.PopPacket(kStranger)));
}

TEST(SteamPacketQueues, EachSendersQueueIsCapped)
{
    Room room;
    const uint32_t sent = SteamPacketQueues::kMaximumQueuedPackets + 6;
    for (uint32_t i = 0; i < sent; ++i)
    {
        Send(room.network, kMemberB, kHost, std::to_string(i));
    }
    Send(room.network, kMemberC, kHost, "c");
    for (uint32_t i = 0; i <= sent; ++i)
    {
        PollSteamPackets(room.inbox, room.host);
    }
    EXPECT_EQ(SteamPacketQueues::kMaximumQueuedPackets, room.inbox.GetQueuedCount(kMemberB));
    // The oldest are kept; another member's queue is not affected.
    EXPECT_EQ("0", Text(room.inbox.PopPacket(kMemberB)));
    EXPECT_EQ("c", Text(room.inbox.PopPacket(kMemberC)));
}

TEST(SteamPacketQueues, ADepartedMembersQueueIsFreed)
{
    Room room;
    Send(room.network, kMemberB, kHost, "b1");
    Send(room.network, kMemberB, kHost, "b2");
    Send(room.network, kMemberC, kHost, "c1");
    PollSteamPackets(room.inbox, room.host);
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ(2u, room.inbox.GetQueuedCount(kMemberB));

    room.network.AddUser(kMemberB).LeaveRoom();
    PollSteamPackets(room.inbox, room.host);
    EXPECT_FALSE(room.inbox.HasPacket(kMemberB));
    EXPECT_EQ(0u, room.inbox.GetQueuedCount(kMemberB));
    EXPECT_EQ("c1", Text(room.inbox.PopPacket(kMemberC)));

    // Leaving ourselves makes every sender a stranger.
    Send(room.network, kMemberC, kHost, "c2");
    PollSteamPackets(room.inbox, room.host);
    room.host.LeaveRoom();
    PollSteamPackets(room.inbox, room.host);
    EXPECT_FALSE(room.inbox.HasPacket(kMemberC));
}

TEST(SteamPacketQueues, ManySendersSpreadOverTheTable)
{
    LoopbackNetwork network;
    LoopbackPeerPacketService& host = network.AddUser(1);
    host.JoinRoom(kRoom);
    SteamPacketQueues inbox;
    for (uint64_t user = 2; user < 40; ++user)
    {
        network.AddUser(user).JoinRoom(kRoom);
        const std::string text = "from " + std::to_string(user);
        Send(network, user, 1, text);
        PollSteamPackets(inbox, host);
    }
    for (uint64_t user = 2; user < 40; ++user)
    {
        ASSERT_TRUE(inbox.HasPacket(user));
        EXPECT_EQ("from " + std::to_string(user), Text(inbox.PopPacket(user)));
    }
    // Queued packets still held at destruction are freed with the store (checked by the sanitiser).
    Send(network, 5, 1, "left over");
    PollSteamPackets(inbox, host);
}
