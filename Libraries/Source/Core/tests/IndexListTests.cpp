/*
 * Checks that an index list holds 0 to n - 1 in storage of exactly that size, in order or
 * shuffled, and that a vector can be read from a bounded range of bytes. The shuffle test relies
 * on the shared random generator, so it seeds it once for a replay by hand and again before
 * building the list.
 */
#include "Core/IndexList.h"
#include "Core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<int32_t> Values(const IndexList& list)
{
    return std::vector<int32_t>(list.Begin(), list.End());
}

TEST(IndexList, HoldsTheIndicesInExactStorage)
{
    IndexList none(0, false);
    EXPECT_EQ(none.Begin(), nullptr);
    IndexList noneShuffled(0, true);
    EXPECT_EQ(noneShuffled.Begin(), nullptr);

    IndexList one(1, true);
    EXPECT_EQ(Values(one), std::vector<int32_t>{0});

    IndexList five(5, false);
    EXPECT_EQ(Values(five), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(five.Capacity(), 5u);
}

TEST(IndexList, ShuffleSwapsWithTheFirstElementOnly)
{
    // Replays the draws by hand: n swaps of element 0 with RandomInt(0, n - 1).
    for (uint32_t seed : {1u, 7u, 12345u})
    {
        Core::srand(seed);
        std::vector<int32_t> expected = {0, 1, 2, 3, 4, 5};
        for (std::size_t i = 0; i != expected.size(); ++i)
        {
            std::swap(expected[0], expected[static_cast<std::size_t>(RandomInt(0, 5))]);
        }
        // The replay has used up draws; without the same seed again the list would see different
        // numbers.
        Core::srand(seed);
        IndexList list(6, true);
        EXPECT_EQ(Values(list), expected) << "seed " << seed;
        EXPECT_EQ(list.Capacity(), 6u);
        std::vector<int32_t> sorted = Values(list);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    }
}

TEST(Vector, ReadFromTakesCountThenValues)
{
    // A little-endian count of 3, then three values. The cursor stops at 4 + 3 * 4 = 16, leaving
    // the final 0xAA unread.
    const uint8_t bytes[] = {3, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xAA};
    const uint8_t* cursor = bytes;
    Vector<uint32_t> values;
    ASSERT_TRUE(Vector<uint32_t>::ReadFrom(cursor, bytes + sizeof bytes, values));
    EXPECT_EQ(cursor, bytes + 16);
    ASSERT_EQ(values.Size(), 3u);
    EXPECT_EQ(values.Capacity(), 4u);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[1], 0xFFFFFFFFu);
    EXPECT_EQ(values[2], 0x12345678u);

    // A count larger than the bytes that follow stops at the end of the bytes.
    const uint8_t shortBytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0, 6, 0};
    cursor = shortBytes;
    Vector<int32_t> partial;
    // Six bytes follow the count: one whole value, 5, is kept, and the two left over make no
    // element.
    EXPECT_FALSE(Vector<int32_t>::ReadFrom(cursor, shortBytes + sizeof shortBytes, partial));
    ASSERT_EQ(partial.Size(), 1u);
    EXPECT_EQ(partial[0], 5);
    cursor = shortBytes;
    // Two bytes are too few even for the count.
    EXPECT_FALSE(Vector<int32_t>::ReadFrom(cursor, shortBytes + 2, partial));
}
} // namespace
