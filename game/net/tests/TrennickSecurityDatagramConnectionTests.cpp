#include "net/TrennickSecurityDatagramConnection.h"

#include "NetTestRig.h"

#include "Core/ByteScrambler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NetTest;

namespace
{
constexpr uint64_t kKey = 0x0123456789ABCDEFull;

struct SecurityRig
{
    SharedPtr<ScriptedConnection> inner{new ScriptedConnection()};
    TrennickSecurityDatagramConnection security{inner, kKey};

    // What comes up when these bytes arrive from beneath.
    OwnedPtr<DatagramBuffer> Arrive(const Bytes& bytes)
    {
        inner->offered.push_back(bytes);
        return security.Receive();
    }
};

Bytes Scrambled(Bytes plain)
{
    return BytesOf(ByteScrambler::FromKey(kKey).Scramble(plain.data(), static_cast<uint32_t>(plain.size())));
}
} // namespace

// The wire form, worked by hand: the bytes, then their CRC-32 least significant byte first (the
// check value of "123456789" is CBF43926; of nothing, 0), all scrambled with the key.
TEST(TrennickSecurityDatagramConnection, WireFormAndWayBack)
{
    SecurityRig rig;
    EXPECT_EQ(rig.security.GetHeaderOverhead(), 32u);
    EXPECT_EQ(rig.security.GetKey(), kKey);
    rig.security.Send(BufferOf(TextBytes("123456789")));
    rig.security.Send(DatagramBuffer());
    ASSERT_EQ(rig.inner->sent.size(), 2u);
    EXPECT_EQ(rig.inner->sent[0],
              Scrambled({'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x26, 0x39, 0xF4, 0xCB}));
    EXPECT_EQ(rig.inner->sent[1], Scrambled({0x00, 0x00, 0x00, 0x00}));

    OwnedPtr<DatagramBuffer> text = rig.Arrive(rig.inner->sent[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(BytesOf(*text), TextBytes("123456789"));
    OwnedPtr<DatagramBuffer> empty = rig.Arrive(rig.inner->sent[1]);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(rig.security.GetBlockedCount(), 0u);
}

TEST(TrennickSecurityDatagramConnection, ShortDatagramsAreDroppedUncountedAndDamagedOnesBlocked)
{
    SecurityRig rig;
    for (const Bytes& tooShort : {Bytes(), Bytes{1}, Bytes{1, 2}, Bytes{1, 2, 3}})
    {
        EXPECT_FALSE(rig.Arrive(tooShort));
    }
    EXPECT_EQ(rig.security.GetBlockedCount(), 0u);

    // Any 4 bytes but the scrambled CRC of nothing.
    EXPECT_FALSE(rig.Arrive(Bytes{0, 0, 0, 0}));
    EXPECT_EQ(rig.security.GetBlockedCount(), 1u);

    // One byte changed anywhere, in the message or in its trailer.
    rig.security.Send(BufferOf(TextBytes("a message")));
    const Bytes good = rig.inner->sent.back();
    for (size_t i = 0; i < good.size(); ++i)
    {
        Bytes damaged = good;
        damaged[i] ^= 0xCC;
        EXPECT_FALSE(rig.Arrive(damaged)) << "byte " << i;
    }
    EXPECT_EQ(rig.security.GetBlockedCount(), 1u + good.size());
    EXPECT_TRUE(rig.Arrive(good));

    NetworkStatisticList report;
    rig.security.RegisterStatistics(report);
    ASSERT_EQ(report.GetCount(), 1u);
    EXPECT_EQ(report.Find("NumTotalBlockedPackets")->value, static_cast<float>(1 + good.size()));
}
