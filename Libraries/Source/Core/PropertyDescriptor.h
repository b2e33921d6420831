#pragma once

// The four families of property descriptors. Values cross these interfaces as untyped pointers to
// the storage type of the property's code (PropertyStorageOf); the typed helpers check the code first.
// Every operation checks that the object is of the owning class (or derives from it) and does
// nothing for any other object.

#include <cstdint>

#include "Core/OwnedPtr.h"
#include "Core/PropertyType.h"

class ReflectedObject;
class TypeDescriptor;

class PropertyDescriptor
{
public:
    explicit PropertyDescriptor(uint64_t name) : m_name(name) {}
    virtual ~PropertyDescriptor() = default;
    PropertyDescriptor(const PropertyDescriptor&) = delete;
    PropertyDescriptor& operator=(const PropertyDescriptor&) = delete;

    virtual PropertyKind GetKind() const = 0;
    // HashedName of the property's name.
    uint64_t GetName() const { return m_name; }

private:
    uint64_t m_name;
};

// Kind 0: one value read and written through the owning class's getter, setter and loader.
class ValueProperty : public PropertyDescriptor
{
public:
    using PropertyDescriptor::PropertyDescriptor;

    PropertyKind GetKind() const override { return PropertyKind::Value; }
    virtual PropertyType GetType() const = 0;
    // value points at the storage type of GetType(). False when the object is not of the class.
    virtual bool Get(const ReflectedObject* object, void* value) const = 0;
    virtual bool Set(ReflectedObject* object, const void* value) const = 0;
    // What every reader of stored data calls.
    virtual bool Load(ReflectedObject* object, const void* value) const = 0;

    template <class T>
    bool GetValue(const ReflectedObject* object, T& value) const
    {
        static_assert(!std::is_enum_v<T>, "enumerations travel as int32_t");
        return PropertyStorageMatches<T>(GetType()) && Get(object, &value);
    }
    template <class T>
    bool SetValue(ReflectedObject* object, const T& value) const
    {
        static_assert(!std::is_enum_v<T>, "enumerations travel as int32_t");
        return PropertyStorageMatches<T>(GetType()) && Set(object, &value);
    }
    template <class T>
    bool LoadValue(ReflectedObject* object, const T& value) const
    {
        static_assert(!std::is_enum_v<T>, "enumerations travel as int32_t");
        return PropertyStorageMatches<T>(GetType()) && Load(object, &value);
    }
};

// Iterator over a list's elements. Current points at the element's storage value; for an object
// list it points at a ReflectedObject* (the element object).
class ListIterator
{
public:
    virtual ~ListIterator() = default;
    virtual bool AtEnd() const = 0;
    virtual void Advance() = 0;
    virtual const void* Current() const = 0;
    // Elements in the whole list.
    virtual uint32_t Count() const = 0;
};

// Access to one Vector member of a class. Index arguments out of range do nothing (false).
class ListAccessor
{
public:
    virtual ~ListAccessor() = default;
    virtual bool GetElement(const ReflectedObject* object, uint32_t index, void* value) const = 0;
    virtual bool SetElement(ReflectedObject* object, uint32_t index, const void* value) const = 0;
    virtual bool PushBack(ReflectedObject* object, const void* value) const = 0;
    virtual bool Insert(ReflectedObject* object, uint32_t index, const void* value) const = 0;
    virtual uint32_t Count(const ReflectedObject* object) const = 0;
    // Reserves when the capacity is below n, then sets the length to n.
    virtual bool Resize(ReflectedObject* object, uint32_t n) const = 0;
    virtual OwnedPtr<ListIterator> CreateIterator(const ReflectedObject* object) const = 0;
    virtual bool Erase(ReflectedObject* object, uint32_t index) const = 0;
    // Sets count elements from index straight from their stored form (little-endian 4-byte values),
    // for lists whose elements are exactly those values; false, and nothing set, for any other list
    // or a range outside the list. Readers of long number lists use it in place of SetElement.
    virtual bool SetStoredElements(ReflectedObject*, uint32_t, const uint8_t*, uint32_t) const { return false; }
};

// The optional change notifications of a list's owning class. Each is called only for an object of
// that class (or a derived one).
class ListNotifications
{
public:
    virtual ~ListNotifications() = default;
    virtual void Changed(ReflectedObject* object) const = 0;
    virtual void Inserted(ReflectedObject* object, uint32_t index, uint32_t count) const = 0;
    virtual void ElementsSet(ReflectedObject* object, uint32_t index, uint32_t count) const = 0;
    virtual void Erased(ReflectedObject* object, uint32_t index, uint32_t count) const = 0;
};

