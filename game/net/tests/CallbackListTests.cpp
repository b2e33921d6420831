/*
 * Checks, on a clock moved by hand, when a CallbackList runs a delayed callback and which entry
 * Remove takes. The callbacks are delegates to Counter objects that write to one vector per test,
 * so its contents give both who ran and in what order. GetEntries shows what is still scheduled.
 */
#include "net/CallbackList.h"

#include "NetTestRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Counter
{
    std::vector<int>* calls;
    int name;
    void Call() { calls->push_back(name); }
};
} // namespace

TEST(CallbackList, ZeroSecondsRunsAtOnceAndKeepsNothing)
{
    NetTest::ManualClock clock;
    CallbackList list(clock);
    std::vector<int> calls;
    Counter counter{&calls, 1};
    list.Add(0.0f, MakeDelegate(&counter, &Counter::Call));
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_TRUE(list.GetEntries().IsEmpty());
}

TEST(CallbackList, RemoveTakesTheFirstEntryOfThatCallback)
{
    NetTest::ManualClock clock;
    CallbackList list(clock);
    std::vector<int> calls;
    Counter a{&calls, 1};
    Counter b{&calls, 2};
    const CallbackList::Callback shared = MakeDelegate(&a, &Counter::Call);
    list.Add(5.0f, shared);
    list.Add(1.0f, MakeDelegate(&b, &Counter::Call));
    list.Add(2.0f, shared);
    // The delays are 5, 1 and 2, with the callback under 5 and 2; only the 5 goes, and the rest
    // keep their order.
    list.Remove(shared);
    ASSERT_EQ(list.GetEntries().Size(), 2u);
    EXPECT_EQ(list.GetEntries()[0]->delay, 1.0f);
    EXPECT_EQ(list.GetEntries()[1]->delay, 2.0f);
    list.Remove(MakeDelegate(&a, &Counter::Call)); // another object: nothing
    EXPECT_EQ(list.GetEntries().Size(), 2u);
}

// The stopwatch runs from Add, not from the first walk; an entry fires once its time is past the
// delay, in order of scheduling, and leaves the list.
TEST(CallbackList, StopwatchesStartAtAddAndTheWalkFiresWhatIsDue)
{
    NetTest::ManualClock clock;
    CallbackList list(clock);
    std::vector<int> calls;
    Counter a{&calls, 1};
    Counter b{&calls, 2};
    Counter c{&calls, 3};
    list.Add(3.0f, MakeDelegate(&a, &Counter::Call));
    clock.Advance(2.0);
    list.Add(1.0f, MakeDelegate(&b, &Counter::Call));
    list.Add(10.0f, MakeDelegate(&c, &Counter::Call));
    // The time is now 3: the first entry has run 3 of its 3 seconds and the second 1 of its 1.
    clock.Advance(1.0);
    list.Update();
    EXPECT_TRUE(calls.empty()); // exactly at their delays
    // At 3.5 the first two have run 3.5 and 1.5 seconds, both past their delays; the third has run
    // 1.5 of 10.
    clock.Advance(0.5);
    list.Update();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    ASSERT_EQ(list.GetEntries().Size(), 1u);
    EXPECT_EQ(list.GetEntries()[0]->delay, 10.0f);
}
