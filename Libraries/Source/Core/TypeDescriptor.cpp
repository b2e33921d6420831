/*
 * Holds the reflected classes as a chain of parent pointers, each with its own list of properties,
 * and walks that chain ancestors first. Construction also files the descriptor by name.
 * PropertyIterator follows the chain by nesting one iterator per ancestor, and lookup recurses to
 * the parent before it searches its own list, so both agree on the order.
 */
#include "Core/TypeDescriptor.h"

#include "Core/PropertyDescriptor.h"
#include "Core/TypeRegistry.h"

struct TypeDescriptor::Body
{
    const TypeDescriptor* parent;
    const char* name;
    Vector<PropertyDescriptor*> properties;
};

TypeDescriptor::TypeDescriptor(const TypeDescriptor* parent, const char* name)
    : m_body(new Body{parent, name, {}})
{
    // Must come after m_body is built, since Register reads the name through it.
    TypeRegistry::Register(*this);
}

TypeDescriptor::~TypeDescriptor()
{
    for (uint32_t i = 0; i < m_body->properties.Size(); ++i)
        delete m_body->properties[i];
    delete m_body;
}

const char* TypeDescriptor::GetName() const
{
    return m_body->name;
}

const TypeDescriptor* TypeDescriptor::GetParent() const
{
    return m_body->parent;
}

bool TypeDescriptor::IsDerivedFrom(const TypeDescriptor& other) const
{
    for (const TypeDescriptor* p = m_body->parent; p != nullptr; p = p->m_body->parent)
    {
        if (p == &other)
            return true;
    }
    return false;
}

PropertyDescriptor* TypeDescriptor::FindProperty(uint64_t nameHash) const
{
    if (m_body->parent != nullptr)
    {
        if (PropertyDescriptor* found = m_body->parent->FindProperty(nameHash))
            return found;
    }
    const Vector<PropertyDescriptor*>& own = m_body->properties;
    for (uint32_t i = 0; i < own.Size(); ++i)
    {
        if (own[i]->GetName() == nameHash)
            return own[i];
    }
    return nullptr;
}

// Only this class's own list is checked, so a name already held by an ancestor is accepted, though
// FindProperty then still answers the ancestor's. After a refused duplicate the caller's pointer
// is dangling.
bool TypeDescriptor::AddProperty(PropertyDescriptor* property)
{
    if (property == nullptr)
        return false;
    const Vector<PropertyDescriptor*>& own = m_body->properties;
    for (uint32_t i = 0; i < own.Size(); ++i)
    {
        if (own[i]->GetName() == property->GetName())
        {
            delete property;
            return false;
        }
    }
    m_body->properties.PushBack(property);
    return true;
}

OwnedPtr<PropertyIterator> TypeDescriptor::CreatePropertyIterator() const
{
    return OwnedPtr<PropertyIterator>(new PropertyIterator(*this));
}

uint32_t TypeDescriptor::CountProperties() const
{
    return PropertyIterator(*this).Count();
}

const Vector<PropertyDescriptor*>& TypeDescriptor::GetOwnProperties() const
{
    return m_body->properties;
}

PropertyIterator::PropertyIterator(const TypeDescriptor& descriptor)
    : m_descriptor(descriptor), m_properties(descriptor.GetOwnProperties())
{
    if (descriptor.GetParent() != nullptr)
        m_parent = descriptor.GetParent()->CreatePropertyIterator();
}

bool PropertyIterator::AtEnd() const
{
    return !ParentActive() && m_cursor >= m_properties.Size();
}

// With two inherited and three own properties, the first two calls move the parent and the next
// three move m_cursor. Further calls at the end do nothing.
void PropertyIterator::Advance()
{
    if (ParentActive())
        m_parent->Advance();
    else if (m_cursor < m_properties.Size())
        ++m_cursor;
}

PropertyDescriptor* PropertyIterator::Current() const
{
    if (ParentActive())
        return m_parent->Current();
    return m_cursor < m_properties.Size() ? m_properties[m_cursor] : nullptr;
}

uint32_t PropertyIterator::Count() const
{
    // A fresh iterator does the counting, so the total ignores how far this one has moved.
    uint32_t count = 0;
    for (PropertyIterator fresh(m_descriptor); !fresh.AtEnd(); fresh.Advance())
        ++count;
    return count;
}
