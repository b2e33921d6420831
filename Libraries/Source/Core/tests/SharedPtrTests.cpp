/*
 * Checks when shared, weak and owning pointers destroy their object and when the counting block
 * behind shared and weak pointers is freed. Tracked sets a flag in its destructor, so a test can
 * see the exact step at which an object dies, and ExpectCounts compares a block's two counts after
 * each operation. An object lives while the use count is above zero, its block while the total
 * count is. The OwnedPtr tests at the end involve no counts, just moves and deletion. Leaks and
 * reads of freed memory are left to the sanitiser.
 */
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/WeakPtr.h"

#include <gtest/gtest.h>

namespace
{

// Records its own destruction in a flag the test owns.
struct Tracked
{
    // The flag must outlive the object, because the destructor writes through this pointer; tests
    // therefore declare it before the pointers.
    explicit Tracked(bool* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() { *m_destroyed = true; }
    bool* m_destroyed;
};

// use counts the strong references, total the strong and weak ones together: two SharedPtr and one
// WeakPtr on a block give {2, 3}.
struct Counts
{
    uint32_t use;
    uint32_t total;
};

void ExpectCounts(const SharedCount* count, Counts expected)
{
    EXPECT_EQ(count->GetUseCount(), expected.use);
    EXPECT_EQ(count->GetTotalCount(), expected.total);
}

TEST(SharedPtr, EmptyPointersOwnBlocksOfTheirOwn)
{
    SharedPtr<int> a;
    SharedPtr<int> b;
    EXPECT_EQ(a.Get(), nullptr);
    ASSERT_NE(a.GetSharedCount(), nullptr);
    EXPECT_NE(a.GetSharedCount(), b.GetSharedCount());
    ExpectCounts(a.GetSharedCount(), {1, 1});

    WeakPtr<int> w;
    // An empty WeakPtr has a block too, with no strong reference, which is why it reports itself
    // expired.
    ExpectCounts(w.GetSharedCount(), {0, 1});
    EXPECT_TRUE(w.IsExpired());
    SharedPtr<int> locked = w.Lock();
    EXPECT_EQ(locked.Get(), nullptr);
    // Locking an expired pointer does not revive its block: the result is a new empty SharedPtr
    // with another block, and the counts of w stay as they were.
    EXPECT_NE(locked.GetSharedCount(), w.GetSharedCount());
    ExpectCounts(w.GetSharedCount(), {0, 1});
}

TEST(SharedPtr, CountsThroughCopiesWeakReferencesAndReleases)
{
    bool destroyed = false;
    // The pointers are made with new so that the test can end their lives one at a time, in an
    // order of its choosing.
    auto* shared = new SharedPtr<Tracked>(new Tracked(&destroyed));
    // This raw pointer holds no reference. It can be read for as long as some strong or weak
    // pointer remains, here until weak is deleted on the last line.
    SharedCount* block = shared->GetSharedCount();
    ExpectCounts(block, {1, 1});

    auto* copy = new SharedPtr<Tracked>(*shared);
    ExpectCounts(block, {2, 2});
    EXPECT_EQ(copy->Get(), shared->Get());

    auto* weak = new WeakPtr<Tracked>(*shared);
    ExpectCounts(block, {2, 3});
    auto* weakCopy = new WeakPtr<Tracked>(*weak);
    ExpectCounts(block, {2, 4});

    {
        SharedPtr<Tracked> locked = weak->Lock();
        // A successful lock is a further strong reference and raises both counts by one, from {2,
        // 4} to {3, 5}, until the block ends.
        ExpectCounts(block, {3, 5});
        EXPECT_EQ(locked.Get(), shared->Get());
    }
    ExpectCounts(block, {2, 4});

    delete copy;
    ExpectCounts(block, {1, 3});
    delete weakCopy;
    ExpectCounts(block, {1, 2});

    // Last strong reference gone: the object dies, the block stays for the weak pointer.
    delete shared;
    EXPECT_TRUE(destroyed);
    ExpectCounts(block, {0, 1});
    EXPECT_TRUE(weak->IsExpired());

    SharedPtr<Tracked> afterDeath = weak->Lock();
    EXPECT_EQ(afterDeath.Get(), nullptr);
    EXPECT_NE(afterDeath.GetSharedCount(), block);
    ExpectCounts(afterDeath.GetSharedCount(), {1, 1});
    ExpectCounts(block, {0, 1});

    delete weak; // frees the block; the leak checker proves it
}

TEST(SharedPtr, AssignmentCountsTheSourceFirst)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    SharedPtr<Tracked> a(new Tracked(&firstDestroyed));
    SharedCount* blockA = a.GetSharedCount();

