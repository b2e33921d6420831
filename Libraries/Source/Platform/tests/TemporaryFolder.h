/*
 * Gives a test a private folder for as long as the object lives and clears it away at the end,
 * whatever permissions the test left behind.
 */
#pragma once
// A fresh folder under the test's temporary folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmoor-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X in place, which is why pattern is a
        // writable string, and creates the folder for its owner only. If it fails, the path stays
        // empty.
        m_path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // Folders a test made read-only are opened again first.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        // The loop above visits only what lies inside, so the folder itself is opened separately.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    // Not copyable: two objects with one path would both remove it, the first while the other is
    // still in use.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
