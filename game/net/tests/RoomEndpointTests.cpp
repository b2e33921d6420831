#include "EndpointTestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EndpointTest;
using MessageTest::IndexOf;
using NetTest::TextBytes;

namespace
{
using Indices = std::vector<uint32_t>;

// Only the message types of the protocol's handshake and relay, in arrival order.
Indices Heard(const MessageTest::Recorder& recorder)
{
    return recorder.heard;
}
} // namespace

// The first joiner gets an acknowledgement and a list of two; the second a list of three while the
// first hears of it once. The host's own entry is empty before it has data of its own.
TEST(RoomEndpoints, JoinHandshakeListsTheRoomAndAnnouncesTheJoiner)
{
    EndpointRoom room(3);
    room.OpenRoom();
    ASSERT_EQ(room.Heard(0).Of(OnlineEvent::RoomCreated).size(), 1u);
    EXPECT_EQ(room.Heard(0).Of(OnlineEvent::RoomCreated)[0].id, room.Id(0));
    room.Host().SetRoomData(VectorOf(TextBytes("room")));

    room.Enter(1, TextBytes("one"));
    room.Frame();
    MessageTest::Recorder& atFirst = room.Sniff(1, 0);
    ASSERT_TRUE(room.RunUntil([&] { return atFirst.heard.size() >= 2; }));
    EXPECT_EQ(Heard(atFirst), (Indices{IndexOf<AckMessage>(), IndexOf<RoomMembersMessage>()}));
    ASSERT_EQ(room.Heard(0).Of(OnlineEvent::MemberJoined).size(), 1u);
    EXPECT_EQ(room.Heard(0).Of(OnlineEvent::MemberJoined)[0].data, TextBytes("one"));
    const std::vector<HeardEvent> joinedFirst = room.Heard(1).Of(OnlineEvent::RoomJoined);
    ASSERT_EQ(joinedFirst.size(), 1u);
    EXPECT_EQ(joinedFirst[0].members, 2u);
    EXPECT_EQ(joinedFirst[0].data, TextBytes("room"));
    EXPECT_EQ(room.Heard(1).memberData, (std::vector<Bytes>{Bytes(), TextBytes("one")}));
    EXPECT_TRUE(room.Context(1).unacknowledged.empty());

    room.Host().SetMemberData(VectorOf(TextBytes("host")));
    room.Join(2, TextBytes("two"));
    const std::vector<HeardEvent> joinedSecond = room.Heard(2).Of(OnlineEvent::RoomJoined);
    ASSERT_EQ(joinedSecond.size(), 1u);
    EXPECT_EQ(joinedSecond[0].members, 3u);
    ASSERT_TRUE(room.RunUntil([&] { return atFirst.heard.size() >= 3; }));
    EXPECT_EQ(atFirst.heard.back(), IndexOf<MemberJoinedMessage>());
    const std::vector<HeardEvent> announced = room.Heard(1).Of(OnlineEvent::MemberJoined);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].id, room.Id(2));
    // Every machine has a peer for every other member, established.
    for (int at = 0; at < 3; ++at)
    {
        for (int of = 0; of < 3; ++of)
        {
            if (at != of)
            {
                ASSERT_NE(room.PeerOf(at, of), nullptr) << at << " " << of;
                EXPECT_TRUE(room.PeerOf(at, of)->IsEstablished()) << at << " " << of;
            }
        }
    }
    EXPECT_EQ(room.Context(2).peers.size(), 2u);
}
