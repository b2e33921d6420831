#pragma once
// The settings read before the window opens, and what start-up makes of them and of the command line:
// the display mode to open and the game room to join.

#include "Core/String.h"
#include "Core/Vector.h"
#include "Render/Window.h"

#include <cstdint>

class GameSettings;

struct StartupResolution
{
    uint32_t width = 640;
    uint32_t height = 480;
};

// Reads "settings.dat" synchronously (the only wait on file I/O in the program), pumping the storage
// and the file system until it answers. Without a readable file the settings are the defaults for the
// desktop size, and vertical sync stays off for this run. A file that is there but cannot be used
// (of any other size, damaged, unreadable, a folder) is moved aside as "settings.dat.damaged", and one
// line on standard error says so. One that reads whole but whose values are refused is moved aside
// too, and the defaults' vertical sync (on) holds for this run. The file system and the platform must run.
void LoadSettingsAtStartup(uint32_t desktopWidth, uint32_t desktopHeight);
// A settings file that did not read, for the player to be told once: kept aside (where), or left
// in place when it could not be moved.
struct StartupSettingsReport
{
    bool damaged = false;
    bool movedAside = false;
    String path; // where it is kept; its own path when it could not be moved
};
const StartupSettingsReport& GetStartupSettingsReport();
StartupResolution GetStartupResolution();
int32_t GetStartupVerticalSync();
// The global settings; null before LoadSettingsAtStartup and after DestroyStartupSettings.
GameSettings* GetGameSettings();
void DestroyStartupSettings();

struct StartupDisplayMode
{
    uint32_t width;
    uint32_t height;
    bool windowed;
    bool verticalSync;
};

// The sizes the settings screen offers: those of its candidate list the display has; where it has none
// of them, the display's own. Sorted by width, then height.
Vector<DisplaySize> GetOfferedDisplaySizes(const Vector<DisplaySize>& displaySizes);

// From the parsed command line and the loaded settings: "ScreenWidth" and "ScreenHeight" override the
// settings' size unless they are 0 or no number; the mode is windowed only when "Fullscreen" is given
// and is 0 or no number. A size the display cannot show (0, or beyond its largest offered size) becomes
// the largest offered size, said in one line on standard error; without display sizes nothing is
// clamped.
StartupDisplayMode DecideStartupDisplayMode(const Vector<DisplaySize>& displaySizes);

// The "connect_lobby" option when it holds a room's id or its invitation code (InvitationCode.h);
// secret is 0 for a bare id. False otherwise.
bool GetLobbyToJoinOption(uint64_t& lobby, uint64_t& secret);
