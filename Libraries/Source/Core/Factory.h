#pragma once

// Creator of one reflected class's objects, found by the HashedName of the class name when stored
// data names the class.

#include <cstdint>

#include "Core/HashedName.h"
#include "Core/OwnedPtr.h"
#include "Core/ReflectedObject.h"

class Factory
{
public:
    explicit Factory(uint64_t classHash) : m_classHash(classHash) {}
    virtual ~Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // A new object of the class constructed with the id.
    virtual void Create(OwnedPtr<ReflectedObject>& object, uint64_t id) const = 0;
    uint64_t GetClassHash() const { return m_classHash; }

private:
    uint64_t m_classHash;
};

// The factory of a class constructible from its 64-bit id, keyed by the hash of its descriptor's name.
template <class Class>
class FactoryOf final : public Factory
{
public:
    FactoryOf() : Factory(ClassHash()) {}
    void Create(OwnedPtr<ReflectedObject>& object, uint64_t id) const override
    {
        object = OwnedPtr<ReflectedObject>(new Class(id));
    }

private:
    static uint64_t ClassHash()
    {
        const char* name = Class::Descriptor().GetName();
        return name == nullptr ? 0 : HashedName(name).Value();
    }
};
