/*
 * Turns an SDL key event into the two numbers a key message carries: a key code and a scan code
 * shifted into place. KeyCode asks the layout's symbol first, through KeyCodeOfSymbol, and falls
 * back to the key's position when that gives 0. KeyScanParam looks at the position alone, so the
 * layout has no effect on it. Neither keeps state between calls. The tables are indexed by the
 * distance from a range's first SDL scancode, so their entries must stay in SDL's order.
 */
#include "Render/Linux/WindowKeys.h"

namespace
{
// The key code of the key's meaning in the layout, 0 when the layout gives it none of ours.
uintptr_t KeyCodeOfSymbol(SDL_Keycode key)
{
    // SDL's letter symbols are lower-case ASCII while the key codes are upper-case: SDLK_c is two
    // past SDLK_a and gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z)
    {
        return static_cast<uintptr_t>('A' + (key - SDLK_a));
    }
    // SDL's digit symbols are already the ASCII digits, so they pass through unchanged.
    if (key >= SDLK_0 && key <= SDLK_9)
    {
        return static_cast<uintptr_t>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12)
    {
        return kKeyF1 + static_cast<uintptr_t>(key - SDLK_F1);
    }
    // SDL does not number F13 straight after F12, so this run needs its own range. F15 gives 0x7C
    // + 2 = 0x7E.
    if (key >= SDLK_F13 && key <= SDLK_F24)
    {
        return 0x7C + static_cast<uintptr_t>(key - SDLK_F13);
    }
    // SDL places the pad's 0 after its 9, so only 1 to 9 can be computed here; 0 has its own case
    // below. Pad 5 gives 0x61 + 4 = 0x65.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    {
        return 0x61 + static_cast<uintptr_t>(key - SDLK_KP_1);
    }
    switch (key)
    {
    case SDLK_BACKSPACE:
        return kKeyBackspace;
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_CLEAR:
        return 0x0C;
    // Both Enter keys share one code; the extended flag from KeyScanParam tells them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kKeyReturn;
    // Left and right give the same code here. KeyScanParam separates the two Shifts by scan code
    // (0x2A and 0x36), and the Controls and Alts by the extended flag.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kKeyControl;
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE:
        return kKeyAlt;
    case SDLK_PAUSE:
        return 0x13;
    case SDLK_CAPSLOCK:
        return 0x14;
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_SPACE:
        return kKeySpace;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    case SDLK_LEFT:
        return 0x25;
    case SDLK_UP:
        return 0x26;
    case SDLK_RIGHT:
        return 0x27;
    case SDLK_DOWN:
        return 0x28;
    case SDLK_PRINTSCREEN:
        return 0x2C;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_LGUI:
        return 0x5B;
    case SDLK_RGUI:
        return 0x5C;
    case SDLK_APPLICATION:
        return 0x5D;
    case SDLK_KP_0:
        return 0x60;
    case SDLK_KP_MULTIPLY:
        return 0x6A;
    case SDLK_KP_PLUS:
        return 0x6B;
    case SDLK_KP_MINUS:
        return 0x6D;
    case SDLK_KP_PERIOD:
        return 0x6E;
    case SDLK_KP_DIVIDE:
        return 0x6F;
    case SDLK_NUMLOCKCLEAR:
        return 0x90;
    case SDLK_SCROLLLOCK:
        return 0x91;
    case SDLK_AUDIOMUTE:
        return 0xAD;
    case SDLK_VOLUMEDOWN:
        return 0xAE;
    case SDLK_VOLUMEUP:
        return 0xAF;
    case SDLK_AUDIONEXT:
        return 0xB0;
    case SDLK_AUDIOPREV:
        return 0xB1;
    case SDLK_AUDIOSTOP:
        return 0xB2;
    case SDLK_AUDIOPLAY:
        return 0xB3;
    case SDLK_SEMICOLON:
        return 0xBA;
    case SDLK_EQUALS:
        return 0xBB;
    case SDLK_COMMA:
        return 0xBC;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_PERIOD:
        return 0xBE;
    case SDLK_SLASH:
        return 0xBF;
    case SDLK_BACKQUOTE:
        return 0xC0;
    case SDLK_LEFTBRACKET:
        return 0xDB;
    case SDLK_BACKSLASH:
        return 0xDC;
    case SDLK_RIGHTBRACKET:
        return 0xDD;
    case SDLK_QUOTE:
        return 0xDE;
    // 0 tells KeyCode to try the key's position, so no case above may return it as a real code.
    default:
        return 0;
    }
}
} // namespace

