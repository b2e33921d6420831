/*
 * Packs room messages, feeds them to a MatchRecorder and checks the recording that results. Each
 * packet goes to Observe with the user who sent it, which can differ from the author named inside
 * the message; relays, alterations and forgeries are played by varying those two. The start
 * message of a rated match has to come first, since nothing is recorded before it. The tests then
 * read the recording through Find, turn it into a ReplayRecord or remove it with Take.
 */
#include "LobbyService/MatchRecorder.h"
#include "RoomTraffic.h"

#include "net/MessageRouter.h"
#include "net/SteamDatagramConnection.h"
#include "online/GameSetup.h"
#include "online/SkillRating.h"

#include "Platform/LobbyWire.h"

#include "Core/BitStream.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

#include <gtest/gtest.h>

namespace
{
// RoomPacketOf packs with this key unless told otherwise, and the recorders are built with it; a
// packet packed with kKey + 1 counts as unread.
constexpr uint64_t kKey = 0x1234567890ABCDEFull;
constexpr uint64_t kLobby = 77;
constexpr uint64_t kHost = 1;
constexpr uint64_t kMemberA = 2;
constexpr uint64_t kMemberB = 3;

std::vector<uint8_t> RoomPacketOf(const NetMessage& message, uint64_t key = kKey)
{
    return RoomPacket(message, key);
}

// The host in seat 0, members A and B in seats 1 and 3, a computer in seat 2.
Vector<uint8_t> StartDataOf(int32_t gameType)
{
    // The first list gives the user in each seat, 0 for a computer; the second gives each seat's
    // player number, so seat 1 (A) is player 0 and seat 3 (B) is player 1.
    return StartData(gameType, {kHost, kMemberA, 0, kMemberB}, {2, 0, 3, 1});
}

Vector<uint8_t> Payload(std::initializer_list<uint8_t> bytes)
{
    Vector<uint8_t> payload;
    for (uint8_t byte : bytes)
        payload.PushBack(byte);
    return payload;
}

SequencedGameMessage Command(uint32_t sequence, uint64_t author, std::initializer_list<uint8_t> bytes,
                             uint32_t channel = 0)
{
    return SequencedGameMessage(sequence, author, channel, Payload(bytes));
}

// The service's view: every packet as relayed from its sender.
struct Room
{
    MatchRecorder recorder{kKey};
    void Send(uint64_t sender, const NetMessage& message)
    {
        const std::vector<uint8_t> packet = RoomPacketOf(message);
        recorder.Observe(kLobby, kHost, sender, packet.data(), packet.size());
    }
    // The host's copy to each member.
    void FromHost(const NetMessage& message)
    {
        // Two identical packets reach the recorder, one for A and one for B, and must yield a
        // single entry.
        Send(kHost, message);
        Send(kHost, message);
    }
    void Start() { FromHost(MatchStartMessage(StartDataOf(1))); }
};

TEST(MatchRecorder, KeepsEachSendersStreamOnceWithTheHostsDeparturesInPlace)
{
    Room room;
    // Noted before any match exists, yet it has to show up in the builds of the recording that
    // starts later.
    room.recorder.NoteBuild(kMemberA, 7);
    room.FromHost(MatchStartMessage(StartDataOf(0)));
    // A uses sequence 1 again in the recorded match below, with payload {2, 1}. Had this {9} been
    // remembered, that would look like one number sent with two payloads and mark the match
    // tampered.
    room.Send(kMemberA, Command(1, kMemberA, {9}));
    EXPECT_EQ(nullptr, room.recorder.Find(kLobby)) << "a friendly match is not recorded";

    room.Start();
    const MatchRecording* recording = room.recorder.Find(kLobby);
    ASSERT_NE(nullptr, recording);
    const Vector<uint8_t> start = StartDataOf(1);
    EXPECT_EQ(std::vector<uint8_t>(start.begin(), start.end()), recording->startData);
    EXPECT_EQ(7u, recording->builds.at(kMemberA));
    room.FromHost(Command(1, kHost, {1, 1}));
    room.Send(kMemberA, Command(1, kMemberA, {2, 1}));
    // Arrives with the host as sender and A as author. It equals A's original in sequence and
    // payload, so it adds no entry and no tamper mark.
    room.Send(kHost, Command(1, kMemberA, {2, 1})); // relayed to B unchanged
    room.Send(kMemberA, Command(1, kMemberA, {2, 1})); // sent again, unacknowledged
    room.Send(kMemberA, Command(2, kMemberA, {5}, 1)); // not channel 0
    room.Send(kMemberB, Command(1, kMemberB, {3}));
    room.FromHost(MemberLeftMessage(kMemberB));
    room.FromHost(Command(2, kHost, {1, 2}));
    room.FromHost(MatchEndMessage());
    room.Send(kMemberA, Command(3, kMemberA, {4})); // after the end

    ASSERT_TRUE(recording->ended);
    EXPECT_FALSE(recording->tampered);
    EXPECT_FALSE(recording->overLimit);
    // In the order the host's stream carried them, each once.
    struct Expected
    {
        uint64_t sender;
        uint32_t sequence;
        std::vector<uint8_t> payload;
        uint64_t departed;
    };
    // The departure has sequence 0 and no payload, and sits between B's command and the host's
    // second one, which keeps the point where B left. A's resend and the host's copy fold into A's
    // single entry.
    const Expected expected[] = {
        {kHost, 1, {1, 1}, 0}, {kMemberA, 1, {2, 1}, 0}, {kMemberB, 1, {3}, 0}, {kHost, 0, {}, kMemberB},
        {kHost, 2, {1, 2}, 0},
    };
    ASSERT_EQ(std::size(expected), recording->entries.size());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].sender, recording->entries[i].sender);
        EXPECT_EQ(expected[i].sequence, recording->entries[i].sequence);
        EXPECT_EQ(expected[i].payload, recording->entries[i].payload);
        EXPECT_EQ(expected[i].departed, recording->entries[i].departed);
    }

    // The record for the worker: seated members only, by seat, with their builds.
    ReplayRecord record;
    std::string error;
    ASSERT_TRUE(MakeReplayRecord(*recording, 7, record, error)) << error;
    // The computer's seat 2 is dropped, so B is member index 2 while its seat is still 3. Entries
    // name their sender by member index: the departure's 2 is B, the message's 1 is A.
    ASSERT_EQ(3u, record.members.size());
    EXPECT_EQ((RecordedMember{kMemberB, 3, 0, kLobbyProtocolVersion}), record.members[2]);
    EXPECT_EQ(0u, record.host);
    ASSERT_EQ(5u, record.entries.size());
    EXPECT_EQ((RecordedEntry{RecordedKind::Departure, 2, {}}), record.entries[3]);
    EXPECT_EQ((RecordedEntry{RecordedKind::Message, 1, {2, 1}}), record.entries[1]);
    EXPECT_FALSE(AllMembersRanBuild(record, 7)) << "the host's and B's builds were not noted";
    for (RecordedMember& member : record.members)
        member.build = 7;
    EXPECT_TRUE(AllMembersRanBuild(record, 7));

    EXPECT_TRUE(room.recorder.Take(kLobby));
    EXPECT_EQ(nullptr, room.recorder.Find(kLobby));
    EXPECT_EQ(0u, room.recorder.GetUnreadCount());
}


