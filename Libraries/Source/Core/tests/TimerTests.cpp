/*
 * Checks timers, the pausable wrapper around them and the queue of delayed calls that runs on
 * pausable time. Most tests use a fixture that replaces the performance counter with a variable,
 * so time moves only when a test advances it and totals can be stated exactly. Advancing the clock
 * has no effect by itself: a timer takes in the elapsed time on Tick, and the queue fires due
 * calls on Update. Pausing is global state shared by the wrappers, so the fixture lifts it after
 * each test.
 */
#include "Core/DelayedCallQueue.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/PausableTimer.h"
#include "Core/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
        // Resets the clock to 1000 seconds, so no test depends on how far an earlier one moved it.
        // The reader is installed before the test body creates its timers, whose baselines then
        // come from this clock.
        g_fakeNow = 1000000000000;
        SetPerformanceCounterReader(&ReadFakeClock);
    }
    void TearDown() override
    {
        // A test that ends while paused would otherwise carry the global pause into the next one.
        if (PausableTimer::IsPaused())
        {
            PausableTimer::PauseAll(false);
        }
        SetPerformanceCounterReader(nullptr);
    }
};
} // namespace

using TimerTest = FakeClock;

TEST_F(TimerTest, StoppedTimerCountsOnlyFromItsStart)
{
    // The argument true creates the timer stopped; false creates it running.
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
    // Were the baseline reset here, the half second before this call would be lost and the total
    // would stay at 0.25 instead of reaching 0.75.
    timer->SetRunning(true);
    timer->Tick();
    EXPECT_FLOAT_EQ(0.75f, timer->GetTime());

    // Stopped time is never counted.
    timer->SetRunning(false);
    AdvanceClock(10.0);
    timer->Tick();
    EXPECT_FLOAT_EQ(0.75f, timer->GetTime());
    // Starting a stopped timer does set a new baseline, so the ten idle seconds drop out and the
    // next tick adds only 0.25.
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
    // The delta is the size of the jump from the last ticked time, 5.0 - 1.5 = 3.5. The three
    // seconds on the clock play no part.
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
    // Spins for two milliseconds, counted in nanoseconds, so that the tick has real time to
    // measure.
    while (ReadPerformanceCounter() - start < 2000000)
    {
    }
    timer->Tick();
    EXPECT_GT(timer->GetTime(), 0.0f);
    EXPECT_LT(timer->GetTime(), 60.0f);
}

using PausableTimerTest = FakeClock;

TEST_F(PausableTimerTest, PauseAndResumeSeveralTimers)
{
    PausableTimer running(CreateTimer(false));
    PausableTimer stopped(CreateTimer(true));
    PausableTimer stoppedDuringPause(CreateTimer(false));
    AdvanceClock(1.0);
    running.Tick();
    stopped.Tick();
    stoppedDuringPause.Tick();

    PausableTimer::PauseAll(true);
    EXPECT_TRUE(PausableTimer::IsPaused());
    // Pausing stops the wrapped timers themselves, so IsRunning is false even though the timer is
    // due to resume.
    EXPECT_FALSE(running.IsRunning());
    // A start during the pause is only noted; a stop does not cancel the resume of a running timer.
    stopped.SetRunning(true);
    EXPECT_FALSE(stopped.IsRunning());
    stoppedDuringPause.SetRunning(false);
    // Made during the pause: not stopped by it.
    PausableTimer madeDuringPause(CreateTimer(false));
    EXPECT_TRUE(madeDuringPause.IsRunning());

    AdvanceClock(5.0);
    running.Tick();
    stopped.Tick();
    madeDuringPause.Tick();
    EXPECT_FLOAT_EQ(1.0f, running.GetTime());
    EXPECT_EQ(0.0f, stopped.GetTime());
    // A stopped timer reports a zero delta, so code stepping by it stands still during a pause.
    EXPECT_EQ(0.0f, running.GetClampedDelta());

    PausableTimer::PauseAll(false);
    EXPECT_FALSE(PausableTimer::IsPaused());
    AdvanceClock(0.5);
    for (PausableTimer* timer : {&running, &stopped, &stoppedDuringPause, &madeDuringPause})
    {
        EXPECT_TRUE(timer->IsRunning());
        timer->Tick();
    }
    // The paused five seconds are not counted.
    EXPECT_FLOAT_EQ(1.5f, running.GetTime());
    // Its start during the pause was noted and took effect on resume, so only the last half second
    // counts. The timer made during the pause ran through it: 5.0 + 0.5.
    EXPECT_FLOAT_EQ(0.5f, stopped.GetTime());
    EXPECT_FLOAT_EQ(1.5f, stoppedDuringPause.GetTime());
    EXPECT_FLOAT_EQ(5.5f, madeDuringPause.GetTime());
}

