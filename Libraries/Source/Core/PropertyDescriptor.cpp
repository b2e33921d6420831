/*
 * Carries out operations on a list member of a reflected object and tells the owning class what
 * changed. A change goes to the accessor first; once it has succeeded, NotifyChanged runs,
 * followed by the call that names the affected range. Without notifications both are skipped.
 * ObjectListProperty sends object pointers down the same path, so its changes are reported alike.
 */
#include "Core/PropertyDescriptor.h"

#include <utility>

#include "Core/ReflectedObject.h"

// Takes over both helper objects. The accessor is used without a test and must be present, while
// the notifications may be null. The limit is only kept for GetMaxCount; no method here compares a
// length with it.
ListProperty::ListProperty(uint64_t name, PropertyType elementType, OwnedPtr<ListAccessor> accessor,
                           OwnedPtr<ListNotifications> notifications, uint32_t maxCount)
    : PropertyDescriptor(name), m_elementType(elementType), m_accessor(std::move(accessor)),
      m_notifications(std::move(notifications)), m_maxCount(maxCount)
{
}

void ListProperty::NotifyChanged(ReflectedObject* object) const
{
    if (m_notifications.Get() != nullptr)
        m_notifications->Changed(object);
}

uint32_t ListProperty::Count(const ReflectedObject* object) const
{
    return m_accessor->Count(object);
}

bool ListProperty::Resize(ReflectedObject* object, uint32_t n) const
{
    // The old length must be read before the change, as it decides the reported range: 3 to 5
    // reports 2 inserted at 3, 5 to 2 reports 3 erased at 2, and an equal length reports only
    // Changed.
    const uint32_t before = m_accessor->Count(object);
    if (!m_accessor->Resize(object, n))
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
    {
        if (n > before)
            m_notifications->Inserted(object, before, n - before);
        else if (n < before)
            m_notifications->Erased(object, n, before - n);
    }
    return true;
}

bool ListProperty::EraseRange(ReflectedObject* object, uint32_t index, uint32_t count) const
{
    const uint32_t size = m_accessor->Count(object);
    // The subtraction avoids a wrapping index + count: at size 5 and index 4, a count of
    // 4294967295 would add up to 3 and pass, but here it exceeds 1.
    if (index > size || count > size - index)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Later elements move down after each erase, so the index stays the same: two erases at 1
        // in a, b, c, d take b, then c.
        if (!m_accessor->Erase(object, index))
            return false;
    }
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->Erased(object, index, count);
    return true;
}

bool ListProperty::GetElement(const ReflectedObject* object, uint32_t index, void* value) const
{
    return m_accessor->GetElement(object, index, value);
}

bool ListProperty::SetElement(ReflectedObject* object, uint32_t index, const void* value) const
{
    if (!m_accessor->SetElement(object, index, value))
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->ElementsSet(object, index, 1);
    return true;
}

bool ListProperty::SetRange(ReflectedObject* object, uint32_t index, ListIterator& values) const
{
    uint32_t set = 0;
    for (; !values.AtEnd(); values.Advance(), ++set)
    {
        // The first refused element ends the run, yet the call succeeds if at least one was set.
        // Three values at index 2 of a list of 4 set elements 2 and 3, reported together as one
        // range.
        if (!m_accessor->SetElement(object, index + set, values.Current()))
            break;
    }
    if (set == 0)
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->ElementsSet(object, index, set);
    return true;
}

bool ListProperty::PushBack(ReflectedObject* object, const void* value) const
{
    // Before the append, the length is the index the new element will get.
    const uint32_t index = m_accessor->Count(object);
    if (!m_accessor->PushBack(object, value))
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->Inserted(object, index, 1);
    return true;
}

bool ListProperty::Insert(ReflectedObject* object, uint32_t index, const void* value) const
{
    if (!m_accessor->Insert(object, index, value))
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->Inserted(object, index, 1);
    return true;
}

bool ListProperty::InsertRange(ReflectedObject* object, uint32_t index, ListIterator& values) const
{
    uint32_t inserted = 0;
    for (; !values.AtEnd(); values.Advance(), ++inserted)
    {
        // The index advances with each value to keep their order; a fixed one would reverse it.
        if (!m_accessor->Insert(object, index + inserted, values.Current()))
            break;
    }
    if (inserted == 0)
        return false;
    NotifyChanged(object);
    if (m_notifications.Get() != nullptr)
        m_notifications->Inserted(object, index, inserted);
    return true;
}

OwnedPtr<ListIterator> ListProperty::CreateIterator(const ReflectedObject* object) const
{
    return m_accessor->CreateIterator(object);
}

bool ListProperty::SetStoredElements(ReflectedObject* object, uint32_t index, const uint8_t* bytes,
                                     uint32_t count) const
{
    // Notifications are per element; a list that has them goes element by element.
    return m_notifications.Get() == nullptr && m_accessor->SetStoredElements(object, index, bytes, count);
}

ObjectListProperty::ObjectListProperty(uint64_t name, const TypeDescriptor& elementClass,
                                       OwnedPtr<ListAccessor> accessor,
                                       OwnedPtr<ListNotifications> notifications, uint32_t maxCount)
    : ListProperty(name, PropertyType::ObjectReference, std::move(accessor), std::move(notifications),
                   maxCount),
      m_elementClass(elementClass)
{
}

const char* ObjectListProperty::GetElementClassName() const
{
    return m_elementClass.GetName();
}

ReflectedObject* ObjectListProperty::GetElementObject(const ReflectedObject* object, uint32_t index) const
{
    ReflectedObject* element = nullptr;
    // Null can mean a null element or a failed read, such as an index out of range.
    return GetElement(object, index, &element) ? element : nullptr;
}

bool ObjectListProperty::SetElementObject(ReflectedObject* object, uint32_t index,
                                          ReflectedObject* element) const
{
    // Values are passed by pointer to their storage, which here is itself a pointer, hence the
    // address of the parameter.
    return SetElement(object, index, &element);
}

bool ObjectListProperty::PushBackObject(ReflectedObject* object, ReflectedObject* element) const
{
    return PushBack(object, &element);
}

const char* ReferenceProperty::GetTargetClassName() const
{
    return GetTargetDescriptor().GetName();
}
