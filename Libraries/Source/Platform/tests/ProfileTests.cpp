/*
 * Follows the user's profile from its text to a started platform. The first tests run the parser,
 * the salvage of damaged text, the formatter and the language codes on strings alone. The
 * PlatformStart tests then write files under temporary homes, start the platform and check the
 * user id, folders, language, reports and services that come of them. Many stop and start it again
 * within one test, since what has to hold is what survives on disk from one run to the next.
 */
#include "Platform/Linux/StoredFiles.h"
#include "Platform/OnlineSettings.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserProfile.h"

#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

// Parses without asking for findings; the tests that need those call ParseUserProfile themselves.
bool Parse(const std::string& text, UserProfile& out)
{
    return ParseUserProfile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
}

TEST(UserProfile, ParseTable)
{
    struct Case
    {
        std::string text;
        bool accepted;
        uint64_t id;
        const char* name;
        int32_t language;
    };
    // Lines may come in any order, and digits in either case. In the third row the carriage return
    // after the name is dropped but the blank before it is kept, so the name is "Zoë " and "de"
    // gives 3. A name may have 64 bytes, not 65. The last row is 25 bytes over kMaxProfileSize,
    // although its first line alone would do.
    const Case cases[] = {
        {"user_id=0123456789abcdef\n", true, 0x0123456789ABCDEFull, "", 0},
        {"user_id=0123456789ABCDEF", true, 0x0123456789ABCDEFull, "", 0},
        {"# mine\r\n\nuser_id=00000000000000a1\r\nname=Zoë \nlanguage=de\nfuture=1\n", true, 0xA1, "Zoë ", 3},
        {"name=Zoë\nlanguage=es\nuser_id=ffffffffffffffff\n", true, 0xFFFFFFFFFFFFFFFFull, "Zoë", 4},
        {"", false, 0, "", 0},
        {"name=Zoë\n", false, 0, "", 0},                                  // no user id
        {"user_id=0000000000000000\n", false, 0, "", 0},                  // 0 is no id
        {"user_id=0123456789abcde\n", false, 0, "", 0},                   // 15 digits
        {"user_id=0123456789abcdefa\n", false, 0, "", 0},                 // 17 digits
        {"user_id=0123456789abcdeg\n", false, 0, "", 0},                  // not hexadecimal
        {"user_id=0123456789abcdef\nlanguage=it\n", true, 0x0123456789ABCDEFull, "", 0}, // ignored
        {"user_id=0123456789abcdef\nlanguage=french\n", true, 0x0123456789ABCDEFull, "", 0},
        {"user_id=0123456789abcdef\nuser_id=0123456789abcdee\n", false, 0, "", 0}, // two users
        {"user_id=0123456789abcdef\nname=a\tb\n", false, 0, "", 0},       // control character
        {"user_id=0123456789abcdef\nname=\xff\xfe\n", false, 0, "", 0},   // not UTF-8
        {"user_id=0123456789abcdef\nname=" + std::string(65, 'x') + "\n", false, 0, "", 0},
        {"user_id=0123456789abcdef\nname=" + std::string(64, 'x') + "\n", true, 0x0123456789ABCDEFull,
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0},
        {"user_id=0123456789abcdef\nno equals sign\n", false, 0, "", 0},
        {std::string("user_id=0123456789abcdef\n") + std::string(kMaxProfileSize, '\n'), false, 0, "", 0},
    };
    for (const Case& c : cases)
    {
        UserProfile profile;
        // A marker: refused text must leave it, and accepted text without a name line must empty
        // it.
        profile.name = String("untouched");
        ASSERT_EQ(Parse(c.text, profile), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(profile.userId, c.id) << c.text;
            EXPECT_STREQ(profile.name.Text(), c.name) << c.text;
            EXPECT_EQ(profile.language, c.language) << c.text;
        }
        else
        {
            EXPECT_STREQ(profile.name.Text(), "untouched") << c.text;
        }
    }
}