// Kind 1: a list of values (element types 0, 6, 7, 9, 11 in use) or, as ObjectListProperty, of
// references to reflected objects (type 18).
class ListProperty : public PropertyDescriptor
{
public:
    // Readers of outside data never let a list grow past this many elements unless the registration
    // gives its own limit.
    static constexpr uint32_t kDefaultMaxCount = 1u << 16;

    ListProperty(uint64_t name, PropertyType elementType, OwnedPtr<ListAccessor> accessor,
                 OwnedPtr<ListNotifications> notifications, uint32_t maxCount);

    PropertyKind GetKind() const override { return PropertyKind::List; }
    PropertyType GetType() const { return m_elementType; }
    // The most elements a reader of stored or received data may give the list.
    uint32_t GetMaxCount() const { return m_maxCount; }

    uint32_t Count(const ReflectedObject* object) const;
    bool Resize(ReflectedObject* object, uint32_t n) const;
    // Removes count elements at index; false (and nothing removed) when the range is not inside the list.
    bool EraseRange(ReflectedObject* object, uint32_t index, uint32_t count) const;
    bool GetElement(const ReflectedObject* object, uint32_t index, void* value) const;
    bool SetElement(ReflectedObject* object, uint32_t index, const void* value) const;
    // Sets consecutive elements from index with the iterator's values, as far as the list reaches.
    bool SetRange(ReflectedObject* object, uint32_t index, ListIterator& values) const;
    bool PushBack(ReflectedObject* object, const void* value) const;
    bool Insert(ReflectedObject* object, uint32_t index, const void* value) const;
    bool InsertRange(ReflectedObject* object, uint32_t index, ListIterator& values) const;
    OwnedPtr<ListIterator> CreateIterator(const ReflectedObject* object) const;
    // SetElement for count consecutive elements from their stored bytes, where the list takes them
    // as they stand and has no notifications; false (nothing set) otherwise.
    bool SetStoredElements(ReflectedObject* object, uint32_t index, const uint8_t* bytes, uint32_t count) const;

    template <class T>
    bool GetElementValue(const ReflectedObject* object, uint32_t index, T& value) const
    {
        return StorageMatches<T>() && GetElement(object, index, &value);
    }
    template <class T>
    bool SetElementValue(ReflectedObject* object, uint32_t index, const T& value) const
    {
        return StorageMatches<T>() && SetElement(object, index, &value);
    }
    template <class T>
    bool PushBackValue(ReflectedObject* object, const T& value) const
    {
        return StorageMatches<T>() && PushBack(object, &value);
    }

protected:
    template <class T>
    bool StorageMatches() const
    {
        static_assert(!std::is_enum_v<T>, "enumerations travel as int32_t");
        if (m_elementType == PropertyType::ObjectReference)
            return std::is_same_v<T, ReflectedObject*>;
        return PropertyStorageMatches<T>(m_elementType);
    }

private:
    void NotifyChanged(ReflectedObject* object) const;

    PropertyType m_elementType;
    OwnedPtr<ListAccessor> m_accessor;
    OwnedPtr<ListNotifications> m_notifications;
    uint32_t m_maxCount;
};

// Kind 1, element type 18: a list of references to objects of one element class. Element values are
// ReflectedObject*; an element that is neither of the element class nor derived from it is stored
// as null.
class ObjectListProperty : public ListProperty
{
public:
    ObjectListProperty(uint64_t name, const TypeDescriptor& elementClass, OwnedPtr<ListAccessor> accessor,
                       OwnedPtr<ListNotifications> notifications, uint32_t maxCount);

    const TypeDescriptor& GetElementDescriptor() const { return m_elementClass; }
    const char* GetElementClassName() const;

    ReflectedObject* GetElementObject(const ReflectedObject* object, uint32_t index) const;
    bool SetElementObject(ReflectedObject* object, uint32_t index, ReflectedObject* element) const;
    bool PushBackObject(ReflectedObject* object, ReflectedObject* element) const;

private:
    const TypeDescriptor& m_elementClass;
};

// Kind 2: one reference to another reflected object. A target that is neither of the target class
// nor derived from it is handed over as null.
class ReferenceProperty : public PropertyDescriptor
{
public:
    using PropertyDescriptor::PropertyDescriptor;

    PropertyKind GetKind() const override { return PropertyKind::Reference; }
    virtual ReflectedObject* Get(const ReflectedObject* object) const = 0;
    virtual bool Set(ReflectedObject* object, ReflectedObject* target) const = 0;
    // What the reference fix-up of stored data calls.
    virtual bool Load(ReflectedObject* object, ReflectedObject* target) const = 0;
    virtual const TypeDescriptor& GetTargetDescriptor() const = 0;
    const char* GetTargetClassName() const;
};
