/*
 * Checks the statistics layer by feeding it datagrams of known size at known times. A rig joins a
 * clock moved by hand to a scripted inner connection, so the tests can compare the report with
 * figures worked out on paper. The window of running samples is tested alone first, then through
 * the whole layer, where each report is split into a sent half and a received half of six values.
 */
#include "net/StatisticsDatagramConnection.h"

#include "NetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NetTest;

namespace
{
struct TrafficRig
{
    ManualClock clock;
    // The 32 comes back as the gap between the first two values of each half: 0 and 32 with no
    // traffic, 10 and 42 after one datagram of 10 bytes.
    SharedPtr<ScriptedConnection> inner{new ScriptedConnection(32)};
    // Built from the two members above, so it has to stay declared after them.
    StatisticsDatagramConnection statistics{inner, clock};

    void SendAfter(double seconds, uint32_t size)
    {
        // The clock moves before the send, so the given seconds are the interval that ends with
        // this datagram.
        clock.Advance(seconds);
        statistics.Send(BufferOf(Bytes(size, 1)));
    }
    void ReceiveAfter(double seconds, uint32_t size)
    {
        clock.Advance(seconds);
        inner->offered.push_back(Bytes(size, 2));
        EXPECT_TRUE(statistics.Receive());
    }
    // The twelve values, sent side then received side.
    std::vector<float> Values() { return ReportValues(statistics); }
    std::vector<float> Sent()
    {
        const std::vector<float> values = Values();
        return std::vector<float>(values.begin(), values.begin() + 6);
    }
    std::vector<float> Received()
    {
        const std::vector<float> values = Values();
        return std::vector<float>(values.begin() + 6, values.end());
    }
};

void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Stops this helper before the loop could index past the shorter vector; the calling test
    // still goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "row " << i;
    }
}
} // namespace

TEST(RunningStatistics, MeanAndVarianceOverTheLastSamples)
{
    RunningStatistics empty(3);
    EXPECT_EQ(empty.Mean(), 0.0f);
    EXPECT_EQ(empty.Variance(), 0.0f);

    RunningStatistics window(3);
    for (const float sample : {1.0f, 2.0f, 3.0f})
    {
        window.Add(sample);
    }
    EXPECT_FLOAT_EQ(window.Mean(), 2.0f);
    // The squares 1, 4 and 9 average 14/3, less the squared mean 4 gives 2/3. The divisor is the
    // sample count; dividing by one less would give 1.
    EXPECT_FLOAT_EQ(window.Variance(), 2.0f / 3.0f);
    // Two more push out the first two: 3, 4, 5.
    window.Add(4.0f);
    window.Add(5.0f);
    EXPECT_EQ(window.GetCount(), 3u);
    EXPECT_FLOAT_EQ(window.Mean(), 4.0f);
    EXPECT_NEAR(window.Variance(), 2.0f / 3.0f, 1e-5f);

    // Five samples of 0.7: the mean of the squares less the square of the mean rounds below 0 in
    // single precision.
    RunningStatistics constant(100);
    for (int i = 0; i < 5; ++i)
    {
        constant.Add(0.7f);
    }
    // Exactly 0, since the square root of even a tiny negative variance would be NaN.
    EXPECT_EQ(constant.Variance(), 0.0f);
}

TEST(StatisticsDatagramConnection, MeasuresSizesRatesAndBandwidths)
{
    TrafficRig rig;
    ExpectValues(rig.Values(), {0, 32, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0});

    // One datagram: a size, no interval yet.
    rig.SendAfter(0.25, 10);
    ExpectValues(rig.Sent(), {10, 42, 0, 0, 0, 0});
    EXPECT_EQ(rig.inner->sent.size(), 1u);

    // Every 0.5 s, 100 bytes.
    TrafficRig steady;
    TrafficRig arriving;
    for (int i = 0; i < 5; ++i)
    {
        steady.SendAfter(0.5, 100);
        arriving.ReceiveAfter(0.5, 100);
    }
    // Two datagrams a second of 100 bytes are 1600 bits a second, shown as 1.6; with the 32 bytes
    // added, 2 * 132 * 8 = 2112 bits, shown as 2.112.
    ExpectValues(steady.Sent(), {100, 132, 1.6f, 2.112f, 2, 0});
    ExpectValues(steady.Received(), {0, 32, 0, 0, 0, 0});
    ExpectValues(arriving.Received(), {100, 132, 1.6f, 2.112f, 2, 0});
    ExpectValues(arriving.Sent(), {0, 32, 0, 0, 0, 0});
}

TEST(StatisticsDatagramConnection, OnlyTheLastHundredDatagramsCount)
{
    TrafficRig rig;
    for (int i = 0; i < 50; ++i)
    {
        rig.SendAfter(1.0, 10);
    }
    for (int i = 0; i < 100; ++i)
    {
        rig.SendAfter(0.5, 100);
    }
    ExpectValues(rig.Sent(), {100, 132, 1.6f, 2.112f, 2, 0});
    // Intervals of 0.25 and 0.75 by turns: a standard deviation of 250 ms.
    for (int i = 0; i < 100; ++i)
    {
        rig.SendAfter(i % 2 == 0 ? 0.25 : 0.75, 100);
    }
    // The mean interval is 0.5 s and each one is 0.25 s away from it, so the deviation is 0.25 s,
    // reported in milliseconds.
    EXPECT_FLOAT_EQ(rig.Sent()[5], 250.0f);
    // The rate is 1 over the mean interval, 1 / 0.5 = 2. Averaging the single rates 4 and 1.33
    // would give about 2.67 instead.
    EXPECT_FLOAT_EQ(rig.Sent()[4], 2.0f);
}

TEST(StatisticsDatagramConnection, NothingReceivedMeasuresNothing)
{
    TrafficRig rig;
    rig.clock.Advance(1.0);
    EXPECT_FALSE(rig.statistics.Receive());
    // Datagrams arrive at 2 s and 8 s, with empty calls at 1 s and 7 s around the first of them.
    rig.ReceiveAfter(1.0, 8);
    rig.clock.Advance(5.0);
    EXPECT_FALSE(rig.statistics.Receive());
    rig.ReceiveAfter(1.0, 8);
    // One interval, of 6 s: nothing-received calls neither end nor start one.
    EXPECT_FLOAT_EQ(rig.Received()[4], 1.0f / 6.0f);
}
