/*
 * Runs the settings storage and the cloud storage against real files in a temporary folder. A test
 * puts raw bytes on disk or lets a storage write them, reads them back through a storage, and
 * checks what an Outcome recorded through its two delegates. Local reads finish only while the
 * storage and the file system are being pumped, whereas cloud reads report before Read returns.
 * Both files share one framing, payload plus a four-byte checksum, scrambled together, so one
 * helper builds the valid files and the ones to be damaged.
 */
#include "online/CloudStorage.h"
#include "online/LocalDiskStorage.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/ByteScrambler.h"
#include "Core/FileSystem.h"
#include "Core/tests/PumpFileSystem.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using ByteVector = std::vector<uint8_t>;

// What one read or write reported.
class Outcome
{
public:
    // Both delegates are bound to this object's address, so an Outcome has to outlive the read or
    // write that may still report into it.
    Outcome()
        : m_dataDelegate(MakeDelegate(this, &Outcome::OnData)),
          m_codeDelegate(MakeDelegate(this, &Outcome::OnCode))
    {
    }
    const LoadDataCallback& Data() const { return m_dataDelegate; }
    const SharedPtr<Delegate<void(uint8_t)>>& Code() const { return m_codeDelegate; }
    // An empty payload counts as a report too, because the optional then holds an empty vector
    // rather than nothing.
    bool Reported() const { return m_data.has_value() || m_code.has_value(); }
    std::optional<ByteVector> m_data;
    std::optional<uint8_t> m_code;

private:
    void OnData(ByteReader* reader)
    {
        // Copies the bytes out, so the result does not depend on how long the reader lives.
        m_data = ByteVector(reader->GetData(), reader->GetData() + reader->GetSize());
    }
    void OnCode(uint8_t code) { m_code = code; }

    LoadDataCallback m_dataDelegate;
    SharedPtr<Delegate<void(uint8_t)>> m_codeDelegate;
};

