#pragma once
// Device access of the file system on POSIX.
// Provides: opening files read-only for sequential reading, their size, the sector size of the
//   working directory's file system, page-aligned read-write buffer memory, and one I/O worker
//   thread that performs one block read at a time with pread and queues its completion until the
//   main thread collects it (in FileSystem::Update, where the alertable wait used to be).
// Does not: bypass the system file cache (O_DIRECT is refused by several file systems, tmpfs among
//   them; reads announce sequential access instead), run two device reads at once, or call anything
//   back by itself: completions are only ever taken by the owner.
// Needs: POSIX (open, pread, fstat, statvfs, mmap, posix_fadvise) and C++ threads.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace FileDevice
{
// A read-only descriptor, or -1 when the file cannot be opened (missing, a folder, no permission).
int Open(const char* name);
void Close(int handle);

// False when the size cannot be taken.
bool GetSize(int handle, uint64_t& size);

// The fragment size of the file system holding the directory; 512 when unknown or when it does
// not divide the 64 KB block size (blocks must stay whole multiples of it).
uint32_t GetSectorSize(const char* directory);

// Page-aligned, readable and writable, never executable. Null when the memory cannot be had.
void* AllocatePages(uint32_t size);
void ReleasePages(void* memory, uint32_t size);

bool Exists(const char* name);
} // namespace FileDevice

// The one background thread that reads blocks. At most one read is outstanding: Submit is called
// again only after the previous completion was taken.
class FileReadWorker
{
public:
    struct Completion
    {
        void* tag = nullptr;
        int64_t bytesTransferred = -1; // -1 when the device read failed
    };

    FileReadWorker();
    ~FileReadWorker();
    FileReadWorker(const FileReadWorker&) = delete;
    FileReadWorker& operator=(const FileReadWorker&) = delete;

    void Submit(int handle, void* memory, uint32_t size, uint32_t offset, void* tag);

    // Takes the finished read, if there is one; never waits.
    bool TakeCompletion(Completion& completion);

    bool IsBusy() const;

private:
    void Run();

    // The request fields are written by Submit before m_requestReady is set and read by the worker
    // after it sees it; the completion the same way round with m_completionReady.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_requestReady{false};
    std::atomic<bool> m_completionReady{false};
    int m_handle = -1;
    void* m_memory = nullptr;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    void* m_tag = nullptr;
    Completion m_completion;
};
