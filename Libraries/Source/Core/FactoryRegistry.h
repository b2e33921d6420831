#pragma once

// Class-name hash -> Factory. Exists between Create and Destroy (the Serialisable manager's
// lifetime) and owns its factories.

#include <cstdint>

#include "Core/OwnedPtr.h"
#include "Core/RegistryIterator.h"

class Factory;

class FactoryRegistry
{
public:
    static void Create();
    // Deletes every factory, then the registry.
    static void Destroy();
    static bool Exists();

    // A second factory under the same class hash replaces (and deletes) the first. Without a
    // registry the factory is deleted and false returned.
    static bool Register(OwnedPtr<Factory> factory);
    // Null for a class hash without a factory (or without a registry).
    static const Factory* Find(uint64_t classHash);
    static bool Contains(uint64_t classHash);
    static uint32_t Count();
    // Class hash -> factory, in slot order; null without a registry.
    static OwnedPtr<RegistryIterator<uint64_t, Factory*>> CreateIterator();
};
