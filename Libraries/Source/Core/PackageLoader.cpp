/*
 * Loads a package file as a chain of asynchronous steps: open, file header, then a header and a
 * body for each section, and finally close. Each callback starts the next step, and the section
 * loaders share the context, through which they reach the loader's reference lists and tables.
 * References are resolved only after the last section, then the tables are told, then the
 * completion runs. The loader is made with new by LoadPackage and deletes itself in Finish.
 */
#include "Core/PackageLoader.h"

#include "Core/FatalError.h"
#include "Core/FileSystem.h"
#include "Core/ResourceManager.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"

namespace
{
// Indexed by the section's type byte; a null entry means that no loader is registered for that
// type.
SectionLoaderCreator g_sectionLoaders[256] = {};
ResourceManager* g_referenceManagers[3] = {};

uint32_t ReadU32At(const uint8_t* bytes)
{
    // Little-endian whatever the host's byte order or the alignment: bytes 1, 2, 0, 0 give 1 + 512
    // = 513.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void ResolveReferences(Vector<DeferredReference>& references, ResourceManager* manager,
                       const ResourceScope* scope)
{
    for (DeferredReference& reference : references)
    {
        // Without a manager the slots stay untouched, but the notifications below still run.
        if (manager != nullptr)
        {
            *reference.slot = manager->Find(scope, reference.resourceId, reference.groupId);
            // Second try under the other group. Its result replaces the first even when it is not
            // loaded either.
            if (!reference.slot->IsLoaded() && reference.lastGroupId != 0)
            {
                *reference.slot = manager->Find(scope, reference.resourceId, reference.lastGroupId);
            }
        }
        // Runs once this slot has been handled; references further down the list are still
        // unresolved at this point.
        if (reference.notification.Get() != nullptr)
        {
            reference.notification->Invoke();
        }
    }
}
} // namespace

void RegisterSectionLoader(uint8_t type, SectionLoaderCreator creator)
{
    // A later registration replaces an earlier one. The two types that CreateSectionLoader handles
    // in its switch never reach this table.
    g_sectionLoaders[type] = creator;
}

void SetReferenceManager(ReferenceKind kind, ResourceManager* manager)
{
    // The numeric value of kind must be 0 for textures, 1 for geometry and 2 for materials, the
    // order in which FixUpReferences reads the slots.
    g_referenceManagers[static_cast<int>(kind)] = manager;
}

void LoadPackage(ResourceScope* scope, const char* name, const PackageCompletion& completion,
                 RenderDevice* device)
{
    PackageLoader* loader = new PackageLoader(scope, name, completion, device);
    loader->Start();
}

PackageLoader::PackageLoader(ResourceScope* scope, const char* name, const PackageCompletion& completion,
                             RenderDevice* device)
    : m_name(name), m_completion(completion), m_pendingReferences(new PendingReferences)
{
    m_context.scope = scope;
    m_context.device = device;
    // From here on the context points at members of this loader, so the loader must stay at its
    // address for as long as a section loader uses the context.
    m_context.packageName = &m_name;
    m_context.textureReferences = &m_textureReferences;
    m_context.geometryReferences = &m_geometryReferences;
    m_context.materialReferences = &m_materialReferences;
    m_context.pendingReferences = m_pendingReferences;
    m_context.tables = &m_tables;
}

PackageLoader::~PackageLoader()
{
    // The section loader goes first, because its context points at the pending references.
    delete m_sectionLoader;
    delete m_pendingReferences;
}

void PackageLoader::Start()
{
    OpenFileAsync(m_name.Text(), MakeDelegate(this, &PackageLoader::OnFileOpened));
}

void PackageLoader::OnFileOpened(FileOperation* operation)
{
    File* file = operation->GetFile();
    if (file == nullptr)
    {
        String text("Unable to open resource file: ");
        text.Append(m_name);
        text.Append(".");
        FatalError(1, text);
    }
    // The buffer is a member, not a local, because it must outlast this call until the read
    // completes.
    ReadFileAsync(file, m_fileHeader, sizeof(m_fileHeader), MakeDelegate(this, &PackageLoader::OnFileHeader));
}

void PackageLoader::OnFileHeader(FileOperation* operation)
{
    // The section count sits in bytes 8 to 11 of the file header.
    m_sectionsRemaining = ReadU32At(m_fileHeader + 8);
    ReadSectionHeader(operation->GetFile());
}

void PackageLoader::ReadSectionHeader(File* file)
{
    // A count of 2 reads a header at 2 and at 1 and closes the file at 0; a package without
    // sections closes at once.
    if (m_sectionsRemaining > 0)
    {
        ReadFileAsync(file, m_sectionHeader, sizeof(m_sectionHeader),
                      MakeDelegate(this, &PackageLoader::OnSectionHeader));
    }
    else
    {
        CloseFileAsync(file, MakeDelegate(this, &PackageLoader::Finish));
    }
}

void PackageLoader::OnSectionHeader(FileOperation* operation)
{
    uint8_t type = m_sectionHeader[0];
    // Byte 0 is the type and bytes 1 to 4 are the count passed to the section's loader.
    uint32_t count = ReadU32At(m_sectionHeader + 1);
    // The previous loader is kept until now rather than deleted in OnSectionDone, which is the
    // callback handed to that loader.
    delete m_sectionLoader;
    m_sectionLoader = CreateSectionLoader(type);
    if (m_sectionLoader == nullptr)
    {
        String text("Unable to load resource file: ");
        text.Append(m_name);
        text.Append(". It holds a section of a kind this program cannot read.");
        FatalError(1, text);
    }
    m_sectionLoader->Start(operation->GetFile(), count, MakeDelegate(this, &PackageLoader::OnSectionDone));
}

SectionLoader* PackageLoader::CreateSectionLoader(uint8_t type)
{
    switch (type)
    {
    case kStringTableSection:
        return new StringTableSectionLoader(m_context);
    case kSerialisableSection:
        return new SerialisableSectionLoader(m_context);
    default:
        return g_sectionLoaders[type] != nullptr ? g_sectionLoaders[type](m_context) : nullptr;
    }
}

void PackageLoader::OnSectionDone(File* file)
{
    --m_sectionsRemaining;
    ReadSectionHeader(file);
}

void PackageLoader::Finish(FileOperation*)
{
    // Comes before the completion, so that its receiver finds the references already resolved.
    FixUpReferences();
    PackageCompletion completion = m_completion;
    if (completion.Get() != nullptr)
    {
        completion->Invoke();
    }
    // Must stay the last statement: no member may be touched after it.
    delete this;
}

void PackageLoader::FixUpReferences()
{
    const ResourceScope* scope = m_context.scope;
    ResolveReferences(m_textureReferences, g_referenceManagers[0], scope);
    ResolveReferences(m_geometryReferences, g_referenceManagers[1], scope);
    ResolveReferences(m_materialReferences, g_referenceManagers[2], scope);
    // Follows the three typed lists, and the tables come last, so OnPackageLoaded runs when all
    // these references have been processed.
    m_pendingReferences->Resolve(scope);
    for (SerialisableTable* table : m_tables)
    {
        table->OnPackageLoaded(m_context.scope);
    }
}
