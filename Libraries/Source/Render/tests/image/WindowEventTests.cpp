// The system's events as window messages, on a real window of the display.
#include "GoldenImage.h"
#include "Render/Window.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace
{

struct Expected
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam; // compared only where not -1
};

class WindowEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ClearWindowMessages();
        window = new Window(String("Vellmoor"), 320, 240, 108);
        ASSERT_TRUE(window->IsOpen());
        id = SDL_GetWindowID(static_cast<SDL_Window*>(window->GetHandle()));
        // What the window's opening queued (exposure, focus) is not under test.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        delete window;
        ClearWindowMessages();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void Key(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers, bool down, bool repeat)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }

    void Text(const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id;
        std::strcpy(event.text.text, text);
        SDL_PushEvent(&event);
    }

    // The messages the pushed events became, in order.
    std::vector<QueuedWindowMessage> Drain()
    {
        std::vector<QueuedWindowMessage> messages;
        QueuedWindowMessage message;
        while (PeekWindowMessage(message))
        {
            messages.push_back(message);
        }
        return messages;
    }

    void ExpectMessages(const std::vector<Expected>& expected)
    {
        // The display may still send the new window its own exposure or focus events at any
        // moment; only the kinds of message under test count.
        std::vector<QueuedWindowMessage> got;
        for (const QueuedWindowMessage& message : Drain())
        {
            // The display gives the new window focus when it gets to it, not when asked.
            if (message.message == kWindowMessageActivate && message.wParam == kWindowActive)
            {
                continue;
            }
            for (const Expected& wanted : expected)
            {
                if (wanted.message == message.message)
                {
                    got.push_back(message);
                    break;
                }
            }
        }
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].message, expected[i].message) << i;
            EXPECT_EQ(got[i].wParam, expected[i].wParam) << i;
            if (expected[i].lParam != -1)
            {
                EXPECT_EQ(got[i].lParam, expected[i].lParam) << i;
            }
            if (got[i].message != kWindowMessageQuit)
            {
                EXPECT_EQ(got[i].window, window) << i;
            }
        }
    }

    Window* window = nullptr;
    uint32_t id = 0;
};

// One suite per test, so each runs in a process of its own: a second window in one process left
// the leak check, now and then, an allocation of a window-system module already unloaded.
class WindowKeyEvents : public WindowEvents {};
class WindowAltText : public WindowEvents {};
class WindowTextMouseAndClose : public WindowEvents {};

TEST_F(WindowKeyEvents, KeysAndTheSystemKeys)
{
    // The keyboard's scan codes, not the system's key numbers.
    const intptr_t enterScan = intptr_t{0x1C} << 16;
    const intptr_t altScan = intptr_t{0x38} << 16;
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, false);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, true);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false, false);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, true, false);
    Key(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, true, false);
    Key(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, true, false);
    Key(SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, true, false);
    Key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true, false);
    Key(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, false, false);
    // The right Alt (AltGr) and Control with Alt make plain keys: no full-screen switch.
    Key(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE, true, false);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, true, false);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, true, false);
    // Keys of no code of the layout's: by their place (a Cyrillic letter), else 0xFF.
    Key(0x444, SDL_SCANCODE_A, KMOD_NONE, true, false);
    Key(SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL1, KMOD_NONE, true, false);
    Key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, true, false);
    ExpectMessages({
        {kWindowMessageSysKeyDown, kKeyReturn, enterScan | kKeyAltHeld | 1},
        {kWindowMessageSysKeyDown, kKeyReturn, enterScan | kKeyAltHeld | kKeyWasDown | 1},
        {kWindowMessageSysKeyUp, kKeyReturn, enterScan | kKeyAltHeld | kKeyWasDown | kKeyReleased | 1},
        {kWindowMessageKeyDown, kKeyReturn, enterScan | 1},
        {kWindowMessageKeyDown, kKeyReturn, enterScan | kKeyExtended | 1},
        {kWindowMessageSysKeyDown, kKeyAlt, altScan | kKeyAltHeld | 1},
        {kWindowMessageSysKeyDown, kKeyF10, (intptr_t{0x44} << 16) | 1},
        {kWindowMessageKeyDown, 'A', (intptr_t{0x1E} << 16) | 1},
        {kWindowMessageKeyUp, 'A', (intptr_t{0x1E} << 16) | kKeyWasDown | kKeyReleased | 1},
        {kWindowMessageKeyDown, kKeyAlt, altScan | kKeyExtended | 1},
        {kWindowMessageKeyDown, kKeyReturn, enterScan | 1},
        {kWindowMessageKeyDown, kKeyReturn, enterScan | 1},
        {kWindowMessageKeyDown, 'A', (intptr_t{0x1E} << 16) | 1},
        {kWindowMessageKeyDown, 0xFF, 1},
        {kWindowMessageKeyDown, 0x27, (intptr_t{0x4D} << 16) | kKeyExtended | 1},
    });
}

TEST_F(WindowAltText, TextTypedWithAltIsASystemCharacter)
{
    Key(SDLK_f, SDL_SCANCODE_F, KMOD_LALT, true, false);
    Text("f");
    Key(SDLK_f, SDL_SCANCODE_F, KMOD_LALT, false, false);
    Key(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, false, false);
    // AltGr types the layout's third level: ordinary characters.
    Key(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, true, false);
    Text("@");
    Key(SDLK_f, SDL_SCANCODE_F, KMOD_NONE, true, false);
    Text("f");
    ExpectMessages({
        {kWindowMessageSysKeyDown, 'F', -1},
        {kWindowMessageSysChar, 'f', kKeyAltHeld | 1},
        {kWindowMessageSysKeyUp, 'F', -1},
        {kWindowMessageSysKeyUp, kKeyAlt, -1},
        {kWindowMessageKeyDown, 'Q', -1},
        {kWindowMessageChar, '@', 1},
        {kWindowMessageKeyDown, 'F', -1},
        {kWindowMessageChar, 'f', 1},
    });
}

TEST_F(WindowTextMouseAndClose, TextMouseFocusAndClosing)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    event.text.windowID = id;
    std::strcpy(event.text.text, "e\xC3\xA9\xF0\x9F\x8C\x8A"); // e, é and a wave beyond 16 bits
    SDL_PushEvent(&event);

    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = id;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.state = SDL_PRESSED;
    event.button.x = 10;
    event.button.y = 20;
    SDL_PushEvent(&event);

    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = id;
    event.wheel.y = -2;
    SDL_PushEvent(&event);

    std::memset(&event, 0, sizeof event);
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);

    std::memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);

    ExpectMessages({
        {kWindowMessageChar, 'e', -1},
        {kWindowMessageChar, 0xE9, -1},
        {kWindowMessageChar, 0xD83C, -1},
        {kWindowMessageChar, 0xDF0A, -1},
        {kWindowMessageRightButtonDown, 0, MakePointParam(10, 20)},
        {kWindowMessageMouseWheel, uintptr_t{static_cast<uint16_t>(-240)} << 16, -1},
        {kWindowMessageActivate, kWindowInactive, -1},
        {kWindowMessageClose, 0, -1},
        {kWindowMessageClose, 0, -1}, // the system asking the program to end
    });
}

} // namespace
