/*
 * Runs encoded messages through a RelayAlteration as datagrams and compares what comes out, byte
 * for byte, with a fresh encoding of the expected message. One test sends a chosen sequence
 * through a single alteration, whose state carries over from call to call, so the order of the
 * passes matters. The other checks that a wanted number of 0 turns the alteration off.
 */
#include "OnlinePeer/RelayAlteration.h"

#include "net/tests/MessageTestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using NetTest::Bytes;

Vector<uint8_t> VectorOf(const Bytes& bytes)
{
    Vector<uint8_t> vector;
    for (const uint8_t byte : bytes)
    {
        vector.PushBack(byte);
    }
    return vector;
}
} // namespace

// The wanted-th member command the host relays goes out with a byte more, in every copy of it and in
// no other message: not the host's own, not another channel, not another type; it is told once.
TEST(RelayAlteration, OnlyTheWantedMemberCommandIsAlteredInEveryCopy)
{
    NetTest::TwinRoom twin(1);
    const uint64_t host = twin.Id(0);
    const uint64_t member = host + 1;
    std::vector<uint32_t> told;
    // The callback keeps a reference to told, so told is declared first and outlives the
    // alteration.
    RelayAlteration alteration(twin.User(0), 2, [&told](const SequencedGameMessage& original) {
        told.push_back(original.GetSequence());
    });
    MessageTest::RouterRig codec;
    const MessageRegistry& registry = codec.router.GetRegistry();
    // When Alter returns false the input bytes come back, so altered and untouched messages are
    // compared the same way.
    const auto pass = [&](const NetMessage& message) {
        const Bytes bytes = MessageTest::Encoded(registry, message);
        const DatagramBuffer datagram(bytes.data(), static_cast<uint32_t>(bytes.size()));
        DatagramBuffer altered;
        if (!alteration.Alter(datagram, altered))
        {
            return bytes;
        }
        return Bytes(altered.GetData(), altered.GetData() + altered.GetSize());
    };
    const Vector<uint8_t> command = VectorOf({1, 2, 3});
    const SequencedGameMessage first(1, member, 0, command);
    const SequencedGameMessage second(2, member, 0, command);
    const SequencedGameMessage own(1, host, 0, command);
    const SequencedGameMessage notice(3, member, 1, command);
    // The first command comes twice on purpose: if copies were counted, its second pass would be
    // number 2 and come out altered.
    const std::vector<const NetMessage*> unchanged = {&first, &own, &notice, &first};
    for (const NetMessage* message : unchanged)
    {
        EXPECT_EQ(pass(*message), MessageTest::Encoded(registry, *message));
    }
    EXPECT_EQ(pass(AckMessage()), MessageTest::Encoded(registry, AckMessage()));
    // The added byte is a zero at the end of the command: {1, 2, 3} becomes {1, 2, 3, 0}, with
    // sequence and sender kept.
    const Bytes expected = MessageTest::Encoded(registry, SequencedGameMessage(2, member, 0, VectorOf({1, 2, 3, 0})));
    EXPECT_EQ(pass(second), expected);
    EXPECT_EQ(pass(second), expected) << "a second member's copy";
    EXPECT_EQ(told, (std::vector<uint32_t>{2}));
    // A command after the wanted one passes unchanged, so the alteration does not carry on.
    EXPECT_EQ(pass(SequencedGameMessage(3, member, 0, command)),
              MessageTest::Encoded(registry, SequencedGameMessage(3, member, 0, command)));
}

// Without a wanted command nothing is read or changed.
TEST(RelayAlteration, NoneWantedAltersNothing)
{
    NetTest::TwinRoom twin(1);
    RelayAlteration alteration(twin.User(0), 0, nullptr);
    MessageTest::RouterRig codec;
    const Bytes bytes =
        MessageTest::Encoded(codec.router.GetRegistry(), SequencedGameMessage(1, twin.Id(0) + 1, 0, VectorOf({9})));
    const DatagramBuffer datagram(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DatagramBuffer altered;
    EXPECT_FALSE(alteration.Alter(datagram, altered));
}
