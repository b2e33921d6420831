/*
 * Checks the binary form of reflected property values, both as exact byte images and as round
 * trips through a TestLeaf object. A test looks a property up by name, builds or writes its bytes
 * in a ByteBuffer, and lets a ByteReader feed them back into the object's fields. References are
 * not resolved here: their ids go to a recording fix-up list that the tests inspect. Further tests
 * pin down what the property code relies on, namely how the buffer grows and how a reader that has
 * failed once keeps failing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyValues.h"
#include "ReflectionTestClasses.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies the bytes out so that gtest can compare and print them as a vector, and so that the
// result no longer depends on the buffer's lifetime.
Bytes Contents(const ByteBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Finds a value property by the hash of its name, searching from TestLeaf's descriptor.
// Registration runs on each call, before the lookup, so a test using this helper works alone and
// in whatever order the tests run.
const ValueProperty& ValueNamed(const char* name)
{
    RegisterTestClasses();
    const PropertyDescriptor* p = TestLeaf::Descriptor().FindProperty(HashText(name));
    EXPECT_NE(p, nullptr);
    // The kind is checked because the static_cast below checks nothing itself.
    EXPECT_EQ(p->GetKind(), PropertyKind::Value);
    return *static_cast<const ValueProperty*>(p);
}

// The counterpart of ValueNamed for list properties; the two differ only in the kind they expect
// and the type they cast to.
const ListProperty& ListNamed(const char* name)
{
    RegisterTestClasses();
    const PropertyDescriptor* p = TestLeaf::Descriptor().FindProperty(HashText(name));
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), PropertyKind::List);
    return *static_cast<const ListProperty*>(p);
}

// Builds input or expected bytes with AppendFloat, four bytes for each value in the order given,
// so the tests need not spell out float bit patterns.
Bytes Floats(std::initializer_list<float> values)
{
    ByteBuffer buffer;
    for (float f : values)
        buffer.AppendFloat(f);
    return Contents(buffer);
}

// One queued list element: the object that owns the list, the element's position in it, and the id
// of the object it should point to.
struct RecordedReference
{
    ReflectedObject* object;
    uint32_t index;
    uint64_t id;
};

// Stands in for the real fix-up step by keeping list references for inspection. It resolves
// nothing, so the pointers in the list are not filled in through it. Single references are
// dropped, and the list property is not recorded either, so an entry does not tell which list it
// came from.
class RecordingFixups : public ReferenceFixupList
{
public:
    void QueueReference(ReflectedObject*, const ReferenceProperty&, uint64_t) override {}
    void QueueListReference(ReflectedObject* object, const ObjectListProperty&, uint32_t index,
                            uint64_t id) override
    {
        queued.push_back({object, index, id});
    }
    std::vector<RecordedReference> queued;
};
} // namespace

TEST(PropertyValues, ByteImagesOfValues)
{
    ByteBuffer buffer;
    buffer.AppendString(String("abc"));
    // The count comes first, low byte first, and includes the closing zero: three letters give 4.
    EXPECT_EQ(Contents(buffer), (Bytes{4, 0, 0, 0, 0x61, 0x62, 0x63, 0}));

    ByteBuffer empty;
    empty.AppendString(String());
    // An empty string still stores its closing zero, so its count is 1, not 0.
    EXPECT_EQ(Contents(empty), (Bytes{1, 0, 0, 0, 0}));

    ByteBuffer id;
    id.AppendUInt64(0x0000000100000002ull);
    // A 64-bit id is stored low byte first, so the low half, 2, comes before the high half, 1.
    EXPECT_EQ(Contents(id), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(PropertyValues, SingleValuesReadByTheirCode)
{
    TestLeaf leaf;
    {
        // A single quaternion is stored x first, so w takes the fourth float.
        const Bytes bytes = Floats({1, 2, 3, 4});
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("rotation"), reader, nullptr));
        EXPECT_EQ(leaf.m_Rotation.x, 1.0f);
        EXPECT_EQ(leaf.m_Rotation.y, 2.0f);
        EXPECT_EQ(leaf.m_Rotation.z, 3.0f);
        EXPECT_EQ(leaf.m_Rotation.w, 4.0f);
    }
    {
        const Bytes bytes = Floats({0.5f, 2.0f});
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("range"), reader, nullptr));
        EXPECT_EQ(leaf.m_Range.first, 0.5f);
        EXPECT_EQ(leaf.m_Range.second, 2.0f);
    }
    {
        const Bytes bytes{2, 0, 0, 0, 1, 0, 0, 0};
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("texture"), reader, nullptr));
        EXPECT_EQ(leaf.m_Texture, 0x0000000100000002ull);
    }
    {
        // A count larger than the text: the text ends at its zero, the next value after all n bytes.
        const Bytes bytes{6, 0, 0, 0, 'h', 'i', 0, 'x', 'y', 0, 9, 0, 0, 0};
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("title"), reader, nullptr));
        EXPECT_TRUE(leaf.m_Title == "hi");
        // Four count bytes plus the six that the count announces put the cursor at 10, past the
        // unused 'x', 'y', 0.
        EXPECT_EQ(reader.GetCursor(), 10u);
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("count"), reader, nullptr));
        // The stored number is 9; this property goes through a loader that adds 1000.
        EXPECT_EQ(leaf.m_count, 1009);
    }
    {
        const Bytes bytes = Floats({0.1f, 0.2f, 0.3f});
        ByteReader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("fog"), reader, nullptr));
        EXPECT_EQ(leaf.m_Fog.y, 0.2f);
    }
}

TEST(PropertyValues, QuaternionListElementsAreStoredWFirst)
{
    // Single values are x, y, z, w; list elements w, x, y, z. Both writers mirror their reader.
    const Quaternion q(4, 1, 2, 3);
    ByteBuffer single;
    // The constructor takes w first, so q has w = 4 and x, y, z = 1, 2, 3. The same object
    // therefore gives two different byte orders, and a reader must be told the layout the writer
    // used.
    WriteValue(single, PropertyType::Quaternion, ValueLayout::Single, &q);
    EXPECT_EQ(Contents(single), Floats({1, 2, 3, 4}));
    ByteBuffer element;
    WriteValue(element, PropertyType::Quaternion, ValueLayout::ListElement, &q);
    EXPECT_EQ(Contents(element), Floats({4, 1, 2, 3}));

    PropertyValue value;
    ByteReader reader(element.GetData(), element.GetSize());
    ASSERT_TRUE(ReadValue(reader, PropertyType::Quaternion, ValueLayout::ListElement, value));
    EXPECT_TRUE(Quaternion::Equals(value.quaternionValue, q));
}

TEST(PropertyValues, ArrayElementsAndReferenceFixups)
{
    TestLeaf leaf;
    // The list must have its size before elements are read, since reading an element does not grow
    // it.
    leaf.m_points.Resize(2);
    const Bytes points = Floats({1, 2, 3, 4});
    ByteReader reader(points.data(), points.size());
    const ListProperty& list = ListNamed("points");
    ASSERT_TRUE(ReadArrayElement(&leaf, list, 0, reader, nullptr));
    ASSERT_TRUE(ReadArrayElement(&leaf, list, 1, reader, nullptr));
    EXPECT_EQ(leaf.m_points[1].first, 3.0f);
    // Two pairs of two floats use up all 16 bytes.
    EXPECT_TRUE(reader.AtEnd());

    // An element past the list's end is refused without reading.
    ByteReader more(points.data(), points.size());
    // Index 2 equals the list's size. The fresh reader holds enough bytes for a pair, so only the
    // index can cause the refusal.
    EXPECT_FALSE(ReadArrayElement(&leaf, list, 2, more, nullptr));
    EXPECT_TRUE(more.HasFailed());

    leaf.m_children.Resize(1);
    leaf.m_children[0] = nullptr;
    const Bytes id{2, 0, 0, 0, 1, 0, 0, 0};
    ByteReader ids(id.data(), id.size());
    RecordingFixups fixups;
    // An object element is read as an 8-byte id and handed to the fix-up list with its owner and
    // index, which is what a later step needs to find the slot to fill.
    ASSERT_TRUE(ReadArrayElement(&leaf, ListNamed("children"), 0, ids, &fixups));
    ASSERT_EQ(fixups.queued.size(), 1u);
    EXPECT_EQ(fixups.queued[0].object, &leaf);
    EXPECT_EQ(fixups.queued[0].index, 0u);
    EXPECT_EQ(fixups.queued[0].id, 0x0000000100000002ull);
}

TEST(PropertyValues, MalformedValuesFailWithoutTouchingTheObject)
{
    struct Case
    {
        const char* property;
        Bytes bytes;
    };
    // In order: no byte at all; a flag that is neither 0 nor 1; three bytes of a four-byte number;
    // text without a closing zero; a count of 0, which leaves no room for that zero; a count of 9
    // with one byte left; one float of four; seven bytes of an eight-byte id; and a property
    // refused even with four bytes at hand.
    const Case cases[] = {
        {"flag", {}},
        {"flag", {2}},
        {"count", {1, 2, 3}},
        {"title", {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"title", {0, 0, 0, 0}},
        {"title", {9, 0, 0, 0, 0}},
        {"rotation", {0, 0, 128, 63}},
        {"texture", {1, 2, 3, 4, 5, 6, 7}},
        {"opaque", {1, 2, 3, 4}},
    };
    // One object serves all the cases, so the checks after the loop catch a stray write by
    // whichever case made it. Title and count get values of their own first, so that a reset to
    // the default would show as well.
    TestLeaf leaf;
    leaf.m_Title = String("kept");
    leaf.m_count = 3;
    for (const Case& c : cases)
    {
        ByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(ReadPropertyValue(&leaf, ValueNamed(c.property), reader, nullptr)) << c.property;
        EXPECT_TRUE(reader.HasFailed()) << c.property;
    }
    EXPECT_FALSE(leaf.m_flag);
    EXPECT_EQ(leaf.m_count, 3);
    EXPECT_TRUE(leaf.m_Title == "kept");
    // Rotation and texture were not set above, so these are the values a new TestLeaf starts with.
    EXPECT_EQ(leaf.m_Rotation.w, 1.0f);
    EXPECT_EQ(leaf.m_Texture, 0u);
}

// Capacity follows the size without slack: 0, then 1, then 1 + 4 = 5, then 5 + 8 = 13. Code that
// appends a lot should call Reserve first to avoid a reallocation on each append.
TEST(ByteBuffer, GrowsToExactlyTheNeededSize)
{
    ByteBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    buffer.AppendByte(1);
    EXPECT_EQ(buffer.GetCapacity(), 1u);
    buffer.AppendU32(0x04030201);
    EXPECT_EQ(buffer.GetCapacity(), 5u);
    buffer.AppendUInt64(0);
    EXPECT_EQ(buffer.GetCapacity(), 13u);

    // Reserving less than the present capacity changes nothing; a larger request raises the
    // capacity but leaves the size at 13.
    buffer.Reserve(8);
    EXPECT_EQ(buffer.GetCapacity(), 13u);
    buffer.Reserve(40);
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    EXPECT_EQ(buffer.GetSize(), 13u);
    buffer.AppendByte(9); // fits: no reallocation
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    // The first 1 is the single byte; 1, 2, 3, 4 is the word stored low byte first. Both survived
    // the reallocations.
    EXPECT_EQ((Bytes(buffer.GetData(), buffer.GetData() + 5)), (Bytes{1, 1, 2, 3, 4}));
    buffer.SetSize(2);
    EXPECT_EQ(buffer.GetSize(), 2u);
}

TEST(ByteReader, ReadsThatDoNotFitFailAndStayFailed)
{
    const Bytes bytes{1, 2, 3, 4, 5, 6};
    ByteReader reader(bytes.data(), bytes.size());
    uint32_t word = 0;
    EXPECT_TRUE(reader.ReadU32(word));
    EXPECT_EQ(word, 0x04030201u);
    // Starts at 7 to show that a failed read sets its output to zero. Two bytes are left where
    // eight are needed, and the cursor stays at 4.
    uint64_t wide = 7;
    EXPECT_FALSE(reader.ReadUInt64(wide));
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(reader.GetCursor(), 4u);
    uint8_t byte = 0;
    EXPECT_FALSE(reader.ReadByte(byte)); // would fit, but the reader has failed
    EXPECT_TRUE(reader.HasFailed());

    // Counts are checked against the caller's limit and the bytes left before anything is sized.
    const Bytes counted{3, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t count = 0;
    ByteReader fits(counted.data(), counted.size());
    // The arguments after the output are the highest count allowed and the bytes per element.
    // After the count 12 bytes remain, so 3 elements of 4 bytes just fit, and 3 just meets the
    // limit.
    EXPECT_TRUE(fits.ReadCount(count, 3, 4));
    EXPECT_EQ(count, 3u);
    ByteReader overLimit(counted.data(), counted.size());
    // Fails on the limit alone, as 3 is more than 2.
    EXPECT_FALSE(overLimit.ReadCount(count, 2, 4));
    ByteReader overData(counted.data(), counted.size());
    // Fails on the data alone: 3 elements of 5 bytes need 15, and 12 remain.
    EXPECT_FALSE(overData.ReadCount(count, 100, 5));
}

TEST(PropertyValues, RecordFormRoundTripOfEveryTypeThroughThreeLevels)
{
    // What the package writer stores of an object and the Serialisable reader takes back: every value
    // code with a binary form and every stored list element type, ancestors' properties included.
    RegisterTestClasses();
    // Constructed with the id that the children list should store in place of the pointer.
    TestLeaf partner(0x5151);
    TestLeaf source;
    source.m_flag = true;
    source.m_count = -42;
    source.m_names.PushBack(String("north"));
    source.m_names.PushBack(String(""));
    source.m_I8 = -5;
    source.m_U8 = 200;
    source.m_I16 = -30000;
    source.m_U16 = 60000;
    source.m_U32 = 0xDEADBEEF;
    source.m_Mode = TestMode::Busy;
    source.m_Ratio = 0.25f;
    source.m_Precise = 3.5;
    source.m_Title = String("Vellmoor");
    source.m_Range = FloatPair{0.5f, 2.0f};
    source.m_Position = Vector3(1, 2, 3);
    source.m_Plane = Vector4(4, 5, 6, 7);
    source.m_Rotation = Quaternion(0.1f, 0.2f, 0.3f, 0.4f);
    source.m_Fog = Vector3(0.5f, 0.6f, 0.7f);
    source.m_Tint = Colour(0.8f, 0.9f, 1.0f, 0.25f);
    source.m_Texture = 0x0123456789ABCDEFull;
    source.m_flags.PushBack(false);
    source.m_flags.PushBack(true);
    source.m_ids.PushBack(7u);
    source.m_values.PushBack(5);
    source.m_values.PushBack(-6);
    source.m_weights.PushBack(1.5f);
    source.m_points.PushBack(FloatPair{1, 2});
    source.m_points.PushBack(FloatPair{3, 4});
    source.m_children.PushBack(&partner);
    source.m_children.PushBack(nullptr);

    ByteBuffer buffer;
    // The stream carries no names or type codes, so the reading loop must visit the same
    // properties in the same order; this list keeps that order.
    std::vector<const PropertyDescriptor*> written;
    for (PropertyIterator it(TestLeaf::Descriptor()); !it.AtEnd(); it.Advance())
    {
        const PropertyDescriptor* property = it.Current();
        if (property->GetKind() == PropertyKind::Value)
        {
            const auto* value = static_cast<const ValueProperty*>(property);
            if (value->GetType() == PropertyType::NoBinaryForm)
            {
                // The refusal must leave the buffer unchanged, since nothing is recorded for the
                // reader to skip.
                EXPECT_FALSE(WritePropertyValue(&source, *value, buffer));
                continue;
            }
            ASSERT_TRUE(WritePropertyValue(&source, *value, buffer)) << uint32_t(value->GetType());
            written.push_back(property);
        }
        else if (property->GetKind() == PropertyKind::List)
        {
            const auto* list = static_cast<const ListProperty*>(property);
            const uint32_t count = list->Count(&source);
            // A list is stored as a 32-bit count followed by its elements, the form
            // ReadElementCount expects below.
            buffer.AppendU32(count);
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_TRUE(WriteArrayElement(&source, *list, i, buffer)) << uint32_t(list->GetType());
            written.push_back(property);
        }
    }
    // 18 values and 7 lists, matching the fields filled above. A stored property added to the test
    // classes changes this number and needs a value and a check here too.
    ASSERT_EQ(written.size(), 18u + 7u);

    TestLeaf copy;
    RecordingFixups fixups;
    const Bytes bytes = Contents(buffer);
    ByteReader reader(bytes.data(), bytes.size());
    for (const PropertyDescriptor* property : written)
    {
        if (property->GetKind() == PropertyKind::Value)
        {
            ASSERT_TRUE(ReadPropertyValue(&copy, *static_cast<const ValueProperty*>(property), reader, &fixups));
            continue;
        }
        const auto* list = static_cast<const ListProperty*>(property);
        uint32_t count = 0;
        ASSERT_TRUE(ReadElementCount(reader, *list, count));
        // Sizing comes between the count and the elements, because ReadArrayElement refuses an
        // index past the list's end.
        ASSERT_TRUE(list->Resize(&copy, count));
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(ReadArrayElement(&copy, *list, i, reader, &fixups)) << uint32_t(list->GetType());
    }
    // Reaching the end exactly shows that each read took as many bytes as its write produced.
    EXPECT_TRUE(reader.AtEnd());

    EXPECT_TRUE(copy.m_flag);
    EXPECT_EQ(copy.m_count, -42 + 1000); // through the loader
    EXPECT_EQ(copy.m_I8, -5);
    EXPECT_EQ(copy.m_U8, 200);
    EXPECT_EQ(copy.m_I16, -30000);
    EXPECT_EQ(copy.m_U16, 60000);
    EXPECT_EQ(copy.m_U32, 0xDEADBEEFu);
    EXPECT_EQ(copy.m_Mode, TestMode::Busy);
    EXPECT_EQ(copy.m_Ratio, 0.25f);
    EXPECT_EQ(copy.m_Precise, 3.5);
    EXPECT_TRUE(copy.m_Title == "Vellmoor");
    EXPECT_EQ(copy.m_Range.first, 0.5f);
    EXPECT_EQ(copy.m_Range.second, 2.0f);
    EXPECT_TRUE(Vector3::Equals(copy.m_Position, source.m_Position));
    EXPECT_TRUE(Vector4::Equals(copy.m_Plane, source.m_Plane));
    EXPECT_TRUE(Quaternion::Equals(copy.m_Rotation, source.m_Rotation));
    EXPECT_TRUE(Vector3::Equals(copy.m_Fog, source.m_Fog));
    EXPECT_EQ(copy.m_Tint.r, 0.8f);
    EXPECT_EQ(copy.m_Tint.a, 0.25f);
    EXPECT_EQ(copy.m_Texture, 0x0123456789ABCDEFull);
    ASSERT_EQ(copy.m_names.Size(), 2u);
    EXPECT_TRUE(copy.m_names[0] == "north");
    EXPECT_TRUE(copy.m_names[1] == "");
    ASSERT_EQ(copy.m_flags.Size(), 2u);
    EXPECT_FALSE(copy.m_flags[0]);
    EXPECT_TRUE(copy.m_flags[1]);
    ASSERT_EQ(copy.m_ids.Size(), 1u);
    EXPECT_EQ(copy.m_ids[0], 7u);
    ASSERT_EQ(copy.m_values.Size(), 2u);
    EXPECT_EQ(copy.m_values[1], -6);
    ASSERT_EQ(copy.m_weights.Size(), 1u);
    EXPECT_EQ(copy.m_weights[0], 1.5f);
    ASSERT_EQ(copy.m_points.Size(), 2u);
    EXPECT_EQ(copy.m_points[1].first, 3.0f);
    EXPECT_EQ(copy.m_points[1].second, 4.0f);
    // Object list elements travel as ids, queued for the fix-up; a null element as id 0.
    ASSERT_EQ(copy.m_children.Size(), 2u);
    ASSERT_EQ(fixups.queued.size(), 2u);
    EXPECT_EQ(fixups.queued[0].id, 0x5151u);
    EXPECT_EQ(fixups.queued[1].index, 1u);
    EXPECT_EQ(fixups.queued[1].id, 0u);
}
