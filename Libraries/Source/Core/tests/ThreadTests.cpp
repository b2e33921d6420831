/*
 * Checks that threads start with their argument, a distinct id and a large enough stack, and that
 * the mutex is both recursive and exclusive. Each thread reports through a struct on the test's
 * stack and releases a semaphore as its last step. The test acquires that semaphore before it
 * reads the results, which both orders the memory accesses and keeps the struct alive while the
 * thread writes.
 */
#include "Core/Mutex.h"
#include "Core/String.h"
#include "Core/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <semaphore>

namespace
{

struct Report
{
    int argumentSeen = 0;
    pthread_t thread{};
    size_t stackSize = 0;
    std::binary_semaphore done{0};
};

void RecordThread(void* argument)
{
    Report* report = static_cast<Report*>(argument);
    report->argumentSeen = 1;
    report->thread = pthread_self();
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &report->stackSize);
        pthread_attr_destroy(&attributes);
    }
    // Must come after every write to the report, because the waiting test may read it and let it
    // go out of scope from here on.
    report->done.release();
}

TEST(Thread, RunsTheFunctionWithItsArgumentOnANewThread)
{
    for (int priority : {0, -1, 1})
    {
        Report report;
        const ThreadId id = Thread::StartOrZero("AI thread", RecordThread, &report, priority);
        EXPECT_NE(id, 0u);
        report.done.acquire();
        EXPECT_EQ(report.argumentSeen, 1);
        EXPECT_FALSE(pthread_equal(report.thread, pthread_self()));
        EXPECT_GE(report.stackSize, static_cast<size_t>(Thread::kLinuxMinimumStackSize));
    }
}

TEST(Thread, StartGivesDistinctIds)
{
    Report first;
    Report second;
    ThreadId firstId = 0;
    ThreadId secondId = 0;
    ASSERT_TRUE(Thread::Start(&firstId, "first", RecordThread, &first, 0));
    ASSERT_TRUE(Thread::Start(&secondId, String("second"), RecordThread, &second, 0));
    first.done.acquire();
    second.done.acquire();
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(firstId, secondId);
}

// Two threads add to a plain counter through nested locks; any lost update shows a broken lock.
struct Shared
{
    Mutex mutex;
    int counter = 0;
    std::binary_semaphore done{0};
};

constexpr int kIncrements = 20000;

void AddUnderNestedLocks(Shared* shared)
{
    for (int i = 0; i < kIncrements; ++i)
    {
        shared->mutex.Lock();
        shared->mutex.Lock(); // the owner may lock again
        ++shared->counter;
        // This only undoes the inner lock; the other thread can enter after the second Unlock.
        shared->mutex.Unlock();
        shared->mutex.Unlock();
    }
}

TEST(Mutex, RecursiveAndExclusive)
{
    Shared shared;
    const ThreadId id = Thread::StartOrZero(
        "worker",
        [](void* argument)
        {
            Shared* s = static_cast<Shared*>(argument);
            AddUnderNestedLocks(s);
            s->done.release();
        },
        &shared, 0);
    ASSERT_NE(id, 0u);
    // Runs the same loop on the test's own thread while the worker runs it, so the two contend for
    // the lock. With no lost update the total is 2 * 20000 = 40000.
    AddUnderNestedLocks(&shared);
    shared.done.acquire();
    EXPECT_EQ(shared.counter, 2 * kIncrements);

    shared.mutex.Destroy();
    shared.mutex.Destroy(); // a second destroy does nothing
}

} // namespace
