/*
 * Maps class names to descriptors in one table shared by the whole program. Names are turned into
 * String keys, so lookup compares text and not literal addresses, while the values are plain
 * pointers to descriptors owned elsewhere.
 */
#include "Core/TypeRegistry.h"

#include "Core/HashMap.h"
#include "Core/TypeDescriptor.h"

namespace
{
// Built on first use, so descriptors made during static initialisation find it ready.
HashMap<String, const TypeDescriptor*>& Map()
{
    static HashMap<String, const TypeDescriptor*> map;
    return map;
}
} // namespace

void TypeRegistry::Register(const TypeDescriptor& descriptor)
{
    if (descriptor.GetName() == nullptr)
        return;
    Map().Insert(String(descriptor.GetName()), &descriptor);
}

const TypeDescriptor* TypeRegistry::Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    HashMap<String, const TypeDescriptor*>& map = Map();
    const uint32_t index = map.Find(String(name));
    // Find answers a slot index, and Capacity() stands for absent, so Get is reached only for a
    // name the map holds.
    return index == map.Capacity() ? nullptr : map.Get(String(name));
}

OwnedPtr<RegistryIterator<String, const TypeDescriptor*>> TypeRegistry::CreateIterator()
{
    return OwnedPtr<RegistryIterator<String, const TypeDescriptor*>>(
        new RegistryIterator<String, const TypeDescriptor*>(Map()));
}

unsigned TypeRegistry::Count()
{
    return Map().Count();
}
