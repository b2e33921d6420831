/*
 * Runs tables of small texts through the parsers of the online settings and of the achievements
 * file, handing each over as bytes and a length. Each result is filled with a marker first, which
 * shows that a refused text leaves the caller's value alone and that an accepted one replaces it.
 * What the achievements formatter writes is also read back.
 */
#include "Platform/OnlineSettings.h"
#include "Platform/StatisticsFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
bool ReadSettings(const std::string& text, OnlineSettings& out)
{
    return ParseOnlineSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}
} // namespace

TEST(OnlineSettings, ParseTable)
{
    // The full 64 hexadecimal digits. The refused rows below drop one digit, or put a "g" in the
    // last place.
    const std::string key(64, 'f');
    struct Case
    {
        std::string text;
        bool accepted;
        const char* host;
        uint16_t port;
        uint64_t networkKey;
    };
    // Blank lines, comments and unknown keys pass, but a line without "=" refuses the whole text.
    // Ports run from 1 to 65535, so 0 and 65536 fail. In the last row the newlines alone reach
    // kMaxOnlineSettingsSize and the ten bytes before them go over it.
    const Case cases[] = {
        {"", true, "", 0, kDefaultNetworkKey},
        {"# none\n\nfuture=1\n", true, "", 0, kDefaultNetworkKey},
        {"lobby=lobby.example.org:7000\r\nlobbykey=" + key + "\nnetwork_key=0123456789abcdef\n", true,
         "lobby.example.org", 7000, 0x0123456789ABCDEFull},
        {"lobby=my-host.local:1", true, "my-host.local", 1, kDefaultNetworkKey},
        {"lobby=[::1]:65535", true, "[::1]", 65535, kDefaultNetworkKey},
        {"lobby=127.0.0.1:0\n", false, "", 0, 0},
        {"lobby=127.0.0.1:65536\n", false, "", 0, 0},
        {"lobby=127.0.0.1\n", false, "", 0, 0},
        {"lobby=:7000\n", false, "", 0, 0},
        {"lobby=bad host:7000\n", false, "", 0, 0},
        {"lobby=-host:7000\n", false, "", 0, 0},
        {"lobby=[::1:7000\n", false, "", 0, 0},
        {"lobbykey=" + key.substr(1) + "\n", false, "", 0, 0},
        {"lobbykey=" + key.substr(1) + "g\n", false, "", 0, 0},
        {"network_key=123\n", false, "", 0, 0},
        {"no equals sign\n", false, "", 0, 0},
        {"lobby=a:1\n" + std::string(kMaxOnlineSettingsSize, '\n'), false, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        OnlineSettings settings;
        settings.lobbyHost = "untouched";
        ASSERT_EQ(c.accepted, ReadSettings(c.text, settings)) << c.text;
        if (c.accepted)
        {
            // Accepted rows without a lobby line expect an empty host, so the marker must be gone
            // even when nothing names a host.
            EXPECT_EQ(c.host, settings.lobbyHost) << c.text;
            EXPECT_EQ(c.port, settings.lobbyPort) << c.text;
            EXPECT_EQ(c.networkKey, settings.networkKey) << c.text;
        }
        else
        {
            EXPECT_EQ("untouched", settings.lobbyHost) << c.text;
        }
    }
}

TEST(StatisticsFile, ParseTableAndFormatReadsBack)
{
    std::string many;
    // The loop includes its limit, so it makes kMaxAchievementNames + 1 different names, one too
    // many.
    for (uint32_t i = 0; i <= kMaxAchievementNames; ++i)
    {
        many += "A" + std::to_string(i) + "\n";
    }
    struct Case
    {
        std::string text;
        bool accepted;
        size_t count;
    };
    // A name given twice counts once, and the last line needs no newline. Unlike the online
    // settings, a carriage return is refused.
    const Case cases[] = {
        {"", true, 0},
        {"Achievement_OneAtATime\n\nAchievement_GotItCovered", true, 2},
        {"Achievement_OneAtATime\nAchievement_OneAtATime\n", true, 1},
        {"two words\n", false, 0},
        {"tab\there\n", false, 0},
        {"crlf\r\n", false, 0},
        {std::string(kMaxAchievementNameSize + 1, 'x'), false, 0},
        {many, false, 0},
        {std::string(kMaxStatisticsFileSize + 1, '\n'), false, 0},
    };
    for (const Case& c : cases)
    {
        std::set<std::string> achieved{"untouched"};
        ASSERT_EQ(c.accepted, ParseStatisticsFile(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), achieved))
            << c.text;
        // A refused text must leave the one marker in the set; an accepted empty text must leave
        // none.
        EXPECT_EQ(c.accepted ? c.count : 1u, achieved.size()) << c.text;
    }
    const std::set<std::string> names{"Achievement_ManualOverride", "Achievement_UseItWisely"};
    const std::string text = FormatStatisticsFile(names);
    std::set<std::string> back;
    ASSERT_TRUE(ParseStatisticsFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), back));
    EXPECT_EQ(names, back);
}
