/*
 * Stores the save as one framed file in the user's data folder. The free functions build the path,
 * frame or unframe the bytes and return a status code; the class turns those codes into save and
 * load results and hands them to callbacks, which run before Write or Read returns.
 */
#include "online/CloudStorage.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/PlatformServices.h"

// Needs a data folder: with an empty one the result would be a slash and the name. The functions
// here test for that before they use the path.
String CloudFilePath(const String& name)
{
    String path(GetUserDataFolder());
    path.AppendChar('/');
    path.Append(name);
    return path;
}

bool CloudFileExists(const String& name)
{
    return !GetUserDataFolder().IsEmpty() && StoredFileExists(CloudFilePath(name).Text());
}

uint8_t ReadCloudFile(const String& name, DataBlock& out)
{
    // Without a data folder the name would be read from the root folder.
    if (GetUserDataFolder().IsEmpty())
    {
        return kCloudReadFailed;
    }
    ByteBuffer bytes;
    switch (ReadStoredFile(CloudFilePath(name).Text(), kMaxCloudFileSize, bytes))
    {
    case StoredFileRead::Read: break;
    case StoredFileRead::Missing: return kCloudReadEmpty;
    case StoredFileRead::TooLarge: return kCloudReadCorrupt;
    case StoredFileRead::ShortRead:
    case StoredFileRead::Failed: return kCloudReadFailed;
    }
    // A file of no bytes gets the same code as a missing one, so a caller that must tell them
    // apart has to look the file up first.
    if (bytes.GetSize() == 0)
    {
        return kCloudReadEmpty;
    }
    return UnframeStoredFile(bytes.GetData(), static_cast<uint32_t>(bytes.GetSize()), out) ? kCloudReadDone
                                                                                           : kCloudReadCorrupt;
}

uint8_t WriteCloudFile(const String& name, const uint8_t* data, uint32_t size)
{
    if (GetUserDataFolder().IsEmpty())
    {
        return kCloudWriteRefused;
    }
    const DataBlock framed = FrameStoredFile(data, size);
    uint64_t free = 0;
    // Unknown free space counts as too little. The framed size is compared, not the payload's: a
    // frame of 120 bytes passes with 120 free and fails with 119.
    if (!GetFreeBytes(GetUserDataFolder().Text(), free) || free < framed.GetSize())
    {
        return kCloudWriteNoQuota;
    }
    return WriteStoredFile(CloudFilePath(name).Text(), framed.GetData(), framed.GetSize()) ? kCloudWriteDone
                                                                                      : kCloudWriteRefused;
}

CloudStorage::CloudStorage() : m_fileName("auto.sav") {}

bool CloudStorage::SetDamagedFileAside(String& movedTo) const
{
    // The leading :: picks the free function; without it the name would find this one-argument
    // method.
    return CloudFileExists(m_fileName) && ::SetDamagedFileAside(CloudFilePath(m_fileName).Text(), movedTo);
}

void CloudStorage::Write(const ByteBuffer& payload, const SaveResultCallback& onWritten)
{
    // Without a data folder (no platform) there is nowhere to write.
    if (GetUserDataFolder().IsEmpty())
    {
        onWritten->Invoke(kSaveResultCloudWrite);
        return;
    }
    const uint8_t result = WriteCloudFile(m_fileName, payload.GetData(), static_cast<uint32_t>(payload.GetSize()));
    // A lack of space and a failed write reach the caller as the same result.
    onWritten->Invoke(result == kCloudWriteDone ? kSaveResultWritten : kSaveResultCloudWrite);
}

void CloudStorage::Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed)
{
    if (GetUserDataFolder().IsEmpty())
    {
        onFailed->Invoke(kLoadErrorCloudUnavailable);
        return;
    }
    // Looked up before reading, so that a missing save is reported as missing and not as corrupt.
    switch (LookUpStoredFile(CloudFilePath(m_fileName).Text()))
    {
    case StoredFileLookup::Missing: onFailed->Invoke(kLoadErrorMissing); return;
    case StoredFileLookup::Unreachable: onFailed->Invoke(kLoadErrorCloudUnavailable); return;
    case StoredFileLookup::Found: break;
    }
    DataBlock payload;
    switch (ReadCloudFile(m_fileName, payload))
    {
    // Only damage leaves an empty file here: every write goes through a rename.
    case kCloudReadEmpty: onFailed->Invoke(kLoadErrorCorrupt); return;
    case kCloudReadCorrupt: onFailed->Invoke(kLoadErrorCorrupt); return;
    case kCloudReadFailed: onFailed->Invoke(kLoadErrorDiskRead); return;
    default: break;
    }
    // The reader and the payload it reads from are local, so the callback must take what it needs
    // before it returns and keep no pointer to the reader.
    ByteReader reader(payload.GetData(), payload.GetSize());
    onData->Invoke(&reader);
}
