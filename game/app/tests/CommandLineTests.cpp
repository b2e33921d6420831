/*
 * Checks how a command line becomes an ordered list of key and value entries, and how later stages
 * judge that list. Parse fills one process-wide store, which the key check, the seat level reader
 * and the online options reader then consult without being handed the text, so a Parse has to come
 * before each of them. Unknown keys and bad values are caught separately: the key check passes a
 * known key whatever its value, and the readers refuse the value. The tests that parse end by
 * clearing the store, so that no entries reach the next test.
 */
#include "Platform/OnlineSettings.h"
#include "app/CommandLineOptions.h"
#include "app/DevelopmentMatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies the store into standard strings, so that gtest can compare and print the entries and the
// result does not depend on a later Parse.
Entries ParseToEntries(const char* text)
{
    CommandLineOptions::Parse(String(text));
    Entries entries;
    for (const CommandLineOption& option : CommandLineOptions::GetEntries())
    {
        entries.emplace_back(option.key.Text(), option.value.Text());
    }
    return entries;
}

TEST(CommandLineOptions, EdgeTable)
{
    struct Case
    {
        const char* text;
        Entries entries;
    };
    // A word with a plus takes the next word as its value, or an empty value when none follows.
    // Without the plus, a space ends the entry, so "Fullscreen= 0" gives two keys. A second equals
    // sign ends the value: "a=b=c" keeps b and drops c.
    const Case cases[] = {
        {"-ScreenWidth=1024 -Fullscreen=0", {{"ScreenWidth", "1024"}, {"Fullscreen", "0"}}},
        {"+connect_lobby 109775241058543776", {{"connect_lobby", "109775241058543776"}}},
        {"Fullscreen", {{"Fullscreen", ""}}},
        {"a=b=c", {{"a", "b"}}},
        {"ScreenWidth=-1", {{"ScreenWidth", ""}, {"1", ""}}}, // no negative numbers
        {"Screen-Width=5", {{"Screen", ""}, {"Width", "5"}}},  // hyphens split words
        {"=5", {{"", "5"}}},
        {"-Fullscreen=1 +connect_lobby", {{"Fullscreen", "1"}, {"connect_lobby", ""}}},
        {"+a x=1 y", {{"a", "x"}, {"y", ""}}}, // the consumed word's value is dropped
        {"  Fullscreen=0\t  ", {{"Fullscreen", "0"}}}, // a tab is trimmed from a part, never split at
        {"Fullscreen= 0", {{"Fullscreen", ""}, {"0", ""}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        // Comparing whole vectors makes the order and the number of entries count, not just their
        // presence.
        EXPECT_EQ(ParseToEntries(c.text), c.entries) << '"' << c.text << '"';
    }
    CommandLineOptions::Clear();
}

TEST(CommandLineOptions, QueriesAndReplacement)
{
    CommandLineOptions::Parse(String("-Fullscreen=0 -Fullscreen=1 -screenwidth=9"));
    // Has to be an ASSERT: Get returns null for an absent key, and the next line dereferences its
    // result.
    ASSERT_TRUE(CommandLineOptions::Has(String("Fullscreen")));
    EXPECT_STREQ(CommandLineOptions::Get(String("Fullscreen"))->Text(), "0"); // the first one counts
    EXPECT_FALSE(CommandLineOptions::Has(String("ScreenWidth")));             // case-sensitive
    EXPECT_EQ(CommandLineOptions::Get(String("ScreenWidth")), nullptr);

    // Parsing replaces the earlier entries instead of adding to them. An empty line leaves no
    // entry at all, not even one with an empty key such as "=5" makes.
    CommandLineOptions::Parse(String(""));
    for (const char* key : {"Fullscreen", "ScreenWidth", "ScreenHeight", "connect_lobby", ""})
    {
        EXPECT_FALSE(CommandLineOptions::Has(String(key))) << key;
    }
    CommandLineOptions::Clear();
    EXPECT_FALSE(CommandLineOptions::Has(String("")));
}

TEST(CommandLineOptions, CheckSendsHelpAndUnknownKeysAway)
{
    struct Case
    {
        const char* text;
        CommandLineCheck check;
        const char* unknown;
    };
    // An unknown key outranks --help, wherever help stands. For "=5" the reported key is itself
    // empty, so only the check result tells that case from a good line.
    const Case cases[] = {
        {"", CommandLineCheck::Run, ""},
        {"-ScreenWidth=1 -ScreenHeight=2 -Fullscreen=0 +connect_lobby 42", CommandLineCheck::Run, ""},
        {"--help", CommandLineCheck::ShowHelp, ""},
        {"-Fullscreen=0 --help", CommandLineCheck::ShowHelp, ""},
        {"--debug -Fullscreen=0", CommandLineCheck::Run, ""},
        {"--fullscreen", CommandLineCheck::ShowUsage, "fullscreen"},
        {"--help -Windowed", CommandLineCheck::ShowUsage, "Windowed"},
        {"ScreenWidth=-1", CommandLineCheck::ShowUsage, "1"},
        {"=5", CommandLineCheck::ShowUsage, ""},
    };
    for (const Case& c : cases)
    {
        CommandLineOptions::Parse(String(c.text));
        String unknown;
        EXPECT_EQ(CheckCommandLineOptions(unknown), c.check) << c.text;
        EXPECT_STREQ(unknown.Text(), c.unknown) << c.text;
    }
    CommandLineOptions::Clear();
    const std::string help = kCommandLineHelp;
    for (const char* needle : {"ScreenWidth", "ScreenHeight", "Fullscreen", "connect_lobby", "--debug", "--lobby=", "--lobbykey=", "--help", "  0  ",
                               "  2  ", "  3  "})
    {
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
    }
}

// A computer in this player's seat of an online match: a level 0 to 2, and only beside the
// options that make or reach an online match.
TEST(CommandLineOptions, AiSeatLevelGoesWithTheOnlineOptionsOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        // The level is -1 when the line is accepted without the option; in refused cases it is not
        // compared.
        int32_t level;
    };
    const Case cases[] = {
        {"--quickmatch type=0 players=2 map=1 faction=1", true, -1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai=0", true, 0},
        {"--ai=2 --room type=1 level=24 seats=local,online,online,ai2", true, 2},
        {"-ai=1 --quickmatch type=1 players=any map=any faction=any", true, 1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai=3", false, -1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai=01x", false, -1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai=", false, -1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai", false, -1},
        {"--quickmatch type=0 players=2 map=1 faction=1 --ai=99999999999999999999", false, -1},
        {"--ai=1", false, -1},
        {"--match level=1 seats=ai1,human --ai=1", false, -1},
        {"--ai=1 --lobby=127.0.0.1:7000", false, -1},
        // A script can walk into a game room of the menus; a local match has its own seats.
        {"--input=walk --ai=0", true, 0},
        {"--match level=1 seats=ai1,human --input=walk --ai=1", false, -1},
        {"--room type=0 level=4 seats=local,online --match level=1 seats=ai1,human --ai=1", false, -1},
    };
    for (const Case& c : cases)
    {
        CommandLineOptions::Parse(String(c.text));
        String unknown;
        // Even "--ai=3" passes here, as the key is known; refusing the value is left to the level
        // reader below.
        EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::Run) << c.text << ": " << unknown.Text();
        // Starts at 7, which no case expects, so a reader that succeeds without writing the level
        // fails the test. The first case, for one, needs -1 to be written.
        int32_t level = 7;
        String error;
        EXPECT_EQ(ReadDevelopmentSeatLevel(level, error), c.ok) << c.text;
        // The error text must be filled exactly when the read is refused.
        EXPECT_EQ(error.IsEmpty(), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(level, c.level) << c.text;
        }
    }
    CommandLineOptions::Clear();
    // "--ai 1" leaves the level as a key of its own, which no option is.
    CommandLineOptions::Parse(String("--quickmatch type=0 players=2 map=1 faction=1 --ai 1"));
    String unknown;
    EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::ShowUsage);
    EXPECT_STREQ(unknown.Text(), "1");
    CommandLineOptions::Clear();
    const std::string help = kCommandLineHelp;
    EXPECT_NE(help.find("--ai=0|1|2"), std::string::npos);
    EXPECT_NE(std::string(kCommandLineUsage).find("[--ai=<level>]"), std::string::npos);
}

