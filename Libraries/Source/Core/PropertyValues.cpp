/*
 * Converts property values and list elements between a byte stream and reflected objects. Reading
 * fills a local PropertyValue first and only then calls the property's Load or the list's
 * SetElement, so a malformed value does not reach the object; writing takes the opposite path. Two
 * cases leave it: object references travel as 64-bit ids that are queued for later fix-up, and
 * lists of plain 32-bit values can be copied straight from the reader's buffer. A list must
 * already have its full size before its elements are read. The switches over the type code must
 * agree on storage, field order and size.
 */
#include "Core/PropertyValues.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/ObjectRegistry.h"
#include "Core/PropertyDescriptor.h"

// The returned address is what Get, Load, GetElement and SetElement take as their void pointer, so
// the member's type must match PropertyStorageOf for the code. Colour3 shares vector3Value because
// such a property is backed by a Vector3.
void* PropertyValue::Pointer(PropertyType type)
{
    switch (type)
    {
    case PropertyType::Bool: return &boolValue;
    case PropertyType::Int8: return &int8Value;
    case PropertyType::UInt8: return &uint8Value;
    case PropertyType::Int16: return &int16Value;
    case PropertyType::UInt16: return &uint16Value;
    case PropertyType::UInt32: return &uint32Value;
    case PropertyType::Int32: return &int32Value;
    case PropertyType::Float: return &floatValue;
    case PropertyType::Double: return &doubleValue;
    case PropertyType::String: return &stringValue;
    case PropertyType::FloatPair: return &floatPairValue;
    case PropertyType::Vector3:
    case PropertyType::Colour3: return &vector3Value;
    case PropertyType::Vector4: return &vector4Value;
    case PropertyType::Quaternion: return &quaternionValue;
    case PropertyType::Colour: return &colourValue;
    case PropertyType::ResourceId: return &uint64Value;
    case PropertyType::NoBinaryForm:
    case PropertyType::ObjectReference: break;
    }
    return nullptr;
}

// The caller's array of pointers sets the stream order, independent of the order of the fields in
// the class.
static bool ReadFloats(ByteReader& reader, float* values[], int count)
{
    bool ok = true;
    // The read stands before ok, so every field is attempted even after one has failed; the result
    // is true only if all succeeded.
    for (int i = 0; i < count; ++i)
        ok = reader.ReadFloat(*values[i]) && ok;
    return ok;
}

// Only Quaternion depends on layout. A false result may leave value partly filled, so callers must
// not use it then.
bool ReadValue(ByteReader& reader, PropertyType type, ValueLayout layout, PropertyValue& value)
{
    switch (type)
    {
    case PropertyType::Bool:
    {
        uint8_t byte;
        if (!reader.ReadByte(byte))
            return false;
        // A C++ bool holds only 0 or 1; the writer never stores anything else.
        if (byte > 1)
        {
            // The byte itself was read successfully, so the reader has to be marked failed by
            // hand; otherwise later reads would carry on after a malformed value.
            reader.Fail();
            return false;
        }
        value.boolValue = byte == 1;
        return true;
    }
    case PropertyType::Int8:
    {
        uint8_t byte;
        const bool ok = reader.ReadByte(byte);
        value.int8Value = static_cast<int8_t>(byte);
        return ok;
    }
    case PropertyType::UInt8: return reader.ReadByte(value.uint8Value);
    case PropertyType::Int16:
    {
        uint16_t bits;
        const bool ok = reader.ReadU16(bits);
        // Keeps the bit pattern: the stored bits 0xFFFE become -2. Int8 is handled the same way.
        value.int16Value = static_cast<int16_t>(bits);
        return ok;
    }
    case PropertyType::UInt16: return reader.ReadU16(value.uint16Value);
    case PropertyType::UInt32: return reader.ReadU32(value.uint32Value);
    case PropertyType::Int32: return reader.ReadI32(value.int32Value);
    case PropertyType::Float: return reader.ReadFloat(value.floatValue);
    case PropertyType::Double: return reader.ReadDouble(value.doubleValue);
    case PropertyType::String: return reader.ReadString(value.stringValue);
    case PropertyType::FloatPair:
    {
        FloatPair& p = value.floatPairValue;
        float* fields[] = {&p.first, &p.second};
        return ReadFloats(reader, fields, 2);
    }
    case PropertyType::Vector3:
    case PropertyType::Colour3:
    {
        Vector3& v = value.vector3Value;
        float* fields[] = {&v.x, &v.y, &v.z};
        return ReadFloats(reader, fields, 3);
    }
    case PropertyType::Vector4:
    {
        Vector4& v = value.vector4Value;
        float* fields[] = {&v.x, &v.y, &v.z, &v.w};
        return ReadFloats(reader, fields, 4);
    }
    case PropertyType::Quaternion:
    {
        Quaternion& q = value.quaternionValue;
        // A quaternion with x 0.1, y 0.2, z 0.3 and w 0.9 is stored as 0.1, 0.2, 0.3, 0.9 when
        // single and as 0.9, 0.1, 0.2, 0.3 in a list. WriteValue holds the same two orders, and
        // the two functions must change together.
        float* single[] = {&q.x, &q.y, &q.z, &q.w};
        float* element[] = {&q.w, &q.x, &q.y, &q.z};
        return ReadFloats(reader, layout == ValueLayout::Single ? single : element, 4);
    }
    case PropertyType::Colour:
    {
        Colour& c = value.colourValue;
        float* fields[] = {&c.r, &c.g, &c.b, &c.a};
        return ReadFloats(reader, fields, 4);
    }
    case PropertyType::ResourceId: return reader.ReadUInt64(value.uint64Value);
    case PropertyType::NoBinaryForm:
    case PropertyType::ObjectReference: break;
    }
    // Reached by the codes without a value form and by a number outside the enumeration; both
    // leave the reader failed.
    reader.Fail();
    return false;
}

