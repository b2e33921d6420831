// The block scheduler against a scripted device (sector size 512), and the file system against real
// files in a temporary folder.
#include "Core/FatalError.h"
#include "Core/FileRequestScheduler.h"
#include "Core/FileSystem.h"
#include "Core/tests/PumpFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Computes the expected byte from the file offset, so no copy of the data is needed. The shifted
// part makes neighbouring runs of 256 bytes differ: offset 0 gives 0, offset 256 gives 1.
uint8_t PatternByte(uint32_t offset)
{
    return static_cast<uint8_t>((offset * 7u) ^ (offset >> 8));
}

// One request as the scheduler made it, kept so that tests can check block alignment and size.
struct DeviceRead
{
    uint32_t offset;
    uint32_t size;
};

// Records each block read and fills the buffer from a patterned file of the given size; the test
// completes the read when it wants to.
class ScriptedDevice : public StartReadFunction
{
public:
    explicit ScriptedDevice(uint32_t fileSize) : m_fileSize(fileSize) {}
    // Fills the buffer at once but only marks the read as pending; the scheduler hears of it when
    // the test calls OnChunkRead. There is one pending flag and one count, so this serves a single
    // outstanding read at a time.
    void StartRead(File*, void* memory, uint32_t size, uint32_t offset) override
    {
        reads.push_back({offset, size});
        uint8_t* bytes = static_cast<uint8_t*>(memory);
        int64_t delivered = 0;
        // Stops at the end of the file and leaves the rest of the buffer untouched. A read of 4608
        // bytes at 65536 in a file of 70000 delivers 4464.
        for (uint32_t i = 0; i < size && offset + i < m_fileSize; ++i)
        {
            bytes[i] = PatternByte(offset + i);
            ++delivered;
        }
        lastDelivered = delivered;
        pending = true;
    }
    std::vector<DeviceRead> reads;
    int64_t lastDelivered = 0;
    bool pending = false;

private:
    uint32_t m_fileSize;
};

// Gives the scheduler plain heap memory for its block buffers.
class HeapMemory : public BufferMemoryFunctions
{
public:
    void* Allocate(uint32_t size) override { return std::malloc(size); }
    void Release(void* memory, uint32_t) override { std::free(memory); }
};

// Ties one scheduler to one scripted file. The file gets the handle -1 because the device makes up
// its bytes and never looks at the file.
struct SchedulerFixture
{
    explicit SchedulerFixture(uint32_t fileSize)
        : device(new ScriptedDevice(fileSize)),
          scheduler(512, SharedPtr<BufferMemoryFunctions>(new HeapMemory)), file(-1, String("scripted")),
          size(fileSize)
    {
    }
    // Completes device reads until the job queue is empty.
    void Run()
    {
        while (device->pending)
        {
            // Cleared before the call, because OnChunkRead may start the next read, which sets the
            // flag again. Clearing it afterwards would lose that read and end the loop early.
            device->pending = false;
            scheduler.OnChunkRead(device->lastDelivered);
        }
    }
    // Takes no offset: a read starts where the earlier ones on the file end. The vector owns the
    // operations by pointer, so the returned pointer stays valid when the vector grows.
    FileReadOperation* Read(void* destination, uint32_t count)
    {
        operations.push_back(std::make_unique<FileReadOperation>(&file, destination, count));
        scheduler.AddJob(operations.back().get(), size, SharedPtr<StartReadFunction>(device));
        return operations.back().get();
    }
    SharedPtr<ScriptedDevice> device;
    FileRequestScheduler scheduler;
    File file;
    uint32_t size;
    std::vector<std::unique_ptr<FileReadOperation>> operations;
};

// The second argument is the file offset of the first byte in the vector.
bool MatchesPattern(const std::vector<uint8_t>& bytes, uint32_t from)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != PatternByte(from + uint32_t(i)))
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST(FileRequestScheduler, RoundingTable)
{
    struct Case
    {
        uint32_t value, multiple, down, up;
    };
    // Exact multiples stay as they are in both directions. 70000 lies 4464 past 65536, and 4464
    // itself lies between 8 * 512 = 4096 and 9 * 512 = 4608.
    const Case cases[] = {{0, 512, 0, 0},          {1, 512, 0, 512},
                          {512, 512, 512, 512},    {70000, 65536, 65536, 131072},
                          {4464, 512, 4096, 4608}, {131072, 65536, 131072, 131072}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(RoundDown(c.value, c.multiple), c.down) << c.value;
        EXPECT_EQ(RoundUp(c.value, c.multiple), c.up) << c.value;
    }
}

