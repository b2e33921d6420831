/*
 * Checks the Vector and List containers: how capacity grows, what copying carries over, and how
 * erasing treats order and lifetime. Int elements show values and capacities, while Counted
 * elements keep a shared count of live objects that must return to zero once the containers are
 * gone. Tests that use Counted rely on that count being zero when they start, so a leak in one
 * would also upset the next.
 */
#include "Core/List.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts live copies, so growth and erasure can be seen to destroy what they copy.
struct Counted
{
    static int live;
    int value;
    // The default value is -1 rather than 0, so an element made by this constructor can be told
    // from zeroed memory.
    Counted() : value(-1) { ++live; }
    Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assignment leaves the count alone, since it creates no object.
    Counted& operator=(const Counted& other) = default;
    ~Counted() { --live; }
    bool operator<(const Counted& other) const { return value < other.value; }
};
int Counted::live = 0;

// Needs only begin and end, so the same helper reads both Vector and List.
template <typename Container> std::vector<int> Values(const Container& vector)
{
    std::vector<int> values;
    for (const auto& element : vector)
    {
        values.push_back(static_cast<int>(element));
    }
    return values;
}

TEST(Vector, PushBackDoublesFromOne)
{
    Vector<int> vector;
    EXPECT_EQ(vector.Begin(), nullptr);
    std::vector<std::size_t> capacities;
    for (int i = 0; i != 9; ++i)
    {
        vector.PushBack(i);
        capacities.push_back(vector.Capacity());
    }
    // A full vector doubles: the fifth element finds capacity 4 full and moves to 8, the ninth
    // moves to 16.
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(Values(vector), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Doubling starts from whatever capacity is there and does not round to a power of two: the
    // sixth element takes 5 to 10.
    Vector<int> odd;
    odd.Reserve(5);
    for (int i = 0; i != 6; ++i)
    {
        odd.PushBack(i);
    }
    EXPECT_EQ(odd.Capacity(), 10u);
}

TEST(Vector, PushBackOfItsOwnElementSurvivesGrowth)
{
    Vector<String> names;
    names.PushBack(String("first"));
    // The argument refers into the vector's own storage, which is full at capacity 1. The element
    // has to be copied before the old storage is released, or the new one would be read from freed
    // memory. The next call repeats this at capacity 2.
    names.PushBack(names[0]);
    names.PushBack(names[1]);
    ASSERT_EQ(names.Size(), 3u);
    EXPECT_STREQ(names[2].Text(), "first");
}

TEST(Vector, ReserveAndResizeAreExact)
{
    Vector<int> vector;
    for (int i = 0; i != 4; ++i)
    {
        vector.PushBack(i);
    }
    // Asking for less than the present capacity does not shrink it. Asking for 5 gives exactly 5,
    // not the 8 that doubling would give.
    vector.Reserve(3);
    EXPECT_EQ(vector.Capacity(), 4u);
    vector.Reserve(5);
    EXPECT_EQ(vector.Capacity(), 5u);
    EXPECT_EQ(Values(vector), (std::vector<int>{0, 1, 2, 3}));
    vector.Resize(7);
    EXPECT_EQ(vector.Capacity(), 7u);
    EXPECT_EQ(vector.Size(), 7u);
    EXPECT_EQ(Values(vector), (std::vector<int>{0, 1, 2, 3, 0, 0, 0}));
    // Storage that held other values before is still handed out as zeros.
    vector.Resize(0);
    // Fills all seven slots with -1, so that the shrink to 2 and the growth back to 7, which need
    // no new storage, would expose stale values.
    for (int i = 0; i != 7; ++i)
    {
        vector.PushBack(-1);
    }
    vector.Resize(2);
    vector.Resize(7);
    EXPECT_EQ(Values(vector), (std::vector<int>{-1, -1, 0, 0, 0, 0, 0}));
    vector.Resize(0);
    EXPECT_EQ(vector.Size(), 0u);
    EXPECT_EQ(vector.Capacity(), 7u);
}

TEST(Vector, ElementsAreCopiedAndDestroyed)
{
    {
        Vector<Counted> vector;
        for (int i = 0; i != 5; ++i)
        {
            vector.PushBack(Counted(i));
        }
        // Each temporary is gone by the end of its statement, and growth through 1, 2, 4 and 8
        // must destroy the elements it copied from. Five remain.
        EXPECT_EQ(Counted::live, 5);
        vector.Resize(8);
        EXPECT_EQ(Counted::live, 8);
        // Growing by Resize runs the default constructor for the added elements, hence -1.
        EXPECT_EQ(vector[7].value, -1);
        vector.Resize(2);
        EXPECT_EQ(Counted::live, 2);
        Vector<Counted> copy(vector);
        EXPECT_EQ(Counted::live, 4);
        // Destroys the copy's two elements and gives up its storage, leaving the source's two
        // alive.
        copy.FreeStorage();
        EXPECT_EQ(Counted::live, 2);
        EXPECT_EQ(copy.Begin(), nullptr);
    }
    // The inner block has ended, so both destructors have run by now.
    EXPECT_EQ(Counted::live, 0);
}

TEST(Vector, CopyTakesTheSourceCapacity)
{
    Vector<int> vector;
    vector.Reserve(8);
    vector.PushBack(1);
    vector.PushBack(2);
    vector.PushBack(3);
    Vector<int> copy(vector);
    // The copy takes capacity 8 from the source, not the 3 its elements would need.
    EXPECT_EQ(copy.Capacity(), 8u);
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));

    Vector<int> none;
    Vector<int> noneCopy(none);
    // Copying a vector without storage allocates nothing.
    EXPECT_EQ(noneCopy.Begin(), nullptr);
    EXPECT_EQ(noneCopy.Capacity(), 0u);

    // The second argument sets the capacity in place of the source's; 3 is just enough for the
    // three elements.
    Vector<int> withCapacity(vector, 3);
    EXPECT_EQ(withCapacity.Capacity(), 3u);
    Vector<int> zero(none, 0);
    EXPECT_EQ(zero.Begin(), nullptr);

    Vector<int> assigned;
    assigned.PushBack(9);
    assigned = vector;
    // Assignment follows the copy rule: the old capacity of 1 gives way to the source's 8.
    EXPECT_EQ(assigned.Capacity(), 8u);
    EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2, 3}));
}

