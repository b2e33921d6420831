#pragma once

// The binary form of single property values and list elements, and the readers that hand them to
// objects. Little-endian, no alignment, no padding. Every reader checks the remaining length and
// the value's form before it touches the object; on a failure the reader is marked failed.

#include <cstdint>

#include "Core/Colour.h"
#include "Core/FloatPair.h"
#include "Core/PropertyType.h"
#include "Core/Quaternion.h"
#include "Core/String.h"
#include "Core/Vector3.h"
#include "Core/Vector4.h"

class ByteBuffer;
class ByteReader;
class ListProperty;
class ObjectListProperty;
class ReferenceProperty;
class ReflectedObject;
class ValueProperty;

// Where readers queue references to objects by id, to be set once every object they may name has
// been read (the Serialisable loader's fix-up).
class ReferenceFixupList
{
public:
    virtual ~ReferenceFixupList() = default;
    virtual void QueueReference(ReflectedObject* object, const ReferenceProperty& property, uint64_t id) = 0;
    virtual void QueueListReference(ReflectedObject* object, const ObjectListProperty& list, uint32_t index,
                                    uint64_t id) = 0;
};

// One value of any code, in the storage type of that code.
struct PropertyValue
{
    bool boolValue = false;
    int8_t int8Value = 0;
    uint8_t uint8Value = 0;
    int16_t int16Value = 0;
    uint16_t uint16Value = 0;
    uint32_t uint32Value = 0;
    int32_t int32Value = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    String stringValue;
    FloatPair floatPairValue;
    Vector3 vector3Value;
    Vector4 vector4Value;
    Quaternion quaternionValue;
    Colour colourValue;
    uint64_t uint64Value = 0;

    // The member that holds a value of the code; null for codes without storage (10, 18).
    void* Pointer(PropertyType type);
    const void* Pointer(PropertyType type) const { return const_cast<PropertyValue*>(this)->Pointer(type); }
};

// How a value or element is laid out in the stream. Quaternions: a single value is x, y, z, w;
// a list element is w, x, y, z.
enum class ValueLayout
{
    Single,
    ListElement,
};

// Reads one value of the code into value. Codes 10 and 18 have no value form and fail; a bool byte
// other than 0 or 1 fails.
bool ReadValue(ByteReader& reader, PropertyType type, ValueLayout layout, PropertyValue& value);
// The writer's counterpart of ReadValue: value points at the storage type of the code (codes 10 and
// 18 write nothing).
void WriteValue(ByteBuffer& buffer, PropertyType type, ValueLayout layout, const void* value);

// Smallest number of bytes one value of the code takes in the stream (5 for a String).
uint32_t MinimumValueSize(PropertyType type);

// Reads a list's stored element count, refusing (before anything is sized) a count above the list's
// limit or one whose elements could not fit in the bytes left.
bool ReadElementCount(ByteReader& reader, const ListProperty& list, uint32_t& count);

// Reads one single value by the property's code and hands it to the property's Load. Handles every
// code but 10 and 18; false when the value does not fit or is malformed (the object is untouched).
bool ReadPropertyValue(ReflectedObject* object, const ValueProperty& property, ByteReader& reader,
                       ReferenceFixupList* fixups);

// Reads one list element by the list's element type into element index (which must exist). Handles
// codes 0 to 9, 11 to 14, 17, and 18 (queued on fixups); 10, 15 and 16 never occur in stored lists
// and fail.
bool ReadArrayElement(ReflectedObject* object, const ListProperty& list, uint32_t index, ByteReader& reader,
                      ReferenceFixupList* fixups);

// ReadArrayElement for elements 0 to count - 1 (which must exist), in order. Lists of plain 32-bit
// values take their elements in one step; the outcome is the same as element by element.
bool ReadArrayElements(ReflectedObject* object, const ListProperty& list, uint32_t count, ByteReader& reader,
                       ReferenceFixupList* fixups);

// Writers mirroring the two readers, for tools that store objects in the same form.
bool WritePropertyValue(const ReflectedObject* object, const ValueProperty& property, ByteBuffer& buffer);
bool WriteArrayElement(const ReflectedObject* object, const ListProperty& list, uint32_t index,
                       ByteBuffer& buffer);