TEST(FileRequestScheduler, LongReadAcrossBlocksMakesTwoDeviceReads)
{
    // A first read of 70000 bytes serves only to move the file position into the middle of the
    // second block.
    SchedulerFixture f(200000);
    std::vector<uint8_t> skip(70000);
    f.Read(skip.data(), 70000);
    f.Run();
    // The skipping read also fetched the block at 65536. If that stayed cached, the next read
    // could need one device read fewer.
    f.scheduler.Invalidate(&f.file); // no block cached
    size_t before = f.device->reads.size();

    std::vector<uint8_t> bytes(100000);
    FileReadOperation* read = f.Read(bytes.data(), 100000);
    f.Run();
    EXPECT_TRUE(read->IsDone());
    EXPECT_EQ(read->GetBytesRead(), 100000u);
    EXPECT_EQ(f.file.GetPosition(), 170000u);
    EXPECT_TRUE(MatchesPattern(bytes, 70000));
    // Bytes 70000 to 169999 lie in the blocks at 65536 and 131072. Both blocks end before 200000,
    // so both are read at full size.
    ASSERT_EQ(f.device->reads.size() - before, 2u);
    EXPECT_EQ(f.device->reads[before].offset, 65536u);
    EXPECT_EQ(f.device->reads[before].size, 65536u);
    EXPECT_EQ(f.device->reads[before + 1].offset, 131072u);
    EXPECT_EQ(f.device->reads[before + 1].size, 65536u);
}

TEST(FileRequestScheduler, LastBlockIsRoundedUpToTheSector)
{
    SchedulerFixture f(70000);
    // 66000 is 464 bytes beyond the first block, just enough to need the second.
    std::vector<uint8_t> head(66000);
    f.Read(head.data(), 66000);
    f.Run();
    ASSERT_EQ(f.device->reads.size(), 2u);
    EXPECT_EQ(f.device->reads[0].offset, 0u);
    EXPECT_EQ(f.device->reads[0].size, 65536u);
    EXPECT_EQ(f.device->reads[1].offset, 65536u);
    // The file has 70000 - 65536 = 4464 bytes left there, which round up to nine sectors, 4608
    // bytes.
    EXPECT_EQ(f.device->reads[1].size, 4608u);
    EXPECT_TRUE(MatchesPattern(head, 0));
}

TEST(FileRequestScheduler, SmallReadsInOneBlockAreServedFromTheCache)
{
    SchedulerFixture f(200000);
    // 5 + 168 + 300 = 473 bytes, all within the first block, so one device read can serve all
    // three requests.
    std::vector<uint8_t> a(5), b(24 * 7), c(300);
    FileReadOperation* first = f.Read(a.data(), 5);
    // With nothing cached the request has to wait for the device, which has not answered yet.
    EXPECT_FALSE(first->IsDone());
    f.Run();
    EXPECT_TRUE(first->IsDone());
    FileReadOperation* second = f.Read(b.data(), uint32_t(b.size()));
    EXPECT_TRUE(second->IsDone()); // done within the call: no device read
    FileReadOperation* third = f.Read(c.data(), uint32_t(c.size()));
    EXPECT_TRUE(third->IsDone());
    EXPECT_EQ(f.device->reads.size(), 1u);
    EXPECT_TRUE(MatchesPattern(a, 0));
    EXPECT_TRUE(MatchesPattern(b, 5));
    EXPECT_TRUE(MatchesPattern(c, 5 + 24 * 7));
}

// The second request is queued while the first is unfinished, yet must begin at 100000, where the
// first will end, and not at the position held when it was made.
TEST(FileRequestScheduler, QueuedReadsDeliverConsecutiveRanges)
{
    SchedulerFixture f(200000);
    std::vector<uint8_t> a(100000), b(50000);
    f.Read(a.data(), 100000);
    f.Read(b.data(), 50000); // requested before the first is done
    f.Run();
    EXPECT_TRUE(MatchesPattern(a, 0));
    EXPECT_TRUE(MatchesPattern(b, 100000));
    EXPECT_EQ(f.file.GetPosition(), 150000u);
}

