// Splits reads into 64 KB blocks that start on a 64 KB boundary of the file, keeps one device read
// outstanding, and serves blocks still held in its two buffers from memory.
#pragma once

#include "Core/FileOperation.h"
#include "Core/List.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"

#include <cstdint>

uint32_t RoundDown(uint32_t value, uint32_t multiple);
uint32_t RoundUp(uint32_t value, uint32_t multiple);

// Starts one device read of a whole block; its completion reaches FileRequestScheduler::OnChunkRead.
class StartReadFunction
{
public:
    virtual ~StartReadFunction() = default;
    virtual void StartRead(File* file, void* memory, uint32_t size, uint32_t offset) = 0;
};

class BufferMemoryFunctions
{
public:
    virtual ~BufferMemoryFunctions() = default;
    virtual void* Allocate(uint32_t size) = 0;
    virtual void Release(void* memory, uint32_t size) = 0;
};

struct ReadBuffer
{
    uint8_t* memory = nullptr;
    uint32_t users = 0; // copy-outs not yet taken from it
    bool inFlight = false;
    bool valid = false;
    File* file = nullptr;
    uint32_t blockOffset = 0;
    uint32_t blockSize = 0;
    // Bytes the device delivered: less than the block size at the end of a file, 0 after a failure.
    uint32_t bytesDelivered = 0;
};

struct ReadJob
{
    FileReadOperation* operation = nullptr;
    uint8_t* cursor = nullptr;
    ReadBuffer* buffer = nullptr;
    uint32_t start = 0;
    uint32_t position = 0;
    SharedPtr<StartReadFunction> startRead;
    class FileRequestScheduler* scheduler = nullptr;
    uint32_t fileSize = 0;
    // Bytes of the current block that belong to the request (set when the block arrives).
    uint32_t chunkBytes = 0;
};

class FileRequestScheduler
{
public:
    static constexpr uint32_t kBufferCount = 2;
    static constexpr uint32_t kBufferSize = 65536;

    FileRequestScheduler(uint32_t sectorSize, const SharedPtr<BufferMemoryFunctions>& memory);
    ~FileRequestScheduler();
    FileRequestScheduler(const FileRequestScheduler&) = delete;
    FileRequestScheduler& operator=(const FileRequestScheduler&) = delete;

    // Queues the read; the first job becomes active at once.
    void AddJob(FileReadOperation* operation, uint32_t fileSize,
                const SharedPtr<StartReadFunction>& startRead);

    // The device read of the active job's block has finished with this many bytes (-1: failed).
    void OnChunkRead(int64_t bytesTransferred);

    // A closed file's blocks must not be found again.
    void Invalidate(const File* file);

    uint32_t GetSectorSize() const { return m_sectorSize; }
    const ReadBuffer& GetBuffer(uint32_t index) const { return m_buffers[index]; }
    bool HasActiveJob() const { return !m_jobs.IsEmpty(); }

private:
    void IssueNextChunk(ReadJob* job);
    void DeliverChunk(ReadJob* job);
    void FinishJob(ReadJob* job);
    void FlushCopies();

    uint32_t m_sectorSize;
    SharedPtr<BufferMemoryFunctions> m_memory;
    Vector<ReadBuffer> m_buffers;
    List<ReadJob*> m_jobs;
    Vector<ReadJob> m_copies;
};