// A new fixture is built for each test, so no file carries over from one test to the next.
class Storage : public testing::Test
{
protected:
    static ByteBuffer Payload(const ByteVector& bytes)
    {
        ByteBuffer buffer;
        buffer.AppendBytes(bytes.data(), bytes.size());
        return buffer;
    }
    // The result is four bytes longer than the payload: 140 bytes become 144.
    static ByteVector Framed(const ByteVector& payload)
    {
        const DataBlock block = FrameStoredFile(payload.data(), static_cast<uint32_t>(payload.size()));
        return ByteVector(block.GetData(), block.GetData() + block.GetSize());
    }
    static void WriteRaw(const std::string& path, const ByteVector& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the next step reads it. Earlier content is truncated.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static ByteVector ReadRaw(const std::string& path)
    {
        // A file that cannot be opened yields an empty vector, the same as an empty file.
        std::ifstream file(path, std::ios::binary);
        return ByteVector(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::string Settings() const { return std::string(GetConfigFolder().Text()) + "/settings.dat"; }
    std::string AutoSave() const { return std::string(GetUserDataFolder().Text()) + "/auto.sav"; }

    // Pumps until either delegate has fired. The expectation fails if no report comes, and the
    // Outcome returned is then empty.
    Outcome ReadLocal(LocalDiskStorage& storage)
    {
        Outcome outcome;
        storage.Read(outcome.Data(), outcome.Code());
        EXPECT_TRUE(PumpFileSystemUntil([&] { return outcome.Reported(); },
                                        [&]
                                        {
                                            // Both calls are part of a local read's progress: the
                                            // storage is polled, then the file system delivers its
                                            // completions.
                                            storage.Poll();
                                            FileSystem::Update();
                                        }));
        return outcome;
    }
    Outcome ReadLocal()
    {
        LocalDiskStorage storage;
        return ReadLocal(storage);
    }
    Outcome ReadCloud()
    {
        CloudStorage storage;
        Outcome outcome;
        storage.Read(outcome.Data(), outcome.Code());
        EXPECT_TRUE(outcome.Reported()); // before Read returns
        return outcome;
    }

    // Declared before the platform, which is constructed from it and, as the later member,
    // destroyed first.
    TemporaryFolder m_folder;
    StartedPlatform<TemporaryFolder> m_platform{m_folder};
};

// Gives 1, 8, 15 and so on, wrapping at 256: index 36 holds 253 and index 37 holds 4. Values
// repeat only after 256 bytes, so shifted or swapped bytes show up in a comparison.
ByteVector Counting(uint32_t size)
{
    ByteVector bytes(size);
    for (uint32_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bytes;
}

TEST_F(Storage, FramingIsPayloadTrailerScrambled)
{
    // "123456789" has the CRC-32 check value 0xCBF43926.
    const ByteVector payload = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const ByteVector framed = Framed(payload);
    ASSERT_EQ(framed.size(), 13u);
    const DataBlock plain = ByteScrambler::FromKey(kStoredFileKey).Descramble(framed.data(), 13);
    // The checksum follows the nine payload bytes with its lowest byte first, which makes 13 bytes
    // in all.
    const ByteVector expected = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x26, 0x39, 0xF4, 0xCB};
    EXPECT_EQ(ByteVector(plain.GetData(), plain.GetData() + plain.GetSize()), expected);
    DataBlock back;
    ASSERT_TRUE(UnframeStoredFile(framed.data(), 13, back));
    EXPECT_EQ(ByteVector(back.GetData(), back.GetData() + back.GetSize()), payload);
    // An empty payload still gets its trailer, and three bytes are too few to hold one.
    EXPECT_EQ(Framed({}).size(), 4u);
    EXPECT_FALSE(UnframeStoredFile(framed.data(), 3, back));
}

TEST_F(Storage, SettingsRoundTripIs144Bytes)
{
    const ByteVector payload = Counting(140);
    LocalDiskStorage storage;
    Outcome written;
    storage.Write(Payload(payload), written.Code());
    ASSERT_EQ(written.m_code, std::optional<uint8_t>(kSaveResultWritten)); // before Write returns
    // Compares the whole file on disk, so an error made alike in writing and reading cannot hide
    // behind a matching round trip.
    EXPECT_EQ(ReadRaw(Settings()), Framed(payload));

    const Outcome read = ReadLocal(storage);
    ASSERT_TRUE(read.m_data.has_value());
    EXPECT_EQ(*read.m_data, payload);
    // The same storage reads again.
    EXPECT_EQ(ReadLocal(storage).m_data, std::optional<ByteVector>(payload));
}

// Deletes the storage after zero to seven pump passes, so that the read is cut off at different
// stages of its progress.
TEST_F(Storage, DestroyingTheStorageDuringAReadDropsIt)
{
    WriteRaw(Settings(), Framed(Counting(140)));
    for (int passes = 0; passes < 8; ++passes)
    {
        Outcome outcome;
        LocalDiskStorage* storage = new LocalDiskStorage;
        storage->Read(outcome.Data(), outcome.Code());
        for (int i = 0; i < passes && !outcome.Reported(); ++i)
        {
            storage->Poll();
            FileSystem::Update();
        }
        // If the read had already finished, the report must stay; if not, none may arrive after
        // the deletion.
        const bool reported = outcome.Reported();
        delete storage;
        // Completions still on their way find no storage and report nothing.
        for (int i = 0; i < 100; ++i)
        {
            // The hundred rounds sleep for at least 5 ms in total, which gives late completions
            // time to arrive.
            FileSystem::Update();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        EXPECT_EQ(outcome.Reported(), reported) << passes;
    }
    // Nothing was left open or half-read: the file reads as before.
    EXPECT_EQ(ReadLocal().m_data, std::optional<ByteVector>(Counting(140)));
}

TEST_F(Storage, SettingsFilesOfTheWrongSizeOrChecksumAreCorrupt)
{
    ByteVector badChecksum = Framed(Counting(140));
    badChecksum.back() ^= 0x40;
    // The file sizes are 143, 145, 144 with one bit flipped, 0 and 1048576 bytes. Only the third
    // has the right size, so it alone depends on the checksum.
    const ByteVector cases[] = {Framed(Counting(139)), Framed(Counting(141)), badChecksum, {}, ByteVector(1 << 20, 0)};
    for (const ByteVector& bytes : cases)
    {
        WriteRaw(Settings(), bytes);
        const Outcome read = ReadLocal();
        EXPECT_EQ(read.m_code, std::optional<uint8_t>(kLoadErrorCorrupt)) << bytes.size();
        EXPECT_FALSE(read.m_data.has_value());
        EXPECT_EQ(ReadRaw(Settings()), bytes) << "a read never replaces the file";
    }
}

// A pipe in the file's place has no writer: opening it must not wait for one.
TEST_F(Storage, ASettingsFileThatIsNoRegularFileIsADiskReadError)
{
    ASSERT_EQ(::mkfifo(Settings().c_str(), 0600), 0);
    const Outcome read = ReadLocal();
    EXPECT_EQ(read.m_code, std::optional<uint8_t>(kLoadErrorDiskRead));
    EXPECT_FALSE(read.m_data.has_value());
}

TEST_F(Storage, AMissingSettingsFileIsReportedAtOnce)
{
    LocalDiskStorage storage;
    Outcome outcome;
    storage.Read(outcome.Data(), outcome.Code());
    EXPECT_EQ(outcome.m_code, std::optional<uint8_t>(kLoadErrorMissing));
    // No read was started: polling and pumping do nothing.
    outcome.m_code.reset();
    // The first report was cleared above, so a second one would be seen here.
    for (int i = 0; i < 5; ++i)
    {
        storage.Poll();
        FileSystem::Update();
    }
    EXPECT_FALSE(outcome.Reported());
}

TEST_F(Storage, AFolderThatCannotBeWrittenReportsThree)
{
    const ByteVector old = Framed(Counting(140));
    WriteRaw(Settings(), old);
    WriteRaw(AutoSave(), old);
    if (::geteuid() != 0) // permissions do not bind the superuser
    {
        // Mode 0500 forbids new entries in the folder but does not stop writes into an existing
        // file. The expected failure therefore relies on the save needing a new entry.
        ASSERT_EQ(::chmod(GetConfigFolder().Text(), 0500), 0);
        LocalDiskStorage storage;
        Outcome written;
        storage.Write(Payload(Counting(140)), written.Code());
        EXPECT_EQ(written.m_code, std::optional<uint8_t>(kSaveResultDiskWrite));
        EXPECT_EQ(ReadRaw(Settings()), old);
        // Write permission has to come back before remove_all can delete the folder's contents.
        ASSERT_EQ(::chmod(GetConfigFolder().Text(), 0700), 0);
    }
    // A folder that is not there any more, and in its place a file.
    std::filesystem::remove_all(GetConfigFolder().Text());
    // The folder's path now names a plain file, so no path below it can be opened, not even by the
    // superuser.
    WriteRaw(GetConfigFolder().Text(), {1});
    LocalDiskStorage storage;
    Outcome written;
    storage.Write(Payload(Counting(140)), written.Code());
    EXPECT_EQ(written.m_code, std::optional<uint8_t>(kSaveResultDiskWrite));

    // The old save has to go first, as a folder cannot be created where a file exists.
    std::filesystem::remove(AutoSave());
    std::filesystem::create_directory(AutoSave()); // nothing can be renamed over a folder
    CloudStorage cloud;
    Outcome cloudWritten;
    cloud.Write(Payload(Counting(20)), cloudWritten.Code());
    EXPECT_EQ(cloudWritten.m_code, std::optional<uint8_t>(kSaveResultCloudWrite));
}

TEST_F(Storage, CloudReads)
{
    ByteVector lastByteChanged = Framed(Counting(30));
    lastByteChanged.back() ^= 1;
    struct Case
    {
        const char* what;
        std::optional<ByteVector> file;
        std::optional<uint8_t> code;
        std::optional<ByteVector> data;
    };
    // Each row expects either a code or data, not both. A four-byte file with an empty payload is
    // a success, while a file of size 0 is corrupt. The "too large" file exceeds the limit by its
    // four-byte trailer.
    const Case cases[] = {
        {"missing", std::nullopt, kLoadErrorMissing, std::nullopt},
        {"size 0", ByteVector{}, kLoadErrorCorrupt, std::nullopt},
        {"empty payload", Framed({}), std::nullopt, ByteVector{}},
        {"payload", Framed(Counting(30)), std::nullopt, Counting(30)},
        {"last byte changed", lastByteChanged, kLoadErrorCorrupt, std::nullopt},
        {"three bytes", ByteVector{1, 2, 3}, kLoadErrorCorrupt, std::nullopt},
        {"too large", Framed(Counting(kMaxCloudFileSize)), kLoadErrorCorrupt, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Clears the previous row's file, without which a row that has none would read it.
        std::filesystem::remove(AutoSave());
        if (c.file.has_value())
        {
            WriteRaw(AutoSave(), *c.file);
        }
        const Outcome read = ReadCloud();
        EXPECT_EQ(read.m_code, c.code) << c.what;
        EXPECT_EQ(read.m_data, c.data) << c.what;
    }
}

TEST_F(Storage, ACloudFileShorterThanItsSizeIsADiskReadError)
{
    // Kernel attribute files state a size of a page and deliver a few bytes.
    const char* source = "/sys/devices/system/cpu/online";
    struct stat status;
    // Skips where the attribute file is absent or states 16 bytes or fewer, since the test needs a
    // stated size well above what is delivered.
    if (::stat(source, &status) != 0 || status.st_size <= 16)
    {
        GTEST_SKIP() << "no kernel attribute file to read";
    }
    // The link puts the attribute file at the save's path, so the storage opens it like any other
    // save.
    ASSERT_EQ(::symlink(source, AutoSave().c_str()), 0);
    EXPECT_EQ(ReadCloud().m_code, std::optional<uint8_t>(kLoadErrorDiskRead));
}

TEST_F(Storage, CloudWritesAndTheRankingFiles)
{
    CloudStorage storage;
    Outcome written;
    storage.Write(Payload(Counting(50)), written.Code());
    EXPECT_EQ(written.m_code, std::optional<uint8_t>(kSaveResultWritten));
    EXPECT_EQ(ReadRaw(AutoSave()), Framed(Counting(50)));
    EXPECT_EQ(ReadCloud().m_data, std::optional<ByteVector>(Counting(50)));

    // A null pointer with size 0 is a valid write. The file then reads as done with no bytes,
    // whereas one never written reads as empty.
    EXPECT_EQ(WriteCloudFile(String("00002.bin"), nullptr, 0), kCloudWriteDone);
    DataBlock out;
    EXPECT_EQ(ReadCloudFile(String("00002.bin"), out), kCloudReadDone);
    EXPECT_EQ(out.GetSize(), 0u);
    EXPECT_EQ(ReadCloudFile(String("00001.bin"), out), kCloudReadEmpty);
    EXPECT_FALSE(CloudFileExists(String("00001.bin")));
}

} // namespace
