/*
 * Checks the store that sorts incoming packets into one queue per sender, fed by a network held in
 * memory. Send puts a packet in the host's incoming line, and each PollSteamPackets call takes at
 * most one from there and files it under its sender, from where the tests pop it. Whether a sender
 * is heard depends on lobby membership at the time of the poll, not of the send. Room prepares the
 * shared starting point: a host, two members and an outsider.
 */
#include "Platform/Linux/LoopbackNetwork.h"
#include "Platform/SteamPacketQueues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr uint64_t kHost = 0x0110000100000001ull;
constexpr uint64_t kMemberB = 0x0110000100000002ull;
constexpr uint64_t kMemberC = 0x0110000100000003ull;
constexpr uint64_t kStranger = 0x0110000100000004ull;

// Built from pointer and size, since packet data has no terminator; an empty packet gives an empty
// string.
std::string Text(const DataBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetSize());
}

// AddUser doubles as the look-up for users the room has already added. A failed assertion here
// leaves only this helper, not the test that called it.
void Send(LoopbackNetwork& network, uint64_t from, uint64_t to, const std::string& text)
{
    ASSERT_TRUE(network.AddUser(from).SendP2PPacket(to, text.data(), static_cast<uint32_t>(text.size())));
}

// Four users on the twin; all but the stranger in the host's lobby, whose sessions the host accepted.
struct Room
{
    // Declared first because host is initialised from it and refers to a user it holds.
    LoopbackNetwork network;
    LocalPlatformServices& host = network.AddUser(kHost);
    SteamPacketQueues inbox;
    uint64_t lobby = 0;

    Room()
    {
        host.CreateLobby(kLobbyTypePublic, 4);
        // The lobby can be looked up only once the host has created it, and the members need its
        // id to join.
        lobby = network.Lobbies().LobbyOf(kHost);
        for (uint64_t user : {kMemberB, kMemberC})
        {
            network.AddUser(user).JoinLobby(lobby);
            host.AcceptP2PSessionWithUser(user);
        }
        network.AddUser(kStranger);
        // The stranger's session is accepted as well, so when its packets are refused or dropped
        // the cause is the missing membership, not a missing session.
        host.AcceptP2PSessionWithUser(kStranger);
    }
};
} // namespace

TEST(LoopbackNetwork, DeliversInOrderWithTheSender)
{
    Room room;
    Send(room.network, kMemberB, kHost, "one");
    Send(room.network, kMemberC, kHost, "two!");
    // Three sends that must be refused: to an unknown user, to oneself, and from a user outside
    // the lobby.
    EXPECT_FALSE(room.host.SendP2PPacket(0x9999, "x", 1));
    EXPECT_FALSE(room.host.SendP2PPacket(kHost, "x", 1));
    EXPECT_FALSE(room.network.AddUser(kStranger).SendP2PPacket(kHost, "x", 1)) << "not in the lobby";

    uint32_t size = 0;
    ASSERT_TRUE(room.host.IsP2PPacketAvailable(size));
    EXPECT_EQ(3u, size);
    char buffer[8];
    uint32_t length = 0;
    uint64_t sender = 0;
    // "one" needs 3 bytes and the buffer is given as 2. The next read must still deliver the same
    // packet.
    EXPECT_FALSE(room.host.ReadP2PPacket(buffer, 2, length, sender)) << "too small a buffer leaves it waiting";
    ASSERT_TRUE(room.host.ReadP2PPacket(buffer, sizeof(buffer), length, sender));
    EXPECT_EQ(kMemberB, sender);
    EXPECT_EQ("one", std::string(buffer, length));
    ASSERT_TRUE(room.host.ReadP2PPacket(buffer, sizeof(buffer), length, sender));
    EXPECT_EQ(kMemberC, sender);
    // Nothing is left after two reads, which also shows that the three refused sends queued
    // nothing.
    EXPECT_FALSE(room.host.IsP2PPacketAvailable(size));

    EXPECT_TRUE(room.host.IsRoomMember(kMemberB));
    // The host created the lobby, yet its own id does not count as a room member.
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

    // The polls bring b1, c1 and b2 in the order sent, each into its sender's queue. The fourth
    // finds nothing waiting and must change nothing.
    PollSteamPackets(room.inbox, room.host);
    EXPECT_TRUE(room.inbox.HasPacket(kMemberB));
    EXPECT_FALSE(room.inbox.HasPacket(kMemberC));
    PollSteamPackets(room.inbox, room.host);
    PollSteamPackets(room.inbox, room.host);
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ(2u, room.inbox.GetQueuedCount(kMemberB));

    EXPECT_EQ("b1", Text(room.inbox.PopPacket(kMemberB)));
    // Taken through TakePacket instead of PopPacket; the HasPacket check below shows that it
    // removes the packet too.
    EXPECT_EQ("b2", Text(room.inbox.TakePacket(kMemberB)));
    EXPECT_EQ("c1", Text(room.inbox.PopPacket(kMemberC)));
    EXPECT_FALSE(room.inbox.HasPacket(kMemberB));
    // Asking with nothing queued gives an empty packet, never a read past the table.
    EXPECT_EQ(0u, room.inbox.PopPacket(kMemberB).GetSize());
    EXPECT_EQ(0u, room.inbox.PopPacket(0x1234).GetSize());

    // An empty packet is a packet too.
    Send(room.network, kMemberC, kHost, "");
    PollSteamPackets(room.inbox, room.host);
    // PopPacket gives size 0 both for an empty packet and for an empty queue, so HasPacket is what
    // tells them apart.
    EXPECT_TRUE(room.inbox.HasPacket(kMemberC));
    EXPECT_EQ(0u, room.inbox.PopPacket(kMemberC).GetSize());
}