TEST(CommandLineOptions, JoinArguments)
{
    // The count includes the program name, which is left out of the joined text; a count of 1
    // therefore gives an empty string.
    const char* argv[] = {"vellmoor", "+connect_lobby", "42", "-Fullscreen=0"};
    EXPECT_STREQ(JoinArguments(4, argv).Text(), "+connect_lobby 42 -Fullscreen=0");
    EXPECT_STREQ(JoinArguments(1, argv).Text(), "");
}

} // namespace

TEST(CommandLineOptions, LobbyOptionsOverrideTheOnlineSettingsFile)
{
    // The process id in the name keeps test processes running at the same time from writing each
    // other's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vellmoor-online-" + std::to_string(::getpid()));
    // Sixty-four hex digits make 32 bytes, each pair "aa" giving 0xAA, so index 31 below is the
    // last byte of the key.
    const std::string key(64, 'a');
    {
        // The inner scope closes the stream, which flushes the text to disk before the settings
        // are loaded from it.
        std::ofstream out(file);
        out << "lobby=lobby.example.org:6000\nlobbykey=" << key << "\n";
    }
    String error;
    CommandLineOptions::Parse(String("--lobby=127.0.0.1:7000"));
    // The options are read before the file is loaded, yet their address must survive the load.
    ASSERT_TRUE(ReadOnlineOptions(error)) << error.Text();
    LoadOnlineSettings(file.string());
    EXPECT_EQ("127.0.0.1", GetOnlineSettings().lobbyHost);
    EXPECT_EQ(7000, GetOnlineSettings().lobbyPort);
    EXPECT_TRUE(GetOnlineSettings().hasLobbyKey) << "the file's key stays";
    EXPECT_EQ(0xAA, GetOnlineSettings().lobbyKey[31]);

    // Without the option, the file's.
    CommandLineOptions::Parse(String(""));
    // Reading a line without the option must also drop the earlier override, or the load would
    // still give 127.0.0.1.
    ASSERT_TRUE(ReadOnlineOptions(error));
    LoadOnlineSettings(file.string());
    EXPECT_EQ("lobby.example.org", GetOnlineSettings().lobbyHost);

    // Refused in turn: no port, port 0, a port above 65535, an empty address, a key of 4 digits,
    // and a key option with no value.
    for (const char* bad : {"--lobby=127.0.0.1", "--lobby=127.0.0.1:0", "--lobby=host:70000",
                            "--lobby=", "--lobbykey=12ab", "--lobbykey"})
    {
        CommandLineOptions::Parse(String(bad));
        EXPECT_FALSE(ReadOnlineOptions(error)) << bad;
        String unknown;
        EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::Run) << bad;
    }
    CommandLineOptions::Clear();
    // The override outlives the command line entries, so clearing those is not enough. The file is
    // removed last because the load before it still reads it.
    ClearOnlineSettingsOverride();
    LoadOnlineSettings(file.string());
    std::filesystem::remove(file);
}
