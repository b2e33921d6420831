#include "Core/Linux/FileDevice.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FileDevice
{
int Open(const char* name)
{
    // Without O_NONBLOCK a pipe in a file's place would hold the open until some writer came.
    int handle = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
    {
        return -1;
    }
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        ::close(handle);
        return -1;
    }
    ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    return handle;
}

void Close(int handle)
{
    if (handle >= 0)
    {
        ::close(handle);
    }
}

bool GetSize(int handle, uint64_t& size)
{
    struct stat info;
    if (::fstat(handle, &info) != 0 || info.st_size < 0)
    {
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

uint32_t GetSectorSize(const char* directory)
{
    struct statvfs info;
    if (::statvfs(directory, &info) != 0)
    {
        return 512;
    }
    unsigned long size = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    if (size == 0 || size > 65536 || 65536 % size != 0)
    {
        return 512;
    }
    return static_cast<uint32_t>(size);
}

void* AllocatePages(uint32_t size)
{
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void ReleasePages(void* memory, uint32_t size)
{
    if (memory != nullptr)
    {
        ::munmap(memory, size);
    }
}

bool Exists(const char* name)
{
    struct stat info;
    return ::stat(name, &info) == 0;
}
} // namespace FileDevice

// Started only once every member is initialised: the thread reads them at once.
FileReadWorker::FileReadWorker()
{
    m_thread = std::thread([this] { Run(); });
}

FileReadWorker::~FileReadWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping.store(true);
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileReadWorker::Submit(int handle, void* memory, uint32_t size, uint32_t offset, void* tag)
{
    m_handle = handle;
    m_memory = memory;
    m_size = size;
    m_offset = offset;
    m_tag = tag;
    {
        // Under the lock, so a worker about to sleep cannot miss the request.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requestReady.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
}

bool FileReadWorker::TakeCompletion(Completion& completion)
{
    if (!m_completionReady.load(std::memory_order_acquire))
    {
        return false;
    }
    completion = m_completion;
    m_completionReady.store(false, std::memory_order_relaxed);
    return true;
}

bool FileReadWorker::IsBusy() const
{
    return m_requestReady.load(std::memory_order_acquire);
}

void FileReadWorker::Run()
{
    for (;;)
    {
        // Reads of a package come one after another: after each one the worker watches for the
        // next for a moment before it sleeps, which saves a wake-up per block.
        auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (!m_requestReady.load(std::memory_order_acquire) &&
               !m_stopping.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < spinUntil)
        {
        }
        if (!m_requestReady.load(std::memory_order_acquire))
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_requestReady.load() || m_stopping.load(); });
        }
        if (m_stopping.load())
        {
            return;
        }
        char* memory = static_cast<char*>(m_memory);
        const uint32_t size = m_size;
        const off_t offset = m_offset;

        // pread may return less than asked before the end of the file; only 0 means the end.
        int64_t total = 0;
        while (total < size)
        {
            ssize_t got = ::pread(m_handle, memory + total, size - total, offset + total);
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            if (got < 0)
            {
                total = -1;
                break;
            }
            if (got == 0)
            {
                break;
            }
            total += got;
        }

        m_completion.tag = m_tag;
        m_completion.bytesTransferred = total;
        // The request is finished before the completion shows, so the next Submit (which comes
        // only after the completion was taken) is never overwritten.
        m_requestReady.store(false, std::memory_order_relaxed);
        m_completionReady.store(true, std::memory_order_release);
    }
}
