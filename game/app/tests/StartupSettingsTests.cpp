/*
 * These tests store a settings file in a temporary folder, run the start-up steps against it and
 * check the display mode that comes out. Start loads the settings, parses the command line and
 * then asks for the mode, so a value on the command line can override the stored one and the
 * desktop size fills in when no file can be used. The settings and the parsed options outlive a
 * single call, which is why they are dropped between tests. The last two tests need no platform:
 * they check which sizes are offered for a display and how a lobby is read from the command line.
 */
#include "app/CommandLineOptions.h"
#include "app/StartupSettings.h"

#include "Core/ByteBuffer.h"
#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/LocalDiskStorage.h"
#include "progress/GameSettings.h"
#include "progress/SavedDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// Differs from every size stored or given on a command line here, so a result of 1920x1200 can
// only be the fallback.
constexpr uint32_t kDesktopWidth = 1920;
constexpr uint32_t kDesktopHeight = 1200;

class StartupSettings : public testing::Test
{
protected:
    // Runs after a failed assertion too, so the next test never sees this one's settings or
    // options.
    void TearDown() override
    {
        DestroyStartupSettings();
        CommandLineOptions::Clear();
    }

    // Goes through the real writer and the real storage, so the load that follows reads a file
    // laid out as the game leaves it.
    void StoreSettings(int32_t width, int32_t height, int32_t verticalSync)
    {
        GameSettings settings(width, height);
        settings.SetVerticalSync(verticalSync);
        ByteBuffer payload;
        WriteSettingsFile(settings, payload);
        StorePayload(payload);
    }
    // Framed as the storage writes it, whatever the payload holds.
    void StorePayload(const ByteBuffer& payload)
    {
        LocalDiskStorage storage;
        storage.Write(payload, MakeDelegate(this, &StartupSettings::OnWritten));
        // The result is checked straight after Write, so the callback must have run by the time
        // Write returns.
        ASSERT_EQ(m_written, 0);
    }
    void OnWritten(uint8_t result) { m_written = result; }

    // One start of the game up to the choice of display mode. It may be called again in the same
    // test, and each call reads the stored file afresh.
    StartupDisplayMode Start(const char* commandLine)
    {
        LoadSettingsAtStartup(kDesktopWidth, kDesktopHeight);
        CommandLineOptions::Parse(String(commandLine));
        // The display lists the desktop size alone, yet stored or requested sizes such as 1280x720
        // and 1024x768 are expected back: the list does not limit them in these tests.
        Vector<DisplaySize> display;
        display.PushBack({kDesktopWidth, kDesktopHeight});
        return DecideStartupDisplayMode(display);
    }

    TemporaryFolder m_folder;
    // Declared after the folder it is given, so it is built after it and destroyed before it.
    StartedPlatform<TemporaryFolder> m_platform{m_folder};
    // No uint8_t can become -1, so a callback that never ran is told apart from a result of 0.
    int m_written = -1;
};

TEST_F(StartupSettings, DisplayModeTable)
{
    StoreSettings(1280, 720, 1);
    struct Case
    {
        const char* commandLine;
        uint32_t width, height;
        bool windowed;
    };
    // Each value falls back by itself: with a width of "wide" and a height of 800, the stored 1280
    // is kept beside the new 800. Full screen holds unless the option is present and reads as 0.
    const Case cases[] = {
        {"", 1280, 720, false},
        {"-ScreenWidth=1024 -ScreenHeight=768 -Fullscreen=0", 1024, 768, true},
        {"-Fullscreen=1", 1280, 720, false},
        {"-Fullscreen=yes", 1280, 720, true}, // no number reads as 0
        {"Fullscreen", 1280, 720, true},
        {"-ScreenWidth=0 -ScreenHeight=0", 1280, 720, false}, // 0 is no size
        {"-ScreenWidth=wide -ScreenHeight=800", 1280, 800, false},
        {"-ScreenWidth=-1", 1280, 720, false}, // "-" is a blank: ScreenWidth has no value
    };
    for (const Case& c : cases)
    {
        const StartupDisplayMode mode = Start(c.commandLine);
        EXPECT_EQ(mode.width, c.width) << c.commandLine;
        EXPECT_EQ(mode.height, c.height) << c.commandLine;
        EXPECT_EQ(mode.windowed, c.windowed) << c.commandLine;
        // No case names vertical sync, so the stored 1 must come through whatever else the command
        // line changes.
        EXPECT_TRUE(mode.verticalSync) << c.commandLine;
    }
    ASSERT_NE(GetGameSettings(), nullptr);
    EXPECT_TRUE(GetGameSettings()->IsLoaded());
}

TEST_F(StartupSettings, WithoutAReadableFileTheDesktopSizeAndNoVerticalSync)
{
    const std::string path = std::string(GetConfigFolder().Text()) + "/settings.dat";
    // The missing file has to come first, because the second pass leaves one behind.
    for (const char* contents : {static_cast<const char*>(nullptr), "not a settings file"})
    {
        if (contents != nullptr)
        {
            // Written directly, without the storage's frame. The temporary stream closes at the
            // end of the statement, so the text is on disk before Start reads it.
            std::ofstream(path, std::ios::binary) << contents;
        }
        const StartupDisplayMode mode = Start("");
        EXPECT_EQ(mode.width, kDesktopWidth);
        EXPECT_EQ(mode.height, kDesktopHeight);
        EXPECT_FALSE(mode.windowed);
        // The new settings say 1, but this run keeps it off.
        EXPECT_FALSE(mode.verticalSync);
        ASSERT_NE(GetGameSettings(), nullptr);
        EXPECT_EQ(GetGameSettings()->GetVerticalSync(), 1);
        EXPECT_FALSE(GetGameSettings()->IsLoaded());
    }
}

