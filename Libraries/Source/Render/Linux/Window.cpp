#include "Render/Window.h"

#include "Render/Linux/WindowKeys.h"
#include "Render/TextureImage.h"

#include "Render/Linux/X11WindowSize.h"

#include <SDL.h>

#include <cstring>
#include <deque>

namespace
{
struct RegisteredWindow
{
    void* handle;
    Window* window;
};

// Every open window with its system window, in the order they were made.
Vector<RegisteredWindow>& WindowRegistry()
{
    static Vector<RegisteredWindow> registry;
    return registry;
}

// Without any display to reach, video is not even tried (a failed attempt leaves allocations of
// the system's libraries behind).
bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    {
        const char* value = SDL_getenv(name);
        if (value != nullptr && value[0] != 0)
        {
            return true;
        }
    }
    return false;
}

// Starts video on a driver that shows a window. When the named display cannot be reached, the
// system library falls back to drivers that draw nowhere; a game running unseen while it reports its
// frames as presented is worse than the error that follows a refusal. A driver asked for by name is kept.
bool StartVideo()
{
    if (!DisplayNamed() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return false;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (unseen && (asked == nullptr || std::strstr(asked, driver) == nullptr))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

Window* FindWindow(void* handle)
{
    for (const RegisteredWindow& entry : WindowRegistry())
    {
        if (entry.handle == handle && handle != nullptr)
        {
            return entry.window;
        }
    }
    return nullptr;
}

bool IsRegistered(const Window* window)
{
    for (const RegisteredWindow& entry : WindowRegistry())
    {
        if (entry.window == window)
        {
            return true;
        }
    }
    return false;
}

struct WindowIcon
{
    uint32_t resourceId;
    const uint8_t* png;
    std::size_t size;
};

Vector<WindowIcon>& WindowIcons()
{
    static Vector<WindowIcon> icons;
    return icons;
}

void SetIcon(SDL_Window* window, uint32_t resourceId)
{
    for (const WindowIcon& icon : WindowIcons())
    {
        if (icon.resourceId != (resourceId & 0xFFFFu))
        {
            continue;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> pixels;
        if (!DecodeRgbaImage(icon.png, static_cast<uint32_t>(icon.size), width, height, pixels))
        {
            return;
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), static_cast<int>(width), static_cast<int>(height), 32, static_cast<int>(width * 4),
            SDL_PIXELFORMAT_RGBA32);
        if (surface != nullptr)
        {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
        return;
    }
}

std::deque<QueuedWindowMessage>& MessageQueue()
{
    static std::deque<QueuedWindowMessage> queue;
    return queue;
}

Window* WindowOfEvent(uint32_t windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    Window* found = FindWindow(window);
    if (found == nullptr && WindowRegistry().Size() != 0)
    {
        // Events without a window of ours (a signal's quit, say) go to the main window.
        found = WindowRegistry()[0].window;
    }
    return found;
}

// Whether the last key went down with the left Alt held: the text it types is a system character.
bool g_systemCharacters = false;

void QueueKey(const SDL_KeyboardEvent& key)
{
    const uintptr_t code = KeyCode(key.keysym);
    const bool down = key.state == SDL_PRESSED;
    // The right Alt is the layout's third-level shift on most boards (AltGr): a plain key, as
    // Control with Alt is.
    const bool alt = (key.keysym.mod & KMOD_LALT) != 0 || key.keysym.scancode == SDL_SCANCODE_LALT;
    const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt combinations and F10 are the system keys.
    const bool system = (alt && !control) || code == kKeyF10;
    intptr_t lParam = 1 | KeyScanParam(key.keysym.scancode);
    if (system && alt)
    {
        lParam |= kKeyAltHeld;
    }
    if (key.repeat != 0 || !down)
    {
        lParam |= kKeyWasDown;
    }
    if (!down)
    {
        lParam |= kKeyReleased;
    }
    if (down)
    {
        g_systemCharacters = system && alt;
    }
    else if (key.keysym.scancode == SDL_SCANCODE_LALT)
    {
        g_systemCharacters = false;
    }
    const uint32_t message = down ? (system ? kWindowMessageSysKeyDown : kWindowMessageKeyDown)
                                  : (system ? kWindowMessageSysKeyUp : kWindowMessageKeyUp);
    PostWindowMessage(WindowOfEvent(key.windowID), message, code, lParam);
}

// One character message per UTF-16 unit of the typed text.
void QueueText(const SDL_TextInputEvent& text)
{
    Window* window = WindowOfEvent(text.windowID);
    const uint32_t message = g_systemCharacters ? kWindowMessageSysChar : kWindowMessageChar;
    const intptr_t lParam = g_systemCharacters ? (kKeyAltHeld | 1) : 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.text);
    while (*p != 0)
    {
        uint32_t c = *p++;
        int more = 0;
        if (c >= 0xF0)
        {
            c &= 0x07;
            more = 3;
        }
        else if (c >= 0xE0)
        {
            c &= 0x0F;
            more = 2;
        }
        else if (c >= 0xC0)
        {
            c &= 0x1F;
            more = 1;
        }
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
        {
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (more != 0)
        {
            continue;
        }
        if (c >= 0x10000)
        {
            c -= 0x10000;
            PostWindowMessage(window, message, 0xD800 + (c >> 10), lParam);
            PostWindowMessage(window, message, 0xDC00 + (c & 0x3FF), lParam);
        }
        else
        {
            PostWindowMessage(window, message, c, lParam);
        }
    }
}

void QueueButton(const SDL_MouseButtonEvent& button)
{
    const bool down = button.state == SDL_PRESSED;
    uint32_t message = 0;
    switch (button.button)
    {
    case SDL_BUTTON_LEFT:
        message = down ? kWindowMessageLeftButtonDown : kWindowMessageLeftButtonUp;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? kWindowMessageRightButtonDown : kWindowMessageRightButtonUp;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? kWindowMessageMiddleButtonDown : kWindowMessageMiddleButtonUp;
        break;
    default:
        return;
    }
    PostWindowMessage(WindowOfEvent(button.windowID), message, 0, MakePointParam(button.x, button.y));
}

// Turns one system event into messages; false when there was none.
bool QueueNextEvent()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        return false;
    }
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0)
    {
        return false;
    }
    switch (event.type)
    {
    case SDL_QUIT:
        // The system asks the program to end (a signal, the session ending): as the close box.
        PostWindowMessage(WindowOfEvent(0), kWindowMessageClose, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            PostWindowMessage(WindowOfEvent(event.window.windowID), kWindowMessageClose, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PostWindowMessage(WindowOfEvent(event.window.windowID), kWindowMessageSize, 0,
                              static_cast<intptr_t>((event.window.data1 & 0xFFFF) |
                                                    ((event.window.data2 & 0xFFFF) << 16)));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostWindowMessage(WindowOfEvent(event.window.windowID), kWindowMessageActivate, kWindowActive, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostWindowMessage(WindowOfEvent(event.window.windowID), kWindowMessageActivate, kWindowInactive, 0);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        QueueKey(event.key);
        break;
    case SDL_TEXTINPUT:
        QueueText(event.text);
        break;
    case SDL_MOUSEMOTION:
        PostWindowMessage(WindowOfEvent(event.motion.windowID), kWindowMessageMouseMove, 0,
                          MakePointParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        QueueButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
    {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        const int delta = (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y) * 120;
        PostWindowMessage(WindowOfEvent(event.wheel.windowID), kWindowMessageMouseWheel,
                          (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16), MakePointParam(x, y));
        break;
    }
    default:
        break;
    }
    return true;
}
} // namespace

Window::Window(const String& title, int width, int height, uint32_t iconResourceId)
    : m_width(width), m_height(height), m_title(title), m_iconResourceId(iconResourceId)
{
    Create();
}

Window::~Window()
{
    Destroy();
}

void Window::Create()
{
    if (StartVideo())
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window is the back buffer where the device can draw it the right way up: it needs the
        // same alpha, depth and stencil as the device's own back-buffer target.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        const uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        m_handle = SDL_CreateWindow(m_title.Text(), 0, 0, m_width, m_height, flags);
        if (m_handle == nullptr)
        {
            // A display without such a framebuffer still shows the device's own back buffer, copied.
            SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
            m_handle = SDL_CreateWindow(m_title.Text(), 0, 0, m_width, m_height, flags);
        }
        if (m_handle == nullptr)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        else
        {
            SetIcon(static_cast<SDL_Window*>(m_handle), m_iconResourceId);
        }
    }
    m_created = true;
    WindowRegistry().PushBack({m_handle, this});
}

void Window::Destroy()
{
    if (!m_created)
    {
        return;
    }
    Offer(kWindowMessageDestroy, 0, 0);
    m_created = false;
    Vector<RegisteredWindow>& registry = WindowRegistry();
    for (RegisteredWindow& entry : registry)
    {
        if (entry.window == this)
        {
            registry.Erase(&entry);
            break;
        }
    }
    // Messages still queued for it go nowhere.
    for (QueuedWindowMessage& queued : MessageQueue())
    {
        if (queued.window == this)
        {
            queued.window = nullptr;
        }
    }
    if (m_handle != nullptr)
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_handle));
        m_handle = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

namespace
{
// The size the window system gave the window. Without a window manager, SDL takes a full-screen
// window to have the screen's size though the X window keeps its own.
void GrantedClientSize(SDL_Window* window, int& width, int& height)
{
    SDL_GetWindowSize(window, &width, &height);
    QueryX11ClientSize(window, width, height);
}
} // namespace

void Window::SetMode(int width, int height, bool fullscreen)
{
    m_width = width;
    m_height = height;
    SDL_Window* window = static_cast<SDL_Window*>(m_handle);
    if (window == nullptr)
    {
        return;
    }
    if (fullscreen)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0)
        {
            mode.w = width;
            mode.h = height;
            SDL_SetWindowDisplayMode(window, &mode);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    }
    else
    {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, width, height);
        SDL_ShowWindow(window);
    }
    // The window system may not grant the size (a screen without that mode and no window manager
    // to resize for it): what follows the mode must take the size the window has.
    int gotWidth = 0;
    int gotHeight = 0;
    GrantedClientSize(window, gotWidth, gotHeight);
    if (gotWidth > 0 && gotHeight > 0)
    {
        m_width = gotWidth;
        m_height = gotHeight;
    }
}

