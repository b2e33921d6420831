/*
 * Turns the getters, setters and Vector members of a class into property objects that reach them
 * through untyped pointers. The registrar deduces the value type at compile time, builds a
 * matching template object and hands it to the class's descriptor. At run time that object casts
 * the ReflectedObject it is given to the owning class, and a null result ends the operation before
 * a member is touched. A void pointer passed in must point at the storage type: int32_t for an
 * enumeration, ReflectedObject* for an object list element, otherwise the value type itself.
 */
#pragma once

// Registration of a reflected class's properties. One registrar call per property, in the order the
// stored formats use:
//
//     PropertyRegistrar<Tile>()
//         .Value("layers", &Tile::GetLayers, &Tile::SetLayers)
//         .List("marks", &Tile::m_marks)
//         .Reference("owner", &Tile::GetOwner, &Tile::SetOwner);
//
// The calls append to the class's TypeDescriptor, whose list is the stored order; registering a
// class a second time adds nothing (the names are already there).

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ReflectedObject.h"
#include "Core/Vector.h"

namespace PropertyDetail
{
// The plain type behind a getter: a getter returning const String& gives String. Invoking on a
// non-const Class& lets both const and non-const getters qualify.
template <class Getter, class Class>
using GetterResult = std::remove_cvref_t<std::invoke_result_t<Getter, Class&>>;

// T is the getter's plain type and Storage is what crosses the void pointer. They differ only for
// enumerations, which travel as int32_t so that the generic readers need not know the enumeration.
template <class Class, class T, class Getter, class Setter, class Loader>
class ValuePropertyOf final : public ValueProperty
{
public:
    using Storage = PropertyStorageOf<T>;

    ValuePropertyOf(uint64_t name, PropertyType type, Getter getter, Setter setter, Loader loader)
        : ValueProperty(name), m_type(type), m_getter(getter), m_setter(setter), m_loader(loader)
    {
    }

    PropertyType GetType() const override { return m_type; }

    // Assigns to an existing Storage object, so value must point at a constructed one (a live
    // String, not raw memory), as PropertyValue::Pointer supplies. On false, value is left as it
    // was.
    bool Get(const ReflectedObject* object, void* value) const override
    {
        // The getter may be a non-const member function, so the const of the object is cast away
        // for the call.
        Class* owner = const_cast<Class*>(ReflectedCast<Class>(object));
        if (owner == nullptr || value == nullptr)
            return false;
        *static_cast<Storage*>(value) = static_cast<Storage>((owner->*m_getter)());
        return true;
    }
    bool Set(ReflectedObject* object, const void* value) const override { return Call(object, value, m_setter); }
    bool Load(ReflectedObject* object, const void* value) const override { return Call(object, value, m_loader); }

private:
    // Shared by Set and Load, which differ only in the member function they pass. True means that
    // the function was called; whatever that function returns is ignored.
    template <class Function>
    static bool Call(ReflectedObject* object, const void* value, Function function)
    {
        Class* owner = ReflectedCast<Class>(object);
        if (owner == nullptr || value == nullptr)
            return false;
        // An int32_t does not convert to an enumeration implicitly, so that case needs the cast.
        // Other types are passed on by reference to the caller's storage, without a copy here.
        if constexpr (std::is_enum_v<T>)
            (owner->*function)(static_cast<T>(*static_cast<const Storage*>(value)));
        else
            (owner->*function)(*static_cast<const Storage*>(value));
        return true;
    }

    PropertyType m_type;
    Getter m_getter;
    Setter m_setter;
    // Called instead of the setter when a value comes from a stream, since ReadPropertyValue goes
    // through Load. It is the same function as m_setter unless the registration names a loader of
    // its own.
    Loader m_loader;
};

// Element storage of a Vector member: the value itself, or for an object list a ReflectedObject*.
template <class E>
struct ElementTraits
{
    using Storage = PropertyStorageOf<E>;
    static Storage ToStorage(const E& e) { return static_cast<Storage>(e); }
    static E FromStorage(const Storage& s) { return static_cast<E>(s); }
};

// Converts between T* and ReflectedObject*. A real conversion is needed in both directions,
// because a base pointer may hold a different address from the derived one; a T* slot must
// therefore not be read as a ReflectedObject* slot.
template <class T>
struct ObjectElementTraits
{
    using Storage = ReflectedObject*;
    static Storage ToStorage(T* e) { return e; }
    static T* FromStorage(ReflectedObject* s) { return ReflectedCast<T>(s); }
};

template <class Class, class E, class Traits>
class VectorListIterator final : public ListIterator
{
public:
    explicit VectorListIterator(const Vector<E>* list) : m_list(list) {}

