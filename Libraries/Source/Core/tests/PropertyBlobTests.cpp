/*
 * Checks PropertyBlob from both sides: objects are written and compared with hand-built bytes, and
 * hand-built bytes are read back into objects. A blob is two sections, values and then lists, each
 * opening with a 32-bit count and naming its entries by hash. Small local classes keep the byte
 * images short, while TestLeaf covers the range of property types. The rejection tests write the
 * target before and after a failed read and compare the two blobs, so a half-applied read shows
 * up. Classes must be registered before their objects are written or read, which is why tests
 * start with a register call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "Core/PropertyValues.h"
#include "ReflectionTestClasses.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Registers no properties, which leaves just the two section counts in its blob. The descriptor is
// a function-local static, so the parent's descriptor is obtained before this one is constructed.
class EmptyClass : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
};

class OneBool : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    bool Get() const { return value; }
    void Set(bool v) { value = v; }
    bool value = false;
};

class IntList : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    Vector<int32_t> values;
};

// Several tests call this within one process, so registration has to bear being repeated.
void RegisterSmallClasses()
{
    PropertyRegistrar<OneBool>().Value("enabled", &OneBool::Get, &OneBool::Set);
    PropertyRegistrar<IntList>().List("values", &IntList::values);
}

// Copies the bytes out, because the buffer and its storage end with this function.
Bytes WriteBlob(const ReflectedObject& object)
{
    ByteBuffer buffer;
    PropertyBlob::Write(&object, buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

void AppendU32(Bytes& bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendU64(Bytes& bytes, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendHash(Bytes& bytes, const char* name)
{
    AppendU64(bytes, HashText(name));
}

// Reads bytes into object through a reader over exactly those bytes (so ASan sees any overrun).
bool ReadBlob(const Bytes& bytes, ReflectedObject& object, ByteReader* out = nullptr)
{
    uint8_t* copy = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    ByteReader reader(copy, bytes.size());
    const bool ok = PropertyBlob::Read(reader, &object);
    if (out != nullptr)
        *out = reader; // for its cursor and failure flag only; the bytes are freed below
    delete[] copy;
    return ok;
}

// The name hashes of a TestLeaf blob's entries in stored order.
std::vector<uint64_t> StoredOrder(const Bytes& blob)
{
    // Walks the blob with its own small parser instead of PropertyBlob::Read, so the order seen is
    // that of the stored bytes and not of the reader's work.
    std::vector<uint64_t> order;
    ByteReader reader(blob.data(), blob.size());
    PropertyValue value;
    for (int section = 0; section < 2; ++section)
    {
        uint32_t entries = 0;
        reader.ReadU32(entries);
        for (uint32_t i = 0; i < entries && !reader.HasFailed(); ++i)
        {
            uint64_t hash = 0;
            reader.ReadUInt64(hash);
            order.push_back(hash);
            // An entry holds a hash but no length, so the property's type is needed to step over
            // its data. After an unknown hash the next entry cannot be located, and the walk
            // stops.
            const PropertyDescriptor* property = TestLeaf::Descriptor().FindProperty(hash);
            if (property == nullptr)
                return order;
            if (section == 0)
            {
                const PropertyType type = static_cast<const ValueProperty*>(property)->GetType();
                // Other types have nothing after their hash, and reading a value for them would
                // eat into the next entry. The comparison relies on the enum listing the carried
                // numeric types up to Float.
                if (type <= PropertyType::Float || type == PropertyType::String)
                    ReadValue(reader, type, ValueLayout::Single, value);
                continue;
            }
            uint32_t count = 0;
            reader.ReadU32(count);
            for (uint32_t e = 0; e < count; ++e)
                ReadValue(reader, static_cast<const ListProperty*>(property)->GetType(), ValueLayout::ListElement,
                          value);
        }
    }
    return order;
}

// Picks values that differ from a fresh object's, so that a property that was not carried over can
// be told from one that was. Numbers such as 200, 60000 and -30000 would change if read with the
// wrong width or sign. Types that a blob leaves out are filled too, so a test can show that they
// stay behind. The references are not set here, as they need objects that outlive the call.
void FillLeaf(TestLeaf& leaf)
{
    leaf.m_flag = true;
    leaf.m_count = -42;
    leaf.m_names.PushBack(String("north"));
    leaf.m_names.PushBack(String(""));
    leaf.m_I8 = -5;
    leaf.m_U8 = 200;
    leaf.m_I16 = -30000;
    leaf.m_U16 = 60000;
    leaf.m_U32 = 0xDEADBEEF;
    leaf.m_Mode = TestMode::Busy;
    leaf.m_Ratio = 0.25f;
    leaf.m_Precise = 3.5;
    leaf.m_Title = String("Vellmoor");
    leaf.m_Opaque.secret = 9;
    leaf.m_Range = FloatPair{0.5f, 2.0f};
    leaf.m_Position = Vector3(1, 2, 3);
    leaf.m_Plane = Vector4(4, 5, 6, 7);
    leaf.m_Rotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    leaf.m_Fog = Vector3(0.1f, 0.2f, 0.3f);
    leaf.m_Tint = Colour(1, 0, 0, 1);
    leaf.m_Texture = 0x0123456789ABCDEFull;
    leaf.m_flags.PushBack(true);
    leaf.m_flags.PushBack(false);
    leaf.m_ids.PushBack(7u);
    leaf.m_values.PushBack(5);
    leaf.m_values.PushBack(-6);
    leaf.m_weights.PushBack(1.5f);
    leaf.m_points.PushBack(FloatPair{1, 2});
}
} // namespace

TEST(PropertyBlob, ByteImagesOfSmallObjects)
{
    RegisterSmallClasses();

    EmptyClass empty;
    // Two zero counts of four bytes each, with no entries.
    EXPECT_EQ(WriteBlob(empty), Bytes(8, 0));

    OneBool one;
    one.value = true;
    Bytes expected;
    AppendU32(expected, 1);
    AppendHash(expected, "enabled");
    expected.push_back(1);
    AppendU32(expected, 0);
    // 4 for the value count, 8 for the hash, 1 for the bool and 4 for the empty list section.
    ASSERT_EQ(expected.size(), 17u);
    EXPECT_EQ(WriteBlob(one), expected);

    IntList list;
    list.values.PushBack(5);
    list.values.PushBack(6);
    list.values.PushBack(7);
    expected.clear();
    AppendU32(expected, 0);
    AppendU32(expected, 1);
    AppendHash(expected, "values");
    // An element count of 3, then 5, 6 and 7 as 32-bit numbers, low byte first.
    const uint8_t tail[] = {3, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0};
    expected.insert(expected.end(), tail, tail + sizeof tail);
    EXPECT_EQ(WriteBlob(list), expected);

    // And back: the image reads into fresh objects.
    OneBool oneBack;
    ASSERT_TRUE(ReadBlob(WriteBlob(one), oneBack));
    EXPECT_TRUE(oneBack.value);
    IntList listBack;
    ASSERT_TRUE(ReadBlob(expected, listBack));
    ASSERT_EQ(listBack.values.Size(), 3u);
    EXPECT_EQ(listBack.values[2], 7);
    EmptyClass emptyBack;
    EXPECT_TRUE(ReadBlob(Bytes(8, 0), emptyBack));
}

// The blob carries two elements for a list of five. Reading overwrites positions 0 and 1 and does
// not shrink the list, so 12, 13 and 14 remain. Code that needs an exact copy must start from an
// empty list.
TEST(PropertyBlob, ShorterListOverwritesItsHeadAndKeepsTheRest)
{
    RegisterSmallClasses();
    IntList list;
    for (int32_t v : {10, 11, 12, 13, 14})
        list.values.PushBack(v);
    Bytes blob;
    AppendU32(blob, 0);
    AppendU32(blob, 1);
    AppendHash(blob, "values");
    // Two elements follow, 1 and 2.
    AppendU32(blob, 2);
    AppendU32(blob, 1);
    AppendU32(blob, 2);
    ASSERT_TRUE(ReadBlob(blob, list));
    const int32_t expected[] = {1, 2, 12, 13, 14};
    ASSERT_EQ(list.values.Size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.values[i], expected[i]);
}

TEST(PropertyBlob, ThreeLevelRoundTripWithEveryType)
{
    RegisterTestClasses();
    TestLeaf source;
    FillLeaf(source);
    TestBase partner;
    // The source points to one partner and the copy to another. If the blob touched references,
    // the copy's pointer would change and its child list would grow.
    source.m_partner = &partner;
    source.m_children.PushBack(&partner);
    const Bytes blob = WriteBlob(source);

    TestLeaf copy;
    TestBase otherPartner;
    copy.m_partner = &otherPartner;
    ByteReader reader;
    ASSERT_TRUE(ReadBlob(blob, copy, &reader));
    EXPECT_TRUE(reader.AtEnd());

    // Values a blob carries: bool, the one-byte, 16-bit and 32-bit integers, floats and Strings.
    EXPECT_TRUE(copy.m_flag);
    EXPECT_EQ(copy.m_count, -42 + 1000); // through the loader, not the setter
    EXPECT_EQ(copy.m_I8, -5);
    EXPECT_EQ(copy.m_U8, 200);
    EXPECT_EQ(copy.m_I16, -30000);
    EXPECT_EQ(copy.m_U16, 60000);
    EXPECT_EQ(copy.m_U32, 0xDEADBEEFu);
    EXPECT_EQ(copy.m_Mode, TestMode::Busy);
    EXPECT_EQ(copy.m_Ratio, 0.25f);
    EXPECT_TRUE(copy.m_Title == "Vellmoor");
    ASSERT_EQ(copy.m_names.Size(), 2u);
    EXPECT_TRUE(copy.m_names[0] == "north");
    EXPECT_TRUE(copy.m_names[1] == "");
    ASSERT_EQ(copy.m_flags.Size(), 2u);
    EXPECT_TRUE(copy.m_flags[0]);
    EXPECT_FALSE(copy.m_flags[1]);
    ASSERT_EQ(copy.m_ids.Size(), 1u);
    EXPECT_EQ(copy.m_ids[0], 7u);
    ASSERT_EQ(copy.m_values.Size(), 2u);
    EXPECT_EQ(copy.m_values[1], -6);
    ASSERT_EQ(copy.m_weights.Size(), 1u);
    EXPECT_EQ(copy.m_weights[0], 1.5f);

    // The others stand as a hash alone and keep their values, as do the lists a blob leaves out
    // and the references.
    EXPECT_EQ(copy.m_Precise, 0.0);
    EXPECT_EQ(copy.m_Opaque.secret, 0);
    EXPECT_EQ(copy.m_Range.second, 0.0f);
    EXPECT_EQ(copy.m_Position.x, 0.0f);
    EXPECT_EQ(copy.m_Plane.w, 0.0f);
    // A fresh rotation has w at 1, while the source has 0.5, so this too shows an untouched
    // default.
    EXPECT_EQ(copy.m_Rotation.w, 1.0f);
    EXPECT_EQ(copy.m_Fog.z, 0.0f);
    EXPECT_EQ(copy.m_Tint.r, 0.0f);
    EXPECT_EQ(copy.m_Texture, 0u);
    EXPECT_EQ(copy.m_points.Size(), 0u);
    EXPECT_EQ(copy.m_children.Size(), 0u);
    EXPECT_EQ(copy.m_partner, &otherPartner);

    // Entry order is the full property order, ancestors first, although the leaf registered first.
    std::vector<uint64_t> expectedOrder;
    // Rebuilds the expected order in two passes, as the blob stores values before lists. The first
    // pass takes values of whatever type, since even those without stored data leave their hash.
    // The second drops lists whose type a blob does not write.
    for (PropertyIterator it(TestLeaf::Descriptor()); !it.AtEnd(); it.Advance())
    {
        const PropertyKind kind = it.Current()->GetKind();
        if (kind == PropertyKind::Value)
            expectedOrder.push_back(it.Current()->GetName());
    }
    for (PropertyIterator it(TestLeaf::Descriptor()); !it.AtEnd(); it.Advance())
    {
        if (it.Current()->GetKind() == PropertyKind::List &&
            IsBlobWrittenType(static_cast<const ListProperty*>(it.Current())->GetType()))
            expectedOrder.push_back(it.Current()->GetName());
    }
    // 19 values and 5 lists: names, flags, ids, values and weights. The points and children lists
    // are left out. Index 19 is thus the first list entry.
    ASSERT_EQ(expectedOrder.size(), 19u + 5u);
    EXPECT_EQ(expectedOrder[0], HashText("flag"));
    EXPECT_EQ(expectedOrder[19], HashText("names"));
    EXPECT_EQ(StoredOrder(blob), expectedOrder);
}

namespace
{
struct HostileCase
{
    const char* what;
    Bytes blob;
};

// Each case aims at one rule of the format, and its text names that rule in the failure output.
// Several are complete and well formed apart from the one defect, so a reader that drops a check
// would accept them.
std::vector<HostileCase> HostileCases()
{
    std::vector<HostileCase> cases;
    // Opens a value section with one entry. The caller adds the entry's data, if there is any, and
    // the list section.
    auto valueEntry = [](const char* name) {
        Bytes b;
        AppendU32(b, 1);
        AppendHash(b, name);
        return b;
    };
    {
        Bytes b = valueEntry("nothing_by_this_name");
        AppendU32(b, 0);
        AppendU32(b, 0);
        cases.push_back({"unknown hash", b});
    }
    {
        Bytes b = valueEntry("values"); // a list in the value section
        AppendU32(b, 0);
        cases.push_back({"list in the value section", b});
    }
    {
        Bytes b = valueEntry("partner"); // a reference
        AppendU64(b, 0);
        AppendU32(b, 0);
        cases.push_back({"reference in the value section", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 1);
        AppendHash(b, "ratio"); // a single value in the list section
        AppendU32(b, 1);
        AppendU32(b, 0);
        cases.push_back({"value in the list section", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 1);
        AppendHash(b, "points"); // a list of a type a blob never carries
        AppendU32(b, 0);
        cases.push_back({"list of two-float pairs", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 1);
        AppendHash(b, "children");
        AppendU32(b, 0);
        cases.push_back({"object list", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 1);
        AppendHash(b, "ids");
        // Four bytes are left for a count of over four billion, so the count must be checked
        // against the remaining data before room is made for the elements.
        AppendU32(b, 0xFFFFFFFFu);
        AppendU32(b, 1);
        cases.push_back({"count beyond the data", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 1);
        AppendHash(b, "values"); // registered with a limit of 8
        // All nine elements are present, so the data is long enough and only the limit can refuse
        // it.
        AppendU32(b, 9);
        for (int i = 0; i < 9; ++i)
            AppendU32(b, 1);
        cases.push_back({"count above the list's limit", b});
    }
    {
        Bytes b;
        AppendU32(b, 0xFFFFFFFFu);
        AppendHash(b, "flag");
        b.push_back(1);
        cases.push_back({"value count beyond the data", b});
    }
    {
        Bytes b = valueEntry("flag");
        // A bool is stored as 0 or 1; other byte values are refused rather than read as true.
        b.push_back(2);
        AppendU32(b, 0);
        cases.push_back({"bool byte 2", b});
    }
    {
        Bytes b = valueEntry("title");
        // The count must include the closing zero, and here all three counted bytes are letters.
        // The next byte is a zero, but it belongs to the list count and must not be taken for the
        // terminator.
        AppendU32(b, 3);
        b.push_back('a');
        b.push_back('b');
        b.push_back('c');
        AppendU32(b, 0);
        cases.push_back({"String without its zero byte", b});
    }
    {
        Bytes b = valueEntry("title");
        AppendU32(b, 0x7FFFFFFFu);
        b.push_back(0);
        AppendU32(b, 0);
        cases.push_back({"String count beyond the data", b});
    }
    {
        // A good value entry followed by a bad one: the good one must not be applied either.
        Bytes b;
        AppendU32(b, 2);
        AppendHash(b, "count");
        AppendU32(b, 99);
        AppendHash(b, "nothing_by_this_name");
        AppendU32(b, 0);
        cases.push_back({"bad entry after a good one", b});
    }
    {
        Bytes b;
        AppendU32(b, 0);
        AppendU32(b, 2);
        AppendHash(b, "ids");
        // The target from FillLeaf has a single id, so applying these three before the bad bool in
        // the second list is found would change its blob.
        AppendU32(b, 3);
        AppendU32(b, 1);
        AppendU32(b, 2);
        AppendU32(b, 3);
        AppendHash(b, "flags");
        AppendU32(b, 1);
        b.push_back(7);
        cases.push_back({"bad list after a good one", b});
    }
    return cases;
}
} // namespace

// One object goes through the whole series and must still write the same bytes after each case.
// The comparison sees just what a blob carries. A failed read must also mark the reader as failed
// and return its cursor to where the blob began, which is 0 here.
TEST(PropertyBlob, HostileBlobsAreRejectedAndChangeNothing)
{
    RegisterTestClasses();
    TestLeaf object;
    FillLeaf(object);
    const Bytes before = WriteBlob(object);

    for (const HostileCase& c : HostileCases())
    {
        ByteReader reader;
        EXPECT_FALSE(ReadBlob(c.blob, object, &reader)) << c.what;
        EXPECT_TRUE(reader.HasFailed()) << c.what;
        EXPECT_EQ(reader.GetCursor(), 0u) << c.what;
        EXPECT_EQ(WriteBlob(object), before) << c.what;
    }
}

// Cuts the blob at each length short of the whole, so the end of the data falls inside counts,
// hashes, strings and list elements alike. The target starts with defaults and the source does
// not, so any early write would alter the target's blob. The full blob is read last to show that
// the failures left the target usable.
TEST(PropertyBlob, EveryTruncationIsRejectedAndChangesNothing)
{
    RegisterTestClasses();
    TestLeaf source;
    FillLeaf(source);
    source.m_count = 5;
    const Bytes blob = WriteBlob(source);

    TestLeaf target;
    const Bytes before = WriteBlob(target);
    for (size_t length = 0; length < blob.size(); ++length)
    {
        const Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(ReadBlob(cut, target)) << length;
        ASSERT_EQ(WriteBlob(target), before) << length;
    }
    EXPECT_TRUE(ReadBlob(blob, target));
    // Reading goes through the property's loader, which adds 1000 to the stored 5.
    EXPECT_EQ(target.m_count, 1005);
}

// The blob sits between other data: two 32-bit numbers before it and one byte after it. Reading
// must start at the current cursor and stop at 8 + 17 = 25, leaving the last byte unread. The blob
// stores no total length, so its own counts decide where it ends.
TEST(PropertyBlob, ReadsAfterOtherDataAndLeavesTheCursorAfterTheBlob)
{
    RegisterSmallClasses();
    OneBool one;
    one.value = true;
    ByteBuffer buffer;
    buffer.AppendU32(6);
    buffer.AppendU32(1);
    PropertyBlob::Write(&one, buffer);
    buffer.AppendByte(0xEE);

    ByteReader reader(buffer.GetData(), buffer.GetSize());
    uint32_t type = 0;
    uint32_t slot = 0;
    reader.ReadU32(type);
    reader.ReadU32(slot);
    OneBool back;
    ASSERT_TRUE(PropertyBlob::Read(reader, &back));
    EXPECT_TRUE(back.value);
    EXPECT_EQ(reader.GetCursor(), 8u + 17u);
    EXPECT_TRUE(PropertyBlob::IsValid(ByteReader(buffer.GetData() + 8, 17), OneBool::Descriptor()));
    // One byte short: the cut falls inside the final list count, so even an object with no lists
    // needs that count complete.
    EXPECT_FALSE(PropertyBlob::IsValid(ByteReader(buffer.GetData() + 8, 16), OneBool::Descriptor()));
}

TEST(PropertyBlob, ValuesWithoutABlobFormStandAsTheirHashAlone)
{
    RegisterTestClasses();
    TestLeaf leaf;
    leaf.m_Position = Vector3(5, 5, 5);
    Bytes blob;
    // Three entries, but only the last has data: the hashes of position and texture are followed
    // directly by the next entry. Were a byte taken for either of them, the hash after it would be
    // misread and the blob refused. The position keeps the 5 set above, and u8 takes the single
    // byte 0x7F.
    AppendU32(blob, 3);
    AppendHash(blob, "position");
    AppendHash(blob, "texture");
    AppendHash(blob, "u8");
    blob.push_back(0x7F);
    AppendU32(blob, 0);
    ASSERT_TRUE(ReadBlob(blob, leaf));
    EXPECT_EQ(leaf.m_Position.x, 5.0f);
    EXPECT_EQ(leaf.m_Texture, 0u);
    EXPECT_EQ(leaf.m_U8, 0x7F);
}
