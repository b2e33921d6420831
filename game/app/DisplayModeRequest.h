#pragma once
// The program-wide slot holding the display mode asked for last (Alt+Enter, the settings screen), and
// the main loop's decision to apply it.

#include <cstdint>

struct DisplayModeRequest
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t fullscreen = 0;   // nonzero: full screen
    int32_t verticalSync = 0; // nonzero: on
};

// Replaces the stored request; the slot is never emptied again.
void PostDisplayModeRequest(uint32_t width, uint32_t height, int32_t fullscreen, int32_t verticalSync);
bool HasDisplayModeRequest();
// Copies the stored request; false when none was ever posted.
bool GetDisplayModeRequest(DisplayModeRequest& out);

// The window was given another size (by the window manager or the user): the next main-loop pass
// turns it into a request of a window of that size, so the back buffer, targets, aspect, input and
// movies follow as for any mode change rather than the picture being stretched.
void RequestWindowSize(uint32_t width, uint32_t height);
// True once per size asked for, with the last size.
bool TakeWindowSize(uint32_t& width, uint32_t& height);

// Alt+Enter: a toggle the next main-loop pass turns into a request.
void RequestDisplayModeToggle();
// True once per toggle asked for.
bool TakeDisplayModeToggle();

// The mode the device has now.
struct CurrentDisplayMode
{
    bool fullscreen;
    uint32_t width;
    uint32_t height;
    bool verticalSync;
};

// True when the stored request differs from the current mode and has not been applied yet: each
// request is applied once, so a mode the device refuses is not asked for again on every pass.
bool TakeDisplayModeToApply(const CurrentDisplayMode& current, DisplayModeRequest& out);

// Forgets the request and the toggle (shutdown, tests).
void ResetDisplayModeRequests();