    // Compares with the current size on each call, so the cursor stays in range even if the list
    // shrinks during the walk. A null list counts as empty.
    bool AtEnd() const override { return m_list == nullptr || m_cursor >= m_list->Size(); }
    void Advance() override
    {
        if (!AtEnd())
            ++m_cursor;
    }
    // Returns a pointer to the storage type, or null at the end. When element and storage type
    // agree it points into the Vector itself; otherwise it points at m_current, which the next
    // call to Current overwrites.
    const void* Current() const override
    {
        if (AtEnd())
            return nullptr;
        if constexpr (std::is_same_v<typename Traits::Storage, E>)
            return &(*m_list)[m_cursor];
        else
        {
            m_current = Traits::ToStorage((*m_list)[m_cursor]);
            return &m_current;
        }
    }
    uint32_t Count() const override { return m_list == nullptr ? 0 : m_list->Size(); }

private:
    // Not owned, and null when the object was not of the owning class. The object that holds the
    // list must outlive the iterator.
    const Vector<E>* m_list;
    uint32_t m_cursor = 0;
    // Holds the converted element so that Current has an address to return; mutable because
    // Current is const.
    mutable typename Traits::Storage m_current{};
};

// Works on the member Vector directly, without calling a function of the owning class. Every
// operation finds the list through ListOf first, and one that fails its checks leaves the list
// unchanged.
template <class Class, class E, class Traits>
class VectorListAccessor final : public ListAccessor
{
public:
    using Storage = typename Traits::Storage;

    explicit VectorListAccessor(Vector<E> Class::*member) : m_member(member) {}

