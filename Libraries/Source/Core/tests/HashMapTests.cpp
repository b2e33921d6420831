#include "Core/HashMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
template <typename K, typename V> std::vector<K> KeysInOrder(HashMap<K, V>& map)
{
    std::vector<K> keys;
    for (auto entry : map)
    {
        keys.push_back(entry.key);
    }
    return keys;
}
} // namespace

TEST(HashMap, CapacityGrowsBeforeInsertionPastHalfLoad)
{
    HashMap<int32_t, int32_t> map;
    EXPECT_EQ(1.0f, map.LoadFactor());
    const uint32_t expected[] = {1, 2, 4, 7, 11, 11, 17, 17, 17, 26};
    for (int32_t i = 0; i < 10; ++i)
    {
        map.Insert(i * 37, i);
        EXPECT_EQ(expected[i], map.Capacity()) << "after insertion " << i + 1;
        EXPECT_EQ(static_cast<uint32_t>(i + 1), map.Count());
    }
    for (int32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(i, map.Get(i * 37));
    }

    struct Case
    {
        uint32_t capacity, filled, capacityAfterNext, capacityAfterSecond;
    };
    const Case cases[] = {
        // 12/25 = 0.48 takes the 13th in place; 13/25 = 0.52 grows to 38 before the 14th.
        {25, 12, 25, 38},
        // A load of exactly one half does not grow.
        {4, 2, 4, 7},
        {10, 5, 10, 16},
    };
    for (const Case& c : cases)
    {
        HashMap<uint64_t, int32_t> sized(c.capacity);
        EXPECT_EQ(0.0f, sized.LoadFactor());
        for (uint32_t i = 0; i < c.filled; ++i)
        {
            sized.Insert(i, 0);
        }
        sized.Insert(1000, 1);
        EXPECT_EQ(c.capacityAfterNext, sized.Capacity());
        sized.Insert(2000, 2);
        EXPECT_EQ(c.capacityAfterSecond, sized.Capacity());
        EXPECT_EQ(c.filled + 2, sized.Count());
        EXPECT_EQ(2, sized.Get(2000));
    }
}

TEST(HashMap, FindReplaceAndErase)
{
    HashMap<uint64_t, String> empty;
    EXPECT_EQ(0u, empty.Find(5));
    EXPECT_FALSE(empty.Contains(5));

    HashMap<uint64_t, String> map(10);
    // 3, 13 and 23 share the probe sequence from slot 3.
    map.Insert(3, "three");
    map.Insert(13, "thirteen");
    map.Insert(23, "twenty-three");
    EXPECT_EQ(3u, map.Find(3));
    EXPECT_EQ(4u, map.Find(13));
    EXPECT_EQ(5u, map.Find(23));

    map.Insert(13, "again");
    EXPECT_EQ(3u, map.Count());
    EXPECT_TRUE(map.Get(13) == "again");

    // A deleted slot does not stop the search for keys further along.
    map.Erase(13);
    EXPECT_EQ(2u, map.Count());
    EXPECT_FALSE(map.Contains(13));
    EXPECT_EQ(5u, map.Find(23));
    map.Erase(13);
    EXPECT_EQ(2u, map.Count());
    EXPECT_EQ(10u, map.Find(99));

    // Deleted slots are reused by new keys.
    map.Insert(33, "thirty-three");
    EXPECT_EQ(4u, map.Find(33));
    EXPECT_EQ(3u, map.Count());
}

TEST(HashMap, SecondInsertionPastADeletedSlotReplacesInsteadOfStoringTwice)
{
    HashMap<int32_t, int32_t> map(10);
    map.Insert(0, 1);  // slot 0
    map.Insert(10, 2); // slot 1, behind 0 on the same probe
    map.Erase(0);
    map.Insert(10, 3);
    EXPECT_EQ(1u, map.Count());
    EXPECT_EQ(1u, map.Find(10));
    EXPECT_EQ(3, map.Get(10));
    EXPECT_EQ((std::vector<int32_t>{10}), KeysInOrder(map));
    map.Erase(10);
    EXPECT_FALSE(map.Contains(10));
    EXPECT_EQ(0u, map.Count());

    // A new key still takes the first slot not in use along its probe.
    map.Insert(20, 4);
    EXPECT_EQ(0u, map.Find(20));
}

