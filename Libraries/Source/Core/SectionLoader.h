// Reading of one section of a resource package: its directory, its groups, then its records one
// after another, each handed to the kind's record handler.
#pragma once

#include "Core/Delegate.h"
#include "Core/FileOperation.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"

#include <cstdint>

class ByteReader;
class PendingReferences;
class RenderDevice;
class ResourceManager;
class ResourceScope;
class SerialisableTable;

struct DirectoryEntry
{
    uint64_t groupId = 0;
    uint64_t resourceId = 0;
    uint32_t dataSize = 0;
    uint32_t unused = 0; // writers may store anything here
};

// A reference to fill in once the whole package is in.
struct DeferredReference
{
    ResourceHandle* slot = nullptr;
    uint64_t resourceId = 0;
    uint64_t groupId = 0;
    // A group tried when the lookup in groupId (with its fallbacks) finds nothing; 0 for none.
    uint64_t lastGroupId = 0;
    SharedPtr<Delegate<void()>> notification; // may be empty
    // The object the slot lives in, kept alive until the slot is filled in; may be empty.
    ResourceHandle owner;
};

// What the package hands its section loaders.
struct PackageContext
{
    ResourceScope* scope = nullptr;
    RenderDevice* device = nullptr;
    const String* packageName = nullptr;
    Vector<DeferredReference>* textureReferences = nullptr;
    Vector<DeferredReference>* geometryReferences = nullptr;
    Vector<DeferredReference>* materialReferences = nullptr;
    PendingReferences* pendingReferences = nullptr;
    Vector<SerialisableTable*>* tables = nullptr;
};

using SectionDoneCallback = SharedPtr<Delegate<void(File*)>>;

class SectionLoader
{
public:
    explicit SectionLoader(const PackageContext& context) : m_context(context) {}
    virtual ~SectionLoader();
    SectionLoader(const SectionLoader&) = delete;
    SectionLoader& operator=(const SectionLoader&) = delete;

    // The file stands at the section's directory.
    virtual void Start(File* file, uint32_t count, const SectionDoneCallback& done);
    virtual void ReadRecords(File* file);
    // Creates the group (scope id, group id) in the kind's manager.
    virtual void CreateGroup(uint64_t groupId) = 0;
    // Reads directory[index]'s bytes into the record buffer, then hands them to OnRecord.
    virtual void ReadRecord(File* file);

protected:
    virtual ResourceManager* GetManager() = 0;
    // The record handler: the record's bytes are in the reader; the entry is directory[index].
    virtual void OnRecord(ByteReader& reader, const DirectoryEntry& entry) = 0;

    // Ends the load with a fatal error that names the package and what is wrong with it.
    [[noreturn]] void FailDamaged(const char* what) const;

    const PackageContext& GetContext() const { return m_context; }
    uint64_t GetScopeId() const;
    // For loaders that read their records themselves: the entry being read, and the step past it
    // (the next record, or the section done; the loader may be gone afterwards).
    const DirectoryEntry& GetCurrentEntry() const { return m_directory[m_index]; }
    void FinishRecord(File* file);

private:
    void ReadDirectory(File* file);
    void OnDirectory(FileOperation* operation);
    void OnRecordRead(FileOperation* operation);

    PackageContext m_context;
    Vector<DirectoryEntry> m_directory;
    Vector<uint8_t> m_directoryBytes;
    SectionDoneCallback m_done;
    uint32_t m_count = 0;
    uint32_t m_index = 0;
    uint8_t* m_record = nullptr;
};

// Section type 3: each record a StringTable under its resource id.
class StringTableSectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    void CreateGroup(uint64_t groupId) override;

protected:
    ResourceManager* GetManager() override;
    void OnRecord(ByteReader& reader, const DirectoryEntry& entry) override;
};
