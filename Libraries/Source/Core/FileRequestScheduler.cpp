/*
 * Reads are worked off one at a time, the front of the job list being the active one.
 * IssueNextChunk finds the block under the job's position in a buffer and goes straight to
 * DeliverChunk, or starts a device read that gets there through OnChunkRead. DeliverChunk records
 * the copy, moves the job and file positions on, and issues the next block or finishes the job,
 * which activates the next one. The memcpy waits in m_copies until FlushCopies, so that a new
 * device read can run meanwhile.
 */
#include "Core/FileRequestScheduler.h"

#include <cstring>

uint32_t RoundDown(uint32_t value, uint32_t multiple)
{
    return multiple * (value / multiple);
}

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    uint32_t down = RoundDown(value, multiple);
    return down == value ? down : down + multiple;
}

namespace
{
constexpr uint32_t kBlock = FileRequestScheduler::kBufferSize;

uint64_t RequestEnd(const ReadJob& job)
{
    return uint64_t(job.start) + job.operation->GetByteCount();
}
} // namespace

FileRequestScheduler::FileRequestScheduler(uint32_t sectorSize,
                                           const SharedPtr<BufferMemoryFunctions>& memory)
    : m_sectorSize(sectorSize), m_memory(memory)
{
    m_buffers.Resize(kBufferCount);
    for (ReadBuffer& buffer : m_buffers)
    {
        buffer = ReadBuffer();
        buffer.memory = static_cast<uint8_t*>(m_memory->Allocate(kBufferSize));
    }
}

FileRequestScheduler::~FileRequestScheduler()
{
    for (ReadBuffer& buffer : m_buffers)
    {
        m_memory->Release(buffer.memory, kBufferSize);
    }
    while (!m_jobs.IsEmpty())
    {
        // The job goes but its operation stays, since that belongs to the FileRequest that polls
        // it.
        delete m_jobs.PopFront();
    }
}

void FileRequestScheduler::AddJob(FileReadOperation* operation, uint32_t fileSize,
                                  const SharedPtr<StartReadFunction>& startRead)
{
    ReadJob* job = new ReadJob;
    job->operation = operation;
    job->cursor = operation->GetDestination();
    job->startRead = startRead;
    job->scheduler = this;
    job->fileSize = fileSize;
    bool wasIdle = m_jobs.IsEmpty();
    m_jobs.PushBack(job);
    if (wasIdle)
    {
        // A job starts where its file stands when it becomes active, so queued reads on one file
        // deliver consecutive ranges.
        job->start = job->position = operation->GetFile()->GetPosition();
        IssueNextChunk(job);
    }
}

void FileRequestScheduler::IssueNextChunk(ReadJob* job)
{
    if (job->position >= job->fileSize)
    {
        // Nothing of the request lies in the file: end it short, so that its check reports it
        // instead of a device read that can never deliver.
        FinishJob(job);
        return;
    }
    uint32_t blockOffset = RoundDown(job->position, kBlock);
    // The block is cut at the end of the file, then rounded up to whole sectors. With 512-byte
    // sectors, a 70000-byte file and position 65536, the limit is 70000, the end 70144 and the
    // size 4608.
    uint64_t blockLimit = uint64_t(blockOffset) + kBlock < job->fileSize ? uint64_t(blockOffset) + kBlock
                                                                         : uint64_t(job->fileSize);
    uint64_t blockEnd = (blockLimit + m_sectorSize - 1) / m_sectorSize * m_sectorSize;
    uint32_t blockSize = static_cast<uint32_t>(blockEnd - blockOffset);
    File* file = job->operation->GetFile();

    for (ReadBuffer& buffer : m_buffers)
    {
        if (buffer.valid && !buffer.inFlight && buffer.file == file && buffer.blockOffset == blockOffset &&
            buffer.blockSize == blockSize)
        {
            ++buffer.users;
            job->buffer = &buffer;
            DeliverChunk(job);
            return;
        }
    }

    // The first pass takes a buffer with no copy pending. If both have one, the second pass makes
    // the copies, which frees them; no other read is in flight here, so a buffer is then found.
    ReadBuffer* chosen = nullptr;
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass)
    {
        if (pass == 1)
        {
            FlushCopies();
        }
        for (ReadBuffer& buffer : m_buffers)
        {
            if (!buffer.inFlight && buffer.users == 0)
            {
                chosen = &buffer;
                break;
            }
        }
    }
    chosen->inFlight = true;
    chosen->valid = false;
    chosen->file = file;
    chosen->blockOffset = blockOffset;
    chosen->blockSize = blockSize;
    chosen->bytesDelivered = 0;
    job->buffer = chosen;
    job->startRead->StartRead(file, chosen->memory, blockSize, blockOffset);
}