TEST_F(PausableTimerTest, PausingTwiceRecordsEveryTimerAsStopped)
{
    PausableTimer timer(CreateTimer(false));
    PausableTimer::PauseAll(true);
    // The second pause records the states afresh, and by then the timer is already stopped.
    // Resuming therefore has nothing to restart: pauses do not nest, and one resume ends both.
    PausableTimer::PauseAll(true);
    PausableTimer::PauseAll(false);
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(PausableTimerTest, ClampedDeltaAndLeavingTheList)
{
    PausableTimer timer(CreateTimer(false));
    AdvanceClock(3.0);
    timer.Tick();
    // The three-second step is capped at one second; the 0.25 step below passes through unchanged.
    EXPECT_EQ(1.0f, timer.GetClampedDelta());
    AdvanceClock(0.25);
    timer.Tick();
    EXPECT_FLOAT_EQ(0.25f, timer.GetClampedDelta());
    timer.SetRunning(false);
    EXPECT_EQ(0.0f, timer.GetClampedDelta());

    // Destroyed wrappers leave the list; pausing afterwards touches only the live ones.
    {
        PausableTimer first(CreateTimer(false));
        PausableTimer second(CreateTimer(false));
    }
    timer.SetRunning(true);
    // Both wrappers from the inner block are gone, so a list that still held them would reach dead
    // objects here.
    PausableTimer::PauseAll(true);
    PausableTimer::PauseAll(false);
    EXPECT_TRUE(timer.IsRunning());
}

namespace
{
struct Call
{
    std::vector<int>* log;
    int id;
    void Invoke() { log->push_back(id); }
};

// The delegate refers to the call without owning it, so the call must outlive any queue entry that
// may still fire.
DelayedCallQueue::Callback MakeCall(Call& call)
{
    return MakeDelegate(&call, &Call::Invoke);
}
} // namespace

using DelayedCallQueueTest = FakeClock;

TEST_F(DelayedCallQueueTest, FiresOnceStrictlyAfterItsDelay)
{
    std::vector<int> log;
    Call now{&log, 0}, later{&log, 1}, negative{&log, 2};
    DelayedCallQueue queue;
    // A zero delay invokes the callback inside Schedule, without waiting for an Update.
    queue.Schedule(0.0f, MakeCall(now));
    EXPECT_EQ((std::vector<int>{0}), log);

    // Kept in a variable because the queue is asked about this same callback later.
    const DelayedCallQueue::Callback callback = MakeCall(later);
    queue.Schedule(1.5f, callback);
    EXPECT_TRUE(queue.IsScheduled(callback));
    AdvanceClock(1.5);
    queue.Update();
    EXPECT_EQ(1u, log.size()) << "a timer equal to the delay has not passed it";
    AdvanceClock(0.01);
    queue.Update();
    EXPECT_EQ((std::vector<int>{0, 1}), log);
    EXPECT_FALSE(queue.IsScheduled(callback));
    AdvanceClock(5.0);
    queue.Update();
    EXPECT_EQ(2u, log.size());

    // A negative delay is not the same as zero: the call is queued and fires on the next Update,
    // even though the clock has not moved.
    queue.Schedule(-1.0f, MakeCall(negative));
    EXPECT_EQ(2u, log.size());
    queue.Update();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), log);
}

TEST_F(DelayedCallQueueTest, DueCallsFireFromNewestToOldest)
{
    std::vector<int> log;
    Call calls[4] = {{&log, 0}, {&log, 1}, {&log, 2}, {&log, 3}};
    DelayedCallQueue queue;
    queue.Schedule(1.0f, MakeCall(calls[0]));
    queue.Schedule(2.0f, MakeCall(calls[1]));
    queue.Schedule(0.5f, MakeCall(calls[2]));
    queue.Schedule(9.0f, MakeCall(calls[3]));
    AdvanceClock(0.75);
    queue.Update();
    EXPECT_EQ((std::vector<int>{2}), log);
    AdvanceClock(3.0);
    queue.Update();
    // At 3.75 seconds both the 1.0 and the 2.0 call are due. Order follows scheduling, newest
    // first, not the delay, so 1 comes before 0. The nine-second call is still waiting.
    EXPECT_EQ((std::vector<int>{2, 1, 0}), log);
}

