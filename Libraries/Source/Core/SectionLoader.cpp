/*
 * Reads one section of a package as a chain of asynchronous steps. Start stores the count and
 * callback, the directory read ends in OnDirectory, which creates the groups still absent, and
 * then each record is read, passed to OnRecord and followed by the next. m_index names the
 * directory entry in progress. The done callback receives the file after the last record, or
 * straight away for an empty section.
 */
#include "Core/SectionLoader.h"

#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/FileSystem.h"
#include "Core/ResourceManager.h"
#include "Core/ResourceScope.h"
#include "Core/StringTable.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kDirectoryEntrySize = 24;

// Assembles a little-endian value from byte 7 down to byte 0, whatever the host's byte order or
// the pointer's alignment: 01 02 followed by six zero bytes gives 0x0201, or 513.
uint64_t ReadU64At(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}

uint32_t ReadU32At(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Bytes of the file from its position to its end.
uint32_t RemainingBytes(File* file)
{
    uint32_t size = GetFileSizeOrFail(file);
    // A position past the end gives 0, where the unsigned subtraction would wrap to a huge size.
    return size > file->GetPosition() ? size - file->GetPosition() : 0;
}
} // namespace

SectionLoader::~SectionLoader()
{
    std::free(m_record);
}

uint64_t SectionLoader::GetScopeId() const
{
    return m_context.scope->GetId();
}

void SectionLoader::FailDamaged(const char* what) const
{
    String text("Damaged resource file: ");
    text.Append(*m_context.packageName);
    text.Append(". ");
    text.Append(what);
    FatalError(1, text);
}

void SectionLoader::Start(File* file, uint32_t count, const SectionDoneCallback& done)
{
    m_done = done;
    m_count = count;
    ReadDirectory(file);
}

void SectionLoader::ReadDirectory(File* file)
{
    if (m_count == 0)
    {
        ReadRecords(file);
        return;
    }
    // Checked before anything is allocated: a damaged count must not ask for gigabytes.
    if (uint64_t(m_count) * kDirectoryEntrySize > RemainingBytes(file))
    {
        FailDamaged("A section directory runs past the end of the file.");
    }
    // The buffer is a member because the read may complete after this function has returned.
    m_directoryBytes.Resize(size_t(m_count) * kDirectoryEntrySize);
    ReadFileAsync(file, m_directoryBytes.Begin(), m_count * kDirectoryEntrySize,
                  MakeDelegate(this, &SectionLoader::OnDirectory));
}

void SectionLoader::OnDirectory(FileOperation* operation)
{
    m_directory.Resize(m_count);
    // Summed in 64 bits: two sizes of 0x80000000 would wrap to 0 in 32 bits and pass the check
    // below.
    uint64_t total = 0;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const uint8_t* bytes = m_directoryBytes.Begin() + size_t(i) * kDirectoryEntrySize;
        DirectoryEntry& entry = m_directory[i];
        entry.groupId = ReadU64At(bytes);
        entry.resourceId = ReadU64At(bytes + 8);
        entry.dataSize = ReadU32At(bytes + 16);
        entry.unused = ReadU32At(bytes + 20);
        total += entry.dataSize;
    }
    m_directoryBytes.FreeStorage();
    if (total > RemainingBytes(operation->GetFile()))
    {
        FailDamaged("The records of a section run past the end of the file.");
    }
    ResourceManager* manager = GetManager();
    for (const DirectoryEntry& entry : m_directory)
    {
        // Creating a group that exists would destroy its content, so a group shared by several
        // entries is made once, at the first of them.
        if (!manager->Contains(GetScopeId(), entry.groupId))
        {
            CreateGroup(entry.groupId);
        }
    }
    ReadRecords(operation->GetFile());
}

void SectionLoader::ReadRecords(File* file)
{
    m_index = 0;
    // An empty section comes here directly from ReadDirectory, with no directory entry to index.
    if (m_count == 0)
    {
        m_done->Invoke(file);
        return;
    }
    ReadRecord(file);
}

void SectionLoader::ReadRecord(File* file)
{
    std::free(m_record);
    uint32_t size = m_directory[m_index].dataSize;
    // One spare byte so that an empty record still has a buffer.
    m_record = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
    ReadFileAsync(file, m_record, size, MakeDelegate(this, &SectionLoader::OnRecordRead));
}

void SectionLoader::OnRecordRead(FileOperation* operation)
{
    File* file = operation->GetFile();
    const DirectoryEntry& entry = m_directory[m_index];
    ByteReader reader(m_record, entry.dataSize);
    OnRecord(reader, entry);
    // Freed before FinishRecord, which may start the next read or lead to this loader's
    // destruction. The null keeps the buffer from being freed twice.
    std::free(m_record);
    m_record = nullptr;
    FinishRecord(file);
}

void SectionLoader::FinishRecord(File* file)
{
    ++m_index;
    if (m_index == m_count)
    {
        // The done callback may destroy this loader: nothing of it is touched afterwards.
        SectionDoneCallback done = m_done;
        // The local copy keeps the delegate alive during the call, even if m_done is destroyed
        // along with the loader.
        done->Invoke(file);
        return;
    }
    // A virtual call, so a loader that overrides ReadRecord gets control back for each record.
    ReadRecord(file);
}

void StringTableSectionLoader::CreateGroup(uint64_t groupId)
{
    StringTableManager::Get()->CreateGroup(GetScopeId(), groupId);
}

ResourceManager* StringTableSectionLoader::GetManager()
{
    return StringTableManager::Get();
}

void StringTableSectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    // OnDirectory has already made sure that the group exists, so the lookup result is used
    // without a null test.
    auto* group =
        static_cast<StringTableGroup*>(StringTableManager::Get()->GetGroup(GetScopeId(), entry.groupId));
    ResourceHandle handle = group->CreateStringTable(entry.resourceId);
    if (!handle.Get<StringTable>()->Load(reader))
    {
        FailDamaged("A string table record is shorter than its counts say.");
    }
}