    SharedPtr<Tracked>& alias = a;
    a = alias;
    // The source must be counted before the old reference is released. In the other order the
    // count would reach zero here and the object would be destroyed during its own assignment.
    ExpectCounts(blockA, {1, 1});
    EXPECT_FALSE(firstDestroyed);

    SharedPtr<Tracked> b(a);
    b = a; // same block on both sides
    ExpectCounts(blockA, {2, 2});

    SharedPtr<Tracked> c(new Tracked(&secondDestroyed));
    a = c;
    // b still holds the first object, so moving a over to c lowers this block from {2, 2} to {1,
    // 1} without destroying anything.
    ExpectCounts(blockA, {1, 1});
    ExpectCounts(c.GetSharedCount(), {2, 2});
    b = c;
    // b was the last holder of the first object, so this assignment destroys it, while the second
    // is now held by a, b and c.
    EXPECT_TRUE(firstDestroyed);
    EXPECT_FALSE(secondDestroyed);
    ExpectCounts(c.GetSharedCount(), {3, 3});
}

TEST(SharedPtr, ResetReplacesTheBlock)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    SharedPtr<Tracked> slot; // an empty slot, as the tables of screens start
    slot.Reset(new Tracked(&firstDestroyed));
    ExpectCounts(slot.GetSharedCount(), {1, 1});

    WeakPtr<Tracked> weak(slot);
    slot.Reset(new Tracked(&secondDestroyed));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_TRUE(weak.IsExpired());
    ExpectCounts(slot.GetSharedCount(), {1, 1});
    // weak keeps the old block alive, so its address cannot have been reused and the comparison is
    // meaningful.
    EXPECT_NE(slot.GetSharedCount(), weak.GetSharedCount());
}

struct Base
{
    int m_value = 0;
};

// The flag is set by the destructor of m_tracked, which runs if the object is destroyed as a
// Derived; destroying it through Base would not reach that member.
struct Derived : Base
{
    explicit Derived(bool* destroyed) : m_tracked(destroyed) {}
    Tracked m_tracked;
};

