#include "Platform/OnlineSettings.h"

#include <gtest/gtest.h>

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
    const std::string key(64, 'f');
    struct Case
    {
        std::string text;
        bool accepted;
        const char* host;
        uint16_t port;
        uint64_t networkKey;
    };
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
