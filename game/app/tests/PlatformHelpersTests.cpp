/*
 * Checks the player name, the game language and the fatal error text against a profile file
 * written into a temporary home. The homes are redirected in SetUp, before any platform start, and
 * each StartWithProfile call writes the file first and starts the platform on it afterwards.
 */
#include "app/FatalErrorBox.h"

#include "Platform/PlatformHelpers.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

class PlatformHelpers : public testing::Test
{
protected:
    void SetUp() override { SetTestHomes(m_environment, m_folder); }
    void TearDown() override { StopPlatform(); }

    // May be called several times in a test: the file is overwritten, and its stream closes at the
    // end of the statement, before the platform starts.
    void StartWithProfile(const std::string& text)
    {
        std::filesystem::create_directories(m_folder / "config/vellmoor");
        std::ofstream(m_folder / "config/vellmoor/profile", std::ios::binary) << text;
        StartPlatform();
    }

    TemporaryFolder m_folder;
    ScopedEnvironment m_environment;
};

TEST_F(PlatformHelpers, PlayerName)
{
    StartWithProfile("user_id=00000000000000a1\nname=Zoë\n");
    EXPECT_EQ(WideToUtf8(GetPlayerName()), String("Zoë"));
    StartWithProfile("user_id=00000000000000a1\nname= \n");
    EXPECT_EQ(WideToUtf8(GetPlayerName()), String(" ")); // only an empty name falls back
    // No name line at all, which falls back to the login name.
    StartWithProfile("user_id=00000000000000a1\n");
    EXPECT_EQ(WideToUtf8(GetPlayerName()), GetLoginName());
}

TEST_F(PlatformHelpers, LanguagePicksTheFatalErrorTexts)
{
    EXPECT_EQ(GetGameLanguage(), 1); // before the platform starts
    StartWithProfile("user_id=00000000000000a1\nlanguage=de\n");
    EXPECT_EQ(GetGameLanguage(), 3);
    EXPECT_EQ(WideToUtf8(FormatFatalErrorMessage(9)), String("E0009: Ein unbekannter Fehler ist aufgetreten."));
    // With no language in the profile and a Portuguese locale the result is 1 again, with English
    // text.
    m_environment.Set("LANG", "pt_BR.UTF-8");
    StartWithProfile("user_id=00000000000000a1\n");
    EXPECT_EQ(GetGameLanguage(), 1);
    EXPECT_EQ(WideToUtf8(FormatFatalErrorMessage(9)), String("E0009: An unknown error has occurred."));
}

} // namespace
