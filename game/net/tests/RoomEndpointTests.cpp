#include "EndpointTestRig.h"

#include <gtest/gtest.h>

#include <functional>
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

std::vector<Bytes> FromSender(const std::vector<std::pair<uint64_t, Bytes>>& heard, uint64_t sender)
{
    std::vector<Bytes> found;
    for (const auto& [id, payload] : heard)
    {
        if (id == sender)
        {
            found.push_back(payload);
        }
    }
    return found;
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

// A join is refused during a match without asking anyone, or by a listener; either way the joiner
// hears the acknowledgement first, then the refusal, and leaves with reason 2.
TEST(RoomEndpoints, RefusedJoinsAreAcknowledgedThenRefused)
{
    for (const bool duringMatch : {true, false})
    {
        SCOPED_TRACE(duringMatch ? "during a match" : "refused by a listener");
        EndpointRoom room(3);
        room.Fill(1);
        if (duringMatch)
        {
            room.StartMatch(1);
        }
        room.Heard(0).refuseJoins = true;
        room.Enter(2, TextBytes("late"));
        room.Frame();
        MessageTest::Recorder& atJoiner = room.Sniff(2, 0);
        ASSERT_TRUE(room.RunUntil([&] { return room.Endpoint(2).IsLeaveRequested(); }));
        EXPECT_EQ(atJoiner.heard, (Indices{IndexOf<AckMessage>(), IndexOf<JoinRefusedMessage>()}));
        EXPECT_EQ(room.Endpoint(2).GetLeaveReason(), LeaveReason::JoinRefused);
        EXPECT_EQ(room.Heard(0).Of(OnlineEvent::MemberJoined).size(), duringMatch ? 1u : 2u);
        EXPECT_FALSE(room.PeerOf(0, 2)->IsEstablished());
        EXPECT_TRUE(room.Heard(1).Of(OnlineEvent::MemberJoined).empty());
    }
}

// Member data: acknowledged always, answered only when a reply is asked for, kept and relayed only
// when accepted; a relayed copy raises event 8 at the others and changes no stored data there.
TEST(RoomEndpoints, MemberDataIsAnsweredKeptAndRelayedAsAccepted)
{
    struct Case
    {
        const char* name;
        bool reply;
        bool accept;
        Indices atSender;
        bool relayed;
    };
    const Case cases[] = {
        {"no reply, accepted", false, true, {IndexOf<AckMessage>()}, true},
        {"no reply, refused", false, false, {IndexOf<AckMessage>()}, false},
        {"reply, accepted", true, true, {IndexOf<AckMessage>(), IndexOf<HandshakeReplyMessage>()}, true},
        {"reply, refused", true, false, {IndexOf<AckMessage>(), IndexOf<HandshakeReplyMessage>()}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndpointRoom room(3);
        room.Fill(2);
        room.Heard(0).acceptData = c.accept;
        MessageTest::Recorder& atSender = room.Sniff(1, 0);
        room.Endpoint(1).Queue(std::make_unique<MemberDataMessage>(room.Id(1), VectorOf(TextBytes("new")), c.reply));
        ASSERT_TRUE(room.RunUntil([&] { return atSender.heard.size() >= c.atSender.size(); }));
        room.RunFrames(6);
        EXPECT_EQ(atSender.heard, c.atSender);
        EXPECT_TRUE(room.Context(1).unacknowledged.empty());
        EXPECT_EQ(BytesOf(*room.PeerOf(0, 1)->GetMemberData()), TextBytes(c.accept ? "new" : "member 1"));
        const std::vector<HeardEvent> atTwo = room.Heard(2).Of(OnlineEvent::MemberDataReceived);
        ASSERT_EQ(atTwo.size(), c.relayed ? 1u : 0u);
        if (c.relayed)
        {
            EXPECT_EQ(atTwo[0].id, room.Id(1));
            EXPECT_EQ(atTwo[0].data, TextBytes("new"));
            EXPECT_EQ(BytesOf(*room.PeerOf(2, 1)->GetMemberData()), TextBytes("member 1"));
        }
        EXPECT_EQ(room.Heard(1).Of(OnlineEvent::HandshakeAccepted).size(), c.reply && c.accept ? 1u : 0u);
        EXPECT_EQ(room.Heard(1).Of(OnlineEvent::Error).size(), c.reply && !c.accept ? 1u : 0u);
    }
}

// Each sender numbers from 1 after the match start, through the host; the others hear every
// message in its sender's order, relayed ones counted on the sender's own peer.
TEST(RoomEndpoints, SequencedMessagesReachEveryoneInTheirSendersOrder)
{
    EndpointRoom room(3);
    room.Fill(2);
    room.StartMatch(2);
    room.SendSequenced(1, 0, TextBytes("a1"));
    room.SendSequenced(1, 0, TextBytes("a2"));
    room.SendSequenced(0, 3, TextBytes("h1"));
    room.SendSequenced(2, 0, TextBytes("b1"));
    room.SendSequenced(1, 0, TextBytes("a3"));
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(2).size() == 4 && room.SequencedAt(1).size() == 2; }));
    room.RunFrames(4);
    const uint64_t a = room.Id(1);
    const uint64_t b = room.Id(2);
    const uint64_t h = room.Id(0);
    EXPECT_EQ(FromSender(room.SequencedAt(0), a), (std::vector<Bytes>{TextBytes("a1"), TextBytes("a2"), TextBytes("a3")}));
    EXPECT_EQ(FromSender(room.SequencedAt(0), b), (std::vector<Bytes>{TextBytes("b1")}));
    EXPECT_EQ(FromSender(room.SequencedAt(2), a), (std::vector<Bytes>{TextBytes("a1"), TextBytes("a2"), TextBytes("a3")}));
    EXPECT_EQ(FromSender(room.SequencedAt(2), h), (std::vector<Bytes>{TextBytes("h1")}));
    EXPECT_EQ(room.PeerOf(2, 1)->GetSequence(), 3u);
    EXPECT_EQ(room.PeerOf(2, 0)->GetSequence(), 1u);
    EXPECT_EQ(room.PeerOf(1, 2)->GetSequence(), 1u);
    EXPECT_EQ(room.Heard(1).Of(OnlineEvent::SequencedMessageReceived)[0].channel, 3u);
    EXPECT_EQ(room.SequencedAt(1)[0].first, h);
    EXPECT_TRUE(room.Context(1).unacknowledged.empty());
    EXPECT_FALSE(room.Endpoint(0).IsLeaveRequested() || room.Endpoint(1).IsLeaveRequested() ||
                 room.Endpoint(2).IsLeaveRequested());
}

