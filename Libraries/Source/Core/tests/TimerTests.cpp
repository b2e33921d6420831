#include "Core/Linux/PerformanceCounter.h"
#include "Core/Timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Nanoseconds of a clock the tests move by hand.
int64_t g_fakeNow = 0;

int64_t ReadFakeClock()
{
    return g_fakeNow;
}

void AdvanceClock(double seconds)
{
    g_fakeNow += static_cast<int64_t>(seconds * 1e9);
}

class FakeClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fakeNow = 1000000000000;
        SetPerformanceCounterReader(&ReadFakeClock);
    }
    void TearDown() override { SetPerformanceCounterReader(nullptr); }
};
} // namespace

using TimerTest = FakeClock;

TEST_F(TimerTest, StoppedTimerCountsOnlyFromItsStart)
{
    std::unique_ptr<Timer> timer(CreateTimer(true));
    AdvanceClock(2.0);
    EXPECT_FALSE(timer->Tick());
    EXPECT_EQ(0.0f, timer->GetTime());

    timer->SetRunning(true);
    AdvanceClock(0.25);
    EXPECT_TRUE(timer->Tick());
    EXPECT_FLOAT_EQ(0.25f, timer->GetTime());
    EXPECT_FLOAT_EQ(0.25f, timer->GetDelta());

    // Starting a running timer does not restart its baseline.
    AdvanceClock(0.5);
    timer->SetRunning(true);
    timer->Tick();
    EXPECT_FLOAT_EQ(0.75f, timer->GetTime());

    // Stopped time is never counted.
    timer->SetRunning(false);
    AdvanceClock(10.0);
    timer->Tick();
    EXPECT_FLOAT_EQ(0.75f, timer->GetTime());
    timer->SetRunning(true);
    AdvanceClock(0.25);
    timer->Tick();
    EXPECT_FLOAT_EQ(1.0f, timer->GetTime());
}

TEST_F(TimerTest, SetTimeJumpsAndRestartsTheBaseline)
{
    std::unique_ptr<Timer> timer(CreateTimer(false));
    AdvanceClock(1.5);
    timer->Tick();
    AdvanceClock(3.0);
    timer->SetTime(5.0f);
    EXPECT_FLOAT_EQ(3.5f, timer->GetDelta());
    EXPECT_EQ(5.0f, timer->GetTime());
    // The seconds before SetTime are not added afterwards.
    AdvanceClock(0.5);
    timer->Tick();
    EXPECT_FLOAT_EQ(5.5f, timer->GetTime());
}

TEST(Timer, RunsOnTheRealMonotonicClock)
{
    std::unique_ptr<Timer> timer(CreateTimer(false));
    const int64_t start = ReadPerformanceCounter();
    while (ReadPerformanceCounter() - start < 2000000)
    {
    }
    timer->Tick();
    EXPECT_GT(timer->GetTime(), 0.0f);
    EXPECT_LT(timer->GetTime(), 60.0f);
}