// Does no check: value must really point at a T, so an enumeration has to arrive here as the
// int32_t that Get stored.
template <class T>
static const T& As(const void* value)
{
    return *static_cast<const T*>(value);
}

void WriteValue(ByteBuffer& buffer, PropertyType type, ValueLayout layout, const void* value)
{
    if (value == nullptr)
        return;
    switch (type)
    {
    // Writes exactly 0 or 1, the only bytes that ReadValue accepts for a bool.
    case PropertyType::Bool: buffer.AppendByte(As<bool>(value) ? 1 : 0); return;
    case PropertyType::Int8: buffer.AppendByte(static_cast<uint8_t>(As<int8_t>(value))); return;
    case PropertyType::UInt8: buffer.AppendByte(As<uint8_t>(value)); return;
    case PropertyType::Int16: buffer.AppendU16(static_cast<uint16_t>(As<int16_t>(value))); return;
    case PropertyType::UInt16: buffer.AppendU16(As<uint16_t>(value)); return;
    case PropertyType::UInt32: buffer.AppendU32(As<uint32_t>(value)); return;
    // The cast keeps the bits, so -1 is written as four bytes of 0xFF and ReadI32 gets it back.
    case PropertyType::Int32: buffer.AppendU32(static_cast<uint32_t>(As<int32_t>(value))); return;
    case PropertyType::Float: buffer.AppendFloat(As<float>(value)); return;
    case PropertyType::Double: buffer.AppendDouble(As<double>(value)); return;
    case PropertyType::String: buffer.AppendString(As<String>(value)); return;
    case PropertyType::FloatPair:
        buffer.AppendFloat(As<FloatPair>(value).first);
        buffer.AppendFloat(As<FloatPair>(value).second);
        return;
    case PropertyType::Vector3:
    case PropertyType::Colour3:
    {
        const Vector3& v = As<Vector3>(value);
        const float order[] = {v.x, v.y, v.z};
        for (float f : order)
            buffer.AppendFloat(f);
        return;
    }
    case PropertyType::Vector4:
    {
        const Vector4& v = As<Vector4>(value);
        const float order[] = {v.x, v.y, v.z, v.w};
        for (float f : order)
            buffer.AppendFloat(f);
        return;
    }
    case PropertyType::Quaternion:
    {
        const Quaternion& q = As<Quaternion>(value);
        const float single[] = {q.x, q.y, q.z, q.w};
        const float element[] = {q.w, q.x, q.y, q.z};
        const float* order = layout == ValueLayout::Single ? single : element;
        for (int i = 0; i < 4; ++i)
            buffer.AppendFloat(order[i]);
        return;
    }
    case PropertyType::Colour:
    {
        const Colour& c = As<Colour>(value);
        const float order[] = {c.r, c.g, c.b, c.a};
        for (float f : order)
            buffer.AppendFloat(f);
        return;
    }
    case PropertyType::ResourceId: buffer.AppendUInt64(As<uint64_t>(value)); return;
    case PropertyType::NoBinaryForm:
    case PropertyType::ObjectReference: return;
    }
}

// These sizes must not exceed what WriteValue can produce, or ReadElementCount would refuse valid
// lists. An object reference counts 8 for its id.
uint32_t MinimumValueSize(PropertyType type)
{
    switch (type)
    {
    case PropertyType::Bool:
    case PropertyType::Int8:
    case PropertyType::UInt8: return 1;
    case PropertyType::Int16:
    case PropertyType::UInt16: return 2;
    case PropertyType::UInt32:
    case PropertyType::Int32:
    case PropertyType::Float: return 4;
    case PropertyType::String: return 5;
    case PropertyType::Double:
    case PropertyType::FloatPair:
    case PropertyType::ResourceId:
    case PropertyType::ObjectReference: return 8;
    case PropertyType::Vector3:
    case PropertyType::Colour3: return 12;
    case PropertyType::Vector4:
    case PropertyType::Quaternion:
    case PropertyType::Colour: return 16;
    case PropertyType::NoBinaryForm: return 0;
    }
    return 0;
}

// With 100 bytes left, a Vector3 list can hold at most 8 elements of 12 bytes, so a count of 9 is
// refused before memory is spent on it. For strings the size is only a lower bound, and a list
// that passes can still run out of bytes later.
bool ReadElementCount(ByteReader& reader, const ListProperty& list, uint32_t& count)
{
    return reader.ReadCount(count, list.GetMaxCount(), MinimumValueSize(list.GetType()));
}

