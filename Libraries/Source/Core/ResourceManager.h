// Loaded content of one kind, filed under (scope id, group id, resource id). Lookups fall back from
// the requested group to group 0 and then to the parent scope.
#pragma once

#include "Core/HashMap.h"
#include "Core/ResourceEntry.h"

#include <cstdint>

class ResourceScope;

// The resources of one kind in one group of one scope.
class ResourceGroup
{
public:
    ResourceGroup() = default;
    // Unloads every loaded entry (its object is destroyed), then releases the group's references.
    // Entries still referenced elsewhere live on, not loaded.
    virtual ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    // An empty handle when the id is absent.
    virtual ResourceHandle Find(uint64_t resourceId);

    // Files the entry under the id; an entry already there is replaced (its reference released).
    void Store(uint64_t resourceId, const ResourceHandle& handle) { m_entries.Insert(resourceId, handle); }
    // Drops the group's reference to the entry under the id; its object stays.
    void Remove(uint64_t resourceId) { m_entries.Erase(resourceId); }
    // Remove, then destroys the entry's object and drops the caller's reference.
    void Destroy(uint64_t resourceId, ResourceHandle& handle);
    HashMap<uint64_t, ResourceHandle>& GetEntries() { return m_entries; }

protected:
    explicit ResourceGroup(uint32_t capacity) : m_entries(capacity) {}

private:
    HashMap<uint64_t, ResourceHandle> m_entries;
};

// The groups of one scope in one manager.
class ScopeTable
{
public:
    ScopeTable() : m_groups(25) {}
    ~ScopeTable();
    ScopeTable(const ScopeTable&) = delete;
    ScopeTable& operator=(const ScopeTable&) = delete;

    bool Contains(uint64_t groupId) const { return m_groups.Contains(groupId); }
    // Null when absent.
    ResourceGroup* Find(uint64_t groupId) const;
    // Takes ownership; a group already under the id is destroyed.
    void AddGroup(uint64_t groupId, ResourceGroup* group);
    HashMap<uint64_t, ResourceGroup*>& GetGroups() { return m_groups; }

private:
    HashMap<uint64_t, ResourceGroup*> m_groups;
};

class ResourceManager
{
public:
    // Registers in the ResourceManagerList.
    ResourceManager();
    // Leaves the list and destroys every scope table.
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Destroys the scope's table and its groups; nothing when the manager holds no such scope.
    virtual void DropScope(uint64_t scopeId);

    ScopeTable* FindScopeTable(uint64_t scopeId) const;
    bool Contains(uint64_t scopeId, uint64_t groupId) const;
    ScopeTable* GetOrCreateScopeTable(uint64_t scopeId);
    // Both keys must exist (callers test Contains first); null otherwise.
    ResourceGroup* GetGroup(uint64_t scopeId, uint64_t groupId) const;
    // A new empty group of the kind under the ids; returns it.
    ResourceGroup* CreateGroup(uint64_t scopeId, uint64_t groupId);
    // The first loaded match in the order (scope, group), (scope, 0), (parent, group), (parent, 0) ...;
    // when nothing loaded is found, the last result obtained (possibly empty or not loaded).
    ResourceHandle Find(const ResourceScope* scope, uint64_t resourceId, uint64_t groupId) const;

    uint32_t GetScopeCount() const { return m_scopes.Count(); }
    uint32_t GetScopeCapacity() const { return m_scopes.Capacity(); }

protected:
    virtual ResourceGroup* NewGroup() = 0;

private:
    HashMap<uint64_t, ScopeTable*> m_scopes;
};

// Every live manager, in registration order; dropping a scope reaches each of them.
class ResourceManagerList
{
public:
    static void Add(ResourceManager* manager);
    static void Remove(ResourceManager* manager);
    static void DropScope(uint64_t scopeId);
};

// A 64-bit id for a resource made at run time: the generator's first draw is the high half, the
// second the low half.
uint64_t NewRandomId();
