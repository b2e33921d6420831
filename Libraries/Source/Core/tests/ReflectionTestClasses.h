/*
 * A small reflected class chain and the routine that registers its properties. Every class builds
 * its own descriptor inside Descriptor(), linked to its parent's, and returns it from the virtual
 * GetClassDescriptor(), so an object seen through a base pointer still reports its real class.
 * RegisterTestClasses() binds names to getters, setters or list members on those descriptors. The
 * descriptors are shared by the whole process, so registrations made by one test are still there
 * for the next. TestLeaf alone also enters itself in ObjectRegistry.
 */
#pragma once

// A three-level reflected hierarchy holding a property of every value type, lists of every kind a
// blob meets, an object list and a reference. Shared by the reflection and blob tests.

#include "Core/Colour.h"
#include "Core/FloatPair.h"
#include "Core/ObjectRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/Quaternion.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Core/Vector4.h"

enum class TestMode : int32_t
{
    Idle = 0,
    Busy = 3,
};

// A value type without a binary form.
struct TestOpaque
{
    int secret = 0;
};

class TestBase : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        // Built on the first call. The argument calls the parent's Descriptor() first, so the
        // ancestors exist before the child whichever class is asked for first.
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "test_base");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    bool GetFlag() const { return m_flag; }
    void SetFlag(bool v) { m_flag = v; }
    int32_t GetCount() const { return m_count; }
    void SetCount(int32_t v) { m_count = v; }
    // Differs from SetCount on purpose: 5 stored through here reads back as 1005, through SetCount
    // as 5, so the result shows which of the two ran.
    void LoadCount(int32_t v) { m_count = v + 1000; }

    bool m_flag = false;
    int32_t m_count = 0;
    Vector<String> m_names;
};

class TestMiddle : public TestBase
{
public:
    static TypeDescriptor& Descriptor()
    {
        // The null name keeps this class out of TypeRegistry, while it still takes part in
        // ancestry checks and property walks.
        static TypeDescriptor descriptor(&TestBase::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

// Makes a by-value getter, a const-reference setter and an initialised field from one line. The
// registration below refers to the generated names, so renaming a field here means renaming its
// accessors there.
#define TEST_FIELD(Type, Name, Init)                                                                       \
    Type Get##Name() const { return m_##Name; }                                                             \
    void Set##Name(const Type& v) { m_##Name = v; }                                                         \
    Type m_##Name = Init;

    TEST_FIELD(int8_t, I8, 0)
    TEST_FIELD(uint8_t, U8, 0)
    TEST_FIELD(int16_t, I16, 0)
    TEST_FIELD(uint16_t, U16, 0)
    TEST_FIELD(uint32_t, U32, 0)
    TEST_FIELD(float, Ratio, 0.0f)
    TEST_FIELD(double, Precise, 0.0)
    TEST_FIELD(String, Title, String())
    TEST_FIELD(TestOpaque, Opaque, TestOpaque())
    TEST_FIELD(FloatPair, Range, FloatPair())
    TEST_FIELD(Vector3, Position, Vector3())
    TEST_FIELD(Vector4, Plane, Vector4())
    TEST_FIELD(Quaternion, Rotation, Quaternion())
    TEST_FIELD(Vector3, Fog, Vector3())
    TEST_FIELD(Colour, Tint, Colour())
    TEST_FIELD(uint64_t, Texture, 0)
    TEST_FIELD(TestMode, Mode, TestMode::Idle)
#undef TEST_FIELD
};

class TestLeaf : public TestMiddle
{
public:
    // Id 0 means the object stays unregistered, which lets a test make a plain TestLeaf without
    // touching ObjectRegistry.
    explicit TestLeaf(uint64_t id = 0) : m_id(id)
    {
        if (m_id != 0)
            ObjectRegistry::Add(this, m_id);
    }
    ~TestLeaf() override
    {
        // Without this the registry would keep a pointer to a dead object. Removal goes by
        // address, so it also works if the object was entered again under an id other than m_id.
        if (m_id != 0)
            ObjectRegistry::Remove(this);
    }

    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&TestMiddle::Descriptor(), "test_leaf");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    TestBase* GetPartner() const { return m_partner; }
    void SetPartner(TestBase* partner) { m_partner = partner; }

    uint64_t m_id;
    Vector<bool> m_flags;
    Vector<uint32_t> m_ids;
    Vector<int32_t> m_values;
    Vector<float> m_weights;
    Vector<FloatPair> m_points;
    // Neither these pointers nor m_partner are owned: the destructor deletes none of them, so
    // whoever made the objects must free them.
    Vector<TestBase*> m_children;
    TestBase* m_partner = nullptr;
};

// The leaf registers before its ancestors, as the game's command registration does; stored order
// is still ancestors first. Running it again adds nothing.
inline void RegisterTestClasses()
{
    // The order inside each chain matters: the iterator test lists all 27 names, 3 from the base,
    // 17 from the middle and 7 from the leaf, and must change together with these chains.
    PropertyRegistrar<TestLeaf>()
        .List("flags", &TestLeaf::m_flags)
        .List("ids", &TestLeaf::m_ids)
        .List("values", &TestLeaf::m_values, 8)
        .List("weights", &TestLeaf::m_weights)
        .List("points", &TestLeaf::m_points)
        .ObjectList("children", &TestLeaf::m_children)
        .Reference("partner", &TestLeaf::GetPartner, &TestLeaf::SetPartner);

    PropertyRegistrar<TestBase>()
        .Value("flag", &TestBase::GetFlag, &TestBase::SetFlag)
        .Value("count", &TestBase::GetCount, &TestBase::SetCount, &TestBase::LoadCount)
        .List("names", &TestBase::m_names);

    // Position and fog are both Vector3, so the accessor type cannot tell them apart; fog
    // therefore names Colour3 explicitly.
    PropertyRegistrar<TestMiddle>()
        .Value("i8", &TestMiddle::GetI8, &TestMiddle::SetI8)
        .Value("u8", &TestMiddle::GetU8, &TestMiddle::SetU8)
        .Value("i16", &TestMiddle::GetI16, &TestMiddle::SetI16)
        .Value("u16", &TestMiddle::GetU16, &TestMiddle::SetU16)
        .Value("u32", &TestMiddle::GetU32, &TestMiddle::SetU32)
        .Value("mode", &TestMiddle::GetMode, &TestMiddle::SetMode)
        .Value("ratio", &TestMiddle::GetRatio, &TestMiddle::SetRatio)
        .Value("precise", &TestMiddle::GetPrecise, &TestMiddle::SetPrecise)
        .Value("title", &TestMiddle::GetTitle, &TestMiddle::SetTitle)
        .Value("opaque", &TestMiddle::GetOpaque, &TestMiddle::SetOpaque)
        .Value("range", &TestMiddle::GetRange, &TestMiddle::SetRange)
        .Value("position", &TestMiddle::GetPosition, &TestMiddle::SetPosition)
        .Value("plane", &TestMiddle::GetPlane, &TestMiddle::SetPlane)
        .Value("rotation", &TestMiddle::GetRotation, &TestMiddle::SetRotation)
        .ValueOfType<PropertyType::Colour3>("fog", &TestMiddle::GetFog, &TestMiddle::SetFog)
        .Value("tint", &TestMiddle::GetTint, &TestMiddle::SetTint)
        .Value("texture", &TestMiddle::GetTexture, &TestMiddle::SetTexture);
}
