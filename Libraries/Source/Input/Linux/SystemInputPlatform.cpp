// The input platform over SDL2: key and button states, the pointer against the window, game
// controllers in four slots read as the pad layer's words and ranges, colour cursors.
#include "Input/InputPlatform.h"

#include "Core/Timer.h"
#include "Render/Window.h"
#include "X11KeyState.h"

#include <SDL2/SDL.h>
#include <stb_image.h>

#include <algorithm>
#include <vector>

namespace
{
// Holds a pointer to the PNG bytes and not a copy, so the registered data must stay alive for as
// long as LoadCursor may be asked for this id.
struct CursorImage
{
    uint32_t id;
    const uint8_t* png;
    std::size_t size;
};

// The list lives inside the function, so it is built on first use and an image can be registered
// during static initialization in another source file, whatever the initialization order.
std::vector<CursorImage>& CursorImages()
{
    static std::vector<CursorImage> images;
    return images;
}

// In pixels from the image's top left corner, used for both x and y and for images of any size.
constexpr int kCursorHotSpot = 2;

// Turns a Windows virtual key code into the SDL scancode that indexes the keyboard state array.
// Keys named by their character are looked up through the current layout, the others map to fixed
// positions, and a code in neither group gives SDL_SCANCODE_UNKNOWN, which IsKeyHeld reports as
// up.
SDL_Scancode ScancodeOfVirtualKey(int key)
{
    // Letters, digits and punctuation follow the keyboard layout.
    SDL_Keycode layoutKey = SDLK_UNKNOWN;
    if (key >= 'A' && key <= 'Z')
    {
        // SDL names letter keys by the lower-case character, so 65 ('A') becomes 97 ('a').
        layoutKey = key - 'A' + 'a';
    }
    else if (key >= '0' && key <= '9')
    {
        layoutKey = key;
    }
    switch (key)
    {
    case 186: layoutKey = SDLK_SEMICOLON; break;
    case 187: layoutKey = SDLK_EQUALS; break;
    case 188: layoutKey = SDLK_COMMA; break;
    case 189: layoutKey = SDLK_MINUS; break;
    case 190: layoutKey = SDLK_PERIOD; break;
    case 191: layoutKey = SDLK_SLASH; break;
    case 192: layoutKey = SDLK_BACKQUOTE; break;
    case 219: layoutKey = SDLK_LEFTBRACKET; break;
    case 220: layoutKey = SDLK_BACKSLASH; break;
    case 221: layoutKey = SDLK_RIGHTBRACKET; break;
    case 222: layoutKey = SDLK_QUOTE; break;
    default: break;
    }
    if (layoutKey != SDLK_UNKNOWN)
    {
        // On a French layout 'A' finds the key that is Q on a US board. A character with no key of
        // its own in the layout gives SDL_SCANCODE_UNKNOWN.
        return SDL_GetScancodeFromKey(layoutKey);
    }
    if (key >= 96 && key <= 105)
    {
        // SDL orders the keypad 1 to 9 and then 0, so 96 needs its own case; 97 gives KP_1 and 105
        // gives KP_1 + 8, which is KP_9.
        return key == 96 ? SDL_SCANCODE_KP_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (key - 97));
    }
    if (key >= 112 && key <= 123)
    {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (key - 112));
    }
    switch (key)
    {
    case 8: return SDL_SCANCODE_BACKSPACE;
    case 9: return SDL_SCANCODE_TAB;
    case 13: return SDL_SCANCODE_RETURN;
    case 19: return SDL_SCANCODE_PAUSE;
    case 20: return SDL_SCANCODE_CAPSLOCK;
    case 27: return SDL_SCANCODE_ESCAPE;
    case 32: return SDL_SCANCODE_SPACE;
    case 33: return SDL_SCANCODE_PAGEUP;
    case 34: return SDL_SCANCODE_PAGEDOWN;
    case 35: return SDL_SCANCODE_END;
    case 36: return SDL_SCANCODE_HOME;
    case 37: return SDL_SCANCODE_LEFT;
    case 38: return SDL_SCANCODE_UP;
    case 39: return SDL_SCANCODE_RIGHT;
    case 40: return SDL_SCANCODE_DOWN;
    case 44: return SDL_SCANCODE_PRINTSCREEN;
    case 45: return SDL_SCANCODE_INSERT;
    case 46: return SDL_SCANCODE_DELETE;
    case 91: return SDL_SCANCODE_LGUI;
    case 92: return SDL_SCANCODE_RGUI;
    case 93: return SDL_SCANCODE_APPLICATION;
    case 106: return SDL_SCANCODE_KP_MULTIPLY;
    case 107: return SDL_SCANCODE_KP_PLUS;
    case 108: return SDL_SCANCODE_KP_COMMA;
    case 109: return SDL_SCANCODE_KP_MINUS;
    case 110: return SDL_SCANCODE_KP_PERIOD;
    case 111: return SDL_SCANCODE_KP_DIVIDE;
    case 144: return SDL_SCANCODE_NUMLOCKCLEAR;
    case 145: return SDL_SCANCODE_SCROLLLOCK;
    case 160: return SDL_SCANCODE_LSHIFT;
    case 161: return SDL_SCANCODE_RSHIFT;
    case 162: return SDL_SCANCODE_LCTRL;
    case 163: return SDL_SCANCODE_RCTRL;
    case 164: return SDL_SCANCODE_LALT;
    case 165: return SDL_SCANCODE_RALT;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

// Scales 0..32767 down to 0..255, rounding down: 16384 gives 127 and 32767 gives 255. The
// multiplication comes before the division, as the other order would give 0 for all but the full
// value.
uint8_t TriggerByte(Sint16 value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 32767) * 255 / 32767);
}

