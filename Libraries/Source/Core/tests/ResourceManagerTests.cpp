// Scopes, managers and handles with a small test kind whose objects count their destruction.
#include "Core/MersenneTwister.h"
#include "Core/ResourceManager.h"
#include "Core/ResourceScope.h"

#include <gtest/gtest.h>

namespace
{
int g_destroyed = 0;

struct Thing
{
    explicit Thing(int v) : value(v) {}
    ~Thing() { ++g_destroyed; }
    int value;
};

class ThingManager : public ResourceManager
{
public:
    // Files a loaded thing, or an unloaded entry when value is negative.
    void Add(const ResourceScope* scope, uint64_t group, uint64_t id, int value)
    {
        ResourceGroup* target = Contains(scope->GetId(), group) ? GetGroup(scope->GetId(), group)
                                                                : CreateGroup(scope->GetId(), group);
        ResourceEntry* entry = new ResourceEntryOf<Thing>(new Thing(value));
        if (value < 0)
        {
            entry->Unload();
        }
        target->Store(id, ResourceHandle(entry));
    }

protected:
    ResourceGroup* NewGroup() override { return new ResourceGroup; }
};

int ValueOf(const ResourceHandle& handle)
{
    if (handle.IsEmpty())
    {
        return -100; // empty
    }
    if (!handle.IsLoaded())
    {
        return -200; // an entry that is not loaded
    }
    return handle.Get<Thing>()->value;
}
} // namespace

TEST(ResourceManager, FindFallsBackToGroupZeroThenToTheParent)
{
    ThingManager manager;
    ResourceScope* root = ResourceScope::Create(HashText("Game"));
    ResourceScope* child = root->CreateChild(HashText("Level"));
    const uint64_t A = 1, B = 2, C = 3, D = 4;
    manager.Add(root, 0, A, 10);  // only in the root's group 0
    manager.Add(child, 7, B, 20); // in the child's group 7
    manager.Add(child, 0, B, 21); // and in its group 0
    manager.Add(child, 7, C, -1); // not loaded in group 7 ...
    manager.Add(child, 0, C, 30); // ... so group 0 is tried next
    ResourceScope* other = ResourceScope::Create(HashText("Other"));
    manager.Add(other, 9, D, -1); // not loaded, in a scope without group 0

    struct Case
    {
        const ResourceScope* scope;
        uint64_t id, group;
        int expected;
    };
    const Case cases[] = {
        {child, A, 7, 10},   // child misses, parent's group 0
        {child, B, 7, 20},   // requested group first
        {child, B, 5, 21},   // any other group id reaches group 0
        {child, C, 7, 30},   // an unloaded entry does not stop the search
        {other, D, 9, -200}, // nothing loaded and no group 0: the unloaded entry
        {root, B, 7, -100},  // nothing at all: empty
        {child, D, 9, -100}, // group 0 exists, so its empty result replaces anything earlier
        {nullptr, A, 0, -100}, // no scope: empty
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ValueOf(manager.Find(c.scope, c.id, c.group)), c.expected) << c.id << " in " << c.group;
    }
    root->Destroy();
    delete root;
    delete other;
}

TEST(ResourceManager, DestroyingAScopeDropsItFromEveryManagerAndItsChildren)
{
    ThingManager first, second;
    ResourceScope* root = ResourceScope::Create(HashText("Game"));
    ResourceScope* child = root->CreateChild(HashText("Menu"));
    first.Add(root, 0, 1, 1);
    second.Add(root, 5, 2, 2);
    second.Add(child, 0, 3, 3);
    ResourceHandle kept = first.Find(root, 1, 0);
    ASSERT_TRUE(kept.IsLoaded());

    g_destroyed = 0;
    root->Destroy();
    delete root;
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(first.GetScopeCount(), 0u);
    EXPECT_EQ(second.GetScopeCount(), 0u);
    // The handle taken earlier still holds its entry, which now reports not loaded.
    EXPECT_FALSE(kept.IsEmpty());
    EXPECT_FALSE(kept.IsLoaded());
    EXPECT_EQ(kept.GetEntry()->GetRefCount(), 1u);
    // Dropping again does nothing.
    first.DropScope(HashText("Game"));
    EXPECT_EQ(g_destroyed, 3);
}

TEST(ResourceManager, ManagersLeaveTheListWhenDestroyed)
{
    ResourceScope* root = ResourceScope::Create(HashText("Game"));
    {
        ThingManager shortLived;
        shortLived.Add(root, 0, 1, 1);
    }
    // Destroying the scope must not reach the manager that is gone.
    root->Destroy();
    delete root;
}

TEST(ResourceScope, FindSearchesChildrenThenOneLevelDeeper)
{
    ResourceScope* root = ResourceScope::Create(1);
    ResourceScope* a = root->CreateChild(2);
    ResourceScope* aa = a->CreateChild(4);
    ResourceScope* aaa = aa->CreateChild(5);
    ResourceScope* b = root->CreateChild(3);
    ResourceScope* ba = b->CreateChild(4);
    EXPECT_EQ(root->Find(2, false), a);
    EXPECT_EQ(root->Find(4, false), nullptr);
    EXPECT_EQ(root->Find(4, true), aa); // a's child comes before b's
    EXPECT_EQ(root->Find(5, true), nullptr);
    EXPECT_EQ(aaa->GetParent(), aa);
    EXPECT_FALSE(root->HasParent());
    root->RemoveChild(a);
    EXPECT_EQ(root->Find(4, true), ba);
    root->RemoveChild(a); // no longer a child: nothing happens
    delete root;          // destroys what is left
}

TEST(ResourceHandle, CountsReferencesAndFreesTheEntryWithTheLast)
{
    g_destroyed = 0;
    ResourceEntry* entry = new ResourceEntryOf<Thing>(new Thing(1));
    {
        ResourceHandle a(entry);
        ResourceHandle b = a;
        EXPECT_EQ(entry->GetRefCount(), 2u);
        ResourceHandle& same = b;
        b = same;
        EXPECT_EQ(entry->GetRefCount(), 2u);
        b = ResourceHandle();
        EXPECT_EQ(entry->GetRefCount(), 1u);
    }
    EXPECT_EQ(g_destroyed, 1); // a loaded entry takes its object along
}

TEST(ResourceManager, NewRandomIdTakesTheHighHalfFirst)
{
    MersenneTwister copy = GetRandomIdGenerator();
    uint64_t high = copy.Next();
    uint64_t low = copy.Next();
    EXPECT_EQ(NewRandomId(), (high << 32) | low);
    MersenneTwister fresh;
    fresh.Seed(633);
    MersenneTwister again;
    again.Seed(633);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fresh.Next(), again.Next());
    }
}
