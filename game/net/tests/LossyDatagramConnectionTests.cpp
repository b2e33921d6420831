#include "net/LossyDatagramConnection.h"

#include "NetTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace NetTest;

namespace
{
// A simulator over a scripted layer, on the manual clock, with the settings given.
struct SimulatorRig
{
    explicit SimulatorRig(const NetworkSimulatorSettings& settings, SharedPtr<RandomGenerator> generator)
        : scope(settings), lossy(inner, generator, clock)
    {
    }
    explicit SimulatorRig(const NetworkSimulatorSettings& settings)
        : SimulatorRig(settings, SharedPtr<RandomGenerator>(CreateMersenneTwister(0).Detach()))
    {
    }

    // Offers the datagrams numbered first .. first + count - 1 (each one byte, its number).
    void Offer(int first, int count = 1)
    {
        for (int i = first; i < first + count; ++i)
        {
            inner->offered.push_back(Bytes{static_cast<uint8_t>(i)});
        }
    }
    // What one Receive gives: its number, or -1 for nothing.
    int Take()
    {
        OwnedPtr<DatagramBuffer> datagram = lossy.Receive();
        return datagram ? (datagram->GetSize() == 1 ? datagram->GetData()[0] : 1000 + datagram->GetSize())
                        : -1;
    }
    std::vector<int> TakeAll(int receives)
    {
        std::vector<int> taken;
        for (int i = 0; i < receives; ++i)
        {
            const int value = Take();
            if (value >= 0)
            {
                taken.push_back(value);
            }
        }
        return taken;
    }

    SimulatorSettingsScope scope;
    ManualClock clock;
    SharedPtr<ScriptedConnection> inner{new ScriptedConnection()};
    LossyDatagramConnection lossy;
};

std::vector<int> Numbers(int first, int count)
{
    std::vector<int> numbers;
    for (int i = first; i < first + count; ++i)
    {
        numbers.push_back(i);
    }
    return numbers;
}
} // namespace

TEST(LossyDatagramConnection, FixedSettingsPassEveryDatagramInOrderOnePerReceive)
{
    SimulatorRig rig{NetworkSimulatorSettings()};
    rig.Offer(0, 3);
    EXPECT_EQ(rig.Take(), 0);
    EXPECT_TRUE(rig.inner->offered.empty());
    EXPECT_EQ(rig.Take(), 1);
    rig.Offer(3);
    EXPECT_EQ(rig.TakeAll(4), (std::vector<int>{2, 3}));
    rig.lossy.Send(BufferOf(Bytes{9}));
    EXPECT_EQ(rig.inner->sent, std::vector<Bytes>{Bytes{9}});
    NetworkStatisticList report;
    rig.lossy.RegisterStatistics(report);
    ASSERT_EQ(report.GetCount(), 4u);
    for (const NetworkStatisticCounter& counter : report)
    {
        EXPECT_EQ(counter.value, 0.0f);
    }
}

TEST(LossyDatagramConnection, LossOfOneLosesEveryDatagramWhateverTheDraw)
{
    NetworkSimulatorSettings settings;
    settings.lossProbability = 1.0f;
    SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
    SimulatorRig rig(settings, generator);
    // The largest outputs, which rounded to nearest in a float would give a uniform of exactly 1.
    for (uint32_t output = 0xFFFFFFFFu; output > 0xFFFFFF00u; --output)
    {
        generator->outputs.push_back(output);
    }
    rig.Offer(0, 255);
    EXPECT_EQ(rig.TakeAll(5), std::vector<int>());
    EXPECT_EQ(rig.lossy.GetLostCount(), 255u);
}

// A uniform is the output times 2^-32 in single precision, as drawn against a loss probability: lost
// only when the probability is above it.
TEST(LossyDatagramConnection, AUniformIsTheOutputTimesTwoToTheMinus32)
{
    struct Case
    {
        uint32_t output;
        float lossProbability;
        bool lost;
    };
    const Case cases[] = {
        {0x000000FFu, 255.0f * 0x1p-32f, false},
        {0x000000FFu, 256.0f * 0x1p-32f, true},
        // Rounded to nearest in a float: 2^31 + 256.
        {0x800000FFu, 0x1.000002p-1f, false},
        {0x800000FFu, 0x1.000004p-1f, true},
        {0xFFFFFFFFu, 0x1.fffffep-1f, false},
        {0xFFFFFFFFu, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.output << " against " << c.lossProbability);
        NetworkSimulatorSettings settings;
        settings.lossProbability = c.lossProbability;
        SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
        generator->AddNormal(0);
        generator->outputs.push_back(c.output);
        SimulatorRig rig(settings, generator);
        rig.Offer(0);
        EXPECT_EQ(rig.Take(), c.lost ? -1 : 0);
        EXPECT_EQ(rig.lossy.GetLostCount(), c.lost ? 1u : 0u);
    }
}

