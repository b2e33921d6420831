#pragma once

#include "Core/TypeDescriptor.h"

// Common base of every object described by a TypeDescriptor.
//
// A reflected class declares
//     static TypeDescriptor& Descriptor();   // function-local static, parent = Base::Descriptor()
//     TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
// and registers its properties once, in stored order, with a PropertyRegistrar.
class ReflectedObject
{
public:
    virtual ~ReflectedObject() = default;
    // The descriptor of the object's most derived class.
    virtual TypeDescriptor& GetClassDescriptor() const { return Descriptor(); }

    // The root descriptor: no parent, no name; every chain of parents ends here.
    static TypeDescriptor& Descriptor();
};

// The object as a Class when its class is Class or derives from it; null otherwise.
template <class Class>
Class* ReflectedCast(ReflectedObject* object)
{
    if (object == nullptr)
        return nullptr;
    const TypeDescriptor& actual = object->GetClassDescriptor();
    const TypeDescriptor& wanted = Class::Descriptor();
    if (&actual != &wanted && !actual.IsDerivedFrom(wanted))
        return nullptr;
    return static_cast<Class*>(object);
}

template <class Class>
const Class* ReflectedCast(const ReflectedObject* object)
{
    return ReflectedCast<Class>(const_cast<ReflectedObject*>(object));
}
