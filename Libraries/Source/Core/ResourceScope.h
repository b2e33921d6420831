// A node of the tree of loading scopes: the unit of unloading. Destroying a scope drops everything
// filed under its id (and its children's) from every resource manager.
#pragma once

#include "Core/List.h"

#include <cstdint>

class ResourceScope
{
public:
    // A new root scope: no parent, no children.
    static ResourceScope* Create(uint64_t id);
    // Destroys the scope first when that has not been done.
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

    uint64_t GetId() const;
    ResourceScope* GetParent() const;
    bool HasParent() const;

    // A new scope owned by this one, appended to its children.
    ResourceScope* CreateChild(uint64_t id);
    // Destroys and deletes the first child that is this one; nothing when it is not a child.
    void RemoveChild(ResourceScope* child);
    // The first child with the id; with deep, each child's own children are searched right after it
    // (one level further, no deeper).
    ResourceScope* Find(uint64_t id, bool deep) const;

    // Drops this scope's id from every manager, then destroys and deletes the children in order,
    // then frees the node. The caller deletes the object afterwards.
    void Destroy();

private:
    struct Node
    {
        uint64_t id;
        ResourceScope* parent;
        List<ResourceScope*> children;
    };

    ResourceScope(uint64_t id, ResourceScope* parent);

    Node* m_node;
};
