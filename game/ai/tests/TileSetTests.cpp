/*
 * Checks TileSet and PlayerList, two sets that remember the order in which they are walked. Most
 * tests change a set and compare Members, its walk from front to back, with the expected order,
 * then check Count, Contains or Last so that links and membership cannot drift apart. One test
 * drives Filter with repeatable pseudo-random sets and uses one-by-one removal as the reference.
 */
#include "ai/TileSet.h"

#include "AiFixtures.h"

#include <gtest/gtest.h>

TEST(TileSet, InsertsAtTheFrontOnceAndRemovesOnlyMembers)
{
    TileSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Insert(5);
    set.Insert(0);
    set.Insert(120);
    // 5 is already a member, so it neither moves to the front nor counts twice.
    set.Insert(5);
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{120, 0, 5}));
    EXPECT_EQ(set.Count(), 3u);

    set.Remove(7);
    // Tiles run from 0 to 120. Removing or inserting 121 changes nothing, just like removing the
    // absent 7.
    set.Remove(121);
    set.Insert(121);
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_FALSE(set.Contains(121));

    // 0 sits between 120 and 5, so its neighbours must be joined. The removals after it take the
    // front and then the sole member.
    set.Remove(0);
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{120, 5}));
    EXPECT_FALSE(set.Contains(0));
    set.Remove(120);
    set.Remove(5);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.First(), TileSet::kEnd);
    set.Insert(9);
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{9}));
}

TEST(TileSet, SetOperationsKeepWalkOrder)
{
    TileSet a;
    for (uint32_t t : {1u, 2u, 3u, 4u})
    {
        a.Insert(t); // walk order 4 3 2 1
    }
    TileSet b;
    for (uint32_t t : {3u, 7u, 8u})
    {
        b.Insert(t); // walk order 8 7 3
    }

    TileSet u(a);
    u.Union(b); // 8 first, then 7 in front of it; 3 is already there
    EXPECT_EQ(Members(u), (std::vector<uint32_t>{7, 8, 4, 3, 2, 1}));

    TileSet d(a);
    d.Difference(b);
    EXPECT_EQ(Members(d), (std::vector<uint32_t>{4, 2, 1}));

    TileSet i(a);
    i.Intersection(b);
    EXPECT_EQ(Members(i), (std::vector<uint32_t>{3}));

    TileSet f(a);
    f.Filter([](uint32_t t) { return t % 2 == 0; });
    EXPECT_EQ(Members(f), (std::vector<uint32_t>{4, 2}));
    EXPECT_EQ(f.Count(), 2u);
}

TEST(TileSet, FilterLeavesTheSetAsRemovingEachFailingMemberWould)
{
    uint32_t x = 12345u;
    const auto next = [&x](uint32_t range)
    {
        // The fixed seed repeats the same sets on every run. The low 8 bits are dropped because
        // they repeat after short periods in such a generator.
        x = x * 1103515245u + 12345u;
        return (x >> 8) % range;
    };
    for (uint32_t round = 0; round < 200; ++round)
    {
        TileSet set;
        // Up to 159 inserts from 121 tiles bring duplicates, and 0 inserts leave an empty set.
        const uint32_t inserts = next(160);
        for (uint32_t i = 0; i < inserts; ++i)
        {
            set.Insert(next(121));
        }
        for (uint32_t i = next(20); i > 0; --i)
        {
            set.Remove(next(121));
        }
        // A modulus of 1 keeps no tile, so Filter must also cope with emptying the set.
        const uint32_t modulus = 1 + next(4);
        const auto keep = [modulus](uint32_t t) { return t % modulus != 0; };

        TileSet expected(set);
        for (uint32_t t : Members(set))
        {
            if (!keep(t))
            {
                expected.Remove(t);
            }
        }
        // keep hears of each member once, in walk order.
        const std::vector<uint32_t> walk = Members(set);
        std::vector<uint32_t> seen;
        set.Filter(
            [&](uint32_t t)
            {
                seen.push_back(t);
                return keep(t);
            });
        EXPECT_EQ(seen, walk);
        EXPECT_EQ(Members(set), Members(expected));
        EXPECT_EQ(set.Count(), expected.Count());
        // Goes one past the last tile, to cover the value that is never a member.
        for (uint32_t t = 0; t <= 121; ++t)
        {
            EXPECT_EQ(set.Contains(t), expected.Contains(t)) << t;
        }
        // Later changes see the same links.
        const uint32_t a = next(121);
        const uint32_t b = next(121);
        set.Insert(a);
        expected.Insert(a);
        set.Remove(b);
        expected.Remove(b);
        EXPECT_EQ(Members(set), Members(expected));
        EXPECT_EQ(set.Last(), expected.Last());
    }
}

// Assign drops the former members and keeps the array's order, whereas inserting one by one would
// reverse it. 50 must be gone completely, or inserting it again later would do nothing.
TEST(TileSet, AssignTakesTheGivenWalkOrder)
{
    TileSet set;
    set.Insert(50);
    set.Insert(7);
    const uint8_t members[] = {9, 120, 0, 7};
    set.Assign(members, 4);
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{9, 120, 0, 7}));
    EXPECT_EQ(set.Count(), 4u);
    EXPECT_FALSE(set.Contains(50));
    EXPECT_EQ(set.Last(), 7u);
    set.Insert(50);
    set.Remove(120);
    EXPECT_EQ(Members(set), (std::vector<uint32_t>{50, 9, 0, 7}));
    set.Assign(members, 0);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.First(), TileSet::kEnd);
}

TEST(PlayerList, HoldsSlotsZeroToFour)
{
    PlayerList list;
    // Stops at 1, since an unsigned slot can never fall below 0. Inserting downwards makes the
    // walk ascend.
    for (uint32_t slot = 4; slot >= 1; --slot)
    {
        list.Insert(slot);
    }
    list.Insert(5);
    EXPECT_EQ(Members(list), (std::vector<uint32_t>{1, 2, 3, 4}));
    list.Remove(2);
    EXPECT_EQ(Members(list), (std::vector<uint32_t>{1, 3, 4}));
}
