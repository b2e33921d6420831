#pragma once

// Descriptor of one reflected class: its parent, its name and its properties in registration order.
// Registration order is the order every stored format uses, ancestors first, so the one list held
// here is the only place that order lives; writers walk it through PropertyIterator.

#include <cstdint>

#include "Core/OwnedPtr.h"
#include "Core/Vector.h"

class PropertyDescriptor;
class PropertyIterator;

class TypeDescriptor
{
public:
    // Registers a named descriptor in the TypeRegistry. The name must outlive the descriptor
    // (class names are literals).
    TypeDescriptor(const TypeDescriptor* parent, const char* name);
    ~TypeDescriptor();
    TypeDescriptor(const TypeDescriptor&) = delete;
    TypeDescriptor& operator=(const TypeDescriptor&) = delete;

    const char* GetName() const;
    const TypeDescriptor* GetParent() const;

    // True when other is a proper ancestor; a descriptor is not derived from itself.
    bool IsDerivedFrom(const TypeDescriptor& other) const;
    // True when this is other or derives from it: the type test callers want.
    bool Is(const TypeDescriptor& other) const { return this == &other || IsDerivedFrom(other); }

    // Ancestors are searched first, so a name in both resolves to the root-most property.
    PropertyDescriptor* FindProperty(uint64_t nameHash) const;

    // Appends the property; the descriptor owns it from then on. A second property with a name hash
    // this class already holds is deleted and refused (false): registering a class twice must not
    // change its stored layout.
    bool AddProperty(PropertyDescriptor* property);

    OwnedPtr<PropertyIterator> CreatePropertyIterator() const;
    // Properties including inherited ones.
    uint32_t CountProperties() const;

    // The class's own properties, in registration order.
    const Vector<PropertyDescriptor*>& GetOwnProperties() const;

private:
    struct Body;
    Body* m_body;
};

// Walks every property of a class, the root-most ancestor's first, each class's in registration order.
class PropertyIterator
{
public:
    explicit PropertyIterator(const TypeDescriptor& descriptor);
    virtual ~PropertyIterator() = default;
    PropertyIterator(const PropertyIterator&) = delete;
    PropertyIterator& operator=(const PropertyIterator&) = delete;

    virtual bool AtEnd() const;
    virtual void Advance();
    // Null at the end.
    virtual PropertyDescriptor* Current() const;
    virtual uint32_t Count() const;

private:
    bool ParentActive() const { return m_parent.Get() != nullptr && !m_parent->AtEnd(); }

    const TypeDescriptor& m_descriptor;
    const Vector<PropertyDescriptor*>& m_properties;
    uint32_t m_cursor = 0;
    OwnedPtr<PropertyIterator> m_parent;
};