TEST(Vector, EraseKeepsOrderAndCapacity)
{
    struct Case
    {
        int position;
        std::vector<int> expected;
    };
    // First, middle and last position, the last being the one where no element has to move down.
    const Case cases[] = {{0, {2, 3, 4}}, {1, {1, 3, 4}}, {3, {1, 2, 3}}};
    for (const Case& c : cases)
    {
        Vector<Counted> vector;
        for (int i = 1; i != 5; ++i)
        {
            vector.PushBack(Counted(i));
        }
        vector.Erase(vector.Begin() + c.position);
        std::vector<int> values;
        for (const Counted& element : vector)
        {
            values.push_back(element.value);
        }
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(vector.Capacity(), 4u);
        // The slot freed at the end must be destroyed, so four elements become three while the
        // capacity stays 4.
        EXPECT_EQ(Counted::live, 3);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(Vector, FindUsesEquivalence)
{
    Vector<int> vector;
    for (int value : {4, 7, 7, 9})
    {
        vector.PushBack(value);
    }
    // Of two equal elements the first is found, at index 1.
    EXPECT_EQ(Vector<int>::Find(vector.Begin(), vector.End(), 7) - vector.Begin(), 1);
    EXPECT_EQ(Vector<int>::Find(vector.Begin(), vector.End(), 5), vector.End());
    // The search keeps to the range it is given: 4 is in the vector, but before the starting
    // point. A miss returns the end passed in.
    EXPECT_EQ(Vector<int>::Find(vector.Begin() + 2, vector.End(), 4), vector.End());
}

TEST(List, PushBackAndPopFrontKeepOrder)
{
    List<int> list;
    EXPECT_TRUE(list.IsEmpty());
    list.PushBack(7);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.PopFront(), 7);
    EXPECT_TRUE(list.IsEmpty());
    for (int i = 1; i != 4; ++i)
    {
        list.PushBack(i);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    // The copy has nodes of its own, so emptying the source below does not change it.
    List<int> copy(list);
    EXPECT_EQ(list.PopFront(), 1);
    EXPECT_EQ(list.PopFront(), 2);
    // Pushes while one element is still queued, so the new one must come out after the 3.
    list.PushBack(4);
    EXPECT_EQ(list.PopFront(), 3);
    EXPECT_EQ(list.PopFront(), 4);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
}

TEST(List, EraseUnlinksAnyNode)
{
    struct Case
    {
        int erased;
        std::vector<int> expected;
    };
    const Case cases[] = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    for (const Case& c : cases)
    {
        List<Counted> list;
        for (int i = 1; i != 4; ++i)
        {
            list.PushBack(Counted(i));
        }
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (it->value == c.erased)
            {
                list.Erase(it);
                // The loop must stop here, because the iterator's node is gone and cannot be
                // advanced.
                break;
            }
        }
        // Appending after the erase tests the link at the tail. With 3 erased, the 9 must follow
        // the 2, giving 1, 2, 9.
        list.PushBack(Counted(9));
        std::vector<int> values;
        for (const Counted& element : list)
        {
            values.push_back(element.value);
        }
        std::vector<int> expected = c.expected;
        expected.push_back(9);
        EXPECT_EQ(values, expected);
    }
    EXPECT_EQ(Counted::live, 0);

    List<int> single;
    single.PushBack(1);
    // The single node is both first and last, so both ends must be reset for the next PushBack to
    // work.
    single.Erase(single.begin());
    EXPECT_TRUE(single.IsEmpty());
    single.PushBack(2);
    EXPECT_EQ(single.PopFront(), 2);
}
} // namespace