TEST_F(DelayedCallQueueTest, CallsScheduledByACallbackWaitForTheNextUpdate)
{
    std::vector<int> log;
    DelayedCallQueue queue;
    Call inner{&log, 2};
    struct Rescheduler
    {
        DelayedCallQueue* queue;
        DelayedCallQueue::Callback next;
        std::vector<int>* log;
        void Invoke()
        {
            log->push_back(1);
            // The negative delay makes the new entry due at once, so only the rule that a running
            // Update ignores entries added during it keeps the call back.
            queue->Schedule(-1.0f, next);
        }
    } outer{&queue, MakeCall(inner), &log};
    queue.Schedule(0.5f, MakeDelegate(&outer, &Rescheduler::Invoke));
    AdvanceClock(1.0);
    queue.Update();
    EXPECT_EQ((std::vector<int>{1}), log);
    queue.Update();
    EXPECT_EQ((std::vector<int>{1, 2}), log);
}

TEST_F(DelayedCallQueueTest, PausedGameTimeDoesNotCount)
{
    std::vector<int> log;
    Call call{&log, 1};
    DelayedCallQueue queue;
    queue.Schedule(1.0f, MakeCall(call));
    AdvanceClock(0.5);
    queue.Update();
    PausableTimer::PauseAll(true);
    AdvanceClock(10.0);
    queue.Update();
    EXPECT_TRUE(log.empty());
    PausableTimer::PauseAll(false);
    // Counted time is now 0.5 + 0.4 = 0.9, short of the one-second delay. The next 0.2 brings it
    // to 1.1 and the call fires; the ten paused seconds add nothing.
    AdvanceClock(0.4);
    queue.Update();
    EXPECT_TRUE(log.empty());
    AdvanceClock(0.2);
    queue.Update();
    EXPECT_EQ((std::vector<int>{1}), log);
}

TEST_F(DelayedCallQueueTest, CancelAndDestructionDropCallsUncalled)
{
    std::vector<int> log;
    Call first{&log, 1}, second{&log, 2};
    const DelayedCallQueue::Callback kept = MakeCall(first);
    const DelayedCallQueue::Callback cancelled = MakeCall(second);
    {
        DelayedCallQueue queue;
        queue.Schedule(1.0f, cancelled);
        queue.Schedule(1.0f, kept);
        queue.Cancel(cancelled);
        EXPECT_FALSE(queue.IsScheduled(cancelled));
        AdvanceClock(2.0);
        queue.Update();
        EXPECT_EQ((std::vector<int>{1}), log);
        // Left pending on purpose: the queue is destroyed at the end of this block and must drop
        // the entry without calling it.
        queue.Schedule(1.0f, kept);
    }
    AdvanceClock(2.0);
    EXPECT_EQ((std::vector<int>{1}), log);
}

TEST_F(DelayedCallQueueTest, ACallbackMayCancelOtherEntries)
{
    std::vector<int> log;
    DelayedCallQueue queue;
    Call victim{&log, 9}, oldest{&log, 0};
    const DelayedCallQueue::Callback victimCallback = MakeCall(victim);
    struct Canceller
    {
        DelayedCallQueue* queue;
        DelayedCallQueue::Callback target;
        std::vector<int>* log;
        void Invoke()
        {
            log->push_back(5);
            // Entries are walked from newest to oldest, so the target is the very next one to be
            // visited. Its removal must not make the walk call it or skip the older entry behind
            // it.
            queue->Cancel(target);
        }
    } canceller{&queue, victimCallback, &log};
    queue.Schedule(1.0f, MakeCall(oldest));
    queue.Schedule(1.0f, victimCallback);
    queue.Schedule(1.0f, MakeDelegate(&canceller, &Canceller::Invoke));
    AdvanceClock(2.0);
    queue.Update();
    EXPECT_EQ((std::vector<int>{5, 0}), log);
    // A second pass shows that the fired entries were removed and that the cancelled one does not
    // return.
    queue.Update();
    EXPECT_EQ((std::vector<int>{5, 0}), log);
}
