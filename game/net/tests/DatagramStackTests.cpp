/*
 * Runs whole peer stacks against each other over the loopback twin and checks what only shows once
 * the layers are joined. A TwinRoom supplies the users, the network and the clock; Open(i, j)
 * gives user i's stack towards user j, and a conversation needs one stack from each side. Opening
 * a stack already sends a ticket packet, which the packet counts below have to include. The tests
 * then look at the received datagrams, at the raw packet on the far side, or at the statistics
 * each layer adds to a report.
 */
#include "net/PeerConnection.h"
#include "net/SteamDatagramConnection.h"

#include "NetTestRig.h"

#include "Platform/AuthTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NetTest;

namespace
{
// Gives the counters by index, in report order. The pointers lead into the list, so it must
// outlive them.
std::vector<const NetworkStatisticCounter*> Entries(const NetworkStatisticList& list)
{
    std::vector<const NetworkStatisticCounter*> entries;
    for (const NetworkStatisticCounter& counter : list)
    {
        entries.push_back(&counter);
    }
    return entries;
}
} // namespace

// Nothing has been sent by the test itself, so the non-zero values are the header overhead of 32
// bytes, which counts even with no data, and the ticket packet. That packet shows up in the
// loopback layer's totals alone: the statistics layer above still reports no sending.
TEST(DatagramStack, ANewStackReportsItsLayersOutermostFirst)
{
    TwinRoom room;
    SharedPtr<DatagramConnection> stack = room.Open(0, 1);
    SharedPtr<DatagramConnection> reverse = room.Open(1, 0);
    EXPECT_EQ(stack->GetHeaderOverhead(), 32u);
    EXPECT_TRUE(stack->IsReliable());
    EXPECT_TRUE(stack->IsConnected());

    struct Row
    {
        const char* name;
        const char* category;
        const char* unit;
        float value;
    };
    // The ticket packet is four bytes followed by the ticket, reported in units of 1000 bytes.
    const float ticketKilobytes = (kAuthTicketSize + 4) * 0.001f;
    // The row order is the layer order: statistics, security, simulator, loopback. A counter added
    // to or moved within a layer has to change here too.
    const Row expected[] = {
        {"AverageSentDataPacketSize", "StatisticsDatagramConnection", "bytes", 0},
        {"AverageSentHeaderDataPacketSize", "StatisticsDatagramConnection", "bytes", 32},
        {"AverageSentDataBandWidth", "StatisticsDatagramConnection", "kbit/sec", 0},
        {"AverageSentHeaderDataBandwidth", "StatisticsDatagramConnection", "kbit/sec", 0},
        {"MeanSendRate", "StatisticsDatagramConnection", "packets/sec", 0},
        {"StdSendRate", "StatisticsDatagramConnection", "ms", 0},
        {"AverageReceivedDataPacketSize", "StatisticsDatagramConnection", "bytes", 0},
        {"AverageReceivedHeaderDataPacketSize", "StatisticsDatagramConnection", "bytes", 32},
        {"AverageReceivedDataBandWidth", "StatisticsDatagramConnection", "kbit/sec", 0},
        {"AverageReceivedHeaderDataBandwidth", "StatisticsDatagramConnection", "kbit/sec", 0},
        {"MeanReceiveRate", "StatisticsDatagramConnection", "packets/sec", 0},
        {"StdReceiveRate", "StatisticsDatagramConnection", "ms", 0},
        {"NumTotalBlockedPackets", "TrennickSecurityDatagramConnection", "packets", 0},
        {"NumTotalDuplicatePackets", "LossyDatagramConnection", "packets", 0},
        {"NumTotalOutOfOrderPackets", "LossyDatagramConnection", "packets", 0},
        {"NumTotalCorruptedPackets", "LossyDatagramConnection", "packets", 0},
        {"NumTotalLostPackets", "LossyDatagramConnection", "packets", 0},
        {"NumTotalSentPackets", "LocalLoopbackDatagramConnection", "packets", 1},
        {"NumTotalReceivedPackets", "LocalLoopbackDatagramConnection", "packets", 0},
        {"NumTotalSentDataBytes", "LocalLoopbackDatagramConnection", "kB", ticketKilobytes},
        {"NumTotalReceivedDataBytes", "LocalLoopbackDatagramConnection", "kB", 0},
    };
    // Two reports from different stacks, so that the loop can tell shared descriptors from equal
    // ones.
    NetworkStatisticList first;
    NetworkStatisticList second;
    stack->RegisterStatistics(first);
    reverse->RegisterStatistics(second);
    const auto entries = Entries(first);
    const auto others = Entries(second);
    ASSERT_EQ(first.GetCount(), 21u);
    // Stops the test on a mismatch, since the loop uses one index for both sequences.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const NetworkStatisticDescriptor& descriptor = *entries[i]->descriptor;
        EXPECT_TRUE(descriptor.name.EqualsText(expected[i].name));
        EXPECT_TRUE(descriptor.category.EqualsText(expected[i].category));
        EXPECT_TRUE(descriptor.unit.EqualsText(expected[i].unit));
        EXPECT_EQ(descriptor.nameHash, HashedName(expected[i].name));
        EXPECT_EQ(descriptor.categoryHash, HashedName(expected[i].category));
        EXPECT_FALSE(descriptor.description.EqualsText(""));
        // An exact comparison: the expected kilobytes must come from the same single-precision
        // product as the reported ones.
        EXPECT_EQ(entries[i]->value, expected[i].value);
        // One descriptor per statistic for the whole process.
        EXPECT_EQ(entries[i]->descriptor.Get(), others[i]->descriptor.Get());
    }
}

