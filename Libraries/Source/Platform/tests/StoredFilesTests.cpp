/*
 * Checks bounded reads, whole-file replacement and the setting aside of damaged files, on real
 * files in a fresh folder per test. WriteRaw creates files without the code under test, and
 * ReadBack goes through ReadStoredFile and checks its result as well. The replacement tests depend
 * on the order of a write: a temporary beside the target is filled and flushed, then renamed over
 * it. The death test ends a forked child after each of these steps and looks at what the parent
 * finds.
 */
#include "Platform/Linux/StoredFiles.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when this returns.
void WriteRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads at most 1024 bytes. It uses EXPECT because a function that returns a value cannot use
// ASSERT; callers that expect a failure ignore the returned text.
std::string ReadBack(const std::string& path, StoredFileRead expected = StoredFileRead::Read)
{
    ByteBuffer bytes;
    EXPECT_EQ(ReadStoredFile(path.c_str(), 1024, bytes), expected) << path;
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

TEST(StoredFiles, ReadsAreBounded)
{
    TemporaryFolder folder;
    WriteRaw(folder / "four", "abcd");
    WriteRaw(folder / "empty", "");
    EXPECT_EQ(ReadBack(folder / "four"), "abcd");
    EXPECT_EQ(ReadBack(folder / "empty"), "");
    ReadBack(folder / "absent", StoredFileRead::Missing);
    ReadBack(folder.Path(), StoredFileRead::Failed); // a folder is no stored file

    ByteBuffer bytes;
    // Four bytes against a limit of 3 must be refused with an empty buffer, not cut short; a limit
    // of exactly 4 is enough.
    EXPECT_EQ(ReadStoredFile((folder / "four").c_str(), 3, bytes), StoredFileRead::TooLarge);
    EXPECT_EQ(bytes.GetSize(), 0u);
    EXPECT_EQ(ReadStoredFile((folder / "four").c_str(), 4, bytes), StoredFileRead::Read);
}

TEST(StoredFiles, AFileShorterThanItsSizeIsAShortRead)
{
    // Kernel attribute files state a size of a page and deliver a few bytes.
    const char* source = "/sys/devices/system/cpu/online";
    struct stat status;
    // Only useful where the stated size exceeds the contents, for example 4096 bytes stated for
    // the 4 bytes of "0-7\n".
    if (::stat(source, &status) != 0 || status.st_size <= 16)
    {
        GTEST_SKIP() << "no kernel attribute file to read";
    }
    TemporaryFolder folder;
    ASSERT_EQ(::symlink(source, (folder / "auto.sav").c_str()), 0);
    ByteBuffer bytes;
    // The limit of 65536 lies well above a stated size of 4096, so the read gets past the size
    // check and then meets the early end of the data.
    EXPECT_EQ(ReadStoredFile((folder / "auto.sav").c_str(), 1 << 16, bytes), StoredFileRead::ShortRead);
}

TEST(StoredFiles, WriteReplacesAndLeavesNoTemporary)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.dat";
    ASSERT_TRUE(WriteStoredFile(path.c_str(), "old", 3));
    ASSERT_TRUE(WriteStoredFile(path.c_str(), "newer", 5));
    EXPECT_EQ(ReadBack(path), "newer");
    // The temporary is the target's name with .tmp added, so it lies in the same folder, where a
    // rename can replace the target in one step.
    EXPECT_FALSE(StoredFileExists((path + ".tmp").c_str()));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(StoredFiles, AWriteRefusedByTheFolderKeepsTheOldFile)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.dat";
    ASSERT_TRUE(WriteStoredFile(path.c_str(), "old", 3));
    EXPECT_FALSE(WriteStoredFile((folder / "absent/file").c_str(), "x", 1));
    // Here settings.dat, a plain file, stands where the path needs a folder.
    EXPECT_FALSE(WriteStoredFile((folder / "settings.dat/file").c_str(), "x", 1));
    if (::geteuid() != 0) // permissions do not bind the superuser
    {
        // 0500 takes away the right to create or rename entries but still allows reading, which
        // the last check needs. TemporaryFolder restores the rights when it cleans up.
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0500), 0);
        EXPECT_FALSE(WriteStoredFile(path.c_str(), "new", 3));
    }
    EXPECT_EQ(ReadBack(path), "old");
}

TEST(StoredFiles, PlantedTemporaryLinkIsNotFollowed)
{
    TemporaryFolder folder;
    const std::string path = folder / "auto.sav";
    WriteRaw(folder / "victim", "keep");
    // The link sits at the temporary's name. A write that opened it and followed it would
    // overwrite victim.
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (path + ".tmp").c_str()), 0);
    EXPECT_FALSE(WriteStoredFile(path.c_str(), "new", 3));
    EXPECT_EQ(ReadBack(folder / "victim"), "keep");
}