// The fix-up list is unused, as a ValueProperty never holds an object reference.
bool ReadPropertyValue(ReflectedObject* object, const ValueProperty& property, ByteReader& reader,
                       ReferenceFixupList*)
{
    PropertyValue value;
    const PropertyType type = property.GetType();
    // Also stops NoBinaryForm, so Pointer below does not return null.
    if (!ReadValue(reader, type, ValueLayout::Single, value))
        return false;
    // A value that was read but not taken, for instance because the object is of another class,
    // fails the reader too, so the caller sees one kind of failure.
    if (!property.Load(object, value.Pointer(type)))
    {
        reader.Fail();
        return false;
    }
    return true;
}

// Shared by the element reader and writer so that both refuse the same codes. A list of Colour can
// be registered, but its elements are neither read nor written here.
static bool IsStoredElementType(PropertyType type)
{
    return type != PropertyType::NoBinaryForm && type != PropertyType::Colour3 && type != PropertyType::Colour;
}

bool ReadArrayElement(ReflectedObject* object, const ListProperty& list, uint32_t index, ByteReader& reader,
                      ReferenceFixupList* fixups)
{
    const PropertyType type = list.GetType();
    // The index is checked before any byte is consumed. Object lists depend on this, because their
    // branch queues the index without calling SetElement.
    if (!IsStoredElementType(type) || index >= list.Count(object))
    {
        reader.Fail();
        return false;
    }
    if (type == PropertyType::ObjectReference)
    {
        // The object with this id may not have been read yet, so the element keeps its present
        // value until the fix-up. Without a fix-up list the id is still consumed, which keeps the
        // stream in step, and is then dropped.
        uint64_t id;
        if (!reader.ReadUInt64(id))
            return false;
        // The cast relies on the code: PropertyTypeOf never yields ObjectReference, so a list made
        // by PropertyRegistrar::List cannot carry it.
        if (fixups != nullptr)
            fixups->QueueListReference(object, static_cast<const ObjectListProperty&>(list), index, id);
        return true;
    }
    PropertyValue value;
    if (!ReadValue(reader, type, ValueLayout::ListElement, value))
        return false;
    if (!list.SetElement(object, index, value.Pointer(type)))
    {
        reader.Fail();
        return false;
    }
    return true;
}

bool ReadArrayElements(ReflectedObject* object, const ListProperty& list, uint32_t count, ByteReader& reader,
                       ReferenceFixupList* fixups)
{
    const PropertyType type = list.GetType();
    const bool plainWords =
        type == PropertyType::UInt32 || type == PropertyType::Int32 || type == PropertyType::Float;
    // Widened before multiplying, so that a large count does not wrap in 32 bits where size_t is
    // wider.
    const size_t bytes = size_t(count) * 4;
    // CanRead must come before SetStoredElements, which copies from the raw buffer without knowing
    // its length. If either says no, nothing has been consumed and the loop below starts from
    // element 0.
    if (plainWords && reader.CanRead(bytes) &&
        list.SetStoredElements(object, 0, reader.GetData() + reader.GetCursor(), count))
    {
        // The copy did not move the cursor, so the bytes are skipped here.
        return reader.Skip(bytes);
    }
    // Also handles a plain list with too few bytes left: the elements that fit are set and the
    // first missing one fails, so earlier elements stay changed.
    for (uint32_t index = 0; index < count; ++index)
    {
        if (!ReadArrayElement(object, list, index, reader, fixups))
            return false;
    }
    return true;
}

bool WritePropertyValue(const ReflectedObject* object, const ValueProperty& property, ByteBuffer& buffer)
{
    PropertyValue value;
    const PropertyType type = property.GetType();
    void* storage = value.Pointer(type);
    // Null storage means a code without a binary form. Both tests come before the write, so a
    // false result leaves the buffer unchanged.
    if (storage == nullptr || !property.Get(object, storage))
        return false;
    WriteValue(buffer, type, ValueLayout::Single, storage);
    return true;
}

bool WriteArrayElement(const ReflectedObject* object, const ListProperty& list, uint32_t index,
                       ByteBuffer& buffer)
{
    const PropertyType type = list.GetType();
    if (!IsStoredElementType(type))
        return false;
    if (type == PropertyType::ObjectReference)
    {
        ReflectedObject* element = nullptr;
        // Passes the address of a ReflectedObject*, which is the storage type of object list
        // accessors. An index past the end returns false before anything is appended.
        if (!list.GetElement(object, index, &element))
            return false;
        // The id is the object's entry in the ObjectRegistry; a null element is stored as 0.
        buffer.AppendUInt64(ObjectRegistry::FindId(element));
        return true;
    }
    PropertyValue value;
    if (!list.GetElement(object, index, value.Pointer(type)))
        return false;
    // The ListElement layout puts w first in a quaternion, matching ReadArrayElement.
    WriteValue(buffer, type, ValueLayout::ListElement, value.Pointer(type));
    return true;
}