TEST(LossyDatagramConnection, CorruptionChangesOneByteOfEachNonEmptyDatagram)
{
    NetworkSimulatorSettings settings;
    settings.corruptionProbability = 1.0f;
    SimulatorRig rig(settings);
    const Bytes original = TextBytes("sixteen bytes!!!");
    for (int i = 0; i < 20; ++i)
    {
        rig.inner->offered.push_back(original);
    }
    rig.inner->offered.push_back(Bytes());
    std::vector<size_t> indices;
    for (int i = 0; i < 20; ++i)
    {
        OwnedPtr<DatagramBuffer> datagram = rig.lossy.Receive();
        ASSERT_TRUE(datagram);
        const Bytes bytes = BytesOf(*datagram);
        ASSERT_EQ(bytes.size(), original.size());
        int changed = 0;
        for (size_t b = 0; b < bytes.size(); ++b)
        {
            if (bytes[b] != original[b])
            {
                EXPECT_EQ(bytes[b], original[b] ^ 0xCC);
                indices.push_back(b);
                ++changed;
            }
        }
        EXPECT_EQ(changed, 1);
    }
    OwnedPtr<DatagramBuffer> empty = rig.lossy.Receive();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(rig.lossy.GetCorruptedCount(), 20u);
    // The index is drawn: not always the same byte.
    EXPECT_NE(std::count(indices.begin(), indices.end(), indices[0]), 20);
}

TEST(LossyDatagramConnection, LatencyHoldsADatagramUntilItIsDue)
{
    NetworkSimulatorSettings settings;
    settings.latency = 0.5f;
    SimulatorRig rig(settings);
    rig.clock.now = 1.0;
    rig.Offer(7);
    EXPECT_EQ(rig.Take(), -1);
    rig.clock.now = 1.4375;
    EXPECT_EQ(rig.Take(), -1);
    rig.clock.now = 1.5;
    EXPECT_EQ(rig.Take(), 7);
}

// Without reordering, a datagram is due no earlier than the one before it, however large the jitter.
TEST(LossyDatagramConnection, LargeJitterWithoutReorderingKeepsTheOrder)
{
    NetworkSimulatorSettings settings;
    settings.jitter = 5.0f;
    settings.latency = 10.0f;
    SimulatorRig rig(settings);
    std::vector<int> taken;
    for (int i = 0; i < 40; ++i)
    {
        rig.clock.Advance(0.25);
        rig.Offer(i);
        const int value = rig.Take();
        if (value >= 0)
        {
            taken.push_back(value);
        }
    }
    rig.clock.Advance(100);
    const std::vector<int> rest = rig.TakeAll(41);
    taken.insert(taken.end(), rest.begin(), rest.end());
    EXPECT_EQ(taken, Numbers(0, 40));
    EXPECT_EQ(rig.lossy.GetOutOfOrderCount(), 0u);
}

