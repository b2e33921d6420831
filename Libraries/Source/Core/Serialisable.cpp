/*
 * Builds reflected objects from the records of a resource package and links their references in a
 * second step. The section loader makes a table for each group, then walks a record: class hash
 * and id go to a factory, and the value and list sections that follow are read into the new object
 * through its type descriptor. References met on the way are only queued, because their targets
 * may not have been read yet. The queue is resolved against a scope once reading is done, and the
 * load callbacks follow. The manager singleton must exist before a loader runs.
 */
#include "Core/Serialisable.h"

#include "Core/ByteReader.h"
#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/FatalError.h"
#include "Core/ObjectRegistry.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/TypeDescriptor.h"

namespace
{
SerialisableManager* g_serialisableManager = nullptr;

// Smallest stored entries: a value entry is at least its hash, a list entry its hash and count.
constexpr size_t kMinimumValueEntry = 8;
constexpr size_t kMinimumListEntry = 12;

// The width is fixed at 16 digits, highest four bits first: i = 0 shifts by 60, i = 15 by 0. The
// buffer holds the prefix, the digits and the terminator, 2 + 16 + 1 = 19, so 0x2A becomes
// 0x000000000000002A.
String HexText(uint64_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[19] = "0x";
    for (int i = 0; i < 16; ++i)
    {
        text[2 + i] = kDigits[(value >> (60 - 4 * i)) & 0xF];
    }
    text[18] = '\0';
    return String(text);
}
} // namespace

Serialisable::Serialisable(uint64_t id) : m_id(id)
{
    // Runs before the body of a derived constructor, so an object found in the registry at this
    // moment may still be half built.
    ObjectRegistry::Add(this, id);
}

Serialisable::~Serialisable()
{
    ObjectRegistry::Remove(this);
}

void Serialisable::OnLoaded(SerialisableTable*) {}

TypeDescriptor& Serialisable::Descriptor()
{
    // Built on the first call, which fetches the parent descriptor first, so the order in which
    // static objects are initialised does not matter.
    static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
    return descriptor;
}

ResourceHandle SerialisableTable::CreateObject(uint64_t classHash, uint64_t id)
{
    const Factory* factory = FactoryRegistry::Find(classHash);
    if (factory == nullptr)
    {
        return ResourceHandle();
    }
    OwnedPtr<ReflectedObject> object;
    factory->Create(object, id);
    // A factory that leaves the pointer null gives the same empty handle as an unknown class, and
    // nothing is filed.
    if (object.Get() == nullptr)
    {
        return ResourceHandle();
    }
    // Detach gives the object up to the holder, which deletes it from then on; with Get in its
    // place, both owners would delete it.
    ResourceHandle handle(
        new ResourceEntryOf<SerialisableHolder>(new SerialisableHolder(id, object.Detach())));
    Store(id, handle);
    return handle;
}

void SerialisableTable::OnPackageLoaded(ResourceScope* scope)
{
    // Set before the loop so that an OnLoaded override can already call GetScope on the table.
    m_scope = scope;
    HashMap<uint64_t, ResourceHandle>& entries = GetEntries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        // A table may hold any ReflectedObject, but OnLoaded belongs to Serialisable, so objects
        // of other classes are skipped.
        Serialisable* object = ReflectedCast<Serialisable>(GetSerialisableObject(it.Value()));
        if (object != nullptr)
        {
            object->OnLoaded(this);
        }
    }
}

void SerialisableManager::Create()
{
    // One check guards both singletons, so a repeated call leaves the manager and the factory
    // registry as they are.
    if (g_serialisableManager == nullptr)
    {
        g_serialisableManager = new SerialisableManager;
        FactoryRegistry::Create();
    }
}

void SerialisableManager::Destroy()
{
    if (g_serialisableManager != nullptr)
    {
        delete g_serialisableManager;
        g_serialisableManager = nullptr;
        FactoryRegistry::Destroy();
    }
}

SerialisableManager* SerialisableManager::Get()
{
    return g_serialisableManager;
}

ReflectedObject* GetSerialisableObject(const ResourceHandle& handle)
{
    if (!handle.IsLoaded())
    {
        return nullptr;
    }
    return handle.Get<SerialisableHolder>()->object;
}