TEST(FileRequestScheduler, ReadsPastTheEndEndShortInsteadOfWaiting)
{
    struct Case
    {
        uint32_t skip, count, expectedRead;
    };
    // Starting at the end, starting beyond it (after a skip past the end), and running over it.
    const Case cases[] = {{1000, 10, 0}, {999, 10, 1}, {500, 1000, 500}};
    for (const Case& c : cases)
    {
        // Of 1000 bytes, a skip of 1000 leaves 0 to read, 999 leaves 1 and 500 leaves 500. Those
        // are the expected counts, and the request must still be marked done.
        SchedulerFixture f(1000);
        std::vector<uint8_t> skip(c.skip), bytes(c.count);
        f.Read(skip.data(), c.skip);
        f.Run();
        FileReadOperation* read = f.Read(bytes.data(), c.count);
        f.Run();
        EXPECT_TRUE(read->IsDone()) << c.skip;
        EXPECT_EQ(read->GetBytesRead(), c.expectedRead) << c.skip;
    }
}

TEST(FileRequestScheduler, FailedDeviceReadEndsTheRequestShort)
{
    SchedulerFixture f(200000);
    std::vector<uint8_t> bytes(1000);
    FileReadOperation* read = f.Read(bytes.data(), 1000);
    // The test plays the device by hand here: Run would report the bytes delivered, while -1
    // reports a failed read.
    f.device->pending = false;
    f.scheduler.OnChunkRead(-1);
    EXPECT_TRUE(read->IsDone());
    EXPECT_EQ(read->GetBytesRead(), 0u);
    EXPECT_FALSE(f.scheduler.GetBuffer(0).valid); // a failed block is never served again
}

// ---------------------------------------------------------------------------------------------

namespace
{
// mkdtemp writes the final name into its argument, so the pattern has to be a local array. An
// empty string reports failure, which SetUp checks.
std::string MakeTempFolder()
{
    char name[] = "/tmp/vellmoor-fs-XXXXXX";
    const char* made = ::mkdtemp(name);
    return made != nullptr ? std::string(made) : std::string();
}

// Writes the same pattern that the scripted device produces, so MatchesPattern serves real files
// as well.
std::string WritePatternFile(const std::string& folder, const char* name, uint32_t size)
{
    std::string path = folder + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    for (uint32_t i = 0; i < size; ++i)
    {
        std::fputc(PatternByte(i), out);
    }
    std::fclose(out);
    return path;
}

// True only while Pump is inside FileSystem::Update. The open and read callbacks check it to prove
// that they are not run from the call that made the request.
bool g_insideUpdate = false;

// Tests go through this rather than calling Update directly, or the checks in the callbacks would
// fail.
void Pump()
{
    g_insideUpdate = true;
    FileSystem::Update();
    g_insideUpdate = false;
}

// Issues a chain of requests from callbacks and records what each saw.
class Reader
{
public:
    // Sets the flag even when the file is null, so the loop in Open also ends for a missing file.
    void OnOpened(FileOperation* operation)
    {
        EXPECT_TRUE(g_insideUpdate);
        file = operation->GetFile();
        opened = true;
    }
    void OnRead(FileOperation* operation)
    {
        EXPECT_TRUE(g_insideUpdate);
        // The cast holds because this callback is passed to ReadFileAsync only.
        auto* read = static_cast<FileReadOperation*>(operation);
        bytesRead.push_back(read->GetBytesRead());
        updateOfCallback.push_back(updates);
        if (!chain.empty())
        {
            uint32_t next = chain.front();
            chain.erase(chain.begin());
            // Growing the outer vector moves the inner ones without moving their bytes, so buffers
            // of earlier reads keep their addresses.
            buffers.emplace_back(next);
            ReadFileAsync(operation->GetFile(), buffers.back().data(), next, readCallback);
        }
    }
    // The operation no longer names a file when the close is reported.
    void OnClosed(FileOperation* operation)
    {
        EXPECT_EQ(operation->GetFile(), nullptr);
        closed = true;
    }
    // Returns once the open callback has run; the file may then be null.
    void Open(const std::string& path)
    {
        OpenFileAsync(path.c_str(), openCallback);
        while (!opened)
        {
            Pump();
        }
    }
    // Takes the total number of read callbacks since the reader was made, not the number still to
    // come. That is why a second wait passes 2.
    void PumpUntil(size_t callbacks)
    {
        PumpFileSystemUntil([&] { return bytesRead.size() >= callbacks; },
                            [&]
                            {
                                Pump();
                                // Counted after the pump, so callbacks delivered by the same
                                // Update record the same number in updateOfCallback.
                                ++updates;
                            });
    }
    File* file = nullptr;
    bool opened = false;
    bool closed = false;
    int updates = 0;
    // Sizes of the follow-up reads; OnRead takes one from the front each time it is called.
    std::vector<uint32_t> chain;
    std::vector<uint32_t> bytesRead;
    std::vector<int> updateOfCallback;
    std::vector<std::vector<uint8_t>> buffers;
    // The delegates hold this object's address, so a Reader must stay in place and outlive its
    // requests.
    FileCallback openCallback = MakeDelegate(this, &Reader::OnOpened);
    FileCallback readCallback = MakeDelegate(this, &Reader::OnRead);
    FileCallback closeCallback = MakeDelegate(this, &Reader::OnClosed);
};

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        // A failed assertion here leaves SetUp before the file system exists, and the test body is
        // then skipped.
        ASSERT_FALSE(folder.empty());
        FileSystem::Create();
    }
    void TearDown() override
    {
        // The file system goes first, so the folder is removed only once nothing is working on its
        // files.
        FileSystem::Destroy();
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string folder;
};
} // namespace