void Window::GetDrawableSize(int& width, int& height) const
{
    width = m_width;
    height = m_height;
    if (m_handle != nullptr)
    {
        // An X window's pixels are its client size (no density scaling there), as the last mode
        // change found it: SDL's may be one the server never gave.
        if (!IsX11Window(m_handle))
        {
            SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_handle), &width, &height);
        }
    }
}

void Window::Raise()
{
    SDL_Window* window = static_cast<SDL_Window*>(m_handle);
    if (window == nullptr)
    {
        return;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0)
    {
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    }
    else
    {
        SDL_ShowWindow(window);
    }
}

void Window::FlashUntilFocused()
{
    ++m_flashRequests;
    if (m_handle != nullptr)
    {
        SDL_FlashWindow(static_cast<SDL_Window*>(m_handle), SDL_FLASH_UNTIL_FOCUSED);
    }
}

void Window::AddListener(const WindowMessageListener& listener)
{
    m_listeners.PushBack(WeakPtr<Delegate<void(WindowMessage&)>>(listener));
}

void Window::RemoveListener(const WindowMessageListener& listener)
{
    for (WeakPtr<Delegate<void(WindowMessage&)>>& entry : m_listeners)
    {
        if (entry.GetSharedCount() == listener.GetSharedCount())
        {
            m_listeners.Erase(&entry);
            return;
        }
    }
}

