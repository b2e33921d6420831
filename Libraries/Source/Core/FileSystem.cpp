/*
 * Turns file requests into callbacks on the thread that calls FileSystem::Update. Opening and
 * closing do their work at once and reads go to the scheduler, but each kind appends a request to
 * g_pendingRequests, and its callback waits for a poll. Update polls the list first and then
 * passes a finished device read to the scheduler, which may mark operations done for the next
 * poll. Create must run before a non-empty read or a close, as both use g_fileSystem.
 */
#include "Core/FileSystem.h"

#include "Core/FatalError.h"
#include "Core/FileRequestScheduler.h"
#include "Core/Format.h"
#include "Core/Linux/FileDevice.h"
#include "Core/List.h"

#include <unistd.h>

namespace
{
class DeviceStartRead : public StartReadFunction
{
public:
    void StartRead(File* file, void* memory, uint32_t size, uint32_t offset) override;
};

class PageMemory : public BufferMemoryFunctions
{
public:
    void* Allocate(uint32_t size) override { return FileDevice::AllocatePages(size); }
    void Release(void* memory, uint32_t size) override { FileDevice::ReleasePages(memory, size); }
};

struct FileSystemState
{
    FileRequestScheduler* scheduler = nullptr;
    FileReadWorker* worker = nullptr;
    SharedPtr<StartReadFunction> startRead;
    uint32_t sectorSize = 512;
    uint64_t deviceReads = 0;
};

FileSystemState* g_fileSystem = nullptr;
// The pending list owns its requests, each of which owns its operation; the open list owns the
// File objects until CloseFileAsync or Destroy deletes them.
List<FileRequest*> g_pendingRequests;
List<File*> g_openFiles;

void DeviceStartRead::StartRead(File* file, void* memory, uint32_t size, uint32_t offset)
{
    ++g_fileSystem->deviceReads;
    g_fileSystem->worker->Submit(file->GetHandle(), memory, size, offset, nullptr);
}

} // namespace

void FileSystem::Create()
{
    char directory[4096];
    if (::getcwd(directory, sizeof(directory)) == nullptr)
    {
        FatalError(2, "Unable to get current directory.");
    }
    g_fileSystem = new FileSystemState;
    g_fileSystem->sectorSize = FileDevice::GetSectorSize(directory);
    g_fileSystem->scheduler =
        new FileRequestScheduler(g_fileSystem->sectorSize, SharedPtr<BufferMemoryFunctions>(new PageMemory));
    g_fileSystem->worker = new FileReadWorker;
    g_fileSystem->startRead = SharedPtr<StartReadFunction>(new DeviceStartRead);
}

void FileSystem::Update()
{
    // Requests appended by callbacks during the walk are polled in the same walk.
    Vector<FileRequest*> completed;
    for (List<FileRequest*>::Iterator it = g_pendingRequests.begin(); it != g_pendingRequests.end(); ++it)
    {
        FileRequest* request = *it;
        request->Poll();
        if (request->IsCompleted())
        {
            completed.PushBack(request);
        }
    }
    // Finished requests are removed after the walk, so that the walk never stands on an erased
    // element.
    for (FileRequest* request : completed)
    {
        for (List<FileRequest*>::Iterator it = g_pendingRequests.begin(); it != g_pendingRequests.end(); ++it)
        {
            if (*it == request)
            {
                g_pendingRequests.Erase(it);
                break;
            }
        }
        request->Delete();
    }

    // Where the alertable wait ran completion routines: the device read that has finished, if any.
    // A read that completes here is reported by the next Update's poll.
    if (g_fileSystem != nullptr)
    {
        // At most one device read is collected per call. A 1 MiB read from a block boundary with
        // nothing buffered needs 16 device reads, hence at least 16 updates and one more for its
        // callback.
        FileReadWorker::Completion completion;
        if (g_fileSystem->worker->TakeCompletion(completion))
        {
            g_fileSystem->scheduler->OnChunkRead(completion.bytesTransferred);
        }
    }
}

void FileSystem::Destroy()
{
    if (g_fileSystem == nullptr)
    {
        return;
    }
    // The worker goes first: a read it still runs writes into the scheduler's buffers.
    delete g_fileSystem->worker;
    // Deletes the jobs still queued; their operations go with the requests below, whose callbacks
    // do not run.
    delete g_fileSystem->scheduler;
    delete g_fileSystem;
    g_fileSystem = nullptr;
    while (!g_pendingRequests.IsEmpty())
    {
        g_pendingRequests.PopFront()->Delete();
    }
    while (!g_openFiles.IsEmpty())
    {
        File* file = g_openFiles.PopFront();
        FileDevice::Close(file->GetHandle());
        delete file;
    }
}

bool FileSystem::Exists()
{
    return g_fileSystem != nullptr;
}

