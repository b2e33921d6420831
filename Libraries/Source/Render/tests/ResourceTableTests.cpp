// The per-type tables on the engine's resource managers: growth of each table, replacement, the
// find fallbacks and dropping scopes.

#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

namespace
{
// The two managers are global, so they are made and destroyed around each test; otherwise
// capacities and counts would carry over.
class TableFixture : public ::testing::Test
{
protected:
    TableFixture() { CreateGeometryAndTextureManagers(); }
    ~TableFixture() override { DestroyGeometryAndTextureManagers(); }

    // Makes the group on first use, then adds a texture with no back end and handle 0, so no
    // device is needed. The returned handle is a holder besides the table's own.
    static ResourceHandle AddTexture(uint64_t scope, uint64_t group, uint64_t name)
    {
        TextureManager* manager = GetTextureManager();
        if (!manager->Contains(scope, group))
        {
            manager->CreateGroup(scope, group);
        }
        auto* textures = static_cast<TextureGroup*>(manager->GetGroup(scope, group));
        return textures->Add(new Texture(name, nullptr, 0, 1, 1, false));
    }
};

TEST_F(TableFixture, EachTableGrowsByHalfPlusOneWhenMoreThanHalfIsUsed)
{
    // Growth is decided before an insert: if the used slots exceed half the capacity, it becomes
    // capacity + half + 1. At 25 the half is 12, so 13 groups fit and the fourteenth grows the
    // table to 25 + 12 + 1 = 38.
    ScopeTable* scope = GetGeometryManager()->GetOrCreateScopeTable(1);
    EXPECT_EQ(scope->GetGroups().Capacity(), 25u);
    for (uint64_t group = 0; group < 13; ++group)
    {
        GetGeometryManager()->CreateGroup(1, group);
    }
    EXPECT_EQ(scope->GetGroups().Capacity(), 25u);
    GetGeometryManager()->CreateGroup(1, 13);
    EXPECT_EQ(scope->GetGroups().Capacity(), 38u);
    for (uint64_t group = 14; group < 21; ++group)
    {
        GetGeometryManager()->CreateGroup(1, group);
    }
    // At 38 the half is 19, so the twenty-first group, with 20 already in, gives 38 + 19 + 1 = 58.
    EXPECT_EQ(scope->GetGroups().Capacity(), 58u);

    TextureManager* manager = GetTextureManager();
    EXPECT_EQ(manager->GetScopeCapacity(), 10u);
    for (uint64_t id = 1; id <= 6; ++id)
    {
        manager->GetOrCreateScopeTable(id);
    }
    EXPECT_EQ(manager->GetScopeCapacity(), 10u);
    // Six used is more than half of 10, so the seventh scope gives 10 + 5 + 1 = 16.
    manager->GetOrCreateScopeTable(7);
    EXPECT_EQ(manager->GetScopeCapacity(), 16u);

    // A group starts without slots.
    auto* group = static_cast<TextureGroup*>(manager->CreateGroup(1, 0));
    std::vector<uint32_t> capacities = {group->GetEntries().Capacity()};
    for (uint64_t name = 1; name <= 5; ++name)
    {
        group->Add(new Texture(name, nullptr, 0, 1, 1, false));
        capacities.push_back(group->GetEntries().Capacity());
    }
    // The same rule from nothing: 0 + 0 + 1, 1 + 0 + 1, 2 + 1 + 1, 4 + 2 + 1, 7 + 3 + 1.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{0, 1, 2, 4, 7, 11}));
}

TEST_F(TableFixture, AReplacedNameKeepsTheOldHoldersValid)
{
    ResourceHandle old = AddTexture(1, 0, 5);
    ResourceHandle replacement = AddTexture(1, 0, 5);
    ASSERT_TRUE(old.IsLoaded());
    EXPECT_EQ(old.Get<Texture>()->GetName(), 5u);
    // Only this handle is left: the table let go of the old entry when the name was added again.
    EXPECT_EQ(old.GetEntry()->GetRefCount(), 1u);
    ResourceScope* scope = ResourceScope::Create(1);
    EXPECT_EQ(FindTexture(scope, 5, 0).GetEntry(), replacement.GetEntry());
    scope->Destroy();
    delete scope;
    // The scope's group is gone; the replaced entry, held only here, still has its texture.
    EXPECT_TRUE(old.IsLoaded());
    EXPECT_FALSE(replacement.IsLoaded());
}

TEST_F(TableFixture, FindFallsBackToGroupZeroThenToTheParent)
{
    ResourceScope* root = ResourceScope::Create(1);
    ResourceScope* child = root->CreateChild(2);
    ResourceHandle inRoot = AddTexture(1, 0, 42);
    ResourceHandle inChildZero = AddTexture(2, 0, 43);
    // The child's group 7 holds both names only as emptied entries.
    ResourceHandle emptied42 = AddTexture(2, 7, 42);
    ResourceHandle emptied43 = AddTexture(2, 7, 43);
    // The entries stay in group 7 without their textures, so a search that stopped at the first
    // matching name would return an empty one.
    emptied42.GetEntry()->Unload();
    emptied43.GetEntry()->Unload();

    EXPECT_EQ(FindTexture(child, 43, 7).GetEntry(), inChildZero.GetEntry());
    // Neither group 7 nor group 0 of the child has a loaded 42, so the search goes on to the
    // root's group 0.
    EXPECT_EQ(FindTexture(child, 42, 7).GetEntry(), inRoot.GetEntry());
    // The search goes up, never down: 43 lives only in the child.
    EXPECT_TRUE(FindTexture(root, 43, 7).IsEmpty());
    EXPECT_TRUE(FindTexture(child, 99, 7).IsEmpty());
    root->Destroy();
    delete root;
}

TEST_F(TableFixture, DroppingAScopeDestroysItsGroupsAndAnUnknownScopeChangesNothing)
{
    ResourceHandle kept = AddTexture(1, 0, 1);
    ResourceHandle dropped = AddTexture(2, 3, 1);
    TextureManager* manager = GetTextureManager();
    const uint32_t capacity = manager->GetScopeCapacity();
    manager->DropScope(99);
    EXPECT_EQ(manager->GetScopeCount(), 2u);
    EXPECT_EQ(manager->GetScopeCapacity(), capacity);
    EXPECT_TRUE(kept.IsLoaded());
    manager->DropScope(2);
    EXPECT_EQ(manager->GetScopeCount(), 1u);
    EXPECT_FALSE(manager->Contains(2, 3));
    // Holding a handle keeps the entry, not the texture, when the scope is dropped.
    EXPECT_FALSE(dropped.IsLoaded());
    EXPECT_TRUE(kept.IsLoaded());
}

TEST_F(TableFixture, DestroyRemovesTheEntryAndItsObjectButOtherHoldersKeepTheEntry)
{
    ResourceHandle mine = AddTexture(1, 0, 8);
    ResourceHandle other = mine;
    auto* group = GetTextureManager()->GetGroup(1, 0);
    group->Destroy(8, mine);
    EXPECT_TRUE(mine.IsEmpty());
    EXPECT_FALSE(other.IsLoaded());
    // The table and the emptied handle have both let go, leaving this one holder.
    EXPECT_EQ(other.GetEntry()->GetRefCount(), 1u);
    EXPECT_TRUE(group->Find(8).IsEmpty());
}
} // namespace