// SDL's stick y grows downwards, the pad state's upwards. Negating -32768 gives 32768, which does
// not fit 16 bits, so it is clamped to 32767 where a plain cast would flip the sign.
int16_t Negated(Sint16 value)
{
    return static_cast<int16_t>(std::clamp(-static_cast<int>(value), -32768, 32767));
}

class SystemInputPlatform final : public InputPlatform
{
public:
    ~SystemInputPlatform() override
    {
        // Controllers are closed before the subsystem that owns them is shut down.
        for (SDL_GameController*& slot : m_slots)
        {
            if (slot != nullptr)
            {
                SDL_GameControllerClose(slot);
                slot = nullptr;
            }
        }
        // SDL counts the starts of a subsystem, so a quit is due only for a start that succeeded
        // here.
        if (m_controllersStarted)
        {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    }

    // One snapshot answers the IsKeyHeld calls up to the next poll, so keys tested together are
    // from the same moment. Without this call the server's answers stay as old as the last one.
    void BeginKeyPoll() override { m_serverKeys = QueryX11KeyState(); }

    bool IsKeyHeld(int virtualKey) override
    {
        // The server's own state where there is one: a key held across a focus change reads held.
        const int server = IsX11KeyHeld(m_serverKeys, virtualKey);
        // A negative answer means the server could not tell, for instance when no SDL window has
        // the focus or the key has no keysym; SDL's own state decides then.
        if (server >= 0)
        {
            return server == 1;
        }
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        const SDL_Scancode code = ScancodeOfVirtualKey(virtualKey);
        return state != nullptr && code != SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
    }

    bool IsMouseButtonHeld(int button) override
    {
        // Indexed by button number: 0 left, 1 middle, 2 right. The range test below must stay
        // ahead of the lookup.
        static const Uint32 kMasks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_MMASK, SDL_BUTTON_RMASK};
        return button >= 0 && button < 3 && (SDL_GetGlobalMouseState(nullptr, nullptr) & kMasks[button]) != 0;
    }

    // Gives the pointer relative to the window, plus the window's size. Outside the window the
    // position can be negative or beyond the size; without a window nothing is written and the
    // result is false.
    bool GetPointer(const Window* window, int& x, int& y, int& width, int& height) override
    {
        SDL_Window* handle = window != nullptr ? static_cast<SDL_Window*>(window->GetHandle()) : nullptr;
        if (handle == nullptr)
        {
            return false;
        }
        // The size the window system granted at the last mode change, which SDL's may not be.
        width = window->GetWidth();
        height = window->GetHeight();
        // Over the window, the position its motion events left: the X11 global state is cached
        // and refreshed only by raw input events, which synthetic pointer moves may not send, so
        // it can stay at the last click while the pointer moves on.
        if (SDL_GetMouseFocus() == handle)
        {
            SDL_GetMouseState(&x, &y);
            return true;
        }
        int windowX = 0;
        int windowY = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(handle, &windowX, &windowY);
        // Desktop to window coordinates: a pointer at 1000 with the window's left edge at 900
        // gives x = 100.
        x -= windowX;
        y -= windowY;
        return true;
    }