    bool GetElement(const ReflectedObject* object, uint32_t index, void* value) const override
    {
        const Vector<E>* list = ListOf(object);
        if (list == nullptr || value == nullptr || index >= list->Size())
            return false;
        *static_cast<Storage*>(value) = Traits::ToStorage((*list)[index]);
        return true;
    }
    bool SetElement(ReflectedObject* object, uint32_t index, const void* value) const override
    {
        Vector<E>* list = ListOf(object);
        if (list == nullptr || value == nullptr || index >= list->Size())
            return false;
        (*list)[index] = Traits::FromStorage(*static_cast<const Storage*>(value));
        return true;
    }
    // FromStorage yields a separate E before the Vector grows, so value may point at an element of
    // this same list, as an iterator's Current can.
    bool PushBack(ReflectedObject* object, const void* value) const override
    {
        Vector<E>* list = ListOf(object);
        if (list == nullptr || value == nullptr)
            return false;
        list->PushBack(Traits::FromStorage(*static_cast<const Storage*>(value)));
        return true;
    }
    // Index may equal the size, which appends. Inserting x at 1 in a, b, c first gives a, b, c, x;
    // the swaps then give a, b, x, c and a, x, b, c.
    bool Insert(ReflectedObject* object, uint32_t index, const void* value) const override
    {
        Vector<E>* list = ListOf(object);
        if (list == nullptr || value == nullptr || index > list->Size())
            return false;
        list->PushBack(Traits::FromStorage(*static_cast<const Storage*>(value)));
        // Rotate the new last element down into place, keeping the others' order.
        for (uint32_t i = list->Size() - 1; i > index; --i)
            std::swap((*list)[i], (*list)[i - 1]);
        return true;
    }
    uint32_t Count(const ReflectedObject* object) const override
    {
        const Vector<E>* list = ListOf(object);
        return list == nullptr ? 0 : list->Size();
    }
    bool Resize(ReflectedObject* object, uint32_t n) const override
    {
        Vector<E>* list = ListOf(object);
        if (list == nullptr)
            return false;
        // Taken before the resize because only elements from here on are new. Growing from 2 to 5
        // clears elements 2, 3 and 4; when the list shrinks the loop below does not run.
        const uint32_t before = static_cast<uint32_t>(list->Size());
        list->Resize(n);
        // Vector leaves new plain elements unset; a list that grows holds zeros (a bool of any other
        // byte would be undefined).
        for (uint32_t i = before; i < n; ++i)
            (*list)[i] = E{};
        return true;
    }
    // An object of another class still gets an iterator, one over a null list that is at its end
    // from the start, so callers need no null check on the result.
    OwnedPtr<ListIterator> CreateIterator(const ReflectedObject* object) const override
    {
        return OwnedPtr<ListIterator>(new VectorListIterator<Class, E, Traits>(ListOf(object)));
    }
    // Bulk path for ReadArrayElements: overwrites existing elements with stored bytes and never
    // grows the list. False also means that this element type or host cannot take raw bytes, in
    // which case the caller goes element by element. A list of an enumeration ends up there, since
    // its storage type is not E.
    bool SetStoredElements(ReflectedObject* object, uint32_t index, const uint8_t* bytes,
                           uint32_t count) const override
    {
        // Plain 32-bit values whose stored bytes are the elements themselves on this host.
        constexpr bool kStoredAsIs = std::endian::native == std::endian::little &&
                                     std::is_same_v<typename Traits::Storage, E> &&
                                     (std::is_same_v<E, int32_t> || std::is_same_v<E, uint32_t> ||
                                      std::is_same_v<E, float>);
        if constexpr (kStoredAsIs)
        {
            Vector<E>* list = ListOf(object);
            // The index is tested first so that the subtraction cannot wrap. With 4 elements,
            // index 3 and count 2, one place is left and the call is refused; index + count is
            // avoided because it could overflow.
            if (list == nullptr || bytes == nullptr || index > list->Size() || count > list->Size() - index)
                return false;
            // An empty Vector may have no buffer, and memcpy requires valid pointers even for zero
            // bytes.
            if (count > 0)
                std::memcpy(list->Begin() + index, bytes, size_t(count) * sizeof(E));
            return true;
        }
        else
        {
            (void)object, (void)index, (void)bytes, (void)count;
            return false;
        }
    }
    // Moves the element to the end by swaps, then drops it, which keeps the others' order: erasing
    // 1 from a, b, c, d gives a, c, b, d, then a, c, d, b, then a, c, d. An empty list fails the
    // index check, so the size never goes below zero.
    bool Erase(ReflectedObject* object, uint32_t index) const override
    {
        Vector<E>* list = ListOf(object);
        if (list == nullptr || index >= list->Size())
            return false;
        for (uint32_t i = index; i + 1 < list->Size(); ++i)
            std::swap((*list)[i], (*list)[i + 1]);
        list->Resize(list->Size() - 1);
        return true;
    }

private:
    // Serves const and non-const callers alike, so it drops const; methods taking a const object
    // must only read through the result. Null means the cast gave no owner.
    Vector<E>* ListOf(const ReflectedObject* object) const
    {
        Class* owner = const_cast<Class*>(ReflectedCast<Class>(object));
        return owner == nullptr ? nullptr : &(owner->*m_member);
    }

    Vector<E> Class::*m_member;
};
} // namespace PropertyDetail

// The optional change notifications of a list: member functions of the owning class.
template <class Class>
struct ListNotificationFunctions
{
    // Each of these pointers may stay null, and that event is then passed over. With all four
    // null, MakeNotifications creates no notification object.
    void (Class::*changed)() = nullptr;
    void (Class::*inserted)(uint32_t index, uint32_t count) = nullptr;
    void (Class::*elementsSet)(uint32_t index, uint32_t count) = nullptr;
    void (Class::*erased)(uint32_t index, uint32_t count) = nullptr;
};

namespace PropertyDetail
{
// Forwards list events to member functions of the owning class; an event without a function, or
// for an object that does not cast to Class, does nothing.
template <class Class>
class ListNotificationsOf final : public ListNotifications
{
public:
    explicit ListNotificationsOf(const ListNotificationFunctions<Class>& functions) : m_functions(functions) {}

