#include "MessageTestRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MessageTest;

namespace
{
class SilentHandler final : public MessageHandler
{
public:
    void Handle(const NetMessage&) override {}
};

std::unique_ptr<MessageRegistry> RegistryOfTypes(uint32_t count, const SharedPtr<DatagramConnection>& connection)
{
    auto registry = std::make_unique<MessageRegistry>(connection);
    // The types differ only in identity: the width depends on the count alone.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t typeId = i == 0 ? AckMessage::TypeId() : 1000 + i;
        registry->Register(typeId, OwnedPtr<MessageFactory>(new MessageFactoryOf<AckMessage>()),
                          OwnedPtr<MessageHandler>(new SilentHandler()));
    }
    return registry;
}
} // namespace

TEST(MessageRegistry, IndexWidthFollowsTheTypeCount)
{
    const SharedPtr<DatagramConnection> connection(new NetTest::ScriptedConnection());
    const struct
    {
        uint32_t types;
        uint32_t width;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {14, 4}, {16, 4}, {17, 5}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.types);
        EXPECT_EQ(RegistryOfTypes(entry.types, connection)->GetIndexWidth(), entry.width);
    }
    // With one type a message without fields is an empty datagram, with two it takes one bit.
    BitWriter one;
    EXPECT_TRUE(RegistryOfTypes(1, connection)->Encode(AckMessage(), one));
    EXPECT_EQ(one.GetLength(), 0u);
    BitWriter two;
    EXPECT_TRUE(RegistryOfTypes(2, connection)->Encode(AckMessage(), two));
    EXPECT_EQ(two.GetLength(), 1u);
    // A type it does not know is not encoded.
    BitWriter unknown;
    EXPECT_FALSE(RegistryOfTypes(2, connection)->Encode(MatchEndMessage(), unknown));
    EXPECT_EQ(unknown.GetLength(), 0u);
}

TEST(MessageRegistry, SendsLeaveInOrderDuringTheNextUpdate)
{
    RouterRig rig;
    rig.router.Send(AckMessage());
    rig.router.Send(HandshakeReplyMessage(true));
    rig.router.Send(MatchEndMessage());
    EXPECT_TRUE(rig.connection->sent.empty());
    rig.router.Update();
    EXPECT_EQ(rig.connection->sent, (std::vector<Bytes>{{0x0D}, {0x16}, {0x09}}));
    rig.router.Update();
    EXPECT_EQ(rig.connection->sent.size(), 3u);
}

TEST(MessageRegistry, OneReceivedDatagramPerUpdateAndAHandlersSendLeavesInTheSameUpdate)
{
    RouterRig rig;
    Recorder recorder(rig.router);
    recorder.onMessage = [&](const NetMessage& message) {
        if (message.GetTypeId() == MatchEndMessage::TypeId())
        {
            rig.router.Send(AckMessage());
        }
    };
    rig.connection->offered = {{0x09}, {0x0D}};
    rig.router.Update();
    EXPECT_EQ(recorder.heard, (std::vector<uint32_t>{9}));
    EXPECT_EQ(rig.connection->sent, (std::vector<Bytes>{{0x0D}}));
    rig.router.Update();
    EXPECT_EQ(recorder.heard, (std::vector<uint32_t>{9, 13}));
    EXPECT_EQ(rig.connection->sent.size(), 1u);
}

TEST(MessageRegistry, BitsAfterTheLastFieldAreIgnored)
{
    RouterRig rig;
    Recorder recorder(rig.router);
    uint64_t heardId = 0;
    recorder.onMessage = [&](const NetMessage& message) {
        heardId = static_cast<const HostChangedMessage&>(message).GetId();
    };
    // The host-change vector with its spare bits set and two more bytes.
    rig.connection->offered = {{0x5C, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0x7E}};
    rig.router.Update();
    EXPECT_EQ(recorder.heard, (std::vector<uint32_t>{12}));
    EXPECT_EQ(heardId, 0x0000000300000005ull);
}

// Nothing partial reaches a listener: an index naming no type, and every datagram cut short of its
// last field, are dropped, and the link goes on working.
TEST(MessageRegistry, UnknownIndicesAndTruncationsAreDroppedWithoutACall)
{
    const std::vector<Bytes> whole = {
        {0x5C, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00},
        {0x1A, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
         0xB0, 0x0A},
        {0x16},
        {0x06},
        {0x0D},
        {0x01, 0x00, 0x00},
        Bytes(13, 0x00),
    };
    std::vector<Bytes> bad = {{0x0E}, {0x0F}, {0xFF, 0xFF, 0xFF}};
    for (const Bytes& datagram : whole)
    {
        for (size_t length = 0; length < datagram.size(); ++length)
        {
            bad.emplace_back(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(length));
        }
    }
    // Counts that promise more than the datagram holds: a blob of 65,535 bytes, a name of 2 units
    // with room for one, and a member list of 7 with nothing after it.
    bad.push_back({0xF7, 0xFF, 0x0F});
    bad.push_back({0x00, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 0x00, 0x00, 0x00});
    bad.push_back({0x01, 0x00, 0x70});

    RouterRig rig;
    Recorder recorder(rig.router);
    for (const Bytes& datagram : bad)
    {
        rig.connection->offered.push_back(datagram);
        rig.router.Update();
    }
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(rig.router.GetRegistry().GetDroppedCount(), bad.size());
    rig.connection->offered.push_back({0x0D});
    rig.router.Update();
    EXPECT_EQ(recorder.heard, (std::vector<uint32_t>{13}));
}
