/*
 * Checks the bit-level format of the protocol messages through the registry owned by a test
 * router. Fixed byte vectors pin the layout in both directions, named getters confirm that decoded
 * values land in the right fields, and seeded random messages cover the type numbers from 0 to 13.
 * These tests turn a message into bytes, decode it and often encode it again, because equal bytes
 * stand in for a field-by-field comparison. The last test goes through the router's Send instead,
 * to show that a field too long for its count is refused before it reaches the connection.
 */
#include "MessageTestRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace MessageTest;

namespace
{
// The halves differ, so swapped words or a wrong byte order change the vectors: 5 must come out
// first and 3 four bytes later.
constexpr uint64_t kIdFiveThree = 0x0000000300000005ull;

Vector<uint8_t> Blob(std::initializer_list<uint8_t> bytes)
{
    Vector<uint8_t> blob;
    for (const uint8_t byte : bytes)
    {
        blob.PushBack(byte);
    }
    return blob;
}

// The message is held by shared_ptr because a braced vector copies its elements, which a sole
// owner would not allow.
struct WireCase
{
    const char* name;
    std::shared_ptr<NetMessage> message;
    Bytes bytes;
    // Exact length before padding, which the bytes alone cannot show: 68 bits and 72 bits both
    // fill 9 bytes.
    uint32_t bits;
};

std::vector<WireCase> WireCases()
{
    // Fields are packed from the low bit up with no alignment, after a 4-bit type. For the host
    // change, type 12 fills the low nibble and the id's 5 the high one, giving 5C; the rest of the
    // id stays shifted by a nibble, so its 3 appears as 30. The sequenced case adds up to 4 + 32 +
    // 64 + 32 + 16 + 8 = 156 bits, and its payload AB is split into B0 and 0A.
    return {
        {"host changed", std::make_shared<HostChangedMessage>(kIdFiveThree),
         {0x5C, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00}, 68},
        {"sequenced", std::make_shared<SequencedGameMessage>(1, kIdFiveThree, 0, Blob({0xAB})),
         {0x1A, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
          0xB0, 0x0A},
         156},
        {"handshake accepted", std::make_shared<HandshakeReplyMessage>(true), {0x16}, 5},
        {"handshake refused", std::make_shared<HandshakeReplyMessage>(false), {0x06}, 5},
        {"ack", std::make_shared<AckMessage>(), {0x0D}, 4},
        {"empty room members", std::make_shared<RoomMembersMessage>(Vector<uint8_t>(), Vector<SharedPtr<RoomMember>>()),
         {0x01, 0x00, 0x00}, 23},
        {"empty join request", std::make_shared<JoinRequestMessage>(0, WideString(), Vector<uint8_t>()),
         Bytes(13, 0x00), 100},
        // One name unit 0x00E9: count 1 at bits 68-83, then E9 and 00 at bits 84-99.
        {"name unit", std::make_shared<MemberJoinedMessage>(0, WideString(u"\u00E9"), Vector<uint8_t>()),
         {0x03, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x90, 0x0E, 0x00, 0x00, 0x00}, 116},
    };
}
} // namespace

TEST(ProtocolMessages, WireVectorsBothWays)
{
    RouterRig rig;
    const MessageRegistry& registry = rig.router.GetRegistry();
    for (const WireCase& wire : WireCases())
    {
        SCOPED_TRACE(wire.name);
        BitWriter writer;
        ASSERT_TRUE(registry.Encode(*wire.message, writer));
        EXPECT_EQ(writer.GetLength(), wire.bits);
        EXPECT_EQ(Bytes(writer.GetData(), writer.GetData() + writer.ByteSize()), wire.bytes);

        // The reader gets whole bytes, so it also covers the zero padding after the last field;
        // decoding has to succeed with those spare bits left over.
        BitReader reader(wire.bytes.data(), static_cast<uint32_t>(wire.bytes.size() * 8));
        const OwnedPtr<NetMessage> decoded = registry.Decode(reader);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->GetTypeId(), wire.message->GetTypeId());
        EXPECT_EQ(Encoded(registry, *decoded), wire.bytes);
    }
}