FileRequestScheduler& FileSystem::GetScheduler()
{
    return *g_fileSystem->scheduler;
}

uint32_t FileSystem::GetSectorSize()
{
    return g_fileSystem->sectorSize;
}

uint64_t FileSystem::GetDeviceReadCount()
{
    return g_fileSystem->deviceReads;
}

void FileSystem::ReadCompleted(const FileReadOperation& operation)
{
    // A zero-byte read passes, as 0 is not less than 0; 4464 bytes out of 10000 end in the error.
    if (operation.GetBytesRead() < operation.GetByteCount())
    {
        // The file is named so that a damaged or truncated package can be found.
        Format text("File read error. BytesRead: {0}, BytesToRead: {1}. File: {2}");
        text.Arg(operation.GetBytesRead()).Arg(operation.GetByteCount()).Arg(operation.GetFile()->GetName());
        FatalError(5, text.Text());
    }
}

void FileRequest::Poll()
{
    if (m_operation == nullptr || !m_operation->IsDone())
    {
        return;
    }
    Check();
    if (m_callback.Get() != nullptr)
    {
        m_callback->Invoke(m_operation);
    }
    // The callback may use the operation while it runs, but not keep it. The pointer is cleared so
    // that the destructor does not delete it a second time.
    delete m_operation;
    m_operation = nullptr;
    m_completed = true;
}

void FileReadRequest::Check()
{
    FileSystem::ReadCompleted(*static_cast<const FileReadOperation*>(GetOperation()));
}

void OpenFileAsync(const char* name, const FileCallback& callback)
{
    FileOpenOperation* operation = new FileOpenOperation(String(name));
    // The file is opened here and now; just the callback waits. A failed open leaves the
    // operation's file null.
    int handle = FileDevice::Open(name);
    if (handle >= 0)
    {
        File* file = new File(handle, operation->GetName());
        g_openFiles.PushBack(file);
        operation->SetFile(file);
    }
    operation->SetDone();
    g_pendingRequests.PushBack(new FileRequest(callback, operation));
}

namespace
{
void StartReadRequest(FileReadOperation* operation, FileRequest* request)
{
    // An empty read is done without the scheduler, with 0 bytes read and the file position
    // unmoved.
    if (operation->GetByteCount() == 0)
    {
        operation->SetDone();
    }
    else
    {
        uint32_t size = GetFileSizeOrFail(operation->GetFile());
        // The read may finish inside AddJob when its blocks are buffered; the callback still waits
        // for a poll.
        g_fileSystem->scheduler->AddJob(operation, size, g_fileSystem->startRead);
    }
    g_pendingRequests.PushBack(request);
}
} // namespace

void ReadFileAsyncAllowingShortReads(File* file, void* destination, uint32_t count, const FileCallback& callback)
{
    FileReadOperation* operation = new FileReadOperation(file, destination, count);
    // The plain request has an empty Check, so a short count reaches the callback.
    StartReadRequest(operation, new FileRequest(callback, operation));
}

void ReadFileAsync(File* file, void* destination, uint32_t count, const FileCallback& callback)
{
    FileReadOperation* operation = new FileReadOperation(file, destination, count);
    StartReadRequest(operation, new FileReadRequest(callback, operation));
}

void CloseFileAsync(File* file, const FileCallback& callback)
{
    FileCloseOperation* operation = new FileCloseOperation;
    // Invalidate needs the File's address and Close its handle, so both come before the delete.
    // The pointer is dead when this returns, not when the callback runs, so reads on the file must
    // have completed earlier.
    g_fileSystem->scheduler->Invalidate(file);
    FileDevice::Close(file->GetHandle());
    for (List<File*>::Iterator it = g_openFiles.begin(); it != g_openFiles.end(); ++it)
    {
        if (*it == file)
        {
            g_openFiles.Erase(it);
            break;
        }
    }
    delete file;
    operation->SetDone();
    g_pendingRequests.PushBack(new FileRequest(callback, operation));
}

uint32_t GetFileSizeOrFail(File* file)
{
    uint64_t size = 0;
    // Positions and sizes are 32-bit in the scheduler, so 4294967294 is the largest size accepted
    // and the cast below loses nothing.
    if (!FileDevice::GetSize(file->GetHandle(), size) || size >= 0xFFFFFFFFull)
    {
        // The descriptor number identifies the file.
        Format text("Unable to get file size of file {0}.");
        text.Arg(file->GetHandle());
        FatalError(4, text.Text());
    }
    return static_cast<uint32_t>(size);
}

bool GetFileSize(File* file, uint64_t& size)
{
    return FileDevice::GetSize(file->GetHandle(), size);
}

bool FileExists(const char* name)
{
    return FileDevice::Exists(name);
}
