/*
 * Keeps a tree in which each scope owns its children and holds its id, parent and child list in a
 * separate node. Destruction runs from the top down: a scope's content leaves the managers before
 * its children are destroyed. The node pointer is null afterwards, so a second Destroy does
 * nothing, but the getters must no longer be called.
 */
#include "Core/ResourceScope.h"

#include "Core/ResourceManager.h"

ResourceScope::ResourceScope(uint64_t id, ResourceScope* parent) : m_node(new Node{id, parent, {}}) {}

ResourceScope* ResourceScope::Create(uint64_t id)
{
    return new ResourceScope(id, nullptr);
}

ResourceScope::~ResourceScope()
{
    Destroy();
}

uint64_t ResourceScope::GetId() const
{
    return m_node->id;
}

ResourceScope* ResourceScope::GetParent() const
{
    return m_node->parent;
}

bool ResourceScope::HasParent() const
{
    return m_node->parent != nullptr;
}

ResourceScope* ResourceScope::CreateChild(uint64_t id)
{
    ResourceScope* child = new ResourceScope(id, this);
    m_node->children.PushBack(child);
    return child;
}

void ResourceScope::RemoveChild(ResourceScope* child)
{
    for (List<ResourceScope*>::Iterator it = m_node->children.begin(); it != m_node->children.end(); ++it)
    {
        if (*it == child)
        {
            // Unlinked before it is destroyed, so the list never holds a dead child.
            m_node->children.Erase(it);
            child->Destroy();
            delete child;
            return;
        }
    }
}

ResourceScope* ResourceScope::Find(uint64_t id, bool deep) const
{
    for (ResourceScope* child : m_node->children)
    {
        if (child->GetId() == id)
        {
            return child;
        }
        // With children A and B, where A has a child A1, the order is A, A1, B.
        if (deep)
        {
            for (ResourceScope* grandchild : child->m_node->children)
            {
                if (grandchild->GetId() == id)
                {
                    return grandchild;
                }
            }
        }
    }
    return nullptr;
}

void ResourceScope::Destroy()
{
    if (m_node == nullptr)
    {
        return;
    }
    ResourceManagerList::DropScope(m_node->id);
    while (!m_node->children.IsEmpty())
    {
        ResourceScope* child = m_node->children.PopFront();
        child->Destroy();
        delete child;
    }
    delete m_node;
    m_node = nullptr;
}
