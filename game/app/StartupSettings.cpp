#include "app/StartupSettings.h"

#include "Core/ByteReader.h"
#include "Core/FileSystem.h"
#include "Core/ValueText.h"
#include "app/CommandLineOptions.h"
#include "online/LocalDiskStorage.h"
#include "progress/GameSettings.h"
#include "progress/SavedDataFiles.h"

#include <thread>

namespace
{
StartupResolution g_startupResolution;
int32_t g_startupVerticalSync = 0;
bool g_settingsReady = false;
GameSettings* g_gameSettings = nullptr;
uint32_t g_desktopWidth = 0;
uint32_t g_desktopHeight = 0;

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
    void OnFailed(uint8_t) { CreateDefaultSettings(); }

    void ApplyLoadedSettings(ByteReader* bytes)
    {
        GameSettings* settings =
            new GameSettings(static_cast<int32_t>(g_desktopWidth), static_cast<int32_t>(g_desktopHeight));
        if (!ReadSettingsFile(*bytes, *settings))
        {
            delete settings;
            CreateDefaultSettings();
            return;
        }
        ReplaceSettings(settings);
        const auto [width, height] = settings->GetResolution();
        g_startupResolution = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        g_startupVerticalSync = settings->GetVerticalSync();
        g_settingsReady = true;
    }
};

// A size option's value; false when it is absent, 0 or no number.
bool ReadSizeOption(const char* key, uint32_t& out)
{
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
    GameSettings::RegisterProperties();
    SettingsReader reader;
    LocalDiskStorage storage;
    storage.Read(MakeDelegate(&reader, &SettingsReader::ApplyLoadedSettings),
                 MakeDelegate(&reader, &SettingsReader::OnFailed));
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
}

StartupDisplayMode DecideStartupDisplayMode()
{
    StartupDisplayMode mode;
    mode.width = g_startupResolution.width;
    mode.height = g_startupResolution.height;
    ReadSizeOption("ScreenWidth", mode.width);
    ReadSizeOption("ScreenHeight", mode.height);
    const String* fullscreen = CommandLineOptions::Get(String("Fullscreen"));
    int value = 0;
    mode.windowed = fullscreen != nullptr && (FromText(*fullscreen, value) != 0 || value == 0);
    mode.verticalSync = g_startupVerticalSync == 1;
    return mode;
}

bool GetLobbyToJoinOption(uint64_t& lobby)
{
    const String* text = CommandLineOptions::Get(String("connect_lobby"));
    unsigned long long value = 0;
    if (text == nullptr || FromText(*text, value) != 0)
    {
        return false;
    }
    lobby = value;
    return true;
}