// A member not yet accepted gets what another member sent meanwhile, in order, once accepted.
TEST(RoomEndpoints, RelayedMessagesWaitForAMemberNotYetEstablished)
{
    EndpointRoom room(3);
    room.Fill(1);
    room.Enter(2, TextBytes("late"));
    room.SendSequenced(1, 0, TextBytes("a1"));
    room.SendSequenced(1, 0, TextBytes("a2"));
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(0).size() == 2; }));
    EXPECT_TRUE(room.SequencedAt(2).empty());
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(2).size() == 2; }));
    EXPECT_TRUE(room.PeerOf(0, 2)->IsEstablished());
    EXPECT_EQ(room.SequencedAt(2), (std::vector<std::pair<uint64_t, Bytes>>{{room.Id(1), TextBytes("a1")},
                                                                            {room.Id(1), TextBytes("a2")}}));
}

// Each acknowledgement deletes the oldest kept message: with three sent together, the moment two
// acknowledgements have come the third is the one kept; the host answers one a frame.
TEST(RoomEndpoints, AnAcknowledgementDeletesTheOldestKeptMessage)
{
    EndpointRoom room(2);
    room.Fill(1);
    room.StartMatch(1);
    room.SendSequenced(1, 0, TextBytes("1"));
    room.SendSequenced(1, 0, TextBytes("2"));
    room.SendSequenced(1, 0, TextBytes("3"));
    ASSERT_EQ(room.Context(1).unacknowledged.size(), 3u);
    ASSERT_TRUE(room.RunUntil([&] { return room.Context(1).unacknowledged.size() < 3; }));
    ASSERT_EQ(room.Context(1).unacknowledged.size(), 2u);
    ASSERT_TRUE(room.RunUntil([&] { return room.Context(1).unacknowledged.size() < 2; }));
    ASSERT_EQ(room.Context(1).unacknowledged.size(), 1u);
    const auto* kept = static_cast<const SequencedGameMessage*>(room.Context(1).unacknowledged.front().get());
    EXPECT_EQ(kept->GetSequence(), 3u);
    ASSERT_TRUE(room.RunUntil([&] { return room.Context(1).unacknowledged.empty(); }));
    // An acknowledgement with nothing kept changes nothing.
    room.PeerOf(0, 1)->GetRouter().Send(AckMessage());
    room.RunFrames(6);
    EXPECT_FALSE(room.Endpoint(1).IsLeaveRequested());
}