// A departure the host tells nobody (no member stays to hear it) stands where the member left, once,
// and a later notice of the host does not repeat it. The host's own leaving is no departure.
TEST(MatchRecorder, KeepsADepartureNoMemberHearsWhereTheMemberLeft)
{
    Room room;
    room.recorder.NoteDeparture(kLobby, kMemberA);
    EXPECT_EQ(nullptr, room.recorder.Find(kLobby)) << "no match is recorded yet";
    room.Start();
    room.Send(kMemberA, Command(1, kMemberA, {2}));
    // The recorder writes this entry itself, with the host as sender, just as if the host had
    // announced it; the MemberLeftMessage below then adds nothing.
    room.recorder.NoteDeparture(kLobby, kMemberA);
    room.recorder.NoteDeparture(kLobby, kHost);
    room.FromHost(MemberLeftMessage(kMemberA));
    room.FromHost(Command(1, kHost, {1}));
    const MatchRecording* recording = room.recorder.Find(kLobby);
    ASSERT_NE(nullptr, recording);
    ASSERT_EQ(3u, recording->entries.size());
    EXPECT_EQ(kMemberA, recording->entries[0].sender);
    EXPECT_EQ(kMemberA, recording->entries[1].departed);
    EXPECT_EQ(kHost, recording->entries[1].sender);
    EXPECT_EQ(kHost, recording->entries[2].sender);
    EXPECT_EQ(0u, recording->entries[2].departed);
}
TEST(MatchRecorder, ACopyThatIsNotItsSendersOriginalMarksTheMatchTampered)
{
    struct TamperCase
    {
        const char* name;
        void (*play)(Room&);
        bool tampered;
    };
    const TamperCase cases[] = {
        {"an honest relay", [](Room& room) {
             room.Send(kMemberA, Command(1, kMemberA, {2}));
             room.Send(kHost, Command(1, kMemberA, {2}));
         }, false},
        {"the host alters a member's message", [](Room& room) {
             room.Send(kMemberA, Command(1, kMemberA, {2}));
             room.Send(kHost, Command(1, kMemberA, {3}));
         }, true},
        {"the host forges a message the member never sent", [](Room& room) {
             room.Send(kMemberA, Command(1, kMemberA, {2}));
             // A has sent only number 1, so a copy numbered 2 has no original to compare with, and
             // that alone marks the match.
             room.Send(kHost, Command(2, kMemberA, {2}));
         }, true},
        {"a member sends another's message", [](Room& room) { room.Send(kMemberB, Command(1, kMemberA, {2})); },
         true},
        {"a member sends one number twice with two payloads", [](Room& room) {
             // An identical resend does no harm, as the first test shows; here number 1 comes with
             // payload {2} and then {4}, so the two cannot be the same message.
             room.Send(kMemberA, Command(1, kMemberA, {2}));
             room.Send(kMemberA, Command(1, kMemberA, {4}));
         }, true},
    };
    for (const TamperCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room room;
        room.Start();
        c.play(room);
        EXPECT_EQ(c.tampered, room.recorder.Find(kLobby)->tampered);
    }
}