TEST(SteamPacketQueues, PacketsFromOutsideTheRoomAreDropped)
{
    Room room;
    // Sent while a member, read after it left.
    room.network.AddUser(kStranger).JoinLobby(room.lobby);
    Send(room.network, kStranger, kHost, "let me in");
    // Leaving has to come after the send, as the network refuses packets from a user outside the
    // lobby.
    room.network.AddUser(kStranger).LeaveLobby(room.lobby);
    Send(room.network, kMemberB, kHost, "hello");
    PollSteamPackets(room.inbox, room.host);
    // This poll is used up by the stranger's packet, so the member's "hello" needs the next one.
    EXPECT_FALSE(room.inbox.HasPacket(kStranger));
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ("hello", Text(room.inbox.PopPacket(kMemberB)));

    // Once the stranger joins, it is heard.
    room.network.AddUser(kStranger).JoinLobby(room.lobby);
    room.host.AcceptP2PSessionWithUser(kStranger);
    Send(room.network, kStranger, kHost, "joined");
    PollSteamPackets(room.inbox, room.host);
    EXPECT_EQ("joined", Text(room.inbox.PopPacket(kStranger)));
}

TEST(SteamPacketQueues, EachSendersQueueIsCapped)
{
    Room room;
    // Six more than one queue may hold, so the cap is certain to be reached.
    const uint32_t sent = SteamPacketQueues::kMaximumQueuedPackets + 6;
    for (uint32_t i = 0; i < sent; ++i)
    {
        Send(room.network, kMemberB, kHost, std::to_string(i));
    }
    Send(room.network, kMemberC, kHost, "c");
    // Runs sent + 1 times: once for each packet from B, including those the full queue turns away,
    // and once for the packet from C behind them.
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

    room.network.AddUser(kMemberB).LeaveLobby(room.lobby);
    // After two polls c1 is still waiting in the network. This one has to free B's queue and bring
    // in c1.
    PollSteamPackets(room.inbox, room.host);
    EXPECT_FALSE(room.inbox.HasPacket(kMemberB));
    EXPECT_EQ(0u, room.inbox.GetQueuedCount(kMemberB));
    EXPECT_EQ("c1", Text(room.inbox.PopPacket(kMemberC)));

    // Leaving ourselves makes every sender a stranger.
    Send(room.network, kMemberC, kHost, "c2");
    PollSteamPackets(room.inbox, room.host);
    room.host.LeaveLobby(room.lobby);
    // c2 was already queued by the poll before. With the host out of the lobby, the next poll has
    // to discard it.
    PollSteamPackets(room.inbox, room.host);
    EXPECT_FALSE(room.inbox.HasPacket(kMemberC));
}

TEST(SteamPacketQueues, ManySendersSpreadOverTheTable)
{
    SteamPacketQueues inbox;
    // All 38 senders are queued before the first is popped, so ids that share a place in the table
    // would show up as a missing or wrong text.
    for (uint64_t user = 2; user < 40; ++user)
    {
        const std::string text = "from " + std::to_string(user);
        ASSERT_TRUE(inbox.Add(user, DataBlock(text.data(), static_cast<uint32_t>(text.size()))));
    }
    for (uint64_t user = 2; user < 40; ++user)
    {
        ASSERT_TRUE(inbox.HasPacket(user));
        EXPECT_EQ("from " + std::to_string(user), Text(inbox.PopPacket(user)));
    }
    // Queued packets still held at destruction are freed with the store (checked by the sanitiser).
    ASSERT_TRUE(inbox.Add(5, DataBlock("left over", 9)));
}
