/*
 * Saves the settings file synchronously and reads it back in steps. Read only records the two
 * callbacks; each Poll then issues one request, whose completion handler sets m_state for the next
 * Poll. The close's handler checks the bytes and calls one callback, so the owner has to keep
 * calling Poll for a read to end. Requests complete through a Relay, which can outlive the storage
 * and clean up after it.
 */
#include "online/LocalDiskStorage.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/FileSystem.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/PlatformServices.h"

#include <cstdlib>

// A completion handler that forwards to its storage while the storage lives, and afterwards finishes
// what the storage left: closes a file a late open delivers, or the file and buffer of a late read.
class LocalDiskStorage::Relay final : public Delegate<void(FileOperation*)>
{
public:
    Relay(LocalDiskStorage* owner, void (LocalDiskStorage::*method)(FileOperation*)) : m_owner(owner), m_method(method)
    {
    }
    // The buffer goes with the last reference to the relay, so it outlasts a read still writing
    // into it.
    ~Relay() override { std::free(m_orphanBuffer); }
    void Invoke(FileOperation* operation) override
    {
        if (m_owner != nullptr)
        {
            (m_owner->*m_method)(operation);
            return;
        }
        // Forget hands over the file of a late read; for a late open the file is known only from
        // the operation.
        File* file = m_orphanFile != nullptr ? m_orphanFile : operation->GetFile();
        m_orphanFile = nullptr;
        if (file != nullptr && FileSystem::Exists())
        {
            CloseFileAsync(file, FileCallback());
        }
    }
    void Forget(File* file = nullptr, uint8_t* buffer = nullptr)
    {
        m_owner = nullptr;
        m_orphanFile = file;
        m_orphanBuffer = buffer;
    }

private:
    LocalDiskStorage* m_owner;
    void (LocalDiskStorage::*m_method)(FileOperation*);
    File* m_orphanFile = nullptr;
    uint8_t* m_orphanBuffer = nullptr;
};

LocalDiskStorage::LocalDiskStorage()
    : m_path(GetConfigFolder()),
      m_openDone(new Relay(this, &LocalDiskStorage::OnOpened)),
      m_readDone(new Relay(this, &LocalDiskStorage::OnRead)),
      m_closeDone(new Relay(this, &LocalDiskStorage::OnClosed))
{
    m_path.Append("/settings.dat");
}

LocalDiskStorage::~LocalDiskStorage()
{
    m_openDone->Forget();
    m_closeDone->Forget();
    // An open file in kIdle means a read is in flight: OnOpened and OnRead both leave another
    // state, and issuing the close clears m_file. In those other states no request uses the file,
    // so it can be closed here.
    if (m_file != nullptr && m_state == kIdle)
    {
        // A read is under way into the buffer: both stay until it completes.
        m_readDone->Forget(m_file, m_buffer);
        return;
    }
    m_readDone->Forget();
    if (m_file != nullptr && FileSystem::Exists())
    {
        CloseFileAsync(m_file, FileCallback());
    }
    std::free(m_buffer);
}

void LocalDiskStorage::Write(const ByteBuffer& payload, const SaveResultCallback& onWritten)
{
    // Framed first, since the space check needs the size on disk: a 140-byte record takes 144
    // bytes.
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

bool LocalDiskStorage::SetDamagedFileAside(String& movedTo) const
{
    return ::SetDamagedFileAside(m_path.Text(), movedTo);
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
    // Without this, the failure of an earlier read would be delivered for this one too.
    m_failure = 0;
    m_state = kOpenToIssue;
}

void LocalDiskStorage::Poll()
{
    switch (m_state)
    {
    case kOpenToIssue:
        // Cleared before the request goes out, so the next Poll does not issue it again; OnOpened
        // sets the following state.
        m_state = kIdle;
        OpenFileAsync(m_path.Text(), FileCallback(m_openDone));
        break;
    case kReadToIssue:
    {
        m_state = kIdle;
        uint64_t size = 0;
        if (!GetFileSize(m_file, size) || size != kFileSize)
        {
            // Not a settings file: nothing is read, so a file of any size costs nothing.
            m_size = 0;
            m_failure = kLoadErrorCorrupt;
            m_state = kCloseToIssue;
            break;
        }
        m_size = kFileSize;
        std::free(m_buffer);
        m_buffer = static_cast<uint8_t*>(std::malloc(m_size));
        ReadFileAsyncAllowingShortReads(m_file, m_buffer, m_size, FileCallback(m_readDone));
        break;
    }
    case kCloseToIssue:
        m_state = kIdle;
        CloseFileAsync(m_file, FileCallback(m_closeDone));
        // Cleared once the close is issued, so the destructor does not close the file a second
        // time.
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
        // Without a file there is nothing to close, so the result goes out from here.
        Deliver();
        return;
    }
    m_state = kReadToIssue;
}

void LocalDiskStorage::OnRead(FileOperation* operation)
{
    const FileReadOperation* read = static_cast<const FileReadOperation*>(operation);
    // A short read still passes through the close; Deliver reports the failure afterwards.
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
    // A failure on the way comes first, because m_buffer may then hold incomplete bytes or those
    // of an earlier read.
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