// A language none of the four is ignored and noted, shown to the player as printable text only; a
// refused profile still gives the one user id it names, and what else reads, to a salvage.
TEST(UserProfile, IgnoredLanguagesAndSalvagedIds)
{
    // The fourth row begins with an escape character, which could steer a terminal if it were
    // printed. It is dropped and the rest cut to 16 characters, "[2Jklingon-of-th". In the last
    // row the finding for "xx" stays although a good language follows.
    const struct
    {
        std::string text;
        bool ignored;
        const char* shown;
    } languages[] = {
        {"user_id=0123456789abcdef\nlanguage=de\n", false, ""},
        {"user_id=0123456789abcdef\nlanguage=it\n", true, "it"},
        {"user_id=0123456789abcdef\nlanguage=\n", true, ""},
        {"user_id=0123456789abcdef\nlanguage=\x1b[2Jklingon-of-the-far-north\n", true, "[2Jklingon-of-th"},
        {"language=xx\nlanguage=fr\nuser_id=0123456789abcdef\n", true, "xx"}, // the later line holds
    };
    for (const auto& c : languages)
    {
        UserProfile profile;
        ProfileFindings findings;
        ASSERT_TRUE(ParseUserProfile(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), profile,
                                     &findings))
            << c.text;
        EXPECT_EQ(findings.languageIgnored, c.ignored) << c.text;
        EXPECT_STREQ(findings.ignoredLanguage.Text(), c.shown) << c.text;
    }

    // The id counts if each user_id line that reads gives the same one, so a repeat is kept but a1
    // beside a2 is not. Without an id nothing is kept, not even a name that reads, as the 15-digit
    // row shows. Text over kMaxProfileSize is refused although its first line is good.
    const struct
    {
        std::string text;
        bool kept;
        uint64_t id;
        const char* name;
    } damaged[] = {
        {"user_id=00000000000000a1\nname=a\tb\n\xff\xfe garbage\n", true, 0xA1, ""},
        {"\x01\x02 binary\nname=Zoë\nuser_id=00000000000000a1", true, 0xA1, "Zoë"},
        {"user_id=00000000000000a1\nuser_id=00000000000000a1\nnoise\n", true, 0xA1, ""},
        {"user_id=00000000000000a1\nuser_id=00000000000000a2\nnoise\n", false, 0, ""}, // whose?
        {"user_id=00000000000000a\nname=Zoë\n", false, 0, ""},
        {"noise\n", false, 0, ""},
        {std::string("user_id=00000000000000a1\n") + std::string(kMaxProfileSize, '#'), false, 0, ""},
    };
    for (const auto& c : damaged)
    {
        UserProfile profile;
        EXPECT_EQ(SalvageUserProfile(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), profile),
                  c.kept)
            << c.text;
        EXPECT_EQ(profile.userId, c.id) << c.text;
        EXPECT_STREQ(profile.name.Text(), c.name) << c.text;
    }
}

TEST(UserProfile, FormatReadsBack)
{
    UserProfile profile;
    // The leading zeros must be written out, since the parser refuses an id of fewer than 16
    // digits.
    profile.userId = 0x00A1B2C3D4E5F607ull;
    // An empty name and language 0 get no line of their own.
    EXPECT_STREQ(FormatUserProfile(profile).Text(), "user_id=00a1b2c3d4e5f607\n");
    profile.name = String("Ana María");
    profile.language = 2;
    const String text = FormatUserProfile(profile);
    EXPECT_STREQ(text.Text(), "user_id=00a1b2c3d4e5f607\nname=Ana María\nlanguage=fr\n");
    UserProfile back;
    ASSERT_TRUE(ParseUserProfile(reinterpret_cast<const uint8_t*>(text.Text()), text.Length(), back));
    EXPECT_EQ(back.userId, profile.userId);
    EXPECT_EQ(back.name, profile.name);
    EXPECT_EQ(back.language, 2);
}