uintptr_t KeyCode(const SDL_Keysym& key)
{
    // The symbol goes first so that letters follow the layout: on a French board the key at the US
    // Q place types a and gives 'A'.
    const uintptr_t code = KeyCodeOfSymbol(key.sym);
    if (code != 0)
    {
        return code;
    }
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    {
        return static_cast<uintptr_t>('A' + (key.scancode - SDL_SCANCODE_A));
    }
    // A French board's unshifted 1 key types an ampersand, which has no code above, so its place
    // gives '1'. The scancodes run from 1 to 9 and then 0, which is why 0 is left to the switch.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    {
        return static_cast<uintptr_t>('1' + (key.scancode - SDL_SCANCODE_1));
    }
    // Minus to slash, as on a US board.
    static const uint8_t kPunctuation[12] = {0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xDC,
                                             0xBA, 0xDE, 0xC0, 0xBC, 0xBE, 0xBF};
    // SDL has twelve scancodes in this run, one for each entry. 0xDC stands twice because the
    // non-US hash key follows the backslash and shares its code.
    if (key.scancode >= SDL_SCANCODE_MINUS && key.scancode <= SDL_SCANCODE_SLASH)
    {
        return kPunctuation[key.scancode - SDL_SCANCODE_MINUS];
    }
    switch (key.scancode)
    {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_NONUSBACKSLASH:
        return 0xE2;
    default:
        return 0xFF;
    }
}

intptr_t KeyScanParam(SDL_Scancode scancode)
{
    // By usage: the letters from A, the digits from 1, then Enter to Up.
    static const uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    static const uint8_t kDigits[10] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
    // One entry for each of the 43 scancodes, ending with Right, Left, Down, Up. 0x2B is repeated
    // for backslash and the non-US hash key.
    static const uint8_t kEnterToUp[43] = {
        0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33,
        0x34, 0x35, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
        0x37, 0x46, 0x45, 0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48};
    // Numeric pad from Num Lock to the pad's point.
    static const uint8_t kPad[17] = {0x45, 0x35, 0x37, 0x4A, 0x4E, 0x1C, 0x4F, 0x50, 0x51,
                                     0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    // Left Control to right GUI.
    static const uint8_t kModifiers[8] = {0x1D, 0x2A, 0x38, 0x5B, 0x1D, 0x36, 0x38, 0x5C};
    // A table rather than a sum, because the last entry jumps from 0x6E to 0x76.
    static const uint8_t kF13ToF24[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                          0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};

    // A key that no branch below takes keeps these two values, and the result is 0.
    intptr_t code = 0;
    bool extended = false;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    {
        code = kLetters[scancode - SDL_SCANCODE_A];
    }
    else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    {
        code = kDigits[scancode - SDL_SCANCODE_1];
    }
    else if (scancode >= SDL_SCANCODE_RETURN && scancode <= SDL_SCANCODE_UP)
    {
        code = kEnterToUp[scancode - SDL_SCANCODE_RETURN];
        // Print Screen and the block of six and the arrows.
        extended = scancode == SDL_SCANCODE_PRINTSCREEN || scancode >= SDL_SCANCODE_INSERT;
    }
    else if (scancode >= SDL_SCANCODE_NUMLOCKCLEAR && scancode <= SDL_SCANCODE_KP_PERIOD)
    {
        code = kPad[scancode - SDL_SCANCODE_NUMLOCKCLEAR];
        // These flags separate keys with equal scan codes: the pad's divide shares 0x35 with
        // slash, its Enter shares 0x1C with Return, and Num Lock shares 0x45 with Pause. The pad's
        // 7 shares 0x47 with Home, but there Home carries the flag.
        extended = scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_KP_DIVIDE ||
                   scancode == SDL_SCANCODE_KP_ENTER;
    }
    else if (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI)
    {
        code = kModifiers[scancode - SDL_SCANCODE_LCTRL];
        // SDL's order is left Control, Shift, Alt, GUI, then the same on the right, so the
        // comparison takes in all four right-hand keys.
        extended = scancode == SDL_SCANCODE_LGUI || scancode >= SDL_SCANCODE_RCTRL;
        // Right Shift is taken out again: it has its own scan code, 0x36, and needs no flag.
        extended = extended && scancode != SDL_SCANCODE_RSHIFT;
    }
    else if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
    {
        code = kF13ToF24[scancode - SDL_SCANCODE_F13];
    }
    else if (scancode == SDL_SCANCODE_NONUSBACKSLASH)
    {
        code = 0x56;
    }
    else if (scancode == SDL_SCANCODE_APPLICATION)
    {
        code = 0x5D;
        extended = true;
    }
    // kKeyExtended is combined unshifted, so it must already sit at its place in the message. C
    // gives 0x2E0000; the pad's Enter gives 0x1C0000 with the flag added.
    return (code << 16) | (extended ? kKeyExtended : 0);
}