ResourceHandle FindSerialisableObject(const ResourceScope* scope, uint64_t objectNameHash,
                                      uint64_t groupNameHash)
{
    // Without a manager or scope the result is an empty handle, which Resolve passes on as a null
    // target instead of failing.
    if (g_serialisableManager == nullptr || scope == nullptr)
    {
        return ResourceHandle();
    }
    return g_serialisableManager->Find(scope, objectNameHash, groupNameHash);
}

// One queued reference. Exactly one of property and list is set, and Resolve chooses the setter by
// testing property. The index matters only for a list and is 0 otherwise.
struct PendingReferences::Site
{
    ResourceHandle slot; // the referenced object's entry, once resolved
    uint64_t id;
    uint64_t groupId;
    ResourceHandle object;
    const ReferenceProperty* property;
    const ObjectListProperty* list;
    uint32_t index;
};

PendingReferences::~PendingReferences()
{
    for (Site* site : m_sites)
    {
        delete site;
    }
}

void PendingReferences::QueueReference(const ResourceHandle& object, const ReferenceProperty& property,
                                       uint64_t id, uint64_t groupId)
{
    // The property is kept by address, so it must live until Resolve has run.
    m_sites.PushBack(new Site{ResourceHandle(), id, groupId, object, &property, nullptr, 0});
}

void PendingReferences::QueueListReference(const ResourceHandle& object, const ObjectListProperty& list,
                                           uint32_t index, uint64_t id, uint64_t groupId)
{
    m_sites.PushBack(new Site{ResourceHandle(), id, groupId, object, nullptr, &list, index});
}

// Sites stay queued afterwards and keep their handles until the destructor deletes them. A target
// that is not found is handed to the setter as null.
void PendingReferences::Resolve(const ResourceScope* scope)
{
    for (Site* site : m_sites)
    {
        site->slot = FindSerialisableObject(scope, site->id, site->groupId);
        ReflectedObject* object = GetSerialisableObject(site->object);
        // The referring entry no longer has an object to set, though the slot above has been
        // filled all the same.
        if (object == nullptr)
        {
            continue;
        }
        ReflectedObject* target = GetSerialisableObject(site->slot);
        if (site->property != nullptr)
        {
            site->property->Load(object, target);
        }
        else
        {
            site->list->SetElementObject(object, site->index, target);
        }
    }
}

// The object argument is ignored and the handle last given to SetObject is queued, so SetObject
// must be called before an object's properties are read.
void ReferenceFixupContext::QueueReference(ReflectedObject*, const ReferenceProperty& property, uint64_t id)
{
    m_references.QueueReference(m_object, property, id, m_groupId);
}

void ReferenceFixupContext::QueueListReference(ReflectedObject*, const ObjectListProperty& list,
                                               uint32_t index, uint64_t id)
{
    m_references.QueueListReference(m_object, list, index, id, m_groupId);
}

bool ReadSerialisableProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context)
{
    // The two sections lie back to back, so the lists can be reached only after the value section
    // has been read to its end.
    return ReadPlainProperties(object, reader, context) && ReadArrayProperties(object, reader, context);
}

// A failure undoes nothing: values read before it stay in the object, and the reader is left
// inside the section.
bool ReadPlainProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context)
{
    uint32_t count = 0;
    if (!reader.ReadCount(count, 0xFFFFFFFFu, kMinimumValueEntry))
    {
        return false;
    }
    const TypeDescriptor& descriptor = object->GetClassDescriptor();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t hash = 0;
        if (!reader.ReadUInt64(hash))
        {
            return false;
        }
        PropertyDescriptor* property = descriptor.FindProperty(hash);
        if (property == nullptr)
        {
            // The value's width is unknown, so nothing after it can be read.
            context.SetUnknownProperty(hash);
            return false;
        }
        switch (property->GetKind())
        {
        case PropertyKind::Value:
            if (!ReadPropertyValue(object, *static_cast<ValueProperty*>(property), reader, &context))
            {
                return false;
            }
            break;
        case PropertyKind::Reference:
        {
            uint64_t id = 0;
            if (!reader.ReadUInt64(id))
            {
                return false;
            }
            // The record stores just the id. The target may come later in the package, so the
            // property is not set before Resolve.
            context.QueueReference(object, *static_cast<ReferenceProperty*>(property), id);
            break;
        }
        case PropertyKind::List:
            // A list has no value form: the bytes after it cannot be read.
            return false;
        }
    }
    return true;
}

