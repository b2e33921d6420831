// Helpers the peer process tests share: reading a peer's JSON lines and giving the processes a test
// starts folders of their own.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace peer_tests
{
// A field of one JSON line: the text of "name":"text" or the number of "name":number.
inline std::string Field(const std::string& line, const std::string& name)
{
    const std::string tag = "\"" + name + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos)
        return std::string();
    size_t start = at + tag.size();
    if (line[start] == '"')
        return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    size_t end = start;
    while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '-'))
        ++end;
    return line.substr(start, end - start);
}

// A profile and data folder of their own for the processes started meanwhile.
class HomeFolders
{
public:
    explicit HomeFolders(const std::string& home)
    {
        for (size_t i = 0; i < 2; ++i)
        {
            const char* was = ::getenv(kNames[i]);
            m_was[i] = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
            ::setenv(kNames[i], (home + (i == 0 ? "/config" : "/data")).c_str(), 1);
        }
    }
    ~HomeFolders()
    {
        for (size_t i = 0; i < 2; ++i)
        {
            if (m_was[i])
                ::setenv(kNames[i], m_was[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    HomeFolders(const HomeFolders&) = delete;
    HomeFolders& operator=(const HomeFolders&) = delete;

private:
    static constexpr const char* kNames[2] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::optional<std::string> m_was[2];
};
} // namespace peer_tests
