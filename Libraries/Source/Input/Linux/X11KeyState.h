// The keys held on the X server, which SDL forgets while the window is not focused and restores
// only for modifiers when the focus comes back.
#pragma once

#include <cstdint>

struct X11KeyState
{
    bool valid = false;
    uint8_t keys[32] = {};
};

// Reads the server's key map through the focused SDL window; invalid when not on X11.
X11KeyState QueryX11KeyState();
// -1 when the virtual key has no X key here; otherwise 1 held, 0 up.
int IsX11KeyHeld(const X11KeyState& state, int virtualKey);