// A member that finds a number not the next one due (from the host or relayed by it) cannot follow
// the match: it leaves with reason 4 and hears nothing of the message.
TEST(RoomEndpoints, ASequenceGapMakesAMemberLeave)
{
    EndpointRoom room(3);
    room.Fill(2);
    room.StartMatch(2);
    room.Endpoint(0).Queue(std::make_unique<SequencedGameMessage>(2u, room.Id(0), 0u, VectorOf(TextBytes("skipped one"))));
    ASSERT_TRUE(room.RunUntil([&] { return room.Endpoint(1).IsLeaveRequested(); }));
    room.RunFrames(6);
    EXPECT_EQ(room.Endpoint(1).GetLeaveReason(), LeaveReason::NetworkFailure);
    EXPECT_TRUE(room.SequencedAt(1).empty());
    EXPECT_TRUE(room.SequencedAt(2).empty());
    EXPECT_FALSE(room.Endpoint(0).IsLeaveRequested());
}

// What one hostile member does to the room: the host and the honest member play on, each hearing the
// other's messages in order. A member out of step is removed as a departure (told to go, announced
// to the others once, its message neither acknowledged nor relayed); a second join from a member
// already in is acknowledged and changes nothing, so its next message counts once.
TEST(RoomEndpoints, AHostileMemberCannotEndTheRoom)
{
    struct Case
    {
        const char* name;
        bool inMatch;
        std::function<void(EndpointRoom&)> act;
        bool removed;
        const char* logged;
    };
    const Case cases[] = {
        {"a number out of step", true,
         [](EndpointRoom& room) {
             room.PeerOf(2, 0)->GetRouter().Send(
                 SequencedGameMessage(2u, room.Id(2), 0u, VectorOf(TextBytes("skipped one"))));
         },
         true, "where 1 was due; member removed"},
        {"a repeated join in a match", true,
         [](EndpointRoom& room) {
             room.Endpoint(2).Queue(
                 std::make_unique<JoinRequestMessage>(room.Id(2), WideString(), VectorOf(TextBytes("again"))));
             room.SendSequenced(2, 0, TextBytes("b1"));
         },
         false, "repeated join request"},
        {"a repeated join before the match", false,
         [](EndpointRoom& room) {
             room.Endpoint(2).Queue(
                 std::make_unique<JoinRequestMessage>(room.Id(2), WideString(), VectorOf(TextBytes("again"))));
             room.RunFrames(6);
             room.StartMatch(2);
             room.SendSequenced(2, 0, TextBytes("b1"));
         },
         false, "repeated join request"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A lambda, so that a failed assertion ends only its own case.
        [&c] {
            EndpointRoom room(3);
            room.Fill(2);
            if (c.inMatch)
            {
                room.StartMatch(2);
            }
            const size_t joinsBefore = room.Heard(0).Of(OnlineEvent::MemberJoined).size();
            testing::internal::CaptureStderr();
            c.act(room);
            room.RunFrames(10);
            const std::string log = testing::internal::GetCapturedStderr();
            for (int turn = 1; turn <= 3; ++turn)
            {
                room.SendSequenced(0, 0, TextBytes("h" + std::to_string(turn)));
                room.RunFrames(4);
                room.SendSequenced(1, 0, TextBytes("a" + std::to_string(turn)));
                room.RunFrames(4);
            }
            ASSERT_TRUE(room.RunUntil([&] {
                return FromSender(room.SequencedAt(0), room.Id(1)).size() == 3 &&
                       FromSender(room.SequencedAt(1), room.Id(0)).size() == 3;
            }));
            room.RunFrames(6);
            EXPECT_FALSE(room.Endpoint(0).IsLeaveRequested());
            EXPECT_FALSE(room.Endpoint(1).IsLeaveRequested());
            EXPECT_EQ(FromSender(room.SequencedAt(0), room.Id(1)),
                      (std::vector<Bytes>{TextBytes("a1"), TextBytes("a2"), TextBytes("a3")}));
            EXPECT_EQ(FromSender(room.SequencedAt(1), room.Id(0)),
                      (std::vector<Bytes>{TextBytes("h1"), TextBytes("h2"), TextBytes("h3")}));
            EXPECT_EQ(room.Heard(0).Of(OnlineEvent::MemberJoined).size(), joinsBefore);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            if (c.removed)
            {
                EXPECT_EQ(room.Endpoint(2).GetLeaveReason(), LeaveReason::Removed);
                EXPECT_EQ(room.Roster(0).removed, std::vector<uint64_t>{room.Id(2)}) << "out of the service's room";
                for (const int at : {0, 1})
                {
                    const std::vector<HeardEvent> left = room.Heard(at).Of(OnlineEvent::MemberLeft);
                    ASSERT_EQ(left.size(), 1u) << at;
                    EXPECT_EQ(left[0].id, room.Id(2));
                    EXPECT_EQ(room.PeerOf(at, 2), nullptr) << at;
                }
                EXPECT_TRUE(FromSender(room.SequencedAt(1), room.Id(2)).empty());
            }
            else
            {
                EXPECT_FALSE(room.Endpoint(2).IsLeaveRequested());
                EXPECT_TRUE(room.Context(2).unacknowledged.empty());
                EXPECT_EQ(FromSender(room.SequencedAt(0), room.Id(2)), (std::vector<Bytes>{TextBytes("b1")}));
                EXPECT_EQ(FromSender(room.SequencedAt(1), room.Id(2)), (std::vector<Bytes>{TextBytes("b1")}));
                EXPECT_EQ(FromSender(room.SequencedAt(2), room.Id(0)),
                          (std::vector<Bytes>{TextBytes("h1"), TextBytes("h2"), TextBytes("h3")}));
            }
        }();
    }
}

// Why a member leaves: removed by the host (3), or its link to the host lost: no ticket within 30 s
// on the clock, or the host's ticket refused (4). The later of two requests in a frame wins.
TEST(RoomEndpoints, AMemberLeavesWhenRemovedOrWhenItsHostIsLost)
{
    {
        EndpointRoom room(2);
        room.Fill(1);
        room.Host().RemoveMember(room.Id(1));
        ASSERT_TRUE(room.RunUntil([&] { return room.Endpoint(1).IsLeaveRequested(); }));
        EXPECT_EQ(room.Endpoint(1).GetLeaveReason(), LeaveReason::Removed);
        EXPECT_TRUE(room.PeerOf(0, 1)->IsRemoved());
    }
    {
        // The host never opens a peer for the joiner, so no ticket comes.
        EndpointRoom room(2);
        room.OpenRoom();
        room.Enter(1, TextBytes("one"), false);
        room.RunFrames(3);
        room.Clock().Advance(29.0);
        room.Frame();
        EXPECT_FALSE(room.Endpoint(1).IsLeaveRequested());
        room.Clock().Advance(1.5);
        room.Frame();
        EXPECT_TRUE(room.Endpoint(1).IsLeaveRequested());
        EXPECT_EQ(room.Endpoint(1).GetLeaveReason(), LeaveReason::NetworkFailure);
    }
    {
        // The host's ticket is refused (the member already holds a session for the host, so the
        // ticket that comes is a duplicate): the link is down at once, long before 30 s.
        EndpointRoom room(2);
        room.OpenRoom();
        uint8_t ticket[1024];
        uint32_t length = 0;
        room.Twin().User(0).GetAuthSessionTicket(ticket, sizeof(ticket), length);
        ASSERT_EQ(room.Twin().User(1).BeginAuthSession(ticket, length, room.Id(0)), 0);
        room.Enter(1, TextBytes("one"));
        ASSERT_TRUE(room.RunUntil([&] { return room.Endpoint(1).IsLeaveRequested(); }));
        EXPECT_EQ(room.Endpoint(1).GetLeaveReason(), LeaveReason::NetworkFailure);
        EXPECT_LT(room.Clock().now, 1.0);
    }
    {
        EndpointRoom room(2);
        room.Fill(1);
        room.Endpoint(1).RequestLeave(LeaveReason::JoinRefused);
        room.Endpoint(1).RequestLeave(LeaveReason::UserRequest);
        EXPECT_EQ(room.Endpoint(1).GetLeaveReason(), LeaveReason::UserRequest);
    }
}

// The drop list: an id without a peer is skipped, two ids go and the third peer stays in place;
// a member gone from the lobby is neither flushed nor read until then.
TEST(RoomEndpoints, TheDropListRemovesOnlyItsPeers)
{
    EndpointRoom room(4);
    room.Fill(3);
    ProtocolEndpoint& host = room.Endpoint(0);
    host.DropPeer(0x1234);
    host.DropPeer(room.Id(1));
    host.DropPeer(room.Id(3));
    host.DropPeer(room.Id(1));
    room.Frame();
    ASSERT_EQ(room.Context(0).peers.size(), 1u);
    EXPECT_EQ(room.Context(0).peers[0]->GetId(), room.Id(2));

    EndpointRoom quiet(3);
    quiet.Fill(2);
    quiet.StartMatch(2);
    quiet.Roster(0).members.erase(quiet.Id(2));
    quiet.SendSequenced(1, 0, TextBytes("a1"));
    ASSERT_TRUE(quiet.RunUntil([&] { return quiet.SequencedAt(0).size() == 1; }));
    quiet.RunFrames(6);
    EXPECT_EQ(quiet.PeerOf(0, 2)->GetPendingCount(), 1u) << "held, not sent";
    EXPECT_TRUE(quiet.SequencedAt(2).empty()) << "never flushed";
}

// The lobby reports members gone: the host announces each once (event 5 and MemberLeftMessage) and
// drops its peer; the members drop theirs on the announcement.
TEST(RoomEndpoints, TheHostAnnouncesAndDropsDepartedMembers)
{
    EndpointRoom room(3);
    room.Fill(2);
    room.Roster(0).members.erase(room.Id(2));
    room.Roster(0).left.Emit(RosterMember{room.Id(2), WideString()});
    room.Roster(0).left.Emit(RosterMember{room.Id(2), WideString()});
    room.Roster(1).left.Emit(RosterMember{room.Id(2), WideString()});
    EXPECT_EQ(room.Context(1).departed, (std::vector<uint64_t>{room.Id(2)}));
    ASSERT_TRUE(room.RunUntil([&] { return !room.Heard(1).Of(OnlineEvent::MemberLeft).empty(); }));
    room.RunFrames(2);
    ASSERT_EQ(room.Heard(0).Of(OnlineEvent::MemberLeft).size(), 1u);
    EXPECT_EQ(room.Heard(0).Of(OnlineEvent::MemberLeft)[0].id, room.Id(2));
    EXPECT_EQ(room.Heard(1).Of(OnlineEvent::MemberLeft).size(), 1u);
    EXPECT_EQ(room.PeerOf(0, 2), nullptr);
    EXPECT_EQ(room.PeerOf(1, 2), nullptr);
    EXPECT_TRUE(room.Context(1).departed.empty());
}

// The owner's machine stops during a match and member 1 takes over: member 2 follows it, sends it
// what the old host never acknowledged, oldest first, and accepts its numbering (the old host's
// count + 1); its first update announces the old host once.
TEST(RoomEndpoints, ANewHostTakesOverARunningMatch)
{
    EndpointRoom room(3);
    room.Fill(2);
    room.StartMatch(2);
    room.SendSequenced(0, 0, TextBytes("h1"));
    room.SendSequenced(0, 0, TextBytes("h2"));
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(1).size() == 2 && room.SequencedAt(2).size() == 2; }));
    room.Vanish(0);
    room.SendSequenced(2, 0, TextBytes("b1"));
    room.SendSequenced(2, 0, TextBytes("b2"));
    room.RunFrames(4);
    ASSERT_EQ(room.Context(2).unacknowledged.size(), 2u);
    for (const int member : {1, 2})
    {
        room.Roster(member).left.Emit(RosterMember{room.Id(0), WideString()});
    }

    room.TakeOver(1);
    room.SendSequenced(1, 5, TextBytes("n3"));
    ASSERT_TRUE(room.RunUntil([&] { return room.SequencedAt(1).size() == 4 && room.SequencedAt(2).size() == 3; }));
    ASSERT_TRUE(room.RunUntil([&] { return room.Context(2).unacknowledged.empty(); }));
    room.RunFrames(4);

    EXPECT_EQ(room.Member(2).GetHostPeer()->GetId(), room.Id(1));
    EXPECT_EQ(FromSender(room.SequencedAt(1), room.Id(2)), (std::vector<Bytes>{TextBytes("b1"), TextBytes("b2")}));
    EXPECT_EQ(room.SequencedAt(2).back(), (std::pair<uint64_t, Bytes>{room.Id(1), TextBytes("n3")}));
    EXPECT_EQ(room.Heard(2).Of(OnlineEvent::SequencedMessageReceived).back().channel, 5u);
    EXPECT_EQ(room.Endpoint(1).GetSendCounter(), 3u);
    EXPECT_FALSE(room.Endpoint(1).IsLeaveRequested());
    EXPECT_FALSE(room.Endpoint(2).IsLeaveRequested());
    for (const int member : {1, 2})
    {
        const std::vector<HeardEvent> left = room.Heard(member).Of(OnlineEvent::MemberLeft);
        ASSERT_EQ(left.size(), 1u) << member;
        EXPECT_EQ(left[0].id, room.Id(0));
        EXPECT_EQ(room.PeerOf(member, 0), nullptr);
    }
    EXPECT_TRUE(room.Heard(1).Of(OnlineEvent::RoomCreated).empty());
}

