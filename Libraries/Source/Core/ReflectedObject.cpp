/*
 * Builds the root descriptor on first call, whatever the static initialisation order.
 */
#include "Core/ReflectedObject.h"

TypeDescriptor& ReflectedObject::Descriptor()
{
    static TypeDescriptor root(nullptr, nullptr);
    return root;
}
