#pragma once

// Reflected object <-> 64-bit id, for objects that have an id (Serialisable objects): they add
// themselves when constructed and remove themselves when destroyed.

#include <cstdint>

#include "Core/OwnedPtr.h"
#include "Core/ReflectedObject.h"
#include "Core/RegistryIterator.h"

class ObjectRegistry
{
public:
    // Enters id -> object, then object -> id (an existing key's value is overwritten). An object
    // already entered under another id loses that entry.
    static void Add(ReflectedObject* object, uint64_t id);
    // Removes the object's pair. The id entry goes only while it still names this object, so a
    // later object added under the same id stays findable when the earlier one is destroyed.
    static void Remove(ReflectedObject* object);
    // Null when the id is unknown.
    static ReflectedObject* FindObject(uint64_t id);
    // 0 when the object is unknown.
    static uint64_t FindId(const ReflectedObject* object);
    // The object under the id when it is a Class or derives from it; null otherwise.
    template <class Class>
    static Class* FindObjectOf(uint64_t id)
    {
        return ReflectedCast<Class>(FindObject(id));
    }
    // Id -> object, in slot order.
    static OwnedPtr<RegistryIterator<uint64_t, ReflectedObject*>> CreateIterator();

    // Slots of the two maps, for tests of their growth.
    static uint32_t GetObjectSlotCount();
    static uint32_t GetIdSlotCount();
    // Slots of both maps that hold an erased mark.
    static uint32_t GetErasedSlotCount();
};
