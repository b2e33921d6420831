/*
 * Loads the settings into globals before the window opens, then combines them with the command
 * line to choose the display mode. LoadSettingsAtStartup starts a read and polls until one of the
 * reader's two callbacks has stored either the file's settings or defaults and raised the ready
 * flag. DecideStartupDisplayMode relies on those globals, so loading comes first, and the options
 * must be parsed by then. DestroyStartupSettings frees the settings and puts the results back to
 * their initial values.
 */
#include "app/StartupSettings.h"

#include "Core/ByteReader.h"
#include "Core/FileSystem.h"
#include "Core/ValueText.h"
#include "Platform/InvitationCode.h"
#include "app/CommandLineOptions.h"
#include "online/LocalDiskStorage.h"
#include "progress/GameSettings.h"
#include "progress/SavedDataFiles.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace
{
StartupResolution g_startupResolution;
// A failed read doesn't write this, so a first start keeps the 0. Only the value 1 turns vertical
// sync on in DecideStartupDisplayMode.
int32_t g_startupVerticalSync = 0;
bool g_settingsReady = false;
GameSettings* g_gameSettings = nullptr;
uint32_t g_desktopWidth = 0;
uint32_t g_desktopHeight = 0;
StartupSettingsReport g_settingsReport;

// Takes ownership of the new settings, or of null to leave none. The global is switched before the
// old object is deleted, but pointers fetched earlier through GetGameSettings are invalid
// afterwards.
void ReplaceSettings(GameSettings* settings)
{
    GameSettings* previous = g_gameSettings;
    g_gameSettings = settings;
    delete previous;
}

void CreateDefaultSettings()
{
    g_startupResolution = {g_desktopWidth, g_desktopHeight};
    ReplaceSettings(new GameSettings(static_cast<int32_t>(g_desktopWidth), static_cast<int32_t>(g_desktopHeight)));
    g_settingsReady = true;
}

// The two callbacks of the read.
class SettingsReader
{
public:
    explicit SettingsReader(LocalDiskStorage& storage) : m_storage(storage) {}

    void OnFailed(uint8_t error)
    {
        // No file is a first start; anything else is a file the player should not lose.
        if (error != kLoadErrorMissing)
        {
            SetDamagedFileAside(error == kLoadErrorCorrupt ? "damaged" : "unreadable");
        }
        CreateDefaultSettings();
    }

    void ApplyLoadedSettings(ByteReader* bytes)
    {
        // Filled as a separate object and made global only once the whole file is accepted, so
        // refused values never mix with the settings in use.
        GameSettings* settings =
            new GameSettings(static_cast<int32_t>(g_desktopWidth), static_cast<int32_t>(g_desktopHeight));
        if (!ReadSettingsFile(*bytes, *settings))
        {
            delete settings;
            SetDamagedFileAside("damaged");
            CreateDefaultSettings();
            // The file was read, only its values refused: vertical sync is the defaults', as for a
            // file whose values are all missing.
            g_startupVerticalSync = g_gameSettings->GetVerticalSync();
            return;
        }
        ReplaceSettings(settings);
        const auto [width, height] = settings->GetResolution();
        g_startupResolution = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        g_startupVerticalSync = settings->GetVerticalSync();
        g_settingsReady = true;
    }

private:
    void SetDamagedFileAside(const char* state)
    {
        String aside;
        // The report starts with the file's own path, which stands if the move fails; a successful
        // move replaces it with the new place.
        g_settingsReport.damaged = true;
        g_settingsReport.path = m_storage.GetPath();
        if (m_storage.SetDamagedFileAside(aside))
        {
            g_settingsReport.movedAside = true;
            g_settingsReport.path = aside;
            std::fprintf(stderr,
                         "vellmoor: %s is %s; it is kept as %s and the game starts with default settings\n",
                         m_storage.GetPath().Text(), state, aside.Text());
        }
        else
        {
            std::fprintf(
                stderr,
                "vellmoor: %s is %s and cannot be moved aside; the game starts with default settings\n",
                m_storage.GetPath().Text(), state);
        }
    }

    LocalDiskStorage& m_storage;
};

// A size option's value; false when it is absent, 0 or no number.
bool ReadSizeOption(const char* key, uint32_t& out)
{
    // The output is left untouched on failure, so callers can put the fallback in it beforehand,
    // as DecideStartupDisplayMode does with the settings' size.
    const String* text = CommandLineOptions::Get(String(key));
    unsigned value = 0;
    if (text == nullptr || FromText(*text, value) != 0 || value == 0)
    {
        return false;
    }
    out = value;
    return true;
}
} // namespace

