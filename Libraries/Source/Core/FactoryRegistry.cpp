/*
 * Holds one process-wide map from class hash to factory, stored as raw pointers that the map's
 * owner functions delete by hand. Create must run before Register can succeed; the lookups accept
 * a missing map and answer null, false or zero. Destroy ends the life of every factory, so
 * pointers obtained from Find must not outlive it.
 */
#include "Core/FactoryRegistry.h"

#include "Core/Factory.h"
#include "Core/HashMap.h"

namespace
{
HashMap<uint64_t, Factory*>* g_factories = nullptr;
}

void FactoryRegistry::Create()
{
    if (g_factories == nullptr)
        g_factories = new HashMap<uint64_t, Factory*>();
}

void FactoryRegistry::Destroy()
{
    if (g_factories == nullptr)
        return;
    // The map holds plain pointers, so deleting it alone would leak the factories.
    for (auto entry : *g_factories)
        delete entry.value;
    delete g_factories;
    g_factories = nullptr;
}

bool FactoryRegistry::Exists()
{
    return g_factories != nullptr;
}

bool FactoryRegistry::Register(OwnedPtr<Factory> factory)
{
    if (g_factories == nullptr || factory.Get() == nullptr)
        return false;
    const uint64_t classHash = factory->GetClassHash();
    // The old factory goes before its pointer is overwritten; anything Find returned earlier for
    // this hash dangles from here on.
    if (g_factories->Contains(classHash))
        delete g_factories->Get(classHash);
    // Detach gives up the OwnedPtr's hold, leaving the map as sole owner.
    g_factories->Insert(classHash, factory.Detach());
    return true;
}

const Factory* FactoryRegistry::Find(uint64_t classHash)
{
    if (g_factories == nullptr || !g_factories->Contains(classHash))
        return nullptr;
    return g_factories->Get(classHash);
}

bool FactoryRegistry::Contains(uint64_t classHash)
{
    return Find(classHash) != nullptr;
}

OwnedPtr<RegistryIterator<uint64_t, Factory*>> FactoryRegistry::CreateIterator()
{
    if (g_factories == nullptr)
        return OwnedPtr<RegistryIterator<uint64_t, Factory*>>();
    return OwnedPtr<RegistryIterator<uint64_t, Factory*>>(new RegistryIterator<uint64_t, Factory*>(*g_factories));
}

uint32_t FactoryRegistry::Count()
{
    return g_factories == nullptr ? 0 : g_factories->Count();
}