void Window::Offer(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowMessage record(this, message, wParam, lParam);
    // The live list, by index: a listener may add or remove listeners while it runs.
    for (std::size_t i = 0; i < m_listeners.Size(); ++i)
    {
        const WindowMessageListener listener = m_listeners[i].Lock();
        if (listener.Get() != nullptr)
        {
            listener->Invoke(record);
        }
    }
    if (!record.IsHandled())
    {
        DefaultProcessing(message, wParam, lParam);
    }
}

void Window::DefaultProcessing(uint32_t message, uintptr_t wParam, intptr_t)
{
    if (message == kWindowMessageClose)
    {
        Destroy();
    }
    else if (message == kWindowMessageSysKeyDown && wParam == kKeyF4)
    {
        PostWindowMessage(this, kWindowMessageClose, 0, 0);
    }
}

void Window::WindowProc(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Window* window = FindWindow(handle);
    if (window != nullptr)
    {
        window->Offer(message, wParam, lParam);
    }
}

void Window::Dispatch(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (window != nullptr && IsRegistered(window))
    {
        window->Offer(message, wParam, lParam);
    }
}

bool PeekWindowMessage(QueuedWindowMessage& out)
{
    std::deque<QueuedWindowMessage>& queue = MessageQueue();
    while (queue.empty())
    {
        if (!QueueNextEvent())
        {
            return false;
        }
    }
    out = queue.front();
    queue.pop_front();
    return true;
}

void DispatchWindowMessage(const QueuedWindowMessage& message)
{
    Window::Dispatch(message.window, message.message, message.wParam, message.lParam);
}

void PostWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    MessageQueue().push_back({window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    PostWindowMessage(nullptr, kWindowMessageQuit, static_cast<uintptr_t>(exitCode), 0);
}

void ClearWindowMessages()
{
    MessageQueue().clear();
}

void RegisterWindowIcon(uint32_t resourceId, const uint8_t* png, std::size_t size)
{
    WindowIcons().PushBack({resourceId & 0xFFFFu, png, size});
}

bool GetDesktopSize(uint32_t& width, uint32_t& height)
{
    if (!StartVideo())
    {
        return false;
    }
    SDL_DisplayMode mode;
    const bool found = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (found)
    {
        width = static_cast<uint32_t>(mode.w);
        height = static_cast<uint32_t>(mode.h);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return found;
}

bool GetDisplaySizes(Vector<DisplaySize>& sizes)
{
    if (!StartVideo())
    {
        return false;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        {
            continue;
        }
        const DisplaySize size{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h)};
        bool known = false;
        for (const DisplaySize& other : sizes)
        {
            known = known || (other.width == size.width && other.height == size.height);
        }
        if (!known)
        {
            sizes.PushBack(size);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return count > 0;
}

bool SetClipboardText(const String& text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.Text()) == 0;
}

String GetClipboardText()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE)
    {
        return String();
    }
    char* text = SDL_GetClipboardText();
    String copy(text != nullptr ? text : "");
    SDL_free(text);
    return copy;
}