// User 1 opens no stack here, so the test accepts the session itself and reads the packet as it
// was sent, before any layer has taken it apart.
TEST(DatagramStack, OpeningAPeerSendsOneTicketPacket)
{
    TwinRoom room;
    SharedPtr<DatagramConnection> stack = room.Open(0, 1);
    room.network.RunCallbacks();
    room.User(1).AcceptP2PSessionWithUser(room.Id(0));
    uint32_t size = 0;
    ASSERT_TRUE(room.User(1).IsP2PPacketAvailable(size));
    Bytes packet(size);
    uint32_t length = 0;
    uint64_t sender = 0;
    ASSERT_TRUE(room.User(1).ReadP2PPacket(packet.data(), size, length, sender));
    EXPECT_EQ(sender, room.Id(0));
    ASSERT_EQ(length, 4 + kAuthTicketSize);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 4), (Bytes{0xE8, 0x03, 0x00, 0x00}));
    AuthTicket ticket;
    ASSERT_TRUE(ReadAuthTicket(packet.data() + 4, kAuthTicketSize, ticket));
    EXPECT_EQ(ticket.holder, room.Id(0));
    // The one read emptied the queue: opening sends nothing besides the ticket.
    EXPECT_FALSE(room.User(1).IsP2PPacketAvailable(size));
}

TEST(DatagramStack, DatagramsCrossTheTwinUnchangedBothWays)
{
    TwinRoom room;
    SharedPtr<DatagramConnection> a = room.Open(0, 1);
    SharedPtr<DatagramConnection> b = room.Open(1, 0);
    // Text, an empty datagram, 70 equal bytes and a single zero byte. The empty one must arrive as
    // a datagram of size 0, which is not the same as receiving nothing.
    const std::vector<Bytes> datagrams = {TextBytes("hello"), Bytes(), Bytes(70, 0xA5), Bytes(1, 0)};
    for (const Bytes& datagram : datagrams)
    {
        a->Send(BufferOf(datagram));
        b->Send(BufferOf(datagram));
    }
    for (const Bytes& datagram : datagrams)
    {
        // Takes one datagram from each side in turn, so both directions must keep their sending
        // order.
        for (DatagramConnection* stack : {a.Get(), b.Get()})
        {
            OwnedPtr<DatagramBuffer> received = room.Await(*stack);
            ASSERT_TRUE(received);
            EXPECT_EQ(BytesOf(*received), datagram);
        }
    }
    EXPECT_TRUE(a->IsConnected());
    EXPECT_TRUE(b->IsConnected());
    // A long silence alone does not end the connection.
    room.clock.Advance(60);
    EXPECT_TRUE(a->IsConnected());
}

