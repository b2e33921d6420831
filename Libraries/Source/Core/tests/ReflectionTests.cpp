/*
 * Checks ancestry, property lookup and iteration on type descriptors, then the three registries
 * that find types by name, factories by class hash and objects by id. Property tests first call a
 * registration function, which can be repeated because known names are not added twice. Type
 * descriptors and registries are shared by the process, so a test may find entries left by an
 * earlier one. The factory test creates and destroys its registry itself, and the object tests
 * rely on TestLeaf entering and removing itself. The last test needs a process in which no object
 * has been registered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/ObjectRegistry.h"
#include "Core/TypeRegistry.h"
#include "ReflectionTestClasses.h"

namespace
{
// A name registered by both a parent and its child.
class ShadowParent : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "shadow_parent");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    int32_t GetA() const { return a; }
    void SetA(int32_t v) { a = v; }
    int32_t GetB() const { return b; }
    void SetB(int32_t v) { b = v; }
    int32_t GetC() const { return c; }
    void SetC(int32_t v) { c = v; }
    int32_t a = 0, b = 0, c = 0;
};

class ShadowChild : public ShadowParent
{
public:
    static TypeDescriptor& Descriptor()
    {
        // Unnamed, so this class cannot be found through TypeRegistry; the tests reach it through
        // Descriptor().
        static TypeDescriptor descriptor(&ShadowParent::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    int32_t GetOwnA() const { return ownA; }
    void SetOwnA(int32_t v) { ownA = v; }
    int32_t ownA = 0;
};

// Registers nothing of its own, so whatever a walk over its descriptor yields must come from
// ShadowParent.
class NoOwnProperties : public ShadowParent
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ShadowParent::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
};

void RegisterShadowClasses()
{
    // The order a, b, c is relied on below, where GetOwnProperties()[0] is taken to be "a" and [2]
    // to be "c".
    PropertyRegistrar<ShadowParent>()
        .Value("a", &ShadowParent::GetA, &ShadowParent::SetA)
        .Value("b", &ShadowParent::GetB, &ShadowParent::SetB)
        .Value("c", &ShadowParent::GetC, &ShadowParent::SetC);
    PropertyRegistrar<ShadowChild>().Value("a", &ShadowChild::GetOwnA, &ShadowChild::SetOwnA);
}

// Properties are keyed by the hash of their name, so tests must hash a text before comparing it
// with GetName() or passing it to FindProperty.
uint64_t Hash(const char* name)
{
    return HashText(name);
}
} // namespace

TEST(TypeDescriptor, IsDerivedFromIsProperAncestry)
{
    const TypeDescriptor& root = ReflectedObject::Descriptor();
    const TypeDescriptor& base = TestBase::Descriptor();
    const TypeDescriptor& middle = TestMiddle::Descriptor();
    const TypeDescriptor& leaf = TestLeaf::Descriptor();

    // Ancestry is strict: a class is not derived from itself, and the same holds for the root
    // below.
    EXPECT_FALSE(leaf.IsDerivedFrom(leaf));
    EXPECT_TRUE(leaf.IsDerivedFrom(middle));
    EXPECT_TRUE(leaf.IsDerivedFrom(base));
    EXPECT_TRUE(leaf.IsDerivedFrom(root));
    EXPECT_FALSE(base.IsDerivedFrom(leaf));
    EXPECT_FALSE(root.IsDerivedFrom(root));
    EXPECT_FALSE(root.IsDerivedFrom(base));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(root.GetName(), nullptr);

    TestLeaf leafObject;
    TestBase baseObject;
    // The cast accepts the object's own class or a descendant of the target, judged by the
    // descriptor the object reports. A wrong class or a null pointer gives null.
    EXPECT_EQ(ReflectedCast<TestMiddle>(&leafObject), &leafObject);
    EXPECT_EQ(ReflectedCast<TestLeaf>(&baseObject), nullptr);
    EXPECT_EQ(ReflectedCast<TestBase>(static_cast<ReflectedObject*>(nullptr)), nullptr);
}

TEST(TypeDescriptor, FindPropertyAsksAncestorsFirst)
{
    RegisterShadowClasses();
    const PropertyDescriptor* fromChild = ShadowChild::Descriptor().FindProperty(Hash("a"));
    ASSERT_NE(fromChild, nullptr);
    // Both classes register "a", and the lookup on the child returns the parent's descriptor,
    // because ancestors are asked before the class itself.
    EXPECT_EQ(fromChild, ShadowParent::Descriptor().GetOwnProperties()[0]);
    EXPECT_EQ(ShadowChild::Descriptor().FindProperty(Hash("c")), ShadowParent::Descriptor().GetOwnProperties()[2]);
    EXPECT_EQ(ShadowChild::Descriptor().FindProperty(Hash("missing")), nullptr);
    EXPECT_EQ(ShadowParent::Descriptor().FindProperty(0), nullptr);

    // The child's own "a" is still in its list and is reached by the iterator, after the parent's.
    ShadowChild child;
    // The downcast holds because "a" was registered with Value, and int32_t matches its accessors.
    // The descriptor belongs to ShadowParent, so the write lands in a and leaves ownA alone.
    static_cast<const ValueProperty*>(fromChild)->SetValue<int32_t>(&child, 7);
    EXPECT_EQ(child.a, 7);
    EXPECT_EQ(child.ownA, 0);
    // Three from the parent plus the child's own "a": a repeated name is hidden from lookup but
    // still counted.
    EXPECT_EQ(ShadowChild::Descriptor().CountProperties(), 4u);
}

TEST(TypeDescriptor, IteratorWalksAncestorsFirstInRegistrationOrder)
{
    RegisterShadowClasses();
    const TypeDescriptor& descriptor = NoOwnProperties::Descriptor();
    Vector<uint64_t> seen;
    OwnedPtr<PropertyIterator> it = descriptor.CreatePropertyIterator();
    for (; !it->AtEnd(); it->Advance())
        seen.PushBack(it->Current()->GetName());
    ASSERT_EQ(seen.Size(), 3u);
    EXPECT_EQ(seen[0], Hash("a"));
    EXPECT_EQ(seen[1], Hash("b"));
    EXPECT_EQ(seen[2], Hash("c"));
    EXPECT_EQ(descriptor.CountProperties(), 3u);
    // Past the last property the iterator returns null, so Current() must not be dereferenced once
    // AtEnd() is true.
    EXPECT_EQ(it->Current(), nullptr);

    // The test hierarchy registers its leaf before its base; the full order is still base first.
    RegisterTestClasses();
    const char* expected[] = {"flag", "count", "names", "i8", "u8", "i16", "u16", "u32", "mode",
                              "ratio", "precise", "title", "opaque", "range", "position", "plane",
                              "rotation", "fog", "tint", "texture", "flags", "ids", "values", "weights",
                              "points", "children", "partner"};
    PropertyIterator all(TestLeaf::Descriptor());
    for (const char* name : expected)
    {
        // A fatal check, because Current() is null at the end and the next line would dereference
        // it.
        ASSERT_FALSE(all.AtEnd()) << name;
        EXPECT_EQ(all.Current()->GetName(), Hash(name)) << name;
        all.Advance();
    }
    // The loop catches a missing or misplaced property; this catches a surplus one after the last
    // expected name.
    EXPECT_TRUE(all.AtEnd());
}

TEST(TypeDescriptor, RegisteringTwiceAddsNothing)
{
    RegisterTestClasses();
    // Taken after a first registration, so the comparison holds whether or not an earlier test in
    // the process had already registered the classes.
    const uint32_t count = TestLeaf::Descriptor().CountProperties();
    PropertyRegistrar<TestBase> again;
    again.Value("flag", &TestBase::GetFlag, &TestBase::SetFlag);
    // "flag" is already on the base descriptor, so this registrar reports that not everything it
    // was given was added.
    EXPECT_FALSE(again.AllAdded());
    RegisterTestClasses();
    EXPECT_EQ(TestLeaf::Descriptor().CountProperties(), count);
}

TEST(TypeRegistry, HoldsNamedDescriptorsOnly)
{
    // This call builds the descriptors of the leaf and all its ancestors. The lookups by name
    // below depend on that, since the descriptors are created on first use and this test registers
    // no properties.
    const TypeDescriptor& leaf = TestLeaf::Descriptor();
    const TypeDescriptor& middle = TestMiddle::Descriptor();
    EXPECT_EQ(TypeRegistry::Find("test_leaf"), &leaf);
    EXPECT_EQ(TypeRegistry::Find("test_base"), &TestBase::Descriptor());
    EXPECT_EQ(TypeRegistry::Find("no_such_class"), nullptr);
    EXPECT_EQ(TypeRegistry::Find(nullptr), nullptr);
    EXPECT_EQ(middle.GetName(), nullptr);
    uint32_t visited = 0;
    for (OwnedPtr<RegistryIterator<String, const TypeDescriptor*>> it = TypeRegistry::CreateIterator(); !it->AtEnd();
         it->Advance())
    {
        // The key must equal the descriptor's own name; a class registered without a name would
        // have nothing to match here.
        EXPECT_TRUE(it->CurrentKey() == it->Current()->GetName());
        ++visited;
    }
    EXPECT_EQ(visited, TypeRegistry::Count());
}

TEST(FactoryRegistry, CreatesObjectsByClassNameHash)
{
    // Must come before Register, which returns false while there is no registry, as the last line
    // of this test shows.
    FactoryRegistry::Create();
    // Ownership of the factory passes to the registry through the OwnedPtr.
    EXPECT_TRUE(FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TestLeaf>())));
    const uint64_t classHash = HashText("test_leaf");
    ASSERT_TRUE(FactoryRegistry::Contains(classHash));
    EXPECT_FALSE(FactoryRegistry::Contains(HashText("test_base")));
    EXPECT_EQ(FactoryRegistry::Find(HashText("unknown")), nullptr);

    OwnedPtr<ReflectedObject> object;
    // The new object is handed back through the caller's OwnedPtr. The id reaches the TestLeaf
    // constructor, which enters the object in ObjectRegistry, so the lookup by 0x1234 below
    // succeeds.
    FactoryRegistry::Find(classHash)->Create(object, 0x1234);
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_EQ(&object->GetClassDescriptor(), &TestLeaf::Descriptor());
    EXPECT_EQ(ObjectRegistry::FindObject(0x1234), object.Get());

    // A second factory under the same hash replaces the first.
    EXPECT_TRUE(FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TestLeaf>())));
    EXPECT_EQ(FactoryRegistry::Count(), 1u);
    OwnedPtr<RegistryIterator<uint64_t, Factory*>> factories = FactoryRegistry::CreateIterator();
    ASSERT_FALSE(factories->AtEnd());
    EXPECT_EQ(factories->Current()->GetClassHash(), classHash);
    // The object made above does not depend on its factory: it lives until the end of the test,
    // when its destructor takes 0x1234 out of ObjectRegistry.
    FactoryRegistry::Destroy();
    EXPECT_FALSE(FactoryRegistry::Contains(classHash));
    EXPECT_FALSE(FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TestLeaf>())));
}

TEST(ObjectRegistry, FindsBothWaysUntilRemoved)
{
    uint64_t id;
    TestLeaf* kept;
    {
        TestLeaf first(0xABCDEF0011223344ull);
        id = first.m_id;
        EXPECT_EQ(ObjectRegistry::FindObject(id), &first);
        EXPECT_EQ(ObjectRegistry::FindId(&first), id);
        // Created inside the block but deleted at the end of the test, so it shows that removing
        // first leaves other entries intact.
        kept = new TestLeaf(0x55);
        EXPECT_EQ(ObjectRegistry::FindId(kept), 0x55u);
    }
    EXPECT_EQ(ObjectRegistry::FindObject(id), nullptr);
    // TestBase never registers itself, so its id is reported as 0, the same answer as for a null
    // pointer.
    TestBase stranger;
    EXPECT_EQ(ObjectRegistry::FindId(&stranger), 0u);
    EXPECT_EQ(ObjectRegistry::FindId(nullptr), 0u);
    EXPECT_EQ(ObjectRegistry::FindObject(0x55), kept);
    EXPECT_EQ(ObjectRegistry::FindObjectOf<TestMiddle>(0x55), kept);
    // The id exists but the object is not a ShadowParent, so the typed lookup gives null instead
    // of a wrongly typed pointer.
    EXPECT_EQ(ObjectRegistry::FindObjectOf<ShadowParent>(0x55), nullptr);
    bool seen = false;
    // Other objects may be registered in the same process, so the walk looks for one matching pair
    // and does not expect a fixed number of entries.
    for (OwnedPtr<RegistryIterator<uint64_t, ReflectedObject*>> it = ObjectRegistry::CreateIterator(); !it->AtEnd();
         it->Advance())
        seen = seen || (it->CurrentKey() == 0x55 && it->Current() == kept);
    EXPECT_TRUE(seen);
    delete kept;
    EXPECT_EQ(ObjectRegistry::FindObject(0x55), nullptr);
}

TEST(ObjectRegistry, ALaterObjectUnderTheSameIdSurvivesTheEarlierOnesRemoval)
{
    TestLeaf* older = new TestLeaf(0x77);
    TestLeaf newer(0x77);
    EXPECT_EQ(ObjectRegistry::FindObject(0x77), &newer);
    // The destructor removes by address. The id 0x77 now belongs to newer, so removing older must
    // not erase that entry.
    delete older;
    EXPECT_EQ(ObjectRegistry::FindObject(0x77), &newer);
    EXPECT_EQ(ObjectRegistry::FindId(&newer), 0x77u);

    // Entered again under a new id, the object is no longer found under the old one.
    ObjectRegistry::Add(&newer, 0x78);
    EXPECT_EQ(ObjectRegistry::FindObject(0x77), nullptr);
    EXPECT_EQ(ObjectRegistry::FindObject(0x78), &newer);
    ObjectRegistry::Remove(&newer);
    EXPECT_EQ(ObjectRegistry::FindObject(0x78), nullptr);
    // Explicit because the Remove above took the object out. The destructor calls Remove whenever
    // m_id is not 0, and m_id is still 0x77 from construction.
    ObjectRegistry::Add(&newer, 0x77); // its destructor removes it again
}

// A package's records enter the registry when loaded and leave it when unloaded, at new addresses
// each time. The slots they leave must not pile up as erased marks: a lookup probes on past every
// mark, so once none of the slots is left unused every registration walks the whole table.
TEST(ObjectRegistry, LoadsAndUnloadsLeaveNoPileOfErasedSlots)
{
    constexpr uint32_t kObjects = 3000;
    constexpr uint32_t kCycles = 6;
    // Every cycle's objects in storage of their own, so each load has new addresses.
    std::vector<std::unique_ptr<unsigned char[]>> storage;
    std::vector<uint32_t> erased;
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle)
    {
        storage.emplace_back(new unsigned char[sizeof(TestLeaf) * kObjects]);
        TestLeaf* objects = reinterpret_cast<TestLeaf*>(storage.back().get());
        for (uint32_t i = 0; i < kObjects; ++i)
            new (&objects[i]) TestLeaf(0x5000000 + i);
        // The storage is raw bytes, so freeing it runs no destructors. They are called by hand
        // here, which is also what takes the objects out of the registry.
        for (uint32_t i = 0; i < kObjects; ++i)
            objects[i].~TestLeaf();
        erased.push_back(ObjectRegistry::GetErasedSlotCount());
        // Marks may fill at most half of the slots of both maps together.
        EXPECT_LE(ObjectRegistry::GetErasedSlotCount(),
                  (ObjectRegistry::GetObjectSlotCount() + ObjectRegistry::GetIdSlotCount()) / 2)
            << "after cycle " << cycle + 1;
    }
    // Nor does the table grow with the cycles.
    EXPECT_LE(ObjectRegistry::GetObjectSlotCount(), 4 * kObjects);
}

// A suite of its own, so that ctest runs it alone in a fresh process.
TEST(ObjectRegistryFreshProcess, MapsGrowFromNoSlotsToOneTwoFour)
{
    // An object registered earlier in the process would already have grown the maps, and the sizes
    // below could not be observed from the start.
    if (ObjectRegistry::GetIdSlotCount() != 0)
        GTEST_SKIP() << "needs a fresh process (ctest runs each suite in its own)";
    // Sizes after the first, second and third entry: the third does not fit in two slots, so the
    // map doubles to four.
    const uint32_t expected[] = {1, 2, 4};
    // TestBase does not register itself, so the Add calls below are the only ones and the sizes
    // follow them exactly.
    TestBase objects[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        ObjectRegistry::Add(&objects[i], 100 + i);
        EXPECT_EQ(ObjectRegistry::GetIdSlotCount(), expected[i]);
        EXPECT_EQ(ObjectRegistry::GetObjectSlotCount(), expected[i]);
    }
    // TestBase has no destructor that does this, and the objects are on the stack, so the registry
    // would otherwise keep dangling pointers.
    for (TestBase& object : objects)
        ObjectRegistry::Remove(&object);
}