    void SetPointer(const Window* window, int x, int y) override
    {
        if (window != nullptr && window->GetHandle() != nullptr)
        {
            SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window->GetHandle()), x, y);
        }
    }

    bool GetPadState(uint32_t index, PadState& out) override
    {
        // The index is tested first, so a request for a fifth pad does not start the controller
        // subsystem. On false, out keeps its old contents.
        if (index >= 4 || !StartControllers())
        {
            return false;
        }
        RefreshSlots();
        SDL_GameController* pad = m_slots[index];
        if (pad == nullptr)
        {
            return false;
        }
        // Runs parallel to kBits: entry i here sets bit word i there, so A gives 0x1000 and the
        // right shoulder 0x0200. A change to one table needs the same change in the other.
        static const SDL_GameControllerButton kButtons[14] = {
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
            SDL_CONTROLLER_BUTTON_DPAD_UP,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
            SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
            SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
        static const uint16_t kBits[14] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0020, 0x0010, 0x0001,
                                           0x0002, 0x0004, 0x0008, 0x0040, 0x0080, 0x0100, 0x0200};
        // Cleared first because the loop only adds button bits.
        out = PadState();
        for (int i = 0; i < 14; ++i)
        {
            if (SDL_GameControllerGetButton(pad, kButtons[i]) != 0)
            {
                out.buttons = static_cast<uint16_t>(out.buttons | kBits[i]);
            }
        }
        out.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        out.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        out.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        out.leftY = Negated(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        out.rightX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        out.rightY = Negated(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    // The :: is needed, since inside the class the member's name hides the free function.
    Timer* CreateTimer() override { return ::CreateTimer(true); }

    void* LoadCursor(uint32_t resourceId) override;
    void FreeCursor(void* cursor) override
    {
        // Forgotten before it is freed: a later cursor may get the same address, and ShowCursor
        // would then take it for the one already shown and skip it.
        if (cursor == m_shownCursor)
        {
            m_cursorShown = false;
            m_shownCursor = nullptr;
        }
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
    }

    void ShowCursor(void* cursor) override
    {
        // Returns before anything is recorded, so the first call after video has started still
        // takes effect.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        {
            return;
        }
        // Called every frame: only a change reaches the system.
        if (cursor == m_shownCursor && m_cursorShown)
        {
            return;
        }
        m_shownCursor = cursor;
        m_cursorShown = true;
        if (cursor == nullptr)
        {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
        SDL_ShowCursor(SDL_ENABLE);
    }

private:
    bool StartControllers()
    {
        // Tried once; a failure is remembered, and later polls report no pad without trying again.
        if (!m_controllersTried)
        {
            m_controllersTried = true;
            m_controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (m_controllersStarted)
            {
                // Read by polling: queued device events would pile up where no one drains them.
                SDL_GameControllerEventState(SDL_IGNORE);
                SDL_JoystickEventState(SDL_IGNORE);
            }
        }
        return m_controllersStarted;
    }

    // Drops controllers that went away and opens new ones into free slots, lowest first.
    void RefreshSlots()
    {
        // With events ignored, this call is what brings attachment, buttons and axes up to date,
        // so it precedes the checks.
        SDL_GameControllerUpdate();
        // Lost controllers go first, so that a new one can take the freed slot in the same poll.
        for (SDL_GameController*& slot : m_slots)
        {
            if (slot != nullptr && !SDL_GameControllerGetAttached(slot))
            {
                SDL_GameControllerClose(slot);
                slot = nullptr;
            }
        }
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device)
        {
            if (!SDL_IsGameController(device))
            {
                continue;
            }
            // Device indexes shift as controllers come and go, while an instance id stays with its
            // connection, so open controllers are recognised by id.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
            const bool open = std::any_of(std::begin(m_slots), std::end(m_slots), [&](SDL_GameController* slot) {
                return slot != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slot)) == id;
            });
            if (open)
            {
                continue;
            }
            for (SDL_GameController*& slot : m_slots)
            {
                if (slot == nullptr)
                {
                    // A failed open leaves the slot null, and the device is tried again at the
                    // next poll. With four slots taken, a further controller is left unopened.
                    slot = SDL_GameControllerOpen(device);
                    break;
                }
            }
        }
    }

    // The position is the pad index. A controller keeps its slot until it detaches, so pad 1 stays
    // pad 1 when pad 0 is unplugged.
    SDL_GameController* m_slots[4] = {};
    X11KeyState m_serverKeys;
    void* m_shownCursor = nullptr;
    // True once m_shownCursor has been handed to SDL, also when it is null and the pointer is
    // hidden. It lets the first ShowCursor(nullptr) through although m_shownCursor starts out
    // null.
    bool m_cursorShown = false;
    bool m_controllersTried = false;
    bool m_controllersStarted = false;
};

// Decodes the PNG anew on each call and returns a new SDL cursor, to be released with FreeCursor.
// The first image registered under the id is used. The result is null before video starts, for an
// unknown id, and when decoding or creation fails.
void* SystemInputPlatform::LoadCursor(uint32_t resourceId)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        return nullptr;
    }
    for (const CursorImage& image : CursorImages())
    {
        if (image.id != resourceId)
        {
            continue;
        }
        int width = 0;
        int height = 0;
        int channels = 0;
        // The final 4 asks for RGBA whatever the file holds, which the row length of width * 4 and
        // the RGBA32 format below rely on.
        stbi_uc* pixels = stbi_load_from_memory(image.png, static_cast<int>(image.size), &width, &height, &channels, 4);
        if (pixels == nullptr)
        {
            return nullptr;
        }
        SDL_Cursor* cursor = nullptr;
        // The surface borrows the pixels without copying them, so they are freed only after the
        // surface is gone.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface != nullptr)
        {
            cursor = SDL_CreateColorCursor(surface, kCursorHotSpot, kCursorHotSpot);
            SDL_FreeSurface(surface);
        }
        stbi_image_free(pixels);
        return cursor;
    }
    return nullptr;
}
} // namespace

// Adds without looking for the id, so a second image under the same id is kept but not used.
void RegisterCursorImage(uint32_t resourceId, const uint8_t* png, std::size_t size)
{
    CursorImages().push_back({resourceId, png, size});
}

// The single instance is created on the first call and destroyed at program exit.
InputPlatform& GetSystemInputPlatform()
{
    static SystemInputPlatform platform;
    return platform;
}
