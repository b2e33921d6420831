/*
 * Files counted handles to loaded objects in nested maps: a manager owns its scope tables, a table
 * owns its groups, and a group holds one reference to each entry. Lookups walk these maps and then
 * climb the parent scopes. Managers join a shared list on construction and leave it on
 * destruction, so that one call can drop a scope id from all of them.
 */
#include "Core/ResourceManager.h"

#include "Core/List.h"
#include "Core/MersenneTwister.h"
#include "Core/ResourceScope.h"

namespace
{
// A function-local static, so a manager constructed during static initialisation still finds the
// list built.
List<ResourceManager*>& Managers()
{
    static List<ResourceManager*> managers;
    return managers;
}
} // namespace

ResourceGroup::~ResourceGroup()
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        ResourceEntry* entry = it.Value().GetEntry();
        if (entry != nullptr && entry->IsLoaded())
        {
            entry->Unload();
        }
    }
}

ResourceHandle ResourceGroup::Find(uint64_t resourceId)
{
    // The map reports a missing key as an index equal to its capacity.
    uint32_t index = m_entries.Find(resourceId);
    if (index == m_entries.Capacity())
    {
        return ResourceHandle();
    }
    return m_entries.Get(resourceId);
}

void ResourceGroup::Destroy(uint64_t resourceId, ResourceHandle& handle)
{
    // The caller's handle keeps the entry alive once the group's reference is gone, so the object
    // can still be unloaded. It must therefore be a separate handle, not the map's own slot.
    Remove(resourceId);
    if (handle.IsLoaded())
    {
        handle.GetEntry()->Unload();
    }
    handle.Reset();
}

ScopeTable::~ScopeTable()
{
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it)
    {
        delete it.Value();
    }
}

ResourceGroup* ScopeTable::Find(uint64_t groupId) const
{
    return m_groups.Contains(groupId) ? m_groups.Get(groupId) : nullptr;
}

void ScopeTable::AddGroup(uint64_t groupId, ResourceGroup* group)
{
    // The map holds bare pointers, so overwriting one would leak the old group. Deleting that
    // group also unloads its entries, and handles to them held elsewhere turn not loaded.
    if (m_groups.Contains(groupId))
    {
        delete m_groups.Get(groupId);
    }
    m_groups.Insert(groupId, group);
}

ResourceManager::ResourceManager() : m_scopes(10)
{
    ResourceManagerList::Add(this);
}

ResourceManager::~ResourceManager()
{
    // Leaves the list before the tables go, so that a list-wide DropScope can't reach a manager
    // being torn down.
    ResourceManagerList::Remove(this);
    for (auto it = m_scopes.begin(); it != m_scopes.end(); ++it)
    {
        delete it.Value();
    }
}

void ResourceManager::DropScope(uint64_t scopeId)
{
    if (!m_scopes.Contains(scopeId))
    {
        return;
    }
    ScopeTable* table = m_scopes.Get(scopeId);
    // Out of the map first: unloading an object must not find its own scope half torn down.
    m_scopes.Erase(scopeId);
    delete table;
}

ScopeTable* ResourceManager::FindScopeTable(uint64_t scopeId) const
{
    return m_scopes.Contains(scopeId) ? m_scopes.Get(scopeId) : nullptr;
}

bool ResourceManager::Contains(uint64_t scopeId, uint64_t groupId) const
{
    ScopeTable* table = FindScopeTable(scopeId);
    return table != nullptr && table->Contains(groupId);
}

ScopeTable* ResourceManager::GetOrCreateScopeTable(uint64_t scopeId)
{
    ScopeTable* table = FindScopeTable(scopeId);
    if (table == nullptr)
    {
        table = new ScopeTable;
        m_scopes.Insert(scopeId, table);
    }
    return table;
}

ResourceGroup* ResourceManager::GetGroup(uint64_t scopeId, uint64_t groupId) const
{
    ScopeTable* table = FindScopeTable(scopeId);
    return table != nullptr ? table->Find(groupId) : nullptr;
}

ResourceGroup* ResourceManager::CreateGroup(uint64_t scopeId, uint64_t groupId)
{
    ScopeTable* table = GetOrCreateScopeTable(scopeId);
    ResourceGroup* group = NewGroup();
    // A group already under these ids is destroyed here with its objects, so test Contains first
    // when its content must survive.
    table->AddGroup(groupId, group);
    return group;
}

ResourceHandle ResourceManager::Find(const ResourceScope* scope, uint64_t resourceId, uint64_t groupId) const
{
    ResourceHandle handle;
    // A caller without a scope (a match with no package behind it) finds nothing.
    if (scope == nullptr)
    {
        return handle;
    }
    if (Contains(scope->GetId(), groupId))
    {
        handle = GetGroup(scope->GetId(), groupId)->Find(resourceId);
    }
    // An entry that is found but not loaded counts as a miss. Each further lookup overwrites the
    // handle, so an unloaded entry can give way to an empty result from a later step.
    if (!handle.IsLoaded() && Contains(scope->GetId(), 0))
    {
        handle = GetGroup(scope->GetId(), 0)->Find(resourceId);
    }
    if (!handle.IsLoaded() && scope->HasParent())
    {
        // The parent is searched with the original group id, not 0, and the recursion ends at a
        // scope without a parent.
        handle = Find(scope->GetParent(), resourceId, groupId);
    }
    return handle;
}

void ResourceManagerList::Add(ResourceManager* manager)
{
    Managers().PushBack(manager);
}

void ResourceManagerList::Remove(ResourceManager* manager)
{
    List<ResourceManager*>& managers = Managers();
    for (auto it = managers.begin(); it != managers.end(); ++it)
    {
        if (*it == manager)
        {
            managers.Erase(it);
            // Returning at once matters, since the iterator is not used again after the erase.
            return;
        }
    }
}

void ResourceManagerList::DropScope(uint64_t scopeId)
{
    List<ResourceManager*>& managers = Managers();
    // A manager that drops a scope never adds or removes managers, so the live list is walked.
    for (ResourceManager* manager : managers)
    {
        manager->DropScope(scopeId);
    }
}

uint64_t NewRandomId()
{
    MersenneTwister& generator = GetRandomIdGenerator();
    // Two statements fix the order of the draws, which a single expression would leave
    // unspecified. Draws of 1 and then 2 give 0x0000000100000002.
    uint64_t high = generator.Next();
    uint64_t low = generator.Next();
    return (high << 32) | low;
}