TEST(HashMap, IterationRunsInSlotOrder)
{
    HashMap<uint32_t, int32_t> map(10);
    for (uint32_t key : {7u, 2u, 15u, 9u, 12u})
    {
        map.Insert(key, 0);
    }
    // 15 lands in slot 5, 12 in slot 3 (2 holds slot 2), 9 in slot 9.
    EXPECT_EQ((std::vector<uint32_t>{2, 12, 15, 7, 9}), KeysInOrder(map));
    using Map = HashMap<uint32_t, int32_t>;
    EXPECT_EQ(2u, Map::Iterator::SkipEmpty(map, 0));
    EXPECT_EQ(5u, map.SkipEmpty(4));
    EXPECT_EQ(10u, map.SkipEmpty(10));

    // Growth re-inserts in old slot order, so the layout follows from the insertion history alone.
    HashMap<uint32_t, int32_t> grown;
    for (uint32_t key : {5u, 1u, 4u, 8u})
    {
        grown.Insert(key, static_cast<int32_t>(key));
    }
    EXPECT_EQ(7u, grown.Capacity());
    EXPECT_EQ((std::vector<uint32_t>{1u, 8u, 4u, 5u}), KeysInOrder(grown));
}

TEST(HashMap, KeyKindsHashAsStated)
{
    EXPECT_EQ(0xC0A9496Au, HashMixPointer(0));
    EXPECT_EQ(0x45ADCDD4u, HashMixPointer(0x12345678u));
    EXPECT_EQ(0x572E7C2Du, HashMixPointer(0xDEADBEEFu));
    EXPECT_EQ(0x89ABCDEFu, HashMapHash<uint64_t>::Hash(0x0123456789ABCDEFull));
    EXPECT_EQ(0xFFFFFFFFu, HashMapHash<int32_t>::Hash(-1));
    EXPECT_EQ(static_cast<uint32_t>(HashText("general")), HashMapHash<String>::Hash(String("general")));
    EXPECT_EQ(0x89ABCDEFu, HashMapHash<HashedName>::Hash(HashedName(0x0123456789ABCDEFull)));

    HashMap<String, int32_t> byName;
    byName.Insert("tile", 1);
    byName.Insert("taxi", 2);
    byName.Insert(String("tile"), 3);
    EXPECT_EQ(2u, byName.Count());
    EXPECT_EQ(3, byName.Get("tile"));

    int objects[3] = {};
    HashMap<int*, uint64_t> byObject;
    for (int i = 0; i < 3; ++i)
    {
        byObject.Insert(&objects[i], static_cast<uint64_t>(i));
    }
    EXPECT_EQ(2u, byObject.Get(&objects[2]));
}

TEST(HashMap, CopiesOwnTheirEntries)
{
    HashMap<String, String> map;
    for (int i = 0; i < 20; ++i)
    {
        char name[8];
        std::snprintf(name, sizeof(name), "k%d", i);
        map.Insert(name, name);
    }
    map.Erase("k3");
    HashMap<String, String> copy(map);
    map.Erase("k4");
    EXPECT_TRUE(copy.Contains("k4"));
    EXPECT_FALSE(copy.Contains("k3"));
    EXPECT_EQ(19u, copy.Count());
    copy = map;
    EXPECT_EQ(18u, copy.Count());
    EXPECT_TRUE(copy.Get("k19") == "k19");
}

TEST(HashMap, InsertionThatGrowsMayTakeItsArgumentsFromTheTable)
{
    // The key and the value come from entries of the table itself; the rebuild before the insertion
    // moves every entry, so the arguments must be read before it.
    HashMap<String, String> map(4);
    map.Insert("a", "first value");
    map.Insert("b", "second value");
    map.Insert("c", "third value");
    ASSERT_EQ(4u, map.Capacity());
    map.Insert("d", map.Get("a"));
    EXPECT_EQ(7u, map.Capacity());
    EXPECT_TRUE(map.Get("d") == "first value");

    // Replacing a present key also grows first when the table is past half full.
    for (auto entry : map)
    {
        if (entry.key == "c")
        {
            map.Insert(entry.key, entry.value);
            break;
        }
    }
    EXPECT_EQ(11u, map.Capacity());
    EXPECT_EQ(4u, map.Count());
    EXPECT_TRUE(map.Get("c") == "third value");
}

TEST(HashMapDeathTest, GetOfAnAbsentKeyStopsWithAMessage)
{
    HashMap<uint64_t, int32_t> map(4);
    EXPECT_DEATH(map.Get(7), "not in the table");
}