// The child must write into the parent's folder: a forked child, not a fresh run of the binary.
class StoredFilesDeath : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

// Global because the observer is a plain function that receives only the step. It is set before
// the fork, so the child inherits the value.
StoredFileWriteStep g_killAt;

void KillAtStep(StoredFileWriteStep step)
{
    if (step == g_killAt)
    {
        // Ends the child without destructors or clean-up, much as a kill would. The unusual status
        // 9 shows that the wanted step was reached.
        _exit(9);
    }
}

TEST_F(StoredFilesDeath, AWriteKilledAfterAnyStepLeavesAWholeFile)
{
    struct Case
    {
        StoredFileWriteStep step;
        const char* expected;
    };
    // The rename is the turning point: up to TemporaryFlushed a reader must find the old 16 bytes,
    // from Renamed on the new 24, and never a mixture.
    const Case cases[] = {
        {StoredFileWriteStep::TemporaryCreated, "the old contents"},
        {StoredFileWriteStep::TemporaryWritten, "the old contents"},
        {StoredFileWriteStep::TemporaryFlushed, "the old contents"},
        {StoredFileWriteStep::Renamed, "the new contents, longer"},
        {StoredFileWriteStep::FolderFlushed, "the new contents, longer"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder;
        const std::string path = folder / "settings.dat";
        ASSERT_TRUE(WriteStoredFile(path.c_str(), "the old contents", 16));
        g_killAt = c.step;
        // The block runs in the forked child, so the observer is installed only there and the
        // parent's own writes run through. If the step were never reported, the child would not
        // exit with 9 and the check would fail.
        EXPECT_EXIT(
            {
                SetStoredFileWriteObserver(KillAtStep);
                WriteStoredFile(path.c_str(), "the new contents, longer", 24);
            },
            testing::ExitedWithCode(9), "")
            << static_cast<int>(c.step);
        EXPECT_EQ(ReadBack(path), c.expected) << static_cast<int>(c.step);
        // The next write clears a temporary left behind.
        ASSERT_TRUE(WriteStoredFile(path.c_str(), "again", 5));
        EXPECT_EQ(ReadBack(path), "again");
        EXPECT_FALSE(StoredFileExists((path + ".tmp").c_str()));
    }
}

TEST(StoredFiles, FoldersAndFreeSpace)
{
    TemporaryFolder folder;
    const std::string deep = folder / "a/b/c";
    EXPECT_TRUE(MakePrivateFolders(String(deep.c_str())));
    EXPECT_TRUE(MakePrivateFolders(String(deep.c_str()))); // already there
    struct stat status;
    // Looks at a folder in the middle of the path, since the parents made on the way must be
    // private too, not only the last one.
    ASSERT_EQ(::stat((folder / "a/b").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    WriteRaw(folder / "file", "x");
    int cause = 0;
    // A plain file stands where a parent folder is needed; the system's error number comes back
    // through cause.
    EXPECT_FALSE(MakePrivateFolders(String((folder / "file/below").c_str()), &cause));
    EXPECT_EQ(cause, ENOTDIR);

    uint64_t bytes = 0;
    EXPECT_TRUE(GetFreeBytes(folder.Path().c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(GetFreeBytes((folder / "absent").c_str(), bytes));
}

TEST(StoredFiles, DamagedFilesAreSetAsideNeverOverEachOther)
{
    TemporaryFolder folder;
    const std::string path = folder / "settings.dat";
    String movedTo;
    EXPECT_FALSE(SetDamagedFileAside(path.c_str(), movedTo)); // nothing there
    // Both rounds use the same path: "first" goes to .damaged, and as that name is then taken,
    // "second" goes to .damaged-2.
    for (const char* bytes : {"first", "second"})
    {
        WriteRaw(path, bytes);
        ASSERT_TRUE(SetDamagedFileAside(path.c_str(), movedTo));
        EXPECT_FALSE(StoredFileExists(path.c_str()));
    }
    // movedTo holds the result of the latest call, here the second round's.
    EXPECT_EQ(std::string(movedTo.Text()), path + ".damaged-2");
    EXPECT_EQ(ReadBack(path + ".damaged"), "first");
    EXPECT_EQ(ReadBack(path + ".damaged-2"), "second");
    // Whatever stands in the file's place goes aside, a folder too.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_TRUE(SetDamagedFileAside(path.c_str(), movedTo));
    EXPECT_EQ(std::string(movedTo.Text()), path + ".damaged-3");
}

} // namespace
