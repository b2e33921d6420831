#pragma once

// Class name -> TypeDescriptor of every named reflected class. Descriptors enter it when they are
// built; unnamed classes never do.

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
};
