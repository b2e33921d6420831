#include "Core/ObjectRegistry.h"

#include "Core/HashMap.h"

namespace
{
struct Maps
{
    HashMap<ReflectedObject*, uint64_t> idOf;
    HashMap<uint64_t, ReflectedObject*> objectOf;
};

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
            maps.objectOf.Erase(oldId);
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
    maps.idOf.Erase(object);
    if (maps.objectOf.Contains(id) && maps.objectOf.Get(id) == object)
        maps.objectOf.Erase(id);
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
