/*
 * Finds the game's data folder relative to the running program, whose path comes from the
 * /proc/self/exe link.
 */
#include "Core/Linux/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

std::string FindDataFolderFrom(const std::string& programFolder)
{
    // Tried in this order, so the build tree's folder wins when both exist.
    for (const char* relative : {"/../data", "/../share/vellmoor"})
    {
        const std::string folder = programFolder + relative;
        if (IsFolder(folder))
        {
            return folder;
        }
    }
    return std::string();
}

std::string FindDataFolder()
{
    char program[4096];
    // readlink writes no terminating zero; one byte is held back for the one set below.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
    {
        return std::string();
    }
    program[length] = '\0';
    std::string folder(program);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : FindDataFolderFrom(folder.substr(0, slash));
}