// Draws per datagram: loss, corruption, two for the normal number, duplication. The third datagram's
// earlier due time takes it past both queued ones, counted once; the first two, due alike, keep
// their order.
TEST(LossyDatagramConnection, ReorderingCountsEachOvertakingDatagramOnce)
{
    NetworkSimulatorSettings settings;
    settings.allowReordering = true;
    settings.latency = 2.0f;
    settings.jitter = 1.0f;
    SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
    generator->AddNormal(0); // the first switch
    for (const int sign : {0, 0, -1})
    {
        generator->outputs.insert(generator->outputs.end(), {0, 0});
        generator->AddNormal(sign);
        generator->outputs.push_back(0);
    }
    SimulatorRig rig(settings, generator);
    rig.Offer(0, 3);
    EXPECT_EQ(rig.Take(), -1);
    rig.clock.Advance(10);
    EXPECT_EQ(rig.TakeAll(5), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(rig.lossy.GetOutOfOrderCount(), 1u);
    EXPECT_EQ(generator->draws, 2u + 3u * 5u);
}

// The stated draw order, proven by the effects of scripted outputs: a kept datagram (loss 0.9),
// corrupted (0.1) at byte 2, due now (z 0), duplicated (0.1); its copy kept (0.9), not corrupted
// (0.9), due now, not duplicated (0.9). Nothing more is drawn.
TEST(LossyDatagramConnection, DrawsComeInTheStatedOrder)
{
    NetworkSimulatorSettings settings;
    settings.lossProbability = 0.5f;
    settings.corruptionProbability = 0.5f;
    settings.duplicationProbability = 0.5f;
    settings.jitter = 1.0f;
    SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
    constexpr uint32_t kHigh = 0xE6666666u; // 0.9
    constexpr uint32_t kLow = 0x1999999Au;  // 0.1
    generator->AddNormal(0);
    generator->outputs.insert(generator->outputs.end(), {kHigh, kLow, 2});
    generator->AddNormal(0);
    generator->outputs.insert(generator->outputs.end(), {kLow, kHigh, kHigh});
    generator->AddNormal(0);
    generator->outputs.push_back(kHigh);
    SimulatorRig rig(settings, generator);
    rig.inner->offered.push_back(TextBytes("abcd"));
    const Bytes corrupted = {'a', 'b', 'c' ^ 0xCC, 'd'};
    for (int i = 0; i < 2; ++i)
    {
        OwnedPtr<DatagramBuffer> datagram = rig.lossy.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(BytesOf(*datagram), corrupted);
    }
    EXPECT_FALSE(rig.lossy.Receive());
    EXPECT_TRUE(generator->outputs.empty());
    EXPECT_EQ(generator->draws, 13u);
    EXPECT_EQ(rig.lossy.GetCorruptedCount(), 1u);
    EXPECT_EQ(rig.lossy.GetDuplicateCount(), 1u);
    EXPECT_EQ(rig.lossy.GetLostCount(), 0u);
}

// Uniforms of exactly 0.5 make a normal pair of (0, 0), which has no normal number: it is drawn again.
TEST(LossyDatagramConnection, ANormalPairAtTheCentreIsDrawnAgain)
{
    NetworkSimulatorSettings settings;
    settings.latency = 1.0f;
    settings.jitter = 1.0f;
    SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
    generator->AddNormal(0);
    generator->outputs.insert(generator->outputs.end(), {0, 0, 0x80000000u, 0x80000000u});
    generator->AddNormal(+1);
    SimulatorRig rig(settings, generator);
    rig.Offer(5);
    EXPECT_EQ(rig.Take(), -1);
    rig.clock.now = 1.0 + ScriptedGenerator::kZOne - 0.01;
    EXPECT_EQ(rig.Take(), -1);
    rig.clock.now = 1.0 + ScriptedGenerator::kZOne + 0.01;
    EXPECT_EQ(rig.Take(), 5);
}

TEST(LossyDatagramConnection, DuplicationOfAHalfDeliversEachDatagramTwiceOnAverage)
{
    NetworkSimulatorSettings settings;
    settings.duplicationProbability = 0.5f;
    SimulatorRig rig(settings);
    rig.Offer(0, 200);
    const std::vector<int> taken = rig.TakeAll(1000);
    EXPECT_EQ(taken.size(), 200u + rig.lossy.GetDuplicateCount());
    EXPECT_GT(taken.size(), 340u);
    EXPECT_LT(taken.size(), 460u);
    // Copies follow their datagram, and every datagram comes.
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
    EXPECT_EQ(std::set<int>(taken.begin(), taken.end()).size(), 200u);
}

// A gap of 10 s from construction, a burst of 2 s, a gap of 10 s, a burst...: each switch made by
// the first datagram taken at or after its time; every datagram of a burst lost, with no draw.
TEST(LossyDatagramConnection, BurstsOfTwoSecondsInGapsOfTen)
{
    NetworkSimulatorSettings settings;
    settings.burstDuration = 2.0f;
    settings.gapDuration = 10.0f;
    SharedPtr<ScriptedGenerator> generator(new ScriptedGenerator());
    SimulatorRig rig(settings, generator);
    std::vector<int> lostAt;
    for (int second = 0; second <= 36; ++second)
    {
        rig.clock.now = second;
        rig.Offer(second);
        const uint32_t lost = rig.lossy.GetLostCount();
        const uint32_t draws = generator->draws;
        const int taken = rig.Take();
        if (rig.lossy.GetLostCount() != lost)
        {
            lostAt.push_back(second);
            EXPECT_EQ(taken, -1);
            // Only the switch into the burst draws (its normal number).
            EXPECT_EQ(generator->draws - draws, rig.lossy.IsInBurst() && second % 12 == 10 ? 2u : 0u)
                << second;
        }
        else
        {
            EXPECT_EQ(taken, second);
        }
    }
    EXPECT_EQ(lostAt, (std::vector<int>{10, 11, 22, 23, 34, 35}));
}

TEST(LossyDatagramConnection, TheSettingsHookRefusesEndlessDuplication)
{
    for (const float probability : {1.0f, 1.5f})
    {
        NetworkSimulatorSettings settings;
        settings.duplicationProbability = probability;
        EXPECT_FALSE(SetNetworkSimulatorSettingsForTests(settings));
        EXPECT_EQ(GetNetworkSimulatorSettings().duplicationProbability, 0.0f);
    }
    NetworkSimulatorSettings settings;
    settings.duplicationProbability = 0.99f;
    SimulatorSettingsScope scope(settings);
    EXPECT_EQ(GetNetworkSimulatorSettings().duplicationProbability, 0.99f);
}
