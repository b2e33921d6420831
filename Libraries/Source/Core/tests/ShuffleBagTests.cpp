/*
 * Checks that a shuffle bag deals each value of an inclusive range once before any value comes
 * round again. The bag and RandomInt consume the same seeded sequence, so reseeding with
 * Core::srand(1) lets one test compute the expected order by hand and then replay it through the
 * bag. Contains answers whether a value is still to be dealt in the current cycle.
 */
#include "Core/Random.h"
#include "Core/ShuffleBag.h"

#include <gtest/gtest.h>

namespace
{

TEST(ShuffleBag, DealsEveryValueOncePerCycle)
{
    struct Case
    {
        int low;
        int high;
    };
    // The single-value range repeats on each call, and {4, 1} gives its bounds reversed, which
    // must deal the same values as {1, 4}.
    const Case cases[] = {{1, 4}, {0, 0}, {-3, 8}, {4, 1}};
    Core::srand(1);
    for (const Case& c : cases)
    {
        const int low = c.low < c.high ? c.low : c.high;
        const int high = c.low < c.high ? c.high : c.low;
        const int count = high - low + 1;
        ShuffleBag bag(c.low, c.high, false);
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            // Indexed by value - low, so -3 to 8 uses slots 0 to 11. A case with more than 16
            // values needs a larger array.
            bool seen[16] = {};
            for (int i = 0; i < count; ++i)
            {
                const int value = bag.Next();
                ASSERT_GE(value, low);
                ASSERT_LE(value, high);
                EXPECT_FALSE(seen[value - low]) << "repeated " << value;
                seen[value - low] = true;
                // Holds even for the last value of a cycle, so the bag refills on the next call to
                // Next, not as soon as it runs empty.
                EXPECT_FALSE(bag.Contains(value));
            }
        }
    }
}

TEST(ShuffleBag, DealsInTheOrderFirstDrawn)
{
    // After srand(1) the draws 41, 18467, 6334, 26500, 19169 map to 1, 3, 1, 4, 3 in [1, 4]; the
    // repeats are skipped, then more draws until 2 appears.
    Core::srand(1);
    int expected[4] = {};
    int filled = 0;
    while (filled < 4)
    {
        const int value = RandomInt(1, 4);
        bool known = false;
        for (int i = 0; i < filled; ++i)
        {
            known = known || expected[i] == value;
        }
        if (!known)
        {
            expected[filled++] = value;
        }
    }
    EXPECT_EQ(expected[0], 1);
    EXPECT_EQ(expected[1], 3);
    EXPECT_EQ(expected[2], 4);

    Core::srand(1);
    ShuffleBag bag(1, 4, false);
    EXPECT_TRUE(bag.Contains(2));
    for (int value : expected)
    {
        EXPECT_EQ(bag.Next(), value);
    }
    EXPECT_FALSE(bag.Contains(2));
    bag.Next(); // the fifth call starts a new cycle
    int left = 0;
    for (int value = 1; value <= 4; ++value)
    {
        left += bag.Contains(value) ? 1 : 0;
    }
    EXPECT_EQ(left, 3);
}

TEST(ShuffleBag, RangeTooLargeToDrawStillFills)
{
    // RandomInt reaches only some values of a range this large, so drawing alone would never end.
    ShuffleBag bag(0, 32768, false);
    bool seen[32769] = {};
    for (int i = 0; i < 200; ++i)
    {
        const int value = bag.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32768);
        EXPECT_FALSE(seen[value]);
        seen[value] = true;
    }
}

} // namespace