TEST(ProtocolMessages, DecodedFieldsAreTheSentOnes)
{
    RouterRig rig;
    const MessageRegistry& registry = rig.router.GetRegistry();
    // EXPECT is used because ASSERT returns without a value, which a lambda returning a message
    // cannot do. The bytes and reader are gone once it returns, so the decoded message must not
    // point into them.
    const auto decode = [&](const NetMessage& message) {
        const Bytes bytes = Encoded(registry, message);
        BitReader reader(bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
        OwnedPtr<NetMessage> decoded = registry.Decode(reader);
        EXPECT_TRUE(decoded);
        return decoded;
    };

    const OwnedPtr<NetMessage> sequenced = decode(SequencedGameMessage(7, kIdFiveThree, 1, Blob({1, 2, 3})));
    // The cast is not checked at run time; it relies on decoding giving back the type that was
    // sent.
    const auto& s = static_cast<const SequencedGameMessage&>(*sequenced);
    EXPECT_EQ(s.GetSequence(), 7u);
    EXPECT_EQ(s.GetSenderId(), kIdFiveThree);
    EXPECT_EQ(s.GetChannel(), 1u);
    EXPECT_EQ(Bytes(s.GetPayload().begin(), s.GetPayload().end()), (Bytes{1, 2, 3}));

    // The last unit, 4E2D, has a non-zero high byte, so a name cut to 8 bits per unit would not
    // compare equal.
    const OwnedPtr<NetMessage> join = decode(JoinRequestMessage(kIdFiveThree, WideString(u"Ré\u4E2D"), Blob({9})));
    const auto& j = static_cast<const JoinRequestMessage&>(*join);
    EXPECT_EQ(j.GetId(), kIdFiveThree);
    EXPECT_TRUE(j.GetName() == u"Ré\u4E2D");
    EXPECT_EQ(j.GetData().Size(), 1u);

    const OwnedPtr<NetMessage> data = decode(MemberDataMessage(kIdFiveThree, Blob({4, 5}), true));
    const auto& d = static_cast<const MemberDataMessage&>(*data);
    EXPECT_EQ(d.GetId(), kIdFiveThree);
    EXPECT_EQ(d.GetData().Size(), 2u);
    EXPECT_TRUE(d.IsReplyRequested());

    // Names do not travel in the member list.
    Vector<SharedPtr<RoomMember>> members;
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(11, WideString(u"host"), Blob({1}))));
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(kIdFiveThree, WideString(u"joiner"), Blob({2, 3}))));
    const OwnedPtr<NetMessage> room = decode(RoomMembersMessage(Blob({8, 8}), members));
    const auto& r = static_cast<const RoomMembersMessage&>(*room);
    EXPECT_EQ(r.GetRoomData().Size(), 2u);
    ASSERT_EQ(r.GetMembers().Size(), 2u);
    EXPECT_EQ(r.GetMembers()[1]->GetNetworkId(), kIdFiveThree);
    EXPECT_EQ(r.GetMembers()[1]->GetData().Size(), 2u);
    EXPECT_TRUE(r.GetMembers()[1]->GetName().IsEmpty());
}

// Random fields of every type come back as they went: the re-encoding of the decoded message is
// the datagram that was sent.
TEST(ProtocolMessages, EveryTypeRoundTripsWithRandomFields)
{
    RouterRig rig;
    const MessageRegistry& registry = rig.router.GetRegistry();
    // The fixed seed repeats the same number sequence on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(77);
    const auto id = [&] { return static_cast<uint64_t>(random()) << 32 | random(); };
    const auto blob = [&] {
        Vector<uint8_t> bytes;
        // The start value is drawn once, giving 0 to 39 bytes; empty blobs are therefore among the
        // cases.
        for (uint32_t i = random() % 40; i > 0; --i)
        {
            bytes.PushBack(static_cast<uint8_t>(random()));
        }
        return bytes;
    };
    const auto name = [&] {
        WideString text;
        for (uint32_t i = random() % 12; i > 0; --i)
        {
            // Gives units from 1 to FFFE, so zero is never part of a name. Lone surrogates can
            // occur and must survive, as units are carried as plain 16-bit numbers.
            text.AppendChar(static_cast<char16_t>(1 + random() % 0xFFFE));
        }
        return text;
    };
    for (int round = 0; round < 20; ++round)
    {
        Vector<SharedPtr<RoomMember>> members;
        // At most 7 members, the largest number the list's 3-bit count can hold.
        for (uint32_t i = random() % 8; i > 0; --i)
        {
            members.PushBack(SharedPtr<RoomMember>(new RoomMember(id(), WideString(), blob())));
        }
        // The order matters: each position must equal the message's type number, which the loop
        // below compares with the encoded bytes. A new type belongs at the position of its number.
        const std::vector<std::shared_ptr<NetMessage>> messages = {
            std::make_shared<JoinRequestMessage>(id(), name(), blob()),
            std::make_shared<RoomMembersMessage>(blob(), members),
            std::make_shared<JoinRefusedMessage>(),
            std::make_shared<MemberJoinedMessage>(id(), name(), blob()),
            std::make_shared<MemberLeftMessage>(id()),
            std::make_shared<MemberDataMessage>(id(), blob(), random() % 2 == 0),
            std::make_shared<HandshakeReplyMessage>(random() % 2 == 0),
            std::make_shared<RoomDataMessage>(blob()),
            std::make_shared<MatchStartMessage>(blob()),
            std::make_shared<MatchEndMessage>(),
            std::make_shared<SequencedGameMessage>(random(), id(), random(), blob()),
            std::make_shared<MemberRemovedMessage>(),
            std::make_shared<HostChangedMessage>(id()),
            std::make_shared<AckMessage>(),
        };
        for (uint32_t index = 0; index < messages.size(); ++index)
        {
            SCOPED_TRACE(index);
            const Bytes bytes = Encoded(registry, *messages[index]);
            // Stops here on an empty encoding, since the next check reads the first byte.
            ASSERT_FALSE(bytes.empty());
            // The type sits in the low 4 bits and the high bits already belong to the first field.
            // An accepted handshake reply starts with 16, and masking leaves 6, its position in
            // the list.
            EXPECT_EQ(bytes[0] & 0x0Fu, index);
            BitReader reader(bytes.data(), static_cast<uint32_t>(bytes.size() * 8));
            const OwnedPtr<NetMessage> decoded = registry.Decode(reader);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->GetTypeId(), messages[index]->GetTypeId());
            EXPECT_EQ(Encoded(registry, *decoded), bytes);
        }
    }
}