// The host takes a join request, member data or sequenced message only in the name of the peer it
// came through: one in another member's name is dropped unanswered, with a log line.
TEST(RoomEndpoints, TheHostDropsMessagesInAnotherMembersName)
{
    EndpointRoom room(3);
    room.Fill(2);
    room.StartMatch(2);
    MessageTest::Recorder& atForger = room.Sniff(1, 0);
    const uint64_t other = room.Id(2);
    MessageRouter& toHost = room.PeerOf(1, 0)->GetRouter();
    const size_t eventsBefore = room.Heard(0).heard.size();
    testing::internal::CaptureStderr();
    toHost.Send(JoinRequestMessage(other, WideString(), VectorOf(TextBytes("forged"))));
    toHost.Send(MemberDataMessage(other, VectorOf(TextBytes("forged")), true));
    toHost.Send(SequencedGameMessage(1, other, 0, VectorOf(TextBytes("forged"))));
    room.RunFrames(10);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(atForger.heard.empty());
    EXPECT_EQ(room.Heard(0).heard.size(), eventsBefore);
    EXPECT_TRUE(room.SequencedAt(2).empty());
    EXPECT_EQ(BytesOf(*room.PeerOf(0, 2)->GetMemberData()), TextBytes("member 2"));
    EXPECT_EQ(room.PeerOf(0, 2)->GetSequence(), 0u);
    EXPECT_NE(log.find("join request for another member"), std::string::npos) << log;
    EXPECT_NE(log.find("member data for another member"), std::string::npos) << log;
    EXPECT_NE(log.find("sequenced message in another member's name"), std::string::npos) << log;
    EXPECT_FALSE(room.Endpoint(0).IsLeaveRequested());
}

