#include <gtest/gtest.h>

#include <vector>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyValues.h"
#include "ReflectionTestClasses.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Contents(const ByteBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

const ValueProperty& ValueNamed(const char* name)
{
    RegisterTestClasses();
    const PropertyDescriptor* p = TestLeaf::Descriptor().FindProperty(HashText(name));
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), PropertyKind::Value);
    return *static_cast<const ValueProperty*>(p);
}

const ListProperty& ListNamed(const char* name)
{
    RegisterTestClasses();
    const PropertyDescriptor* p = TestLeaf::Descriptor().FindProperty(HashText(name));
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), PropertyKind::List);
    return *static_cast<const ListProperty*>(p);
}

Bytes Floats(std::initializer_list<float> values)
{
    ByteBuffer buffer;
    for (float f : values)
        buffer.AppendFloat(f);
    return Contents(buffer);
}

struct RecordedReference
{
    ReflectedObject* object;
    uint32_t index;
    uint64_t id;
};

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
    EXPECT_EQ(Contents(buffer), (Bytes{4, 0, 0, 0, 0x61, 0x62, 0x63, 0}));

    ByteBuffer empty;
    empty.AppendString(String());
    EXPECT_EQ(Contents(empty), (Bytes{1, 0, 0, 0, 0}));

    ByteBuffer id;
    id.AppendUInt64(0x0000000100000002ull);
    EXPECT_EQ(Contents(id), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(PropertyValues, SingleValuesReadByTheirCode)
{
    TestLeaf leaf;
    {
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
        EXPECT_EQ(reader.GetCursor(), 10u);
        ASSERT_TRUE(ReadPropertyValue(&leaf, ValueNamed("count"), reader, nullptr));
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
    leaf.m_points.Resize(2);
    const Bytes points = Floats({1, 2, 3, 4});
    ByteReader reader(points.data(), points.size());
    const ListProperty& list = ListNamed("points");
    ASSERT_TRUE(ReadArrayElement(&leaf, list, 0, reader, nullptr));
    ASSERT_TRUE(ReadArrayElement(&leaf, list, 1, reader, nullptr));
    EXPECT_EQ(leaf.m_points[1].first, 3.0f);
    EXPECT_TRUE(reader.AtEnd());

    // An element past the list's end is refused without reading.
    ByteReader more(points.data(), points.size());
    EXPECT_FALSE(ReadArrayElement(&leaf, list, 2, more, nullptr));
    EXPECT_TRUE(more.HasFailed());

    leaf.m_children.Resize(1);
    leaf.m_children[0] = nullptr;
    const Bytes id{2, 0, 0, 0, 1, 0, 0, 0};
    ByteReader ids(id.data(), id.size());
    RecordingFixups fixups;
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
    EXPECT_EQ(leaf.m_Rotation.w, 1.0f);
    EXPECT_EQ(leaf.m_Texture, 0u);
}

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

    buffer.Reserve(8);
    EXPECT_EQ(buffer.GetCapacity(), 13u);
    buffer.Reserve(40);
    EXPECT_EQ(buffer.GetCapacity(), 40u);
    EXPECT_EQ(buffer.GetSize(), 13u);
    buffer.AppendByte(9); // fits: no reallocation
    EXPECT_EQ(buffer.GetCapacity(), 40u);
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
    EXPECT_TRUE(fits.ReadCount(count, 3, 4));
    EXPECT_EQ(count, 3u);
    ByteReader overLimit(counted.data(), counted.size());
    EXPECT_FALSE(overLimit.ReadCount(count, 2, 4));
    ByteReader overData(counted.data(), counted.size());
    EXPECT_FALSE(overData.ReadCount(count, 100, 5));
}