    void Changed(ReflectedObject* object) const override
    {
        Class* owner = ReflectedCast<Class>(object);
        if (owner != nullptr && m_functions.changed != nullptr)
            (owner->*m_functions.changed)();
    }
    void Inserted(ReflectedObject* object, uint32_t index, uint32_t count) const override
    {
        Call(object, m_functions.inserted, index, count);
    }
    void ElementsSet(ReflectedObject* object, uint32_t index, uint32_t count) const override
    {
        Call(object, m_functions.elementsSet, index, count);
    }
    void Erased(ReflectedObject* object, uint32_t index, uint32_t count) const override
    {
        Call(object, m_functions.erased, index, count);
    }

private:
    static void Call(ReflectedObject* object, void (Class::*function)(uint32_t, uint32_t), uint32_t index,
                     uint32_t count)
    {
        Class* owner = ReflectedCast<Class>(object);
        if (owner != nullptr && function != nullptr)
            (owner->*function)(index, count);
    }

    // Kept by value, since the struct passed at registration is often a temporary such as the
    // default argument of List.
    ListNotificationFunctions<Class> m_functions;
};

// The reference counterpart of ValuePropertyOf: objects cross as ReflectedObject* and are cast to
// Target before the setter or loader sees them.
template <class Class, class Target, class Getter, class Setter, class Loader>
class ReferencePropertyOf final : public ReferenceProperty
{
public:
    ReferencePropertyOf(uint64_t name, Getter getter, Setter setter, Loader loader)
        : ReferenceProperty(name), m_getter(getter), m_setter(setter), m_loader(loader)
    {
    }

    ReflectedObject* Get(const ReflectedObject* object) const override
    {
        Class* owner = const_cast<Class*>(ReflectedCast<Class>(object));
        if (owner == nullptr)
            return nullptr;
        // Going through a Target* requires the getter to return a pointer that converts to it; the
        // return then converts that to the base class.
        Target* target = (owner->*m_getter)();
        return target;
    }
    bool Set(ReflectedObject* object, ReflectedObject* target) const override
    {
        return Call(object, target, m_setter);
    }
    bool Load(ReflectedObject* object, ReflectedObject* target) const override
    {
        return Call(object, target, m_loader);
    }
    const TypeDescriptor& GetTargetDescriptor() const override { return Target::Descriptor(); }

private:
    // Only the owner is checked. The target goes to the function as the cast gives it, so a setter
    // or loader must accept null, and true says only that it was called.
    template <class Function>
    static bool Call(ReflectedObject* object, ReflectedObject* target, Function function)
    {
        Class* owner = ReflectedCast<Class>(object);
        if (owner == nullptr)
            return false;
        (owner->*function)(ReflectedCast<Target>(target));
        return true;
    }

    Getter m_getter;
    Setter m_setter;
    Loader m_loader;
};
} // namespace PropertyDetail

// A short-lived builder: it keeps no list of its own, and each call returns the registrar so that
// the calls can be chained. The order of the calls matters, because it becomes the stored order.
template <class Class>
class PropertyRegistrar
{
public:
    PropertyRegistrar() : m_descriptor(Class::Descriptor()) {}

    // A single value; the loader is the setter.
    template <class Getter, class Setter>
    PropertyRegistrar& Value(const char* name, Getter getter, Setter setter)
    {
        return Value(name, getter, setter, setter);
    }
    // Takes the code from the getter's type alone, so changing a getter from int32_t to float
    // changes the stored form of the property.
    template <class Getter, class Setter, class Loader>
    PropertyRegistrar& Value(const char* name, Getter getter, Setter setter, Loader loader)
    {
        using T = PropertyDetail::GetterResult<Getter, Class>;
        return ValueOfType<PropertyTypeOf<T>()>(name, getter, setter, loader);
    }
    // A single value with an explicit code where two codes share a layout (15 for a Vector3 colour).
    template <PropertyType Code, class Getter, class Setter>
    PropertyRegistrar& ValueOfType(const char* name, Getter getter, Setter setter)
    {
        return ValueOfType<Code>(name, getter, setter, setter);
    }
    template <PropertyType Code, class Getter, class Setter, class Loader>
    PropertyRegistrar& ValueOfType(const char* name, Getter getter, Setter setter, Loader loader)
    {
        using T = PropertyDetail::GetterResult<Getter, Class>;
        // NoBinaryForm is let through for any type: such a property still works through Get and
        // Set, but ReadValue refuses it. Otherwise the code must be the type's own, or Colour3 for
        // a Vector3.
        static_assert(Code == PropertyType::NoBinaryForm || PropertyStorageMatches<T>(Code),
                      "the value type does not have this code's layout");
        return Add(new PropertyDetail::ValuePropertyOf<Class, T, Getter, Setter, Loader>(
            HashedName(name).Value(), Code, getter, setter, loader));
    }

