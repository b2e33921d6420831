/*
 * Exercises the bounded copy, move and clear helpers and the heap helpers at a zero and an
 * overflowing size. A refused copy reports non-zero and clears the destination.
 */
#include "Core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(Memory, BoundsTestedCopies)
{
    char destination[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(MemCopy(destination, sizeof destination, "abc", 4, 3), 0);
    EXPECT_EQ(std::memcmp(destination, "abcz", 4), 0);
    // Too long for the destination: cleared, nothing copied.
    EXPECT_NE(MemCopy(destination, sizeof destination, "abcdef", 6, 5), 0);
    EXPECT_EQ(std::memcmp(destination, "\0\0\0\0", 4), 0);
    EXPECT_NE(MemCopy(destination, sizeof destination, nullptr, 0, 2), 0);
    EXPECT_EQ(MemCopy(destination, sizeof destination, nullptr, 0, 0), 0);

    char overlap[6] = {'a', 'b', 'c', 'd', 'e', '\0'};
    // Source and destination share two bytes. A plain forward byte copy would smear the first
    // letter into "aaaae", so "aabce" shows that the overlap is handled.
    EXPECT_EQ(MemMove(overlap + 1, 5, overlap, 6, 3), 0);
    EXPECT_STREQ(overlap, "aabce");
    EXPECT_NE(MemMove(overlap, 2, overlap + 1, 5, 3), 0);
    EXPECT_EQ(overlap[0], '\0');

    char zeroed[3] = {'a', 'b', 'c'};
    MemZero(zeroed, 3, 2);
    EXPECT_EQ(std::memcmp(zeroed, "\0\0c", 3), 0);
}

TEST(Memory, AllocationsAreNeverNull)
{
    void* empty = HeapAllocate(0);
    EXPECT_NE(empty, nullptr);
    HeapFree(empty);
    // Half the size_t range times four exceeds size_t, so an unchecked product would wrap.
    EXPECT_DEATH(HeapAllocateArray(static_cast<std::size_t>(-1) / 2, 4), "Out of memory");
}
} // namespace