TEST(SharedPtr, DisposesAsTheOwnedTypeRequires)
{
    // Base has no virtual destructor: the block still destroys a Derived as a Derived.
    bool destroyed = false;
    {
        SharedPtr<Base> base;
        base.Reset(new Derived(&destroyed));
        SharedPtr<Base> copy(SharedPtr<Derived>(new Derived(&destroyed)));
        // The temporary SharedPtr<Derived> is gone by now, so copy must have taken a reference of
        // its own, or the flag would be set already.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(SharedPtr, OwningBlockWithoutObjectIsOnlyFreed)
{
    // A null pointer still gets a block counted {1, 1}. On release there is no object to dispose
    // of, and just the block goes.
    SharedPtr<Tracked> nothing(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(nothing.Get(), nullptr);
    ExpectCounts(nothing.GetSharedCount(), {1, 1});
}

// An object that keeps a weak reference to itself releases its own block while it is disposed.
struct SelfWatching
{
    WeakPtr<SelfWatching> m_self;
};

TEST(SharedPtr, ObjectHoldingAWeakReferenceToItself)
{
    SharedPtr<SelfWatching> shared(new SelfWatching);
    shared->m_self = WeakPtr<SelfWatching>(shared);
    // One strong reference plus m_self. When shared goes, the object is disposed first and m_self
    // gives up its weak reference during that, so the block has to stay until the disposal is
    // over.
    ExpectCounts(shared.GetSharedCount(), {1, 2});
    // Leaving scope must neither read the freed block nor leak it (checked by the sanitiser).
}

TEST(WeakPtr, LessOrdersByLockedAddress)
{
    bool d1 = false;
    bool d2 = false;
    bool d3 = false;
    SharedPtr<Tracked> live(new Tracked(&d1));
    WeakPtr<Tracked> liveWeak(live);
    WeakPtr<Tracked> liveWeakCopy(liveWeak);
    WeakPtr<Tracked> goneA;
    WeakPtr<Tracked> goneB;
    {
        SharedPtr<Tracked> a(new Tracked(&d2));
        SharedPtr<Tracked> b(new Tracked(&d3));
        // a and b die at the end of this block, so goneA and goneB expire while still holding two
        // different blocks. They must nevertheless compare as equivalent, since both lock to null.
        goneA = WeakPtr<Tracked>(a);
        goneB = WeakPtr<Tracked>(b);
    }
    WeakPtr<Tracked> empty;

    struct Case
    {
        const WeakPtr<Tracked>* a;
        const WeakPtr<Tracked>* b;
        bool aLess;
        bool bLess;
    };
    const Case cases[] = {
        {&goneA, &goneB, false, false},          // both gone: equivalent
        {&goneA, &empty, false, false},          // gone and empty: both lock to nothing
        {&goneA, &liveWeak, true, false},        // gone orders first, never equivalent to live
        {&liveWeak, &liveWeakCopy, false, false} // same object
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WeakPtr<Tracked>::Less(*c.a, *c.b), c.aLess);
        // Swaps the operands and uses the operator instead of Less, so both directions and both
        // spellings are covered.
        EXPECT_EQ(*c.b < *c.a, c.bLess);
    }
    // live and its two weak pointers remain; references taken while comparing must have been given
    // back.
    ExpectCounts(live.GetSharedCount(), {1, 3});
}

TEST(SharedPtr, VectorSlotsStartEmptyWithBlocksOfTheirOwn)
{
    // The tables of screens and interaction states: slots made empty by Resize, then filled by Reset.
    bool destroyed[3] = {};
    {
        Vector<SharedPtr<Tracked>> slots;
        slots.Resize(3);
        Vector<WeakPtr<Tracked>> watchers;
        watchers.Resize(3);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(slots.At(i).Get(), nullptr);
            ExpectCounts(slots.At(i).GetSharedCount(), {1, 1});
            ExpectCounts(watchers.At(i).GetSharedCount(), {0, 1});
            // Compares the slot with all earlier ones, so two slots sharing a block would be
            // caught at any distance.
            for (std::size_t j = 0; j < i; ++j)
            {
                EXPECT_NE(slots.At(i).GetSharedCount(), slots.At(j).GetSharedCount());
                EXPECT_NE(watchers.At(i).GetSharedCount(), watchers.At(j).GetSharedCount());
            }
        }
        for (std::size_t i = 0; i < 3; ++i)
        {
            slots.At(i).Reset(new Tracked(&destroyed[i]));
            watchers.At(i) = WeakPtr<Tracked>(slots.At(i));
        }

        // Growth copies each reference and releases the old copies: counts end where they were.
        SharedPtr<Tracked> extra(slots.At(0));
        slots.PushBack(extra);
        // Slot 0 and its watcher gave {1, 2}, extra makes it {2, 3}, and the pushed copy {3, 4}.
        ExpectCounts(slots.At(0).GetSharedCount(), {3, 4});
        slots.Erase(slots.Begin());
        // Erasing the first slot drops one strong reference. extra, the slot at the end and the
        // watcher remain, so object 0 lives on.
        ExpectCounts(extra.GetSharedCount(), {2, 3});
        EXPECT_FALSE(destroyed[0]);
    }
    EXPECT_TRUE(destroyed[0] && destroyed[1] && destroyed[2]);
}

struct VirtualBase
{
    virtual ~VirtualBase() = default;
};

struct VirtualDerived : VirtualBase
{
    explicit VirtualDerived(bool* destroyed) : m_tracked(destroyed) {}
    Tracked m_tracked;
};

TEST(OwnedPtr, DeletesThroughTheVirtualDestructor)
{
    bool destroyed = false;
    {
        OwnedPtr<VirtualBase> owned(new VirtualDerived(&destroyed));
        // The cast does what std::move does and selects the move constructor. The source is left
        // empty, so the object is deleted once.
        OwnedPtr<VirtualBase> moved(static_cast<OwnedPtr<VirtualBase>&&>(owned));
        EXPECT_EQ(owned.Get(), nullptr);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    OwnedPtr<VirtualBase> none; // destroying an empty holder does nothing
}

struct ChainLink
{
    explicit ChainLink(int* alive) : m_alive(alive) { ++*m_alive; }
    virtual ~ChainLink() { --*m_alive; }
    int* m_alive;
    // A link owns the next one, so deleting a link deletes the rest of the chain unless its m_next
    // has been emptied first.
    OwnedPtr<ChainLink> m_next;
};

TEST(OwnedPtr, MoveAssignmentFromAnObjectTheHolderOwns)
{
    // head = move(head->next): the source lives inside the object the assignment deletes.
    int alive = 0;
    OwnedPtr<ChainLink> head(new ChainLink(&alive));
    head->m_next = OwnedPtr<ChainLink>(new ChainLink(&alive));
    head->m_next->m_next = OwnedPtr<ChainLink>(new ChainLink(&alive));
    ChainLink* second = head->m_next.Get();
    // The assignment has to take the pointer out of m_next before deleting the old head. Otherwise
    // the old head would destroy the second link along with itself. Done in order, alive goes from
    // 3 to 2.
    head = static_cast<OwnedPtr<ChainLink>&&>(head->m_next);
    EXPECT_EQ(head.Get(), second);
    EXPECT_EQ(alive, 2);
    head = static_cast<OwnedPtr<ChainLink>&&>(head->m_next);
    EXPECT_EQ(alive, 1);
    // Assigning an empty holder deletes the last link.
    head = OwnedPtr<ChainLink>();
    EXPECT_EQ(alive, 0);
}

} // namespace
