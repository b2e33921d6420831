/*
 * Converts a set of achievement names to and from newline-separated text, and guards the set held
 * in memory. ParseStatisticsFile and AchievementFlags apply the same name check, so a name with a
 * blank or control character enters through neither. FormatStatisticsFile checks nothing and
 * writes what it is handed.
 */
#include "Platform/StatisticsFile.h"

#include <algorithm>

bool IsValidAchievementName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxAchievementNameSize &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool ParseStatisticsFile(const uint8_t* data, size_t size, std::set<std::string>& achieved)
{
    if (size > kMaxStatisticsFileSize || (data == nullptr && size != 0))
    {
        return false;
    }
    std::set<std::string> read;
    size_t start = 0;
    while (start < size)
    {
        size_t end = start;
        while (end < size && data[end] != '\n')
        {
            ++end;
        }
        const std::string line(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
        if (line.empty())
        {
            continue;
        }
        // The count is tested before the insert, so once 64 different names are read, one more
        // non-empty line refuses the file, even a repeat of a name already held.
        if (!IsValidAchievementName(line) || read.size() >= kMaxAchievementNames)
        {
            return false;
        }
        read.insert(line);
    }
    achieved = read;
    return true;
}

std::string FormatStatisticsFile(const std::set<std::string>& achieved)
{
    std::string text;
    for (const std::string& name : achieved)
    {
        text += name;
        text += '\n';
    }
    return text;
}

bool AchievementFlags::Get(const char* name, bool& achieved) const
{
    if (name == nullptr || !IsValidAchievementName(name))
    {
        return false;
    }
    achieved = m_names.count(name) != 0;
    return true;
}

bool AchievementFlags::Set(const char* name)
{
    // A full set still accepts a name it holds: with 64 names, setting one of them again succeeds,
    // and a new one is refused.
    if (name == nullptr || !IsValidAchievementName(name) ||
        (m_names.size() >= kMaxAchievementNames && m_names.count(name) == 0))
    {
        return false;
    }
    m_names.insert(name);
    return true;
}

bool AchievementFlags::Clear(const char* name)
{
    if (name == nullptr || !IsValidAchievementName(name))
    {
        return false;
    }
    m_names.erase(name);
    return true;
}
