// Feeds arbitrary bytes to the single-value and list-element readers of stored data: each step takes
// one selector byte (which property, value or element) and reads one value of that property's code.
// Reads must stay inside the data, and a failed read must leave the reader failed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Core/ByteReader.h"
#include "Core/Colour.h"
#include "Core/FloatPair.h"
#include "Core/PropertyRegistrar.h"
#include "Core/PropertyValues.h"
#include "Core/Quaternion.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Core/Vector4.h"

namespace
{
// Lets the input drive the value readers one step at a time. Registration gives the record its
// values and lists and gathers their descriptors in one table; each selector byte picks a
// descriptor from it, and the reader then takes that property's data from the same stream. One
// record serves the whole input, so later steps meet values and list sizes left by earlier ones.
// The first failed read ends the loop.
class ValueRecord : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "value_record");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

// Makes a getter, a setter and a zeroed or default-built field from one line: FUZZ_FIELD(int8_t,
// I8) gives GetI8, SetI8 and m_I8, the names the registration below refers to.
#define FUZZ_FIELD(Type, Name)                                                                             \
    Type Get##Name() const { return m_##Name; }                                                             \
    void Set##Name(const Type& v) { m_##Name = v; }                                                         \
    Type m_##Name{};
    FUZZ_FIELD(bool, Bool)
    FUZZ_FIELD(int8_t, I8)
    FUZZ_FIELD(uint8_t, U8)
    FUZZ_FIELD(int16_t, I16)
    FUZZ_FIELD(uint16_t, U16)
    FUZZ_FIELD(uint32_t, U32)
    FUZZ_FIELD(int32_t, I32)
    FUZZ_FIELD(float, F32)
    FUZZ_FIELD(double, F64)
    FUZZ_FIELD(String, Text)
    FUZZ_FIELD(FloatPair, Pair)
    FUZZ_FIELD(Vector3, Position)
    FUZZ_FIELD(Vector4, Plane)
    FUZZ_FIELD(Quaternion, Rotation)
    FUZZ_FIELD(Vector3, Fog)
    FUZZ_FIELD(Colour, Tint)
    FUZZ_FIELD(uint64_t, Texture)
#undef FUZZ_FIELD

    Vector<bool> bools;
    Vector<int32_t> ints;
    Vector<float> floats;
    Vector<double> doubles;
    Vector<String> texts;
    Vector<FloatPair> pairs;
    Vector<Vector3> positions;
    Vector<Quaternion> rotations;
    Vector<uint64_t> textures;
    Vector<ValueRecord*> children;
};

// Stands in for the loader's reference handling: it counts the references it is given and drops
// them, so no object is looked up and no pointer is set from here.
class CountingFixups : public ReferenceFixupList
{
public:
    void QueueReference(ReflectedObject*, const ReferenceProperty&, uint64_t) override { ++queued; }
    void QueueListReference(ReflectedObject*, const ObjectListProperty&, uint32_t, uint64_t) override { ++queued; }
    uint32_t queued = 0;
};

// Filled by RegisterValueTypes and indexed by the selector. It must not be empty, since the
// selector is reduced modulo its size.
Vector<const PropertyDescriptor*>& Properties()
{
    static Vector<const PropertyDescriptor*> properties;
    return properties;
}

void RegisterValueTypes()
{
    using R = ValueRecord;
    // Fog and position are both Vector3, so fog names its property type outright, which the C++
    // type alone could not tell apart.
    PropertyRegistrar<R>()
        .Value("bool", &R::GetBool, &R::SetBool)
        .Value("i8", &R::GetI8, &R::SetI8)
        .Value("u8", &R::GetU8, &R::SetU8)
        .Value("i16", &R::GetI16, &R::SetI16)
        .Value("u16", &R::GetU16, &R::SetU16)
        .Value("u32", &R::GetU32, &R::SetU32)
        .Value("i32", &R::GetI32, &R::SetI32)
        .Value("f32", &R::GetF32, &R::SetF32)
        .Value("f64", &R::GetF64, &R::SetF64)
        .Value("text", &R::GetText, &R::SetText)
        .Value("pair", &R::GetPair, &R::SetPair)
        .Value("position", &R::GetPosition, &R::SetPosition)
        .Value("plane", &R::GetPlane, &R::SetPlane)
        .Value("rotation", &R::GetRotation, &R::SetRotation)
        .ValueOfType<PropertyType::Colour3>("fog", &R::GetFog, &R::SetFog)
        .Value("tint", &R::GetTint, &R::SetTint)
        .Value("texture", &R::GetTexture, &R::SetTexture)
        .List("bools", &R::bools)
        .List("ints", &R::ints)
        .List("floats", &R::floats)
        .List("doubles", &R::doubles)
        .List("texts", &R::texts)
        .List("pairs", &R::pairs)
        .List("positions", &R::positions)
        .List("rotations", &R::rotations)
        .List("textures", &R::textures)
        .ObjectList("children", &R::children);
    // Runs after the chain above, since the iterator can only find properties that are already
    // registered.
    for (PropertyIterator it(ValueRecord::Descriptor()); !it.AtEnd(); it.Advance())
        Properties().PushBack(it.Current());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Once per process: a second run would also append every descriptor to the table again.
    static const bool registered = (RegisterValueTypes(), true);
    (void)registered;

    ValueRecord record;
    CountingFixups fixups;
    ByteReader reader(data, size);
    uint8_t selector = 0;
    while (reader.ReadByte(selector))
    {
        const PropertyDescriptor* property = Properties()[selector % Properties().Size()];
        bool ok;
        if (property->GetKind() == PropertyKind::Value)
            ok = ReadPropertyValue(&record, *static_cast<const ValueProperty*>(property), reader, &fixups);
        else
        {
            // The cast relies on the registration above, which adds only values and lists.
            const ListProperty& list = *static_cast<const ListProperty*>(property);
            // The element index comes from the selector's high bits; the list is sized to hold it.
            const uint32_t index = selector >> 5;
            // The top three bits give an index from 0 to 7. Selector 163 gives 163 >> 5 = 5, so a
            // shorter list grows to 6 elements; a longer one is left alone.
            if (list.Count(&record) <= index)
                list.Resize(&record, index + 1);
            ok = ReadArrayElement(&record, list, index, reader, &fixups);
        }
        // Only this direction is checked: a read that reports failure must have marked the reader
        // as failed.
        if (!ok && !reader.HasFailed())
            std::abort();
        if (!ok)
            break;
    }
    // The harness creates no child objects, so the raw pointers are cleared before the record and
    // its list are destroyed.
    for (uint32_t i = 0; i < record.children.Size(); ++i)
        record.children[i] = nullptr;
    return 0;
}