TEST(UserProfile, LanguageCodes)
{
    struct Case
    {
        const char* text;
        int32_t language;
    };
    // A code is two lower-case letters, alone or followed by a country, an encoding or a variant.
    // "fra", "FR" and "French" therefore give 0, as null and the empty text do.
    const Case cases[] = {{"en", 1},      {"fr", 2},          {"de_DE.UTF-8", 3}, {"es_ES@euro", 4}, {"fr.UTF-8", 2},
                          {"it_IT", 0},   {"French", 0},      {"FR", 0},          {"f", 0},          {"", 0},
                          {"fra", 0},     {nullptr, 0},       {"C.UTF-8", 0},     {"pt_BR", 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(LanguageFromCode(c.text), c.language) << (c.text != nullptr ? c.text : "null");
    }
}

// The user's homes under a temporary folder, and LANG, for one test.
class PlatformStart : public testing::Test
{
protected:
    void SetUp() override { SetTestHomes(m_environment, m_folder); }
    // Runs before the fixture's members are destroyed, so the platform stops while its folder and
    // environment are still there.
    void TearDown() override { StopPlatform(); }
    void Set(const char* name, const std::string& value) { m_environment.Set(name, value); }

    std::string Profile() const { return m_folder / "config/vellmoor/profile"; }

    // A file that can't be opened reads as an empty string.
    std::string ReadText(const std::string& path) const
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Makes the folders above the file first. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk before the platform starts. A failed ASSERT here leaves
    // only this helper; the calling test goes on.
    void WriteText(const std::string& path, const std::string& text)
    {
        ASSERT_TRUE(MakePrivateFolders(String(path.substr(0, path.rfind('/')).c_str())));
        std::ofstream(path, std::ios::binary) << text;
    }

    // Declared before the environment, so it is destroyed after it: the variables are put back
    // before the folder they point to goes.
    TemporaryFolder m_folder;

    ScopedEnvironment m_environment;
};

TEST_F(PlatformStart, AUserIdIsMadeOnceAndNamesTheDataFolder)
{
    EXPECT_FALSE(IsPlatformReady());
    // Before any start the language is already 1, English, not 0.
    EXPECT_EQ(GetPlatformLanguage(), 1);
    StartPlatform();
    ASSERT_TRUE(IsPlatformReady());
    const uint64_t id = GetUserId();
    EXPECT_NE(id, 0u);
    const std::string expectedData = m_folder / ("data/vellmoor/" + std::string(UserIdText(id).Text()));
    EXPECT_EQ(GetUserDataFolder().Text(), expectedData);
    EXPECT_EQ(GetConfigFolder().Text(), m_folder / "config/vellmoor");
    EXPECT_TRUE(StoredFileExists(expectedData.c_str()));
    // A new profile holds the id alone.
    EXPECT_EQ(ReadText(Profile()), "user_id=" + std::string(UserIdText(id).Text()) + "\n");
    EXPECT_STREQ(GetProfileName().Text(), "");

    StopPlatform();
    StartPlatform();
    EXPECT_EQ(GetUserId(), id); // never changed once made
}

TEST_F(PlatformStart, NameAndLanguageFromTheProfileElseTheEnvironment)
{
    WriteText(Profile(), "user_id=00000000000000a1\nname=Wren\nlanguage=es\n");
    Set("LANG", "de_DE.UTF-8");
    StartPlatform();
    EXPECT_EQ(GetUserId(), 0xA1u);
    EXPECT_STREQ(GetProfileName().Text(), "Wren");
    // The profile's Spanish wins over the German of LANG.
    EXPECT_EQ(GetPlatformLanguage(), 4);

    WriteText(Profile(), "user_id=00000000000000a1\n");
    struct Case
    {
        const char* lang;
        int32_t language;
    };
    // Each start comes without a stop before it and must read LANG afresh. A code that
    // LanguageFromCode turns into 0, such as "it_IT", ends as 1 here.
    for (const Case& c : {Case{"de_DE.UTF-8", 3}, Case{"fr_CA", 2}, Case{"es", 4}, Case{"it_IT", 1}, Case{"", 1}})
    {
        Set("LANG", c.lang);
        StartPlatform();
        EXPECT_EQ(GetPlatformLanguage(), c.language) << c.lang;
    }
    m_environment.Unset("LANG");
    StartPlatform();
    EXPECT_EQ(GetPlatformLanguage(), 1);
    EXPECT_FALSE(GetLoginName().IsEmpty());
}

// What a start reports of a profile that does not read as it stands: the user id it still names is
// kept with its data folder; without one the report says where the earlier progress lies; a
// language none of the four keeps the profile as it is.
TEST_F(PlatformStart, WhatAStartReportsOfAProfileThatDoesNotRead)
{
    const std::string earlier = m_folder / "data/vellmoor/00000000000000a1";
    // Progress from an earlier run under the id a1, which must outlast every row below.
    WriteText(earlier + "/auto.sav", "progress");
    // The first row loses its unreadable name but keeps id and language. The third has an id one
    // digit short, so a new one is made; as that can't be foretold, "new" only says that the file
    // is rewritten, and its text is not compared.
    const struct
    {
        std::string profile;
        ProfileReport::Kind kind;
        bool sameId;
        std::string rewritten; // empty: the profile stays as it was
    } cases[] = {
        {"user_id=00000000000000a1\nname=Wren\tthe\x01 Bold\nlanguage=fr\n", ProfileReport::kDamagedIdKept, true,
         "user_id=00000000000000a1\nlanguage=fr\n"},
        {"user_id=00000000000000a1\nname=Wren\nlanguage=tlh\n", ProfileReport::kLanguageIgnored, true, ""},
        {"user_id=0000000000000a1\nname=Wren\n", ProfileReport::kDamagedNewId, false, "new"},
        {"user_id=00000000000000a1\nname=Wren\n", ProfileReport::kNone, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.profile);
        // A file set aside by one row would make the check that none exists fail in a later one.
        std::filesystem::remove(Profile() + ".damaged");
        WriteText(Profile(), c.profile);
        StartPlatform();
        const ProfileReport& report = GetProfileReport();
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(GetUserId() == 0xA1u, c.sameId);
        if (c.rewritten.empty())
        {
            EXPECT_EQ(ReadText(Profile()), c.profile);
            EXPECT_FALSE(std::filesystem::exists(Profile() + ".damaged"));
        }
        else
        {
            EXPECT_EQ(ReadText(Profile() + ".damaged"), c.profile);
            EXPECT_EQ(report.aside.Text(), Profile() + ".damaged");
            if (c.sameId)
                EXPECT_EQ(ReadText(Profile()), c.rewritten);
        }
        if (c.kind == ProfileReport::kLanguageIgnored)
        {
            EXPECT_STREQ(report.language.Text(), "tlh");
            EXPECT_EQ(GetPlatformLanguage(), 1) << "the environment's language stands in";
        }
        if (c.kind == ProfileReport::kDamagedNewId)
        {
            // There is one folder to name because the rows before kept a1. This start adds the new
            // id's folder, so another such row after it would find two.
            EXPECT_EQ(report.earlierData.Text(), earlier) << "the one earlier user's folder";
        }
        EXPECT_EQ(ReadText(earlier + "/auto.sav"), "progress");
        StopPlatform();
    }
}

TEST_F(PlatformStart, ADamagedProfileIsSetAsideAndOneNewIdKept)
{
    const std::string damaged = "user_id=not a number\nname=Wren\n";
    WriteText(Profile(), damaged);
    // The leftover names a valid user, b2, but the start must clear it away.
    WriteText(Profile() + ".tmp", "user_id=00000000000000b2\n"); // a write cut off by a kill
    StartPlatform();
    ASSERT_TRUE(IsPlatformReady());
    const uint64_t id = GetUserId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ReadText(Profile() + ".damaged"), damaged);
    EXPECT_EQ(ReadText(Profile()), "user_id=" + std::string(UserIdText(id).Text()) + "\n");
    EXPECT_FALSE(StoredFileExists((Profile() + ".tmp").c_str()));
    // Later starts keep that id and its one data folder.
    for (int start = 0; start < 2; ++start)
    {
        StopPlatform();
        StartPlatform();
        EXPECT_EQ(GetUserId(), id);
    }
    // Counts the entries in the data folder: one, so no start left a folder for a second id.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder / "data/vellmoor"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(PlatformStart, AProfileThatCannotBeWrittenMakesNoDataFolders)
{
    WriteText(m_folder / "blocked", "a file where folders should be");
    // The path runs through a plain file, so making the folder fails whatever the user's rights,
    // even for root.
    Set("XDG_CONFIG_HOME", m_folder / "blocked/config");
    // An id that can't be saved won't be found by the next start, so a folder made for it would be
    // left over each time. Three starts show that none is.
    for (int start = 0; start < 3; ++start)
    {
        StopPlatform();
        StartPlatform();
        ASSERT_TRUE(IsPlatformReady());
        EXPECT_NE(GetUserId(), 0u);
        EXPECT_FALSE(StoredFileExists(GetUserDataFolder().Text()));
    }
    // The folder may be missing or empty. The existence test comes first because is_empty throws
    // on a missing path.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "data/vellmoor") &&
                 !std::filesystem::is_empty(m_folder / "data/vellmoor"));
}