TEST_F(FileSystemTest, ReadOf100000BytesAt70000MakesTwoDeviceReads)
{
    std::string path = WritePatternFile(folder, "big.bin", 200000);
    Reader reader;
    reader.Open(path);
    std::vector<uint8_t> skip(70000);
    ReadFileAsync(reader.file, skip.data(), 70000, reader.readCallback);
    reader.PumpUntil(1);
    // The position is now 70000; forget the cached blocks so that none is held.
    FileSystem::GetScheduler().Invalidate(reader.file);
    // The skipping read has already counted, so only the difference from here on belongs to the
    // read under test.
    uint64_t before = FileSystem::GetDeviceReadCount();

    std::vector<uint8_t> bytes(100000);
    ReadFileAsync(reader.file, bytes.data(), 100000, reader.readCallback);
    EXPECT_EQ(reader.bytesRead.size(), 1u); // nothing is delivered outside Update
    reader.PumpUntil(2);
    EXPECT_EQ(FileSystem::GetDeviceReadCount() - before, 2u);
    // Index 1 is the long read; index 0 holds the count of the skipping read.
    EXPECT_EQ(reader.bytesRead[1], 100000u);
    EXPECT_EQ(reader.file->GetPosition(), 170000u);
    EXPECT_TRUE(MatchesPattern(bytes, 70000));
    CloseFileAsync(reader.file, reader.closeCallback);
    Pump();
    EXPECT_TRUE(reader.closed);
}

// A request for nothing still gets its callback, with a count of 0, and costs no device read.
TEST_F(FileSystemTest, ZeroByteReadCompletesAtTheNextPollWithoutMoving)
{
    std::string path = WritePatternFile(folder, "small.bin", 100);
    Reader reader;
    reader.Open(path);
    uint8_t byte = 0;
    ReadFileAsync(reader.file, &byte, 0, reader.readCallback);
    // A single Pump rather than PumpUntil, because completion at the very next poll is what is
    // being tested.
    Pump();
    ASSERT_EQ(reader.bytesRead.size(), 1u);
    EXPECT_EQ(reader.bytesRead[0], 0u);
    EXPECT_EQ(reader.file->GetPosition(), 0u);
    EXPECT_EQ(FileSystem::GetDeviceReadCount(), 0u);
    CloseFileAsync(reader.file, reader.closeCallback);
    Pump();
}