// A host change is followed only during a match, from the peer it names, when that member owns the
// lobby; a member list or announcement never opens a second peer for one member.
TEST(RoomEndpoints, AMemberRefusesClaimsOnTheRoomAndSecondPeers)
{
    struct Case
    {
        const char* name;
        bool inMatch;
        bool ownerIsClaimant;
        int named;
    };
    const Case cases[] = {
        {"outside a match", false, true, 2},
        {"not the lobby's owner", true, false, 2},
        {"naming another member", true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndpointRoom room(3);
        room.Fill(2);
        if (c.inMatch)
        {
            room.StartMatch(2);
        }
        if (c.ownerIsClaimant)
        {
            room.Roster(1).owner = room.Id(2);
        }
        testing::internal::CaptureStderr();
        room.PeerOf(2, 1)->GetRouter().Send(HostChangedMessage(room.Id(c.named)));
        room.RunFrames(8);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(room.Member(1).GetHostPeer()->GetId(), room.Id(0));
        EXPECT_NE(log.find("host change"), std::string::npos) << log;
    }

    EndpointRoom room(4);
    room.Fill(2);
    MessageRouter& toMember = room.PeerOf(0, 1)->GetRouter();
    const auto entry = [&](int i) {
        return SharedPtr<RoomMember>(new RoomMember(room.Id(i), WideString(), VectorOf(TextBytes("again"))));
    };
    Vector<SharedPtr<RoomMember>> known;
    for (const int i : {0, 1, 2})
    {
        known.PushBack(entry(i));
    }
    Vector<SharedPtr<RoomMember>> tooMany(known);
    tooMany.PushBack(entry(3));
    tooMany.PushBack(SharedPtr<RoomMember>(new RoomMember(0x99, WideString(), Vector<uint8_t>())));
    testing::internal::CaptureStderr();
    toMember.Send(RoomMembersMessage(Vector<uint8_t>(), known));
    toMember.Send(RoomMembersMessage(Vector<uint8_t>(), tooMany));
    for (const int i : {0, 1, 2})
    {
        toMember.Send(MemberJoinedMessage(room.Id(i), WideString(), Vector<uint8_t>()));
    }
    room.RunFrames(12);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(room.Context(1).peers.size(), 2u);
    EXPECT_EQ(room.Heard(1).Of(OnlineEvent::RoomJoined).size(), 2u) << "the first list and the repeat";
    EXPECT_EQ(room.Heard(1).Of(OnlineEvent::MemberJoined).size(), 1u) << "member 2's own arrival only";
    EXPECT_EQ(BytesOf(*room.PeerOf(1, 2)->GetMemberData()), TextBytes("again"));
    EXPECT_NE(log.find("member list longer than a room"), std::string::npos) << log;
    EXPECT_NE(log.find("announcement of a member already known"), std::string::npos) << log;
}

// Relayed copies wait for a peer that is not established, but none go to a removed one, and a peer
// whose held copies reach the bound is removed.
TEST(RoomEndpoints, HeldCopiesAreBounded)
{
    EndpointRoom room(4);
    room.Fill(1);
    room.StartMatch(1);
    room.Enter(2, TextBytes("never answers"), true);
    room.Enter(3, TextBytes("removed"), true);
    room.Host().RemoveMember(room.Id(3));
    HostRoomEndpoint& host = room.Host();
    testing::internal::CaptureStderr();
    for (uint32_t i = 1; i <= HostRoomEndpoint::kMaximumPending + 1; ++i)
    {
        host.Handle(SequencedGameMessage(i, room.Id(1), 0, Vector<uint8_t>()), room.Id(1));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(room.PeerOf(0, 3)->GetPendingCount(), 0u);
    EXPECT_TRUE(room.PeerOf(0, 2)->IsRemoved());
    EXPECT_EQ(room.PeerOf(0, 2)->GetPendingCount(), HostRoomEndpoint::kMaximumPending);
    EXPECT_NE(log.find("never established"), std::string::npos) << log;
    EXPECT_FALSE(host.IsLeaveRequested());
}

// Three packets the host sent together are taken one a frame, each dispatched in the next frame.
TEST(RoomEndpoints, OnePacketIsTakenAndOneDispatchedEachFrame)
{
    EndpointRoom room(2);
    room.Fill(1);
    room.RunFrames(4);
    for (const char* data : {"1", "2", "3"})
    {
        room.Endpoint(0).Queue(std::make_unique<RoomDataMessage>(VectorOf(TextBytes(data))));
    }
    std::vector<std::pair<size_t, uint32_t>> frames;
    for (int i = 0; i < 4; ++i)
    {
        room.Frame();
        frames.emplace_back(room.Heard(1).Of(OnlineEvent::RoomDataReceived).size(),
                            room.Context(1).inbox.GetQueuedCount(room.Id(0)));
    }
    EXPECT_EQ(frames, (std::vector<std::pair<size_t, uint32_t>>{{0, 1}, {1, 1}, {2, 1}, {3, 0}}));
    EXPECT_EQ(BytesOf(room.Context(1).roomData), TextBytes("3"));
}
