// Where the game's data is found from its program's folder: the build tree's data/ first, else an
// install's share/vellmoor/, else nothing.
#include "Core/Linux/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
class DataFolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vellmoor-data-folder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root + "/bin");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string m_root;
};
} // namespace

TEST_F(DataFolderTree, TheBuildTreesDataComesBeforeAnInstallsShareFolder)
{
    const std::string bin = m_root + "/bin";
    EXPECT_EQ(FindDataFolderFrom(bin), "");
    std::filesystem::create_directories(m_root + "/share/vellmoor");
    EXPECT_EQ(FindDataFolderFrom(bin), bin + "/../share/vellmoor");
    std::filesystem::create_directories(m_root + "/data");
    EXPECT_EQ(FindDataFolderFrom(bin), bin + "/../data");
    // A file of that name is no data folder.
    std::filesystem::remove_all(m_root + "/data");
    std::filesystem::remove_all(m_root + "/share/vellmoor");
    std::FILE* file = std::fopen((m_root + "/share/vellmoor").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(FindDataFolderFrom(bin), "");
}
