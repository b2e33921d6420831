// The program's one top-level window, with an OpenGL 3.3 core context, and its messages.
// Provides: the window and its full-screen and windowed modes; the system's events turned into
// window messages with the classic ids below, queued program-wide and handed, when dispatched, to
// the window's listeners in the order they were added; the default processing of what no listener
// marked handled.
// Does not: decide what closing or Alt+Enter mean (the application's listener does).
// Needs: SDL2's video (a display); without one the window is not open, but its listeners and the
// message queue still work.
#pragma once

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/WeakPtr.h"

#include <cstdint>

class Window;

// Message ids.
constexpr uint32_t kWindowMessageDestroy = 0x0002;
// A window whose client area changed size: lParam is the width in bits 0-15, the height in 16-31
// (window units).
constexpr uint32_t kWindowMessageSize = 0x0005;
constexpr uint32_t kWindowMessageActivate = 0x0006;
constexpr uint32_t kWindowMessageClose = 0x0010;
constexpr uint32_t kWindowMessageQuit = 0x0012;
constexpr uint32_t kWindowMessageKeyDown = 0x0100;
constexpr uint32_t kWindowMessageKeyUp = 0x0101;
constexpr uint32_t kWindowMessageChar = 0x0102;
constexpr uint32_t kWindowMessageSysKeyDown = 0x0104;
constexpr uint32_t kWindowMessageSysKeyUp = 0x0105;
constexpr uint32_t kWindowMessageSysChar = 0x0106;
constexpr uint32_t kWindowMessageMouseMove = 0x0200;
constexpr uint32_t kWindowMessageLeftButtonDown = 0x0201;
constexpr uint32_t kWindowMessageLeftButtonUp = 0x0202;
constexpr uint32_t kWindowMessageRightButtonDown = 0x0204;
constexpr uint32_t kWindowMessageRightButtonUp = 0x0205;
constexpr uint32_t kWindowMessageMiddleButtonDown = 0x0207;
constexpr uint32_t kWindowMessageMiddleButtonUp = 0x0208;
constexpr uint32_t kWindowMessageMouseWheel = 0x020A;

// Activation (wParam of kWindowMessageActivate).
constexpr uintptr_t kWindowInactive = 0;
constexpr uintptr_t kWindowActive = 1;

// Key codes (wParam of the key messages); a key with none of the system's codes sends 0xFF. The
// left Alt held (without Control) or F10 makes the system key messages, and text typed with it the
// system characters; the right Alt is AltGr, a plain key.
constexpr uintptr_t kKeyBackspace = 0x08;
constexpr uintptr_t kKeyTab = 0x09;
constexpr uintptr_t kKeyReturn = 0x0D;
constexpr uintptr_t kKeyShift = 0x10;
constexpr uintptr_t kKeyControl = 0x11;
constexpr uintptr_t kKeyAlt = 0x12;
constexpr uintptr_t kKeyEscape = 0x1B;
constexpr uintptr_t kKeySpace = 0x20;
constexpr uintptr_t kKeyF1 = 0x70;
constexpr uintptr_t kKeyF4 = 0x73;
constexpr uintptr_t kKeyF10 = 0x79;

// Key message lParam: repeat count in bits 0-15, the keyboard's scan code 16-23, then these.
constexpr intptr_t kKeyExtended = intptr_t{1} << 24;
constexpr intptr_t kKeyAltHeld = intptr_t{1} << 29;
constexpr intptr_t kKeyWasDown = intptr_t{1} << 30;
constexpr intptr_t kKeyReleased = intptr_t{1} << 31;