void LoadSettingsAtStartup(uint32_t desktopWidth, uint32_t desktopHeight)
{
    g_desktopWidth = desktopWidth;
    g_desktopHeight = desktopHeight;
    g_settingsReady = false;
    g_settingsReport = StartupSettingsReport();
    GameSettings::RegisterProperties();
    LocalDiskStorage storage;
    // The delegates point at this local reader, and the reader at the local storage, so the
    // function must not return before a callback has come.
    SettingsReader reader(storage);
    storage.Read(MakeDelegate(&reader, &SettingsReader::ApplyLoadedSettings),
                 MakeDelegate(&reader, &SettingsReader::OnFailed));
    // The flag is tested first, so an answer given during Read itself skips the loop. Otherwise
    // both the storage and the file system are pumped on each pass.
    while (!g_settingsReady)
    {
        storage.Poll();
        FileSystem::Update();
        if (!g_settingsReady)
        {
            std::this_thread::yield();
        }
    }
}

const StartupSettingsReport& GetStartupSettingsReport()
{
    return g_settingsReport;
}

StartupResolution GetStartupResolution()
{
    return g_startupResolution;
}

int32_t GetStartupVerticalSync()
{
    return g_startupVerticalSync;
}

GameSettings* GetGameSettings()
{
    return g_gameSettings;
}

void DestroyStartupSettings()
{
    ReplaceSettings(nullptr);
    g_startupResolution = StartupResolution();
    g_startupVerticalSync = 0;
    g_settingsReady = false;
    g_settingsReport = StartupSettingsReport();
}

Vector<DisplaySize> GetOfferedDisplaySizes(const Vector<DisplaySize>& displaySizes)
{
    // Kept sorted by width, then height: matches are collected in this order and not sorted
    // afterwards, so a new entry must go in its place.
    static const DisplaySize kCandidates[] = {
        {640, 480},   {800, 600},   {1024, 640},  {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},
        {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1440, 900},  {1600, 900},
        {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1280}, {2560, 1440}, {2560, 1600},
    };
    Vector<DisplaySize> offered;
    for (const DisplaySize& candidate : kCandidates)
    {
        for (const DisplaySize& size : displaySizes)
        {
            if (size.width == candidate.width && size.height == candidate.height)
            {
                offered.PushBack(candidate);
                // A display may list one size several times, for instance once per refresh rate;
                // stopping at the first match offers it once.
                break;
            }
        }
    }
    // The display's own list comes in no promised order, so this fallback is sorted here.
    // Duplicates in it stay.
    if (offered.IsEmpty())
    {
        offered = displaySizes;
        std::sort(offered.begin(), offered.end(),
                  [](const DisplaySize& a, const DisplaySize& b)
                  { return a.width != b.width ? a.width < b.width : a.height < b.height; });
    }
    return offered;
}

StartupDisplayMode DecideStartupDisplayMode(const Vector<DisplaySize>& displaySizes)
{
    StartupDisplayMode mode;
    mode.width = g_startupResolution.width;
    mode.height = g_startupResolution.height;
    // The settings' size is already in place, and each option replaces only its own side: with
    // ScreenWidth alone, the height still comes from the settings.
    const bool widthGiven = ReadSizeOption("ScreenWidth", mode.width);
    const bool heightGiven = ReadSizeOption("ScreenHeight", mode.height);
    const String* fullscreen = CommandLineOptions::Get(String("Fullscreen"));
    int value = 0;
    // Without the option the mode is fullscreen, as it is for "1"; "0" and text that is no number
    // give a window.
    mode.windowed = fullscreen != nullptr && (FromText(*fullscreen, value) != 0 || value == 0);
    mode.verticalSync = g_startupVerticalSync == 1;

    // A size no screen here can show opens no window, or one that takes minutes and gigabytes.
    const Vector<DisplaySize> offered = GetOfferedDisplaySizes(displaySizes);
    DisplaySize largest{0, 0};
    uint32_t widest = 0;
    uint32_t tallest = 0;
    for (const DisplaySize& size : offered)
    {
        // Largest means by area, multiplied in 64 bits so that big sizes can't overflow. With 1600
        // x 1200 and 1920 x 1080 offered, the second wins, 2073600 to 1920000.
        if (uint64_t{size.width} * size.height > uint64_t{largest.width} * largest.height)
        {
            largest = size;
        }
        widest = std::max(widest, size.width);
        tallest = std::max(tallest, size.height);
    }
    // Each side is checked against its own maximum, so a size within both passes even if it isn't
    // in the list. With 1920 x 1080 as the largest on both sides, 1900 x 1000 is kept, while 2560
    // x 1440 becomes 1920 x 1080.
    if (!offered.IsEmpty() &&
        (mode.width == 0 || mode.height == 0 || mode.width > widest || mode.height > tallest))
    {
        std::fprintf(
            stderr,
            "vellmoor: the size %u x %u (%s) is not one the display offers; the game opens at %u x %u\n",
            mode.width, mode.height,
            widthGiven || heightGiven ? "from the command line" : "from the settings", largest.width,
            largest.height);
        mode.width = largest.width;
        mode.height = largest.height;
    }
    return mode;
}

bool GetLobbyToJoinOption(uint64_t& lobby, uint64_t& secret)
{
    const String* text = CommandLineOptions::Get(String("connect_lobby"));
    // Without the option nothing is parsed, and both outputs keep what the caller put in them.
    return text != nullptr && ParseInvitationCode(std::string(text->Text(), text->Length()), lobby, secret);
}
