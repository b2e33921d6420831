// A reflected Serialisable class for the package tests and fuzz targets: a value, a name, a
// reference, an object list and a value list.
#pragma once

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/PropertyRegistrar.h"
#include "Core/Serialisable.h"

// A reflected record with a value, a name, a reference, an object list and a value list.
class TestRecord : public Serialisable
{
public:
    explicit TestRecord(uint64_t id) : Serialisable(id) {}
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&Serialisable::Descriptor(), "test_record");
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t v) { m_value = v; }
    String GetName() const { return m_name; }
    void SetName(const String& v) { m_name = v; }
    TestRecord* GetNext() const { return m_next; }
    void SetNext(TestRecord* v) { m_next = v; }

    void OnLoaded(SerialisableTable* table) override
    {
        ++m_loadedCalls;
        m_nextSetWhenLoaded = m_next != nullptr;
        m_loadedScope = table->GetScope();
    }

    static void Register()
    {
        PropertyRegistrar<TestRecord>()
            .Value("value", &TestRecord::GetValue, &TestRecord::SetValue)
            .Value("name", &TestRecord::GetName, &TestRecord::SetName)
            .Reference("next", &TestRecord::GetNext, &TestRecord::SetNext)
            .ObjectList("children", &TestRecord::m_children)
            .List("numbers", &TestRecord::m_numbers);
        FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TestRecord>));
    }

    int32_t m_value = 0;
    String m_name;
    TestRecord* m_next = nullptr;
    Vector<TestRecord*> m_children;
    Vector<int32_t> m_numbers;
    int m_loadedCalls = 0;
    bool m_nextSetWhenLoaded = false;
    ResourceScope* m_loadedScope = nullptr;
};
