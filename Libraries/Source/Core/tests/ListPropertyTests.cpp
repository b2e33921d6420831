/*
 * Checks reading and changing object members through property descriptors that are looked up by
 * the hash of their name: lists, object lists, references and single values. Curve writes each
 * list notification into a text log, so the tests can compare both the contents and the order of
 * the calls. Tests on TestLeaf call RegisterTestClasses before they look anything up. The last
 * test fills lists from a byte buffer and compares the outcome with setting the elements one at a
 * time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyValues.h"
#include "ReflectionTestClasses.h"

namespace
{
// A list whose owner hears of every change.
class Curve : public ReflectedObject
{
public:
    // The function-local static is built on the first call and shared by all Curve objects, so the
    // property registered in CurvePoints is found through any of them. ReflectedObject's
    // descriptor is its parent.
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    void OnChanged() { log += "c"; }
    void OnInserted(uint32_t index, uint32_t count) { Note('i', index, count); }
    void OnSet(uint32_t index, uint32_t count) { Note('s', index, count); }
    void OnErased(uint32_t index, uint32_t count) { Note('e', index, count); }
    // Writes the kind, index and count without separators: one element inserted at 0 reads "i01".
    // The log stays readable as long as both numbers have a single digit.
    void Note(char kind, uint32_t index, uint32_t count)
    {
        log += kind;
        log += std::to_string(index);
        log += std::to_string(count);
    }

    Vector<int32_t> points;
    std::string log;
};

// Registers the list with all four notifications and then finds it by name hash. The static_cast
// checks nothing, so the name looked up must be the one registered as a list just above.
const ListProperty& CurvePoints()
{
    ListNotificationFunctions<Curve> notifications;
    notifications.changed = &Curve::OnChanged;
    notifications.inserted = &Curve::OnInserted;
    notifications.elementsSet = &Curve::OnSet;
    notifications.erased = &Curve::OnErased;
    PropertyRegistrar<Curve>().List("points", &Curve::points, ListProperty::kDefaultMaxCount, notifications);
    return *static_cast<const ListProperty*>(Curve::Descriptor().FindProperty(HashText("points")));
}

// Joins the elements without separators, so 1, 2, 3 reads "123"; the tests keep to single digits.
std::string Contents(const Curve& curve)
{
    std::string out;
    for (int32_t v : curve.points)
        out += std::to_string(v);
    return out;
}
} // namespace

TEST(ListProperty, ModifiesThroughTheAccessorThenNotifies)
{
    const ListProperty& list = CurvePoints();
    Curve curve;
    EXPECT_TRUE(list.PushBackValue<int32_t>(&curve, 1));
    EXPECT_TRUE(list.PushBackValue<int32_t>(&curve, 3));
    const int32_t two = 2;
    EXPECT_TRUE(list.Insert(&curve, 1, &two));
    EXPECT_EQ(Contents(curve), "123");
    EXPECT_TRUE(list.SetElementValue<int32_t>(&curve, 2, 4));
    EXPECT_EQ(Contents(curve), "124");
    // Each change logs "c" before its detail: pushes at 0 and 1, the insertion at 1, then one
    // element set at 2.
    EXPECT_EQ(curve.log, "ci01ci11ci11cs21");

    curve.log.clear();
    EXPECT_FALSE(list.EraseRange(&curve, 2, 2)); // runs past the end: nothing removed
    EXPECT_TRUE(list.EraseRange(&curve, 0, 2));
    EXPECT_EQ(Contents(curve), "4");
    // One entry for two calls: the refused erase, where 2 + 2 exceeds the size of 3, notified
    // nobody.
    EXPECT_EQ(curve.log, "ce02");

    // Out-of-range indices and values of the wrong type do nothing.
    EXPECT_FALSE(list.SetElementValue<int32_t>(&curve, 5, 1));
    EXPECT_FALSE(list.SetElementValue<float>(&curve, 0, 1.0f));
    int32_t read = 0;
    EXPECT_FALSE(list.GetElementValue<int32_t>(&curve, 1, read));
    EXPECT_TRUE(list.GetElementValue<int32_t>(&curve, 0, read));
    EXPECT_EQ(read, 4);

    // Ranges come from another list's iterator.
    Curve source;
    source.points.PushBack(7);
    source.points.PushBack(8);
    OwnedPtr<ListIterator> it = list.CreateIterator(&source);
    EXPECT_EQ(it->Count(), 2u);
    // 7 and 8 go in front of the 4 already there.
    EXPECT_TRUE(list.InsertRange(&curve, 0, *it));
    EXPECT_EQ(Contents(curve), "784");
    // A new iterator starts at the first source element again. Its 7 and 8 overwrite two elements
    // from index 1, turning 784 into 778 without changing the size.
    OwnedPtr<ListIterator> again = list.CreateIterator(&source);
    EXPECT_TRUE(list.SetRange(&curve, 1, *again));
    EXPECT_EQ(Contents(curve), "778");

    // An object of another class is not touched.
    TestBase stranger;
    EXPECT_EQ(list.Count(&stranger), 0u);
    EXPECT_FALSE(list.PushBackValue<int32_t>(&stranger, 1));
}

TEST(ObjectListProperty, ElementsOfAnotherClassBecomeNull)
{
    RegisterTestClasses();
    const auto* list = static_cast<const ObjectListProperty*>(
        TestLeaf::Descriptor().FindProperty(HashText("children")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), PropertyType::ObjectReference);
    EXPECT_STREQ(list->GetElementClassName(), "test_base");

    TestLeaf owner;
    TestLeaf derivedChild;
    TestBase baseChild;
    // Shares just the ReflectedObject base with the test classes, so it does not count as a
    // test_base.
    class Unrelated : public ReflectedObject
    {
    } unrelated;
    EXPECT_TRUE(list->PushBackObject(&owner, &derivedChild));
    EXPECT_TRUE(list->PushBackObject(&owner, &baseChild));
    // The push still succeeds and the list grows to three; the object is replaced by null rather
    // than refused, which keeps later indices in step.
    EXPECT_TRUE(list->PushBackObject(&owner, &unrelated));
    ASSERT_EQ(owner.m_children.Size(), 3u);
    EXPECT_EQ(list->GetElementObject(&owner, 0), &derivedChild);
    EXPECT_EQ(list->GetElementObject(&owner, 1), &baseChild);
    EXPECT_EQ(owner.m_children[2], nullptr);
    // An index past the end also gives null, so a null result does not tell a missing element from
    // an empty one. Compare the index with the size for that.
    EXPECT_EQ(list->GetElementObject(&owner, 3), nullptr);
}

TEST(ReferenceProperty, TargetsOfAnotherClassArePassedAsNull)
{
    RegisterTestClasses();
    const auto* reference =
        static_cast<const ReferenceProperty*>(TestLeaf::Descriptor().FindProperty(HashText("partner")));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetKind(), PropertyKind::Reference);
    EXPECT_STREQ(reference->GetTargetClassName(), "test_base");

    TestLeaf owner;
    TestBase target;
    EXPECT_TRUE(reference->Load(&owner, &target));
    EXPECT_EQ(reference->Get(&owner), &target);
    class Unrelated : public ReflectedObject
    {
    } unrelated;
    // True although the target was swapped for null: the result does not report a target of the
    // wrong class. An owner of the wrong class, as below, does give false.
    EXPECT_TRUE(reference->Set(&owner, &unrelated));
    EXPECT_EQ(owner.m_partner, nullptr);
    EXPECT_FALSE(reference->Set(&target, &target)); // target is not a TestLeaf
}

TEST(ValueProperty, TypedAccessChecksTheCode)
{
    RegisterTestClasses();
    const auto* fog = static_cast<const ValueProperty*>(TestLeaf::Descriptor().FindProperty(HashText("fog")));
    const auto* mode = static_cast<const ValueProperty*>(TestLeaf::Descriptor().FindProperty(HashText("mode")));
    ASSERT_NE(fog, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(fog->GetType(), PropertyType::Colour3);
    EXPECT_EQ(mode->GetType(), PropertyType::Int32);

    TestLeaf leaf;
    EXPECT_TRUE(fog->SetValue(&leaf, Vector3(1, 2, 3)));
    EXPECT_EQ(leaf.m_Fog.z, 3.0f);
    EXPECT_FALSE(fog->SetValue(&leaf, 1.0f));
    // The member is an enum but the property carries Int32, so plain integers go in and out; 3 is
    // TestMode::Busy.
    EXPECT_TRUE(mode->SetValue<int32_t>(&leaf, 3));
    EXPECT_EQ(leaf.m_Mode, TestMode::Busy);
    int32_t read = 0;
    EXPECT_TRUE(mode->GetValue(&leaf, read));
    EXPECT_EQ(read, 3);
    uint32_t wrong = 0;
    // Equal width is not enough: an unsigned variable is refused for an Int32 property.
    EXPECT_FALSE(mode->GetValue(&leaf, wrong));

    TestBase notAMiddle;
    // Vector3 was accepted above, so it is the object's class that makes this call fail.
    EXPECT_FALSE(fog->SetValue(&notAMiddle, Vector3()));
}

TEST(ListProperty, GrowingAListFillsItWithZeros)
{
    RegisterTestClasses();
    const auto* flags = static_cast<const ListProperty*>(TestLeaf::Descriptor().FindProperty(HashText("flags")));
    ASSERT_NE(flags, nullptr);
    TestLeaf leaf;
    // This one true value must survive each reallocation, and the elements added after it must
    // read false.
    leaf.m_flags.PushBack(true);
    for (uint32_t n = 2; n <= 9; ++n)
        ASSERT_TRUE(flags->Resize(&leaf, n)); // grows a step at a time, copying what it holds
    ASSERT_EQ(leaf.m_flags.Size(), 9u);
    EXPECT_TRUE(leaf.m_flags[0]);
    for (uint32_t i = 1; i < 9; ++i)
        EXPECT_FALSE(leaf.m_flags[i]) << i;
}


TEST(ListProperty, StoredNumberListsReadAsElementByElement)
{
    RegisterTestClasses();
    // The cast is unchecked, so the name passed in must be registered as a list on TestLeaf.
    auto listNamed = [](const char* name) {
        return static_cast<const ListProperty*>(TestLeaf::Descriptor().FindProperty(HashText(name)));
    };
    ByteBuffer stored;
    // The same bits mean different things to each list: 0xFFFFFFFF is -1 as a signed number and a
    // NaN as a float.
    for (uint32_t v : {0x80000001u, 7u, 0xFFFFFFFFu})
        stored.AppendU32(v);
    stored.AppendByte(0xAB); // what follows the list stays for the next read

    // Signed, unsigned and float lists take their elements as stored and move the reader past them.
    TestLeaf leaf;
    for (const char* name : {"values", "ids", "weights"})
    {
        const ListProperty& list = *listNamed(name);
        ASSERT_TRUE(list.Resize(&leaf, 3));
        // A fresh reader for each list, so all three start at byte 0 and end at 3 * 4 = 12, just
        // before the extra byte.
        ByteReader reader(stored.GetData(), stored.GetSize());
        ASSERT_TRUE(ReadArrayElements(&leaf, list, 3, reader, nullptr)) << name;
        EXPECT_EQ(reader.GetCursor(), 12u) << name;
    }
    EXPECT_EQ(leaf.m_values[0], int32_t(0x80000001u));
    EXPECT_EQ(leaf.m_values[2], -1);
    EXPECT_EQ(leaf.m_ids[1], 7u);
    uint32_t bits = 0;
    // Compared as bits because a NaN is unequal to itself, and a float comparison would fail even
    // on a correct read.
    std::memcpy(&bits, &leaf.m_weights[2], sizeof bits);
    EXPECT_EQ(bits, 0xFFFFFFFFu);

    // A list shorter than the count: the elements it has are set, then the read fails, as it does
    // element by element.
    TestLeaf shorter;
    shorter.m_values.PushBack(9);
    ByteReader cut(stored.GetData(), stored.GetSize());
    EXPECT_FALSE(ReadArrayElements(&shorter, *listNamed("values"), 3, cut, nullptr));
    EXPECT_TRUE(cut.HasFailed());
    EXPECT_EQ(shorter.m_values[0], int32_t(0x80000001u));

    // Bytes that run out part way: as element by element.
    TestLeaf partial;
    partial.m_ids.Resize(3);
    // Nine bytes hold two whole elements and one stray byte, so the second element is set and the
    // third makes the read fail.
    ByteReader few(stored.GetData(), 9);
    EXPECT_FALSE(ReadArrayElements(&partial, *listNamed("ids"), 3, few, nullptr));
    EXPECT_EQ(partial.m_ids[1], 7u);

    // A list with notifications hears of every element.
    const ListProperty& points = CurvePoints();
    Curve curve;
    ASSERT_TRUE(points.Resize(&curve, 3));
    // Drops anything logged while resizing, so what follows comes from the read alone.
    curve.log.clear();
    ByteReader reader(stored.GetData(), stored.GetSize());
    ASSERT_TRUE(ReadArrayElements(&curve, points, 3, reader, nullptr));
    // Three entries with a count of 1, not one entry with a count of 3: a list with listeners is
    // set element by element.
    EXPECT_EQ(curve.log, "cs01cs11cs21");
    EXPECT_EQ(curve.points[1], 7);
}