TEST(MatchRecorder, OverItsLimitAMatchIsKeptWithoutItsStreams)
{
    // Limits the recording to 1000 bytes. The twenty commands carry 8 bytes each, 160 in all, so
    // more than payloads must count for the limit to be passed.
    MatchRecorder recorder(kKey, 1000);
    const std::vector<uint8_t> start = RoomPacketOf(MatchStartMessage(StartDataOf(1)));
    recorder.Observe(kLobby, kHost, kHost, start.data(), start.size());
    for (uint32_t sequence = 1; sequence <= 20; ++sequence)
    {
        const std::vector<uint8_t> packet = RoomPacketOf(Command(sequence, kMemberA, {1, 2, 3, 4, 5, 6, 7, 8}));
        recorder.Observe(kLobby, kHost, kMemberA, packet.data(), packet.size());
        // The host's copies keep coming after the streams are dropped. With no original left to
        // compare, each would look forged, so comparing has to stop at the limit.
        recorder.Observe(kLobby, kHost, kHost, packet.data(), packet.size());
    }
    const MatchRecording* recording = recorder.Find(kLobby);
    ASSERT_NE(nullptr, recording);
    EXPECT_TRUE(recording->overLimit);
    EXPECT_FALSE(recording->tampered) << "relays past the limit are not compared";
    EXPECT_TRUE(recording->entries.empty());
    ReplayRecord record;
    std::string error;
    EXPECT_FALSE(MakeReplayRecord(*recording, 1, record, error)) << "nothing to replay";
    EXPECT_LE(recording->bytes, 1000u);
}

TEST(MatchRecorder, PacketsThatDoNotReadAreCountedAndChangeNothing)
{
    MatchRecorder recorder(kKey);
    const std::vector<uint8_t> otherKey = RoomPacketOf(MatchStartMessage(StartDataOf(1)), kKey + 1);
    std::vector<uint8_t> damaged = RoomPacketOf(MatchStartMessage(StartDataOf(1)));
    // The braced list in the loop needs one pointer type for all its elements. damaged cannot be
    // const, because a bit is flipped in it, so it is listed through this const reference.
    const std::vector<uint8_t>& damagedCopy = damaged;
    damaged[damaged.size() / 2] ^= 0x40;
    const std::vector<uint8_t> shortPacket = {0xE9, 0x03, 0, 0, 1};
    for (const std::vector<uint8_t>* packet : {&otherKey, &damagedCopy, &shortPacket})
        recorder.Observe(kLobby, kHost, kHost, packet->data(), packet->size());
    EXPECT_EQ(3u, recorder.GetUnreadCount());
    // Two of the packets were start messages of a rated match, so accepting either would have
    // opened a recording.
    EXPECT_EQ(0u, recorder.GetRecordingCount());
}
} // namespace