// The keys differ in their lowest bit only, which must be enough for each side to refuse the
// other's data.
TEST(DatagramStack, StacksWithDifferentKeysBlockEachOther)
{
    TwinRoom room;
    SharedPtr<DatagramConnection> a = room.Open(0, 1, 0x1111222233334444ull);
    SharedPtr<DatagramConnection> b = room.Open(1, 0, 0x1111222233334445ull);
    a->Send(BufferOf(TextBytes("to b")));
    b->Send(BufferOf(TextBytes("to a")));
    for (DatagramConnection* stack : {a.Get(), b.Get()})
    {
        EXPECT_FALSE(room.Await(*stack));
        NetworkStatisticList report;
        stack->RegisterStatistics(report);
        // Two packets arrive at each stack, the ticket and the datagram, but only one is blocked:
        // the ticket does not depend on the key.
        EXPECT_EQ(report.Find("NumTotalBlockedPackets")->value, 1.0f);
        EXPECT_EQ(report.Find("NumTotalReceivedPackets")->value, 2.0f);
    }
}

// Each stack's generator starts from seed 0: two members receiving the same datagrams under the same
// simulator settings lose, corrupt, delay, reorder and duplicate them alike.
TEST(DatagramStack, StacksWithEqualSettingsAndInputsChooseAlike)
{
    NetworkSimulatorSettings settings;
    settings.allowReordering = true;
    settings.lossProbability = 0.2f;
    settings.corruptionProbability = 0.2f;
    settings.duplicationProbability = 0.3f;
    settings.latency = 0.1f;
    settings.jitter = 0.2f;
    // In force before the first stack opens, and until the test ends.
    SimulatorSettingsScope scope(settings);
    TwinRoom room(3);
    // User 0 needs a stack per receiver; the two receiving stacks are the ones compared.
    SharedPtr<DatagramConnection> toFirst = room.Open(0, 1);
    SharedPtr<DatagramConnection> toSecond = room.Open(0, 2);
    SharedPtr<DatagramConnection> first = room.Open(1, 0);
    SharedPtr<DatagramConnection> second = room.Open(2, 0);
    for (uint8_t i = 0; i < 40; ++i)
    {
        // Lengths run from 1 to 7 and start over, and each byte is the datagram's number, so a
        // lost, swapped or repeated datagram shows in the received bytes.
        const Bytes datagram(1 + i % 7, i);
        toFirst->Send(BufferOf(datagram));
        toSecond->Send(BufferOf(datagram));
    }
    std::vector<Bytes> received[2];
    // 200 passes of 0.05 make 10 seconds, far beyond the latency and jitter set above. With one
    // Receive per stack in a pass, there is also room for the 40 datagrams and their copies.
    for (int pass = 0; pass < 200; ++pass)
    {
        room.clock.Advance(0.05);
        room.Pump();
        // Both stacks are asked at the same clock time, because what is due depends on it.
        for (int i = 0; i < 2; ++i)
        {
            if (OwnedPtr<DatagramBuffer> datagram = (i == 0 ? first : second)->Receive())
            {
                received[i].push_back(BytesOf(*datagram));
            }
        }
    }
    NetworkStatisticList reports[2];
    first->RegisterStatistics(reports[0]);
    second->RegisterStatistics(reports[1]);
    // Without this, two stacks that delivered nothing would count as alike.
    EXPECT_GT(received[0].size(), 10u);
    EXPECT_EQ(received[0], received[1]);
    for (const char* name : {"NumTotalLostPackets", "NumTotalCorruptedPackets", "NumTotalOutOfOrderPackets",
                             "NumTotalDuplicatePackets", "NumTotalBlockedPackets"})
    {
        SCOPED_TRACE(name);
        // Each effect must have happened at least once, or equal counts would prove nothing. The
        // keys are equal here, so the blocked packets are corrupted ones that the security layer
        // above the simulator turned away.
        EXPECT_GT(reports[0].Find(name)->value, 0.0f);
        EXPECT_EQ(reports[0].Find(name)->value, reports[1].Find(name)->value);
    }
}