TEST_F(FileSystemTest, ChainedSmallReadsFinishWithinOneUpdate)
{
    std::string path = WritePatternFile(folder, "chain.bin", 5000);
    Reader reader;
    reader.Open(path);
    // With the first 5 bytes this makes 5 + 72 + 300 = 377 bytes, all from one cached block.
    reader.chain = {24 * 3, 300};
    std::vector<uint8_t> first(5);
    ReadFileAsync(reader.file, first.data(), 5, reader.readCallback);
    reader.PumpUntil(3);
    ASSERT_EQ(reader.bytesRead.size(), 3u);
    EXPECT_EQ(FileSystem::GetDeviceReadCount(), 1u);
    // Both follow-up reads were issued from inside a callback, yet finish in the same Update that
    // delivered the first.
    EXPECT_EQ(reader.updateOfCallback[1], reader.updateOfCallback[0]);
    EXPECT_EQ(reader.updateOfCallback[2], reader.updateOfCallback[0]);
    EXPECT_TRUE(MatchesPattern(reader.buffers[0], 5));
    EXPECT_TRUE(MatchesPattern(reader.buffers[1], 5 + 72));
    CloseFileAsync(reader.file, reader.closeCallback);
    Pump();
}

TEST_F(FileSystemTest, MissingFileOpensToNull)
{
    Reader reader;
    reader.Open(folder + "/absent.bin");
    EXPECT_EQ(reader.file, nullptr);
    EXPECT_FALSE(FileExists((folder + "/absent.bin").c_str()));
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(FileExists(folder.c_str()));
}

// Closing a file must drop its cached blocks: otherwise the second round would be served from
// memory and the count would stay at 1.
TEST_F(FileSystemTest, ReopenedFileReadsFromTheDeviceAgain)
{
    std::string path = WritePatternFile(folder, "again.bin", 3000);
    for (int round = 0; round < 2; ++round)
    {
        Reader reader;
        reader.Open(path);
        std::vector<uint8_t> bytes(3000);
        ReadFileAsync(reader.file, bytes.data(), 3000, reader.readCallback);
        reader.PumpUntil(1);
        EXPECT_TRUE(MatchesPattern(bytes, 0));
        CloseFileAsync(reader.file, reader.closeCallback);
        // Lets the close finish before the next round opens the same path and before this round's
        // Reader goes away.
        Pump();
        EXPECT_EQ(FileSystem::GetDeviceReadCount(), uint64_t(round + 1));
    }
}

namespace
{
// _Exit ends the child without running destructors or exit handlers. It need not flush streams, so
// that is done first.
[[noreturn]] void ExitWithCode(int code, const char* text)
{
    std::fprintf(stderr, "fatal %d: %s\n", code, text);
    std::fflush(stderr);
    std::_Exit(code);
}

// Runs in the child process with a file system of its own. The first read moves to the given
// position and the second asks for more than is left.
void ReadBeyondTheEnd(const std::string& path, uint32_t skip, uint32_t count)
{
    // Turns the error code into the exit status, so the parent can check for 5.
    SetFatalErrorHandler(&ExitWithCode);
    FileSystem::Create();
    Reader reader;
    reader.Open(path);
    std::vector<uint8_t> bytes(skip + count);
    ReadFileAsync(reader.file, bytes.data(), skip, reader.readCallback);
    reader.PumpUntil(1);
    ReadFileAsync(reader.file, bytes.data() + skip, count, reader.readCallback);
    reader.PumpUntil(2);
    std::_Exit(0); // not reached: the short read is fatal
}
} // namespace

TEST_F(FileSystemTest, ReadPastTheEndIsFatalError5NamingTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = WritePatternFile(folder, "short.bin", 1000);
    // ReadBeyondTheEnd creates the file system itself, so the one from SetUp has to go first.
    FileSystem::Destroy();
    // The skip uses up the 1000 bytes, so 0 of 10 are read. The second case starts at 990 and gets
    // 10 of 20. The folder name differs between runs, hence the open pattern before the file name.
    EXPECT_EXIT(ReadBeyondTheEnd(path, 1000, 10), ::testing::ExitedWithCode(5),
                "File read error. BytesRead: 0, BytesToRead: 10. File: .*short.bin");
    EXPECT_EXIT(ReadBeyondTheEnd(path, 990, 20), ::testing::ExitedWithCode(5),
                "File read error. BytesRead: 10, BytesToRead: 20. File: .*short.bin");
    // TearDown destroys the file system, so there must be one again.
    FileSystem::Create();
}
