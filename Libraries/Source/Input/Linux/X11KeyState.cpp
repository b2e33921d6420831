/*
 * Tells whether a key is down from the X server's own key map. QueryX11KeyState copies the map
 * through the display of the SDL window that has the focus, and IsX11KeyHeld finds a key in that
 * copy by way of its keysym and keycode. Both share g_display, so a lookup needs an earlier
 * successful query.
 */
#include "X11KeyState.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
// Borrowed from SDL and not closed here.
Display* g_display = nullptr;

// NoSymbol marks a key without an entry, which makes IsX11KeyHeld answer -1.
KeySym KeySymOf(int key)
{
    if (key >= 'A' && key <= 'Z')
    {
        // The lower-case keysym is the one a letter key carries unshifted.
        return XK_a + static_cast<KeySym>(key - 'A');
    }
    if (key >= '0' && key <= '9')
    {
        return XK_0 + static_cast<KeySym>(key - '0');
    }
    if (key >= 96 && key <= 105)
    {
        return XK_KP_0 + static_cast<KeySym>(key - 96);
    }
    if (key >= 112 && key <= 123)
    {
        return XK_F1 + static_cast<KeySym>(key - 112);
    }
    switch (key)
    {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 19: return XK_Pause;
    case 20: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 44: return XK_Print;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    case 91: return XK_Super_L;
    case 92: return XK_Super_R;
    case 93: return XK_Menu;
    case 106: return XK_KP_Multiply;
    case 107: return XK_KP_Add;
    case 108: return XK_KP_Separator;
    case 109: return XK_KP_Subtract;
    case 110: return XK_KP_Decimal;
    case 111: return XK_KP_Divide;
    case 144: return XK_Num_Lock;
    case 145: return XK_Scroll_Lock;
    case 160: return XK_Shift_L;
    case 161: return XK_Shift_R;
    case 162: return XK_Control_L;
    case 163: return XK_Control_R;
    case 164: return XK_Alt_L;
    case 165: return XK_Alt_R;
    case 186: return XK_semicolon;
    case 187: return XK_equal;
    case 188: return XK_comma;
    case 189: return XK_minus;
    case 190: return XK_period;
    case 191: return XK_slash;
    case 192: return XK_grave;
    case 219: return XK_bracketleft;
    case 220: return XK_backslash;
    case 221: return XK_bracketright;
    case 222: return XK_apostrophe;
    default: return NoSymbol;
    }
}
} // namespace

X11KeyState QueryX11KeyState()
{
    X11KeyState state;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (window == nullptr)
    {
        return state;
    }
    SDL_SysWMinfo info;
    // SDL checks this version to know the struct's layout, so it is set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    {
        return state;
    }
    g_display = info.info.x11.display;
    char keys[32] = {};
    XQueryKeymap(g_display, keys);
    for (int i = 0; i < 32; ++i)
    {
        state.keys[i] = static_cast<uint8_t>(keys[i]);
    }
    state.valid = true;
    return state;
}

int IsX11KeyHeld(const X11KeyState& state, int virtualKey)
{
    const KeySym symbol = KeySymOf(virtualKey);
    if (!state.valid || g_display == nullptr || symbol == NoSymbol)
    {
        return -1;
    }
    const KeyCode code = XKeysymToKeycode(g_display, symbol);
    // Keycode 0 means that no key on the current keyboard carries the symbol.
    if (code == 0)
    {
        return -1;
    }
    // One bit per keycode, lowest bit first: keycode 38 is bit 6 of byte 4.
    return (state.keys[code / 8] & (1u << (code % 8))) != 0 ? 1 : 0;
}