    // Takes the member itself instead of accessor functions, so the class can learn of changes
    // only through the notifications. maxCount is the limit that ReadElementCount applies to a
    // stored count.
    template <class E>
    PropertyRegistrar& List(const char* name, Vector<E> Class::*member,
                            uint32_t maxCount = ListProperty::kDefaultMaxCount,
                            const ListNotificationFunctions<Class>& notifications = {})
    {
        constexpr PropertyType type = PropertyTypeOf<E>();
        // Pointers have no code of their own and stop here, so a Vector of object pointers has to
        // be registered with ObjectList.
        static_assert(type != PropertyType::NoBinaryForm, "list elements need a binary form");
        using Accessor = PropertyDetail::VectorListAccessor<Class, E, PropertyDetail::ElementTraits<E>>;
        return Add(new ListProperty(HashedName(name).Value(), type, OwnedPtr<ListAccessor>(new Accessor(member)),
                                    MakeNotifications(notifications), maxCount));
    }

    // Stores elements as object ids instead of values, which is why it passes the descriptor of T
    // where List passes a type code.
    template <class T>
    PropertyRegistrar& ObjectList(const char* name, Vector<T*> Class::*member,
                                  uint32_t maxCount = ListProperty::kDefaultMaxCount,
                                  const ListNotificationFunctions<Class>& notifications = {})
    {
        using Accessor = PropertyDetail::VectorListAccessor<Class, T*, PropertyDetail::ObjectElementTraits<T>>;
        return Add(new ObjectListProperty(HashedName(name).Value(), T::Descriptor(),
                                          OwnedPtr<ListAccessor>(new Accessor(member)),
                                          MakeNotifications(notifications), maxCount));
    }

    // A reference to one object of class Target: Target* getter(), setter(Target*).
    template <class Getter, class Setter>
    PropertyRegistrar& Reference(const char* name, Getter getter, Setter setter)
    {
        return Reference(name, getter, setter, setter);
    }
    // A separate loader lets a class treat a reference restored through Load differently from one
    // assigned through Set.
    template <class Getter, class Setter, class Loader>
    PropertyRegistrar& Reference(const char* name, Getter getter, Setter setter, Loader loader)
    {
        using Target = std::remove_pointer_t<PropertyDetail::GetterResult<Getter, Class>>;
        return Add(new PropertyDetail::ReferencePropertyOf<Class, Target, Getter, Setter, Loader>(
            HashedName(name).Value(), getter, setter, loader));
    }

    // False when a property was refused because the class already held its name.
    bool AllAdded() const { return m_allAdded; }

private:
    // Returns an empty pointer when no function is given, so a list without notifications carries
    // no extra object.
    static OwnedPtr<ListNotifications> MakeNotifications(const ListNotificationFunctions<Class>& functions)
    {
        if (functions.changed == nullptr && functions.inserted == nullptr && functions.elementsSet == nullptr &&
            functions.erased == nullptr)
            return OwnedPtr<ListNotifications>();
        return OwnedPtr<ListNotifications>(new PropertyDetail::ListNotificationsOf<Class>(functions));
    }

    PropertyRegistrar& Add(PropertyDescriptor* property)
    {
        // AddProperty has to stand on the left: with m_allAdded first, one refused name would
        // short-circuit the call and every later property would be dropped. As written, a refusal
        // of the second of three still lets the third be added, while the flag stays false.
        m_allAdded = m_descriptor.AddProperty(property) && m_allAdded;
        return *this;
    }

    // The class's own descriptor, held by reference, so the properties remain registered after the
    // registrar is gone.
    TypeDescriptor& m_descriptor;
    bool m_allAdded = true;
};
