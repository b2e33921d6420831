#include "online/LocalDiskStorage.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/FileSystem.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/PlatformServices.h"

#include <cstdlib>

LocalDiskStorage::LocalDiskStorage()
    : m_path(GetConfigFolder()),
      m_openDone(MakeDelegate(this, &LocalDiskStorage::OnOpened)),
      m_readDone(MakeDelegate(this, &LocalDiskStorage::OnRead)),
      m_closeDone(MakeDelegate(this, &LocalDiskStorage::OnClosed))
{
    m_path.Append("/settings.dat");
}

LocalDiskStorage::~LocalDiskStorage()
{
    std::free(m_buffer);
}

void LocalDiskStorage::Write(const ByteBuffer& payload, const SaveResultCallback& onWritten)
{
    const DataBlock framed = FrameStoredFile(payload.GetData(), static_cast<uint32_t>(payload.GetSize()));
    uint64_t free = 0;
    if (!GetFreeBytes(GetConfigFolder().Text(), free))
    {
        onWritten->Invoke(kSaveResultDiskWrite);
        return;
    }
    if (free < framed.GetSize())
    {
        onWritten->Invoke(kSaveResultNoDiskSpace);
        return;
    }
    const bool written = WriteStoredFile(m_path.Text(), framed.GetData(), framed.GetSize());
    onWritten->Invoke(written ? kSaveResultWritten : kSaveResultDiskWrite);
}

void LocalDiskStorage::Read(const LoadDataCallback& onData, const LoadErrorCallback& onFailed)
{
    if (!StoredFileExists(m_path.Text()))
    {
        onFailed->Invoke(kLoadErrorMissing);
        return;
    }
    m_onData = onData;
    m_onFailed = onFailed;
    m_failure = 0;
    m_state = kOpenToIssue;
}

void LocalDiskStorage::Poll()
{
    switch (m_state)
    {
    case kOpenToIssue:
        m_state = kIdle;
        OpenFileAsync(m_path.Text(), m_openDone);
        break;
    case kReadToIssue:
        m_state = kIdle;
        m_size = GetFileSizeOrFail(m_file);
        if (m_size != kFileSize)
        {
            // Not a settings file: nothing is read, so a file of any size costs nothing.
            m_failure = kLoadErrorCorrupt;
            m_state = kCloseToIssue;
            break;
        }
        std::free(m_buffer);
        m_buffer = static_cast<uint8_t*>(std::malloc(m_size));
        ReadFileAsyncAllowingShortReads(m_file, m_buffer, m_size, m_readDone);
        break;
    case kCloseToIssue:
        m_state = kIdle;
        CloseFileAsync(m_file, m_closeDone);
        m_file = nullptr;
        break;
    default: break;
    }
}

void LocalDiskStorage::OnOpened(FileOperation* operation)
{
    m_file = operation->GetFile();
    if (m_file == nullptr)
    {
        m_failure = kLoadErrorDiskRead;
        Deliver();
        return;
    }
    m_state = kReadToIssue;
}

void LocalDiskStorage::OnRead(FileOperation* operation)
{
    const FileReadOperation* read = static_cast<const FileReadOperation*>(operation);
    if (read->GetBytesRead() < read->GetByteCount())
    {
        m_failure = kLoadErrorDiskRead;
    }
    m_state = kCloseToIssue;
}

void LocalDiskStorage::OnClosed(FileOperation*)
{
    Deliver();
}

void LocalDiskStorage::Deliver()
{
    // The callbacks are released before they run, so a callback may start the next read.
    LoadDataCallback onData = m_onData;
    LoadErrorCallback onFailed = m_onFailed;
    m_onData = LoadDataCallback();
    m_onFailed = LoadErrorCallback();
    if (m_failure != 0)
    {
        onFailed->Invoke(m_failure);
        return;
    }
    DataBlock payload;
    if (!UnframeStoredFile(m_buffer, m_size, payload))
    {
        onFailed->Invoke(kLoadErrorCorrupt);
        return;
    }
    ByteReader reader(payload.GetData(), payload.GetSize());
    onData->Invoke(&reader);
}
