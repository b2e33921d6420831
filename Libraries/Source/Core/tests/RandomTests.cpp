/*
 * Pins down the exact output of two random generators and of the range helpers built on the
 * second. MersenneTwister keeps its state in the object, while Core::rand draws from a state that
 * each thread has for itself and Core::srand resets. RandomInt and RandomFloat consume Core::rand
 * draws, so seeding first makes their results predictable.
 */
#include "Core/MersenneTwister.h"
#include "Core/Random.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

TEST(MersenneTwister, ReferenceOutputs)
{
    // MT19937 reference sequence for seed 5489; the 10000th output is the standard's check value.
    const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    MersenneTwister seeded;
    seeded.Seed(5489);
    // A generator that was never seeded must behave as if seeded with 5489.
    MersenneTwister neverSeeded;
    for (uint32_t value : expected)
    {
        EXPECT_EQ(seeded.Next(), value);
        EXPECT_EQ(neverSeeded.Next(), value);
    }
    // Five outputs are already used; these 9994 bring the total to 9999, so the next one is the
    // 10000th.
    for (int i = 5; i < 9999; ++i)
    {
        seeded.Next();
    }
    EXPECT_EQ(seeded.Next(), 4123659995u);
}

TEST(MersenneTwister, SameSeedSameSequence)
{
    OwnedPtr<MersenneTwister> created = CreateMersenneTwister(633);
    MersenneTwister seeded;
    seeded.Seed(633);
    RandomGenerator& asInterface = seeded;
    // The state holds 624 words, and 1300 is more than 2 * 624 = 1248.
    for (int i = 0; i < 1300; ++i) // crosses two regenerations
    {
        ASSERT_EQ(created->Next(), asInterface.Next()) << "output " << i;
    }

    // Seeding again restarts the sequence.
    seeded.Seed(633);
    OwnedPtr<MersenneTwister> fresh = CreateMersenneTwister(633);
    EXPECT_EQ(seeded.Next(), fresh->Next());
}

// The first outputs after srand(1) of the generator the game's presentation code was tuned with.
const int kFirstValuesAfterSeedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};

TEST(CoreRand, SeedOneGivesTheSameFirstValues)
{
    Core::srand(1);
    for (int value : kFirstValuesAfterSeedOne)
    {
        EXPECT_EQ(Core::rand(), value);
    }
    Core::srand(1);
    EXPECT_EQ(Core::rand(), kFirstValuesAfterSeedOne[0]);
}

// A new thread starts as if it had called srand(1), whatever seed the main thread has set.
TEST(CoreRand, EveryThreadStartsFromItsOwnState)
{
    Core::srand(12345);
    const int mainFirst = Core::rand();

    int threadValues[3] = {};
    std::thread worker(
        [&threadValues]
        {
            for (int& value : threadValues)
            {
                value = Core::rand();
            }
        });
    // Joining first makes the worker's writes to threadValues visible and finished before they are
    // read.
    worker.join();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(threadValues[i], kFirstValuesAfterSeedOne[i]);
    }

    // The worker's draws left this thread's state alone.
    Core::srand(12345);
    EXPECT_EQ(Core::rand(), mainFirst);
}

TEST(CoreRand, StaysWithinFifteenBits)
{
    Core::srand(7);
    for (int i = 0; i < 100000; ++i)
    {
        const int value = Core::rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, Core::kRandMax);
    }
}

TEST(RandomNumbers, FormulasOverKnownDraws)
{
    // After srand(1) the first draw is 41.
    struct Case
    {
        int a;
        int b;
        int expected;
    };
    // The result is a + draw * (b - a + 1) / 32768, with the fraction cut off rather than rounded:
    // 124.998 adds 124 to 100.
    const Case ints[] = {
        {0, 9, 0},          // 41 * 10 / 32768 = 0.0125
        {0, 999, 1},        // 41 * 1000 / 32768 = 1.25
        {-5, 5, -5},        // 41 * 11 / 32768 = 0.01
        {3, 3, 3},          // a single value
        {100, 100000, 224}, // 41 * 99901 / 32768 = 124.998
    };
    for (const Case& c : ints)
    {
        // Reseeding for each case makes every one use the draw 41.
        Core::srand(1);
        EXPECT_EQ(RandomInt(c.a, c.b), c.expected) << c.a << ".." << c.b;
    }

    Core::srand(1);
    // Floats divide by 32767, the largest draw, so the upper end itself can be returned.
    EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), static_cast<float>(41.0 / 32767.0));
    Core::srand(1);
    EXPECT_FLOAT_EQ(RandomFloat(10.0f, 20.0f), static_cast<float>(10.0 + 41.0 / 32767.0 * 10.0));
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(RandomFloat(2.0f, 2.0f), 2.0f);
        EXPECT_EQ(RandomInt(3, 3), 3);
    }
}

TEST(RandomNumbers, RandomIntReachesBothEnds)
{
    struct Case
    {
        int a;
        int b;
    };
    // The last pair is reversed: RandomInt accepts its ends in either order.
    const Case cases[] = {{0, 3}, {-2, 2}, {1, 12}, {4, 1}};
    Core::srand(99);
    for (const Case& c : cases)
    {
        const int low = c.a < c.b ? c.a : c.b;
        const int high = c.a < c.b ? c.b : c.a;
        bool seenLow = false;
        bool seenHigh = false;
        // The widest range has 12 values, so each end is expected about 167 times; the fixed seed
        // keeps the outcome repeatable.
        for (int i = 0; i < 2000; ++i)
        {
            const int value = RandomInt(c.a, c.b);
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
            seenLow = seenLow || value == low;
            seenHigh = seenHigh || value == high;
        }
        EXPECT_TRUE(seenLow && seenHigh) << c.a << ".." << c.b;
    }
}

} // namespace