TEST_F(StartupSettings, AFileWhoseValuesAreRefusedStartsWithVerticalSync)
{
    GameSettings stored(800, 600);
    // Off in the file, so finding it on below shows that the stored value was not used.
    stored.SetVerticalSync(0);
    ByteBuffer payload;
    WriteSettingsFile(stored, payload);
    // The storage's frame is whole; the blob's first property name is not one of the settings'.
    payload.GetData()[4] ^= 1;
    // The byte was changed before framing, so the storage accepts the file and the refusal comes
    // from reading the settings inside it.
    StorePayload(payload);
    const StartupDisplayMode mode = Start("");
    EXPECT_EQ(mode.width, kDesktopWidth);
    EXPECT_TRUE(mode.verticalSync);
    ASSERT_NE(GetGameSettings(), nullptr);
    EXPECT_FALSE(GetGameSettings()->IsLoaded());
    // The refused file is set aside under a new name rather than lost.
    EXPECT_TRUE(std::filesystem::exists(std::string(GetConfigFolder().Text()) + "/settings.dat.damaged"));
}

TEST_F(StartupSettings, StoredVerticalSyncOff)
{
    StoreSettings(800, 600, 0);
    const StartupDisplayMode mode = Start("");
    // The width shows that the file was read; without it, vertical sync would be off as well but
    // the width would be 1920.
    EXPECT_EQ(mode.width, 800u);
    EXPECT_FALSE(mode.verticalSync);
}

// The graphics levels the match takes come from the file, and a second start reads the same file
// the first left where it was.
TEST_F(StartupSettings, LoweredGraphicsLevelsHoldAtTheNextStart)
{
    GameSettings stored(800, 600);
    stored.SetShadow(0);
    stored.SetParticle(0);
    stored.SetPostEffect(0);
    ByteBuffer payload;
    WriteSettingsFile(stored, payload);
    StorePayload(payload);
    // The second pass catches a first start that rewrites, moves or resets the file.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        Start("");
        const GameSettings* settings = GetGameSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->IsLoaded());
        EXPECT_EQ(settings->GetShadow(), 0);
        EXPECT_EQ(settings->GetParticle(), 0);
        EXPECT_EQ(settings->GetPostEffect(), 0);
        // Dropped here and not just in TearDown, so the second pass has to take its levels from
        // the disk and not from memory.
        DestroyStartupSettings();
        CommandLineOptions::Clear();
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(GetConfigFolder().Text()) + "/settings.dat.damaged"));
}

TEST(StartupOptions, OfferedSizesAreTheCandidatesTheDisplayHas)
{
    // Joins the sizes into one string, so a single comparison covers both content and order; an
    // empty list gives an empty string.
    auto text = [](const Vector<DisplaySize>& sizes)
    {
        std::string out;
        for (const DisplaySize& size : sizes)
        {
            out += std::to_string(size.width) + "x" + std::to_string(size.height) + " ";
        }
        return out;
    };
    Vector<DisplaySize> display;
    // Out of order on purpose, and 1000x700 is no candidate: it must drop out while the other
    // three come back sorted.
    for (const DisplaySize size :
         {DisplaySize{1920, 1080}, DisplaySize{1000, 700}, DisplaySize{800, 600}, DisplaySize{1280, 720}})
    {
        display.PushBack(size);
    }
    EXPECT_EQ(text(GetOfferedDisplaySizes(display)), "800x600 1280x720 1920x1080 ");
    // A display with none of them offers its own, in order.
    Vector<DisplaySize> odd;
    // The larger size goes in first, so the expected order shows that the fallback list is sorted
    // too.
    odd.PushBack({3000, 2000});
    odd.PushBack({1000, 700});
    EXPECT_EQ(text(GetOfferedDisplaySizes(odd)), "1000x700 3000x2000 ");
    EXPECT_EQ(text(GetOfferedDisplaySizes(Vector<DisplaySize>())), "");
}

TEST(StartupOptions, LobbyToJoin)
{
    struct Case
    {
        const char* commandLine;
        bool given;
        uint64_t lobby;
        // Cases that leave this out expect 0, meaning that no secret was given.
        uint64_t secret = 0;
    };
    // A secret has 16 hexadecimal digits; the one with 15 makes the whole option fail, so even its
    // valid lobby 42 is not reported. The last number is 2 to the power 64, one more than a
    // uint64_t holds.
    const Case cases[] = {
        {"+connect_lobby 109775241058543776", true, 109775241058543776ull},
        {"+connect_lobby 109775241058543776:3f9a0c1d2e4b5a69", true, 109775241058543776ull, 0x3f9a0c1d2e4b5a69ull},
        {"+connect_lobby 42:3f9a0c1d2e4b5a6", false, 0},
        {"+connect_lobby 42", true, 42},
        {"+connect_lobby lobby", false, 0},
        {"+connect_lobby", false, 0},
        {"", false, 0},
        {"+connect_lobby 18446744073709551616", false, 0}, // does not fit
    };
    for (const Case& c : cases)
    {
        // Nothing is cleared between cases, so each Parse must replace the options of the one
        // before.
        CommandLineOptions::Parse(String(c.commandLine));
        // Fresh zeros for each case, so a refused option is also checked for leaving both outputs
        // at 0.
        uint64_t lobby = 0;
        uint64_t secret = 0;
        EXPECT_EQ(GetLobbyToJoinOption(lobby, secret), c.given) << c.commandLine;
        EXPECT_EQ(lobby, c.lobby) << c.commandLine;
        EXPECT_EQ(secret, c.secret) << c.commandLine;
    }
    // There is no fixture here to do this at the end.
    CommandLineOptions::Clear();
}

} // namespace
