#include "Core/ObjectRegistry.h"

#include "Core/HashMap.h"

namespace
{
struct Maps
{
    HashMap<ReflectedObject*, uint64_t> idOf;
    HashMap<uint64_t, ReflectedObject*> objectOf;
    // Erasures since each map was last built.
    uint32_t idOfErasures = 0;
    uint32_t objectOfErasures = 0;
};

// An erased entry leaves a mark that lookups probe on past, and the maps grow only with their live
// entries. Objects come and go by whole packages, each time at new addresses, so without this the
// marks would take every unused slot and each lookup would walk the whole table. Once the erasures
// reach half the slots the map is built again, at the same size, from its live entries.
template <typename K, typename V> void EraseAndTidy(HashMap<K, V>& map, const K& key, uint32_t& erasures)
{
    map.Erase(key);
    if (++erasures <= map.Capacity() / 2)
        return;
    HashMap<K, V> rebuilt(map.Capacity());
    for (auto entry : map)
        rebuilt.Insert(entry.key, entry.value);
    map.Swap(rebuilt);
    erasures = 0;
}

// Built on first use: objects with ids may be made during static initialisation.
Maps& Registry()
{
    static Maps maps;
    return maps;
}
} // namespace

void ObjectRegistry::Add(ReflectedObject* object, uint64_t id)
{
    if (object == nullptr)
        return;
    Maps& maps = Registry();
    // An object entered again under a new id leaves no entry behind that would outlive it.
    if (maps.idOf.Contains(object))
    {
        const uint64_t oldId = maps.idOf.Get(object);
        if (oldId != id && maps.objectOf.Contains(oldId) && maps.objectOf.Get(oldId) == object)
            EraseAndTidy(maps.objectOf, oldId, maps.objectOfErasures);
    }
    maps.objectOf.Insert(id, object);
    maps.idOf.Insert(object, id);
}

void ObjectRegistry::Remove(ReflectedObject* object)
{
    Maps& maps = Registry();
    if (!maps.idOf.Contains(object))
        return;
    const uint64_t id = maps.idOf.Get(object);
    EraseAndTidy(maps.idOf, object, maps.idOfErasures);
    if (maps.objectOf.Contains(id) && maps.objectOf.Get(id) == object)
        EraseAndTidy(maps.objectOf, id, maps.objectOfErasures);
}

ReflectedObject* ObjectRegistry::FindObject(uint64_t id)
{
    Maps& maps = Registry();
    return maps.objectOf.Contains(id) ? maps.objectOf.Get(id) : nullptr;
}

uint64_t ObjectRegistry::FindId(const ReflectedObject* object)
{
    Maps& maps = Registry();
    ReflectedObject* key = const_cast<ReflectedObject*>(object);
    return object != nullptr && maps.idOf.Contains(key) ? maps.idOf.Get(key) : 0;
}

OwnedPtr<RegistryIterator<uint64_t, ReflectedObject*>> ObjectRegistry::CreateIterator()
{
    return OwnedPtr<RegistryIterator<uint64_t, ReflectedObject*>>(
        new RegistryIterator<uint64_t, ReflectedObject*>(Registry().objectOf));
}

uint32_t ObjectRegistry::GetObjectSlotCount()
{
    return Registry().idOf.Capacity();
}

uint32_t ObjectRegistry::GetIdSlotCount()
{
    return Registry().objectOf.Capacity();
}

uint32_t ObjectRegistry::GetErasedSlotCount()
{
    return Registry().idOf.CountErasedSlots() + Registry().objectOf.CountErasedSlots();
}
