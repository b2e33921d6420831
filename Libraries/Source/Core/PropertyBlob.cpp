/*
 * Turns a reflected object's properties into bytes and back, guided by its class descriptor. Write
 * counts the entries, then walks the properties once more for each section that has any and names
 * each entry by its hash. Read and IsValid share ParseBlob, which only checks when it has no
 * target and also applies the values when it has one. Read runs it on a copy of the reader first
 * and on the caller's reader second, so checking comes before applying.
 */
#include "Core/PropertyBlob.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyDescriptor.h"
#include "Core/PropertyValues.h"
#include "Core/ReflectedObject.h"

namespace
{
// The one test of which lists a blob carries, used by the counting and the writing pass alike.
const ListProperty* AsBlobList(const PropertyDescriptor* property)
{
    // The kind tells which class the descriptor is, so it has to be tested before the downcast.
    if (property->GetKind() != PropertyKind::List)
        return nullptr;
    const ListProperty* list = static_cast<const ListProperty*>(property);
    return IsBlobWrittenType(list->GetType()) ? list : nullptr;
}

const ValueProperty* AsValue(const PropertyDescriptor* property)
{
    return property->GetKind() == PropertyKind::Value ? static_cast<const ValueProperty*>(property) : nullptr;
}

// Value codes whose bytes a blob holds. The others stand in the value section as a hash alone.
bool HasBlobValue(PropertyType type)
{
    return type <= PropertyType::Float || type == PropertyType::String;
}

// Element types a blob's list section may name: those whose elements the blob reader can read.
bool IsReadableListType(PropertyType type)
{
    return HasBlobValue(type);
}

// Reads (and with a target, applies) one blob. Validation and application run through this same
// code, so what was checked is exactly what is applied.
bool ParseBlob(ByteReader& reader, const TypeDescriptor& descriptor, ReflectedObject* target)
{
    uint32_t valueCount;
    // The smallest entry is the 8-byte hash alone, as some value types add no bytes.
    if (!reader.ReadCount(valueCount, UINT32_MAX, sizeof(uint64_t)))
        return false;
    PropertyValue value;
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        uint64_t hash;
        if (!reader.ReadUInt64(hash))
            return false;
        // Entries are looked up by hash, so their order is free. A property the blob leaves out is
        // not touched, and one named twice is applied twice, the later value last.
        const PropertyDescriptor* found = descriptor.FindProperty(hash);
        const ValueProperty* property = found == nullptr ? nullptr : AsValue(found);
        if (property == nullptr)
        {
            reader.Fail();
            return false;
        }
        const PropertyType type = property->GetType();
        // Write puts down only the hash for such a type; reading a value here would swallow part
        // of the next entry.
        if (!HasBlobValue(type))
            continue;
        if (!ReadValue(reader, type, ValueLayout::Single, value))
            return false;
        if (target != nullptr && !property->Load(target, value.Pointer(type)))
        {
            reader.Fail();
            return false;
        }
    }

    uint32_t listCount;
    // A list entry takes at least 12 bytes: the 8-byte hash and the 4-byte count of an empty list.
    if (!reader.ReadCount(listCount, UINT32_MAX, sizeof(uint64_t) + sizeof(uint32_t)))
        return false;
    for (uint32_t i = 0; i < listCount; ++i)
    {
        uint64_t hash;
        if (!reader.ReadUInt64(hash))
            return false;
        const PropertyDescriptor* found = descriptor.FindProperty(hash);
        const ListProperty* list = nullptr;
        if (found != nullptr && found->GetKind() == PropertyKind::List)
            list = static_cast<const ListProperty*>(found);
        if (list == nullptr || !IsReadableListType(list->GetType()))
        {
            reader.Fail();
            return false;
        }
        const PropertyType type = list->GetType();
        uint32_t count;
        if (!ReadElementCount(reader, *list, count))
            return false;
        // A longer list keeps its further elements.
        if (target != nullptr && list->Count(target) < count && !list->Resize(target, count))
        {
            reader.Fail();
            return false;
        }
        // With a count of 3, an object list of 5 gets elements 0 to 2 replaced and keeps 3 and 4;
        // a list of 2 was first resized to 3.
        for (uint32_t index = 0; index < count; ++index)
        {
            if (!ReadValue(reader, type, ValueLayout::ListElement, value))
                return false;
            if (target != nullptr && !list->SetElement(target, index, value.Pointer(type)))
            {
                reader.Fail();
                return false;
            }
        }
    }
    return true;
}
} // namespace

void PropertyBlob::Write(const ReflectedObject* object, ByteBuffer& buffer)
{
    if (object == nullptr)
        return;
    const TypeDescriptor& descriptor = object->GetClassDescriptor();

    uint32_t valueCount = 0;
    uint32_t listCount = 0;
    // Each count stands ahead of its entries, so it is needed before the first hash is written.
    for (PropertyIterator it(descriptor); !it.AtEnd(); it.Advance())
    {
        valueCount += AsValue(it.Current()) != nullptr ? 1 : 0;
        listCount += AsBlobList(it.Current()) != nullptr ? 1 : 0;
    }

    PropertyValue value;
    buffer.AppendU32(valueCount);
    for (PropertyIterator it(descriptor); valueCount > 0 && !it.AtEnd(); it.Advance())
    {
        const ValueProperty* property = AsValue(it.Current());
        if (property == nullptr)
            continue;
        // The hash is written even for a type without blob bytes, because the property was counted
        // above.
        buffer.AppendUInt64(property->GetName());
        const PropertyType type = property->GetType();
        if (HasBlobValue(type) && property->Get(object, value.Pointer(type)))
            WriteValue(buffer, type, ValueLayout::Single, value.Pointer(type));
    }

    buffer.AppendU32(listCount);
    for (PropertyIterator it(descriptor); listCount > 0 && !it.AtEnd(); it.Advance())
    {
        const ListProperty* list = AsBlobList(it.Current());
        if (list == nullptr)
            continue;
        buffer.AppendUInt64(list->GetName());
        const PropertyType type = list->GetType();
        OwnedPtr<ListIterator> elements = list->CreateIterator(object);
        buffer.AppendU32(elements->Count());
        for (; !elements->AtEnd(); elements->Advance())
            WriteValue(buffer, type, ValueLayout::ListElement, elements->Current());
    }
}

bool PropertyBlob::IsValid(const ByteReader& reader, const TypeDescriptor& descriptor)
{
    // Parsing moves only this copy, so the caller's cursor stays where it is.
    ByteReader scratch = reader;
    return ParseBlob(scratch, descriptor, nullptr);
}

bool PropertyBlob::Read(ByteReader& reader, ReflectedObject* object)
{
    if (object == nullptr)
    {
        reader.Fail();
        return false;
    }
    const TypeDescriptor& descriptor = object->GetClassDescriptor();
    const size_t start = reader.GetCursor();
    ByteReader check = reader;
    if (!ParseBlob(check, descriptor, nullptr))
    {
        reader.Fail();
        return false;
    }
    // This pass moves the caller's own reader. Load, Resize and SetElement run only now and can
    // still refuse, so the cursor has to be put back explicitly.
    if (!ParseBlob(reader, descriptor, object))
    {
        reader.SetCursor(start);
        reader.Fail();
        return false;
    }
    return true;
}
