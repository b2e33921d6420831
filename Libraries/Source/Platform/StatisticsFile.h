#pragma once
// The achievements the user holds while no lobby service keeps them: one API name a line, in the
// user's data folder, written by StoreStats and read at start-up.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

constexpr uint32_t kMaxStatisticsFileSize = 8192;
constexpr uint32_t kMaxAchievementNames = 64;
constexpr uint32_t kMaxAchievementNameSize = 128;

// 1 to kMaxAchievementNameSize printable ASCII characters without blanks.
bool IsValidAchievementName(const std::string& name);
// False (out untouched) for a file too large, with too many names or a line that is no name;
// empty lines are passed over.
bool ParseStatisticsFile(const uint8_t* data, size_t size, std::set<std::string>& achieved);
std::string FormatStatisticsFile(const std::set<std::string>& achieved);

// The achievements a user holds, held to what the file reads back: valid names, at most
// kMaxAchievementNames. Each call is false for a name it refuses.
class AchievementFlags
{
public:
    bool Get(const char* name, bool& achieved) const;
    bool Set(const char* name);
    bool Clear(const char* name);
    std::set<std::string>& Names() { return m_names; }
    const std::set<std::string>& Names() const { return m_names; }

private:
    std::set<std::string> m_names;
};