TEST_F(PlatformStart, OnlineSettingsAndTheServicesForTheProfilesUser)
{
    WriteText(m_folder / "config/vellmoor/online", "lobby=lobby.example.org:7000\n");
    StartPlatform();
    EXPECT_EQ("lobby.example.org", GetOnlineSettings().lobbyHost);
    EXPECT_EQ(GetUserId(), GetPlatformServices().GetSteamID());
    EXPECT_TRUE(GetPlatformServices().BLoggedOn());
    StopPlatform();
    // The services can still be asked after the stop; they then report no log-on.
    EXPECT_FALSE(GetPlatformServices().BLoggedOn());

    // A damaged file: no service, said once, the file kept.
    WriteText(m_folder / "config/vellmoor/online", "lobby=lobby.example.org\n");
    testing::internal::CaptureStderr();
    StartPlatform();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", GetOnlineSettings().lobbyHost);
    EXPECT_NE(std::string::npos, said.find("online settings")) << said;
    EXPECT_EQ("lobby=lobby.example.org\n", ReadText(m_folder / "config/vellmoor/online"));
}

TEST_F(PlatformStart, AchievementsStoredAreKeptInTheDataFolder)
{
    StartPlatform();
    PlatformServices& services = GetPlatformServices();
    ASSERT_TRUE(services.SetAchievement("Achievement_FearOfFlying"));
    ASSERT_TRUE(services.SetAchievement("Achievement_IslandOfDoom"));
    ASSERT_TRUE(services.StoreStats());
    // Cleared after the last StoreStats, so the next start still finds it achieved.
    ASSERT_TRUE(services.ClearAchievement("Achievement_IslandOfDoom"));
    // Not stored: lost with the run, as on the account.
    StopPlatform();
    StartPlatform();
    bool achieved = false;
    ASSERT_TRUE(GetPlatformServices().GetAchievement("Achievement_FearOfFlying", achieved));
    EXPECT_TRUE(achieved);
    ASSERT_TRUE(GetPlatformServices().GetAchievement("Achievement_IslandOfDoom", achieved));
    EXPECT_TRUE(achieved);
    // Taken while the platform runs, as the folder's name holds the user id.
    const std::string file = std::string(GetUserDataFolder().Text()) + "/achievements";
    StopPlatform();

    // A damaged file is set aside, said once, and nothing is held.
    WriteText(file, "not a name\n");
    testing::internal::CaptureStderr();
    StartPlatform();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("achievements")) << said;
    EXPECT_EQ("not a name\n", ReadText(file + ".damaged"));
    // The call still succeeds for an achievement not held. The flag was true from the check above,
    // so false can only come from this call.
    ASSERT_TRUE(GetPlatformServices().GetAchievement("Achievement_FearOfFlying", achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(PlatformStart, RelativeXdgFoldersFallBackToHome)
{
    // A relative path and an empty one both count as unset, as the XDG rules ask, so HOME decides.
    Set("XDG_CONFIG_HOME", "relative/config");
    Set("XDG_DATA_HOME", "");
    StartPlatform();
    EXPECT_EQ(GetConfigFolder().Text(), m_folder / "home/.config/vellmoor");
    // rfind from position 0 tests for a prefix; the new id that ends the path is not known here.
    EXPECT_EQ(std::string(GetUserDataFolder().Text()).rfind(m_folder / "home/.local/share/vellmoor/", 0), 0u);
}

TEST_F(PlatformStart, NoWritableHomeIsFatal)
{
    // In this style the child process runs the test again from its start, so the pattern below
    // leaves the temporary folder's path open.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteText(m_folder / "blocked", "a file where folders should be");
    Set("XDG_CONFIG_HOME", m_folder / "blocked/config");
    // Both homes have to be blocked: with only the configuration blocked, the platform still
    // starts.
    Set("XDG_DATA_HOME", m_folder / "blocked/data");
    // Both folders are named, with the cause.
    EXPECT_EXIT(StartPlatform(), testing::ExitedWithCode(1),
                "No home folder can be written: .*/blocked/config/vellmoor: Not a directory; "
                ".*/blocked/data/vellmoor: Not a directory\\.");
}

} // namespace