void FileRequestScheduler::OnChunkRead(int64_t bytesTransferred)
{
    ReadJob* job = *m_jobs.begin();
    ReadBuffer* buffer = job->buffer;
    if (buffer->inFlight)
    {
        ++buffer->users;
        buffer->inFlight = false;
        // A failed read leaves the block invalid with 0 bytes, so no later job finds it and
        // DeliverChunk ends this one short.
        buffer->valid = bytesTransferred >= 0;
        buffer->bytesDelivered = bytesTransferred < 0 ? 0
                                 : bytesTransferred > buffer->blockSize
                                     ? buffer->blockSize
                                     : static_cast<uint32_t>(bytesTransferred);
    }
    DeliverChunk(job);
}

void FileRequestScheduler::DeliverChunk(ReadJob* job)
{
    ReadBuffer* buffer = job->buffer;
    uint64_t blockLimit = uint64_t(RoundDown(job->position, kBlock)) + kBlock;
    // A request from 60000 for 10000 bytes takes 5536 bytes up to 65536 here and the other 4464
    // from the next block.
    uint64_t end = RequestEnd(*job) < blockLimit ? RequestEnd(*job) : blockLimit;
    uint32_t wanted = static_cast<uint32_t>(end - job->position);
    uint64_t deliveredEnd = uint64_t(buffer->blockOffset) + buffer->bytesDelivered;
    uint32_t available =
        deliveredEnd > job->position ? static_cast<uint32_t>(deliveredEnd - job->position) : 0;
    // A failed device read or the end of the file leaves the request short; it ends here rather
    // than waiting for bytes that will never come.
    bool isShort = available < wanted;
    uint32_t count = isShort ? available : wanted;

    // Kept by value: the copy needs the cursor and position from before they move, and FinishJob
    // may delete the job before the copy is made.
    ReadJob snapshot = *job;
    snapshot.chunkBytes = count;
    m_copies.PushBack(snapshot);

    job->cursor += count;
    // The file moves before FinishJob runs, because the next job may read the same file and starts
    // at this position.
    job->operation->GetFile()->Advance(count);
    job->position += count;

    if (!isShort && job->position < RequestEnd(*job))
    {
        IssueNextChunk(job);
    }
    else
    {
        FinishJob(job);
    }
    // FinishJob may have marked the operation done already; the bytes must be in the destination
    // before control returns and a Poll can run the callback.
    FlushCopies();
}

void FileRequestScheduler::FinishJob(ReadJob* job)
{
    job->operation->SetBytesRead(job->position - job->start);
    job->operation->SetDone();
    // The finished job is the front one, so the caller's pointer is dead from here on. The next
    // job can finish inside this same call if its blocks are buffered.
    delete m_jobs.PopFront();
    if (!m_jobs.IsEmpty())
    {
        ReadJob* next = *m_jobs.begin();
        next->start = next->position = next->operation->GetFile()->GetPosition();
        IssueNextChunk(next);
    }
}

void FileRequestScheduler::FlushCopies()
{
    for (ReadJob& copy : m_copies)
    {
        uint32_t inBlock = copy.position - RoundDown(copy.position, kBlock);
        if (copy.chunkBytes != 0)
        {
            std::memcpy(copy.cursor, copy.buffer->memory + inBlock, copy.chunkBytes);
        }
        --copy.buffer->users;
    }
    m_copies.Resize(0);
}

void FileRequestScheduler::Invalidate(const File* file)
{
    for (ReadBuffer& buffer : m_buffers)
    {
        if (buffer.file == file)
        {
            // Buffers are matched by File address, which a later File may be given again.
            buffer.valid = false;
        }
    }
}