bool ReadArrayProperties(ReflectedObject* object, ByteReader& reader, ReferenceFixupContext& context)
{
    uint32_t count = 0;
    if (!reader.ReadCount(count, 0xFFFFFFFFu, kMinimumListEntry))
    {
        return false;
    }
    const TypeDescriptor& descriptor = object->GetClassDescriptor();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t hash = 0;
        if (!reader.ReadUInt64(hash))
        {
            return false;
        }
        PropertyDescriptor* property = descriptor.FindProperty(hash);
        if (property == nullptr)
        {
            context.SetUnknownProperty(hash);
            return false;
        }
        // No unknown hash is noted here, so OnRecord reports this as bad values and not as a
        // missing property. The check also makes the cast below valid.
        if (property->GetKind() != PropertyKind::List)
        {
            return false;
        }
        const ListProperty& list = *static_cast<ListProperty*>(property);
        uint32_t elements = 0;
        uint32_t minimum = MinimumValueSize(list.GetType());
        // The stored count is given two bounds, the list's own maximum and the smallest size of an
        // element. A minimum of 0 is passed as 1, so the reader is not handed a zero entry size.
        if (!reader.ReadCount(elements, list.GetMaxCount(), minimum == 0 ? 1 : minimum))
        {
            return false;
        }
        // Lists are only grown here: with 2 elements present and 3 stored the list is resized to
        // 3, while with 5 present Resize is skipped.
        if (list.Count(object) < elements && !list.Resize(object, elements))
        {
            return false;
        }
        if (!ReadArrayElements(object, list, elements, reader, &context))
        {
            return false;
        }
    }
    return true;
}

// Must run before OnRecord for the same group, which looks the table up by this id and uses it
// unchecked. The table also joins the load context's list.
void SerialisableSectionLoader::CreateGroup(uint64_t groupId)
{
    auto* table = new SerialisableTable;
    SerialisableManager::Get()->GetOrCreateScopeTable(GetScopeId())->AddGroup(groupId, table);
    GetContext().tables->PushBack(table);
}

ResourceManager* SerialisableSectionLoader::GetManager()
{
    return SerialisableManager::Get();
}

void SerialisableSectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    auto* table =
        static_cast<SerialisableTable*>(SerialisableManager::Get()->GetGroup(GetScopeId(), entry.groupId));
    // One context serves the whole record, since its objects share the group and the pending list;
    // only the handle changes from object to object.
    ReferenceFixupContext context(entry.groupId, *GetContext().pendingReferences);
    while (!reader.AtEnd())
    {
        uint64_t classHash = 0;
        uint64_t id = 0;
        if (!reader.ReadUInt64(classHash) || !reader.ReadUInt64(id))
        {
            FailDamaged("A Serialisable record ends inside an object's header.");
        }
        ResourceHandle handle = table->CreateObject(classHash, id);
        // Nothing below copes with an empty handle, so the loop relies on FailDamaged not
        // returning.
        if (handle.IsEmpty())
        {
            String text("Object ");
            text.Append(HexText(id));
            text.Append(" is of class ");
            text.Append(HexText(classHash));
            text.Append(", which no factory knows.");
            FailDamaged(text.Text());
        }
        context.SetObject(handle);
        ReflectedObject* object = GetSerialisableObject(handle);
        if (!ReadSerialisableProperties(object, reader, context))
        {
            String text("Object ");
            text.Append(HexText(id));
            if (context.HasUnknownProperty())
            {
                text.Append(" stores property ");
                text.Append(HexText(context.GetUnknownProperty()));
                text.Append(", which its class ");
                const char* name = object->GetClassDescriptor().GetName();
                // A class without a name is shown by its hash. The temporary String lives until
                // the end of this statement, long enough for Append to copy its text.
                text.Append(name != nullptr ? name : HexText(classHash).Text());
                text.Append(" does not have.");
            }
            else
            {
                text.Append(" holds values its record cannot hold.");
            }
            FailDamaged(text.Text());
        }
    }
}