TEST(ProtocolMessages, FieldsOverTheirCountsAreRefusedAtTheSender)
{
    RouterRig rig;
    Vector<uint8_t> longest;
    longest.Resize(MessageFields::kMaximumCount);
    Vector<uint8_t> tooLong;
    tooLong.Resize(MessageFields::kMaximumCount + 1);
    // One buffer, a unit longer than the limit, serves both names; only the last constructor
    // argument differs.
    const std::u16string units(MessageFields::kMaximumCount + 1, u'x');
    const WideString longestName(units.data(), units.size(), MessageFields::kMaximumCount);
    const WideString longName(units.data(), units.size(), units.size());
    Vector<SharedPtr<RoomMember>> seven;
    for (int i = 0; i < 7; ++i)
    {
        seven.PushBack(SharedPtr<RoomMember>(new RoomMember(1, WideString(), Vector<uint8_t>())));
    }
    // A copy, so that adding the eighth entry leaves the list of seven intact for the accepted
    // send below.
    Vector<SharedPtr<RoomMember>> eight(seven);
    eight.PushBack(seven[0]);

    // At the limits (checked without encoding 64 KiB bit by bit).
    EXPECT_TRUE(RoomDataMessage(longest).FitsCounts());
    EXPECT_TRUE(JoinRequestMessage(1, longestName, longest).FitsCounts());
    EXPECT_TRUE(RoomMembersMessage(longest, seven).FitsCounts());

    // From here each message has just one field past its limit, so a refusal can be traced to that
    // field.
    EXPECT_FALSE(rig.router.Send(RoomDataMessage(tooLong)));
    EXPECT_FALSE(rig.router.Send(MatchStartMessage(tooLong)));
    EXPECT_FALSE(rig.router.Send(SequencedGameMessage(1, 2, 0, tooLong)));
    EXPECT_FALSE(rig.router.Send(MemberDataMessage(1, tooLong, false)));
    EXPECT_FALSE(rig.router.Send(JoinRequestMessage(1, longName, Vector<uint8_t>())));
    EXPECT_FALSE(rig.router.Send(MemberJoinedMessage(1, WideString(), tooLong)));
    EXPECT_FALSE(rig.router.Send(RoomMembersMessage(Vector<uint8_t>(), eight)));
    EXPECT_TRUE(rig.router.Send(RoomMembersMessage(Vector<uint8_t>(), seven)));
    rig.router.Update();
    // Only the list of seven may arrive; a refused message that was sent all the same would raise
    // this count.
    ASSERT_EQ(rig.connection->sent.size(), 1u);
    // Type, room data count and member count, then an id and a data count for each of seven
    // members: 4 + 16 + 3 + 560 = 583 bits. Adding 7 before dividing rounds up to 73 bytes.
    EXPECT_EQ(rig.connection->sent[0].size(), (4u + 16u + 3u + 7u * (64u + 16u) + 7u) / 8u);
}
