// Reflected objects created from resource package records, the tables that keep them by scope,
// group and id, and the reading of their stored properties.
#pragma once

#include "Core/PropertyValues.h"
#include "Core/ReflectedObject.h"
#include "Core/ResourceManager.h"
#include "Core/SectionLoader.h"

#include <cstdint>

class ByteReader;
class ListProperty;
class ObjectListProperty;
class ReferenceProperty;
class ResourceScope;
class SerialisableTable;

class Serialisable : public ReflectedObject
{
public:
    // Entered in the ObjectRegistry under the id for the object's lifetime.
    explicit Serialisable(uint64_t id);
    ~Serialisable() override;
    Serialisable(const Serialisable&) = delete;
    Serialisable& operator=(const Serialisable&) = delete;

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    // Called once after the package holding the object has loaded, every reference set.
    virtual void OnLoaded(SerialisableTable* table);

    uint64_t GetId() const { return m_id; }

    // Unnamed: stored data never names this class itself.
    static TypeDescriptor& Descriptor();

private:
    uint64_t m_id;
};

// What a table's entry holds: the object's id and the object, which it owns.
struct SerialisableHolder
{
    SerialisableHolder(uint64_t objectId, ReflectedObject* o) : id(objectId), object(o) {}
    ~SerialisableHolder() { delete object; }
    SerialisableHolder(const SerialisableHolder&) = delete;
    SerialisableHolder& operator=(const SerialisableHolder&) = delete;

    uint64_t id;
    ReflectedObject* object;
};

class SerialisableTable : public ResourceGroup
{
public:
    // Makes an object of the class through its factory and files it under its id (an object already
    // there is replaced). Empty when no factory knows the class.
    ResourceHandle CreateObject(uint64_t classHash, uint64_t id);
    // Remembers the scope and calls OnLoaded on every object, in slot order.
    void OnPackageLoaded(ResourceScope* scope);
    ResourceScope* GetScope() const { return m_scope; }

private:
    ResourceScope* m_scope = nullptr;
};

class SerialisableManager : public ResourceManager
{
public:
    // Creates the manager and the empty FactoryRegistry.
    static void Create();
    // Deletes the manager with every object still loaded, then the FactoryRegistry.
    static void Destroy();
    static SerialisableManager* Get();

protected:
    ResourceGroup* NewGroup() override { return new SerialisableTable; }
};

// The object of a Serialisable entry; null for an empty or unloaded handle.
ReflectedObject* GetSerialisableObject(const ResourceHandle& handle);

// The object in the group of the scope, then in the scope's group 0, then up the parent scopes.
ResourceHandle FindSerialisableObject(const ResourceScope* scope, uint64_t objectNameHash,
                                      uint64_t groupNameHash);

// The unresolved object references of one package: each fills its handle slot and then sets the
// referring property (or list element) once every object of the package has been read.
class PendingReferences
{
public:
    PendingReferences() = default;
    ~PendingReferences();
    PendingReferences(const PendingReferences&) = delete;
    PendingReferences& operator=(const PendingReferences&) = delete;

    // The referring object is held by its handle, so a site whose object was replaced in its table
    // meanwhile is still safe to set.
    void QueueReference(const ResourceHandle& object, const ReferenceProperty& property, uint64_t id,
                        uint64_t groupId);
    void QueueListReference(const ResourceHandle& object, const ObjectListProperty& list, uint32_t index,
                            uint64_t id, uint64_t groupId);

    // Looks every referenced id up in the scope, in queue order, and sets the sites.
    void Resolve(const ResourceScope* scope);
    uint32_t Count() const { return static_cast<uint32_t>(m_sites.Size()); }

private:
    struct Site;
    Vector<Site*> m_sites;
};

// What the property readers need besides the object: the record's group, the package's pending
// references, and where a read stopped when it failed.
class ReferenceFixupContext : public ReferenceFixupList
{
public:
    ReferenceFixupContext(uint64_t groupId, PendingReferences& references)
        : m_groupId(groupId), m_references(references)
    {
    }

    void SetObject(const ResourceHandle& object) { m_object = object; }

    void QueueReference(ReflectedObject* object, const ReferenceProperty& property, uint64_t id) override;
    void QueueListReference(ReflectedObject* object, const ObjectListProperty& list, uint32_t index,
                            uint64_t id) override;

    // Set when a stored property hash names no property of the object's class.
    bool HasUnknownProperty() const { return m_hasUnknownProperty; }
    uint64_t GetUnknownProperty() const { return m_unknownProperty; }
    void SetUnknownProperty(uint64_t hash)
    {
        m_hasUnknownProperty = true;
        m_unknownProperty = hash;
    }

private:
    uint64_t m_groupId;
    PendingReferences& m_references;
    ResourceHandle m_object;
    bool m_hasUnknownProperty = false;
    uint64_t m_unknownProperty = 0;
};

// The value section, then the list section of one object. False when the bytes do not hold what
// they say or a hash names no property of the class (the context tells which).
bool ReadSerialisableProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context);
bool ReadPlainProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context);
bool ReadArrayProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context);

// Section type 7: objects one after another until the record's bytes end, each {u64 class hash;
// u64 object id; value section; list section}.
class SerialisableSectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    void CreateGroup(uint64_t groupId) override;

protected:
    ResourceManager* GetManager() override;
    void OnRecord(ByteReader& reader, const DirectoryEntry& entry) override;
};