// A mouse message's lParam: x in the low 16 bits, y in the next 16 (client coordinates).
constexpr intptr_t MakePointParam(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

// What a listener receives; marking it handled keeps the default processing away.
class WindowMessage
{
public:
    WindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
        : m_window(window), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    Window* GetWindow() const { return m_window; }
    uint32_t GetMessage() const { return m_message; }
    uintptr_t GetWParam() const { return m_wParam; }
    intptr_t GetLParam() const { return m_lParam; }
    bool IsHandled() const { return m_handled; }
    void SetHandled() { m_handled = true; }

private:
    Window* m_window;
    uint32_t m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    bool m_handled = false;
};

using WindowMessageListener = SharedPtr<Delegate<void(WindowMessage&)>>;

class Window
{
public:
    // Opens the window at once (Create); check IsOpen.
    Window(const String& title, int width, int height, uint32_t iconResourceId);
    // Destroy, then the listeners go.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window at (0, 0) with a client area of width × height, not resizable, and enters it
    // in the registry. Messages arriving before that get the default processing.
    void Create();
    // Closes the window (its listeners get kWindowMessageDestroy first) and leaves the registry.
    void Destroy();

    bool IsOpen() const { return m_handle != nullptr; }
    // The client size becomes width × height; full screen covers the display. GetWidth and
    // GetHeight then give the size the window system granted.
    void SetMode(int width, int height, bool fullscreen);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // In pixels, which a high-density screen makes larger than the client size.
    void GetDrawableSize(int& width, int& height) const;
    // The system's window (an SDL_Window).
    void* GetHandle() const { return m_handle; }
    const String& GetTitle() const { return m_title; }
    uint32_t GetIconResourceId() const { return m_iconResourceId; }
    // For a later start of the program: full screen, restores the window and brings it to the front;
    // windowed, shows it.
    void Raise();
    // Draws the user's eye to the window (caption and taskbar entry) until it has the focus;
    // nothing without a display. Each request is counted.
    void FlashUntilFocused();
    uint32_t GetFlashRequests() const { return m_flashRequests; }

    // The list keeps a weak reference; removal erases the first entry of the same listener.
    void AddListener(const WindowMessageListener& listener);
    void RemoveListener(const WindowMessageListener& listener);
    std::size_t GetListenerCount() const { return m_listeners.Size(); }

    // The window procedure: offers the message to the window found for the handle, in the order the
    // listeners were added (expired ones are skipped); unhandled, it gets the default processing.
    static void WindowProc(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The same for a window known by address; nothing when it is not (or no longer) registered.
    static void Dispatch(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    void Offer(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void DefaultProcessing(uint32_t message, uintptr_t wParam, intptr_t lParam);

    int m_width;
    int m_height;
    String m_title;
    void* m_handle = nullptr;
    Vector<WeakPtr<Delegate<void(WindowMessage&)>>> m_listeners;
    uint32_t m_iconResourceId;
    bool m_created = false;
    uint32_t m_flashRequests = 0;
};

// The program-wide message queue: the system's events are turned into messages when it runs dry.
struct QueuedWindowMessage
{
    Window* window = nullptr; // null for kWindowMessageQuit
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Removes the oldest message; false when none is waiting (it never waits).
bool PeekWindowMessage(QueuedWindowMessage& out);
// Hands the message to its window (a message without a window goes nowhere).
void DispatchWindowMessage(const QueuedWindowMessage& message);
void PostWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues kWindowMessageQuit with the exit code as wParam.
void PostQuitMessage(int exitCode);
// Drops every queued message (tests, shutdown).
void ClearWindowMessages();

// The executable's icons: PNG bytes under a resource id, registered before a window names the id.
// The bytes must stay valid; a window whose id has none keeps the system's icon.
void RegisterWindowIcon(uint32_t resourceId, const uint8_t* png, std::size_t size);

// The desktop's size in pixels; false without a display.
bool GetDesktopSize(uint32_t& width, uint32_t& height);

struct DisplaySize
{
    uint32_t width;
    uint32_t height;
};
// The sizes of the display's modes, each once, appended to sizes; false without a display.
bool GetDisplaySizes(Vector<DisplaySize>& sizes);

// The system clipboard's text (UTF-8), shared with the other programs of the display; false and ""
// without a window's video (no display).
bool SetClipboardText(const String& text);
String GetClipboardText();
