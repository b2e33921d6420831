#pragma once

// Class name -> TypeDescriptor of every named reflected class. Descriptors enter it when they are
// built; unnamed classes never do.

#include "Core/OwnedPtr.h"
#include "Core/RegistryIterator.h"
#include "Core/String.h"

class TypeDescriptor;

class TypeRegistry
{
public:
    // Nothing for an unnamed descriptor; a second descriptor of the same name replaces the first.
    static void Register(const TypeDescriptor& descriptor);
    // Null for null text or an unknown name.
    static const TypeDescriptor* Find(const char* name);
    // Named descriptors held.
    static unsigned Count();
    // Name -> descriptor, in slot order. Registering while iterating invalidates the iterator.
    static OwnedPtr<RegistryIterator<String, const TypeDescriptor*>> CreateIterator();
};
