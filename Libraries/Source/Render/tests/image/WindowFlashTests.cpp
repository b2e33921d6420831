// A flash asks the window system for the user's attention: X11 shows it as the urgency hint.
#include "GoldenImage.h"
#include "Render/Window.h"

// Xlib names its window type as the engine names its window class: Xlib's is renamed here, and its
// macros come last.
#define Window X11Window
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#undef Window

namespace
{
bool IsUrgent(Window& window)
{
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.GetHandle()), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
    {
        return false;
    }
    XSync(info.info.x11.display, False);
    XWMHints* hints = XGetWMHints(info.info.x11.display, info.info.x11.window);
    const bool urgent = hints != nullptr && (hints->flags & XUrgencyHint) != 0;
    if (hints != nullptr)
    {
        XFree(hints);
    }
    return urgent;
}

TEST(WindowFlash, MarksTheWindowUrgentAndAClosedWindowOnlyCounts)
{
    SKIP_WITHOUT_DISPLAY();
    {
        Window window(String("Vellmoor"), 320, 240, 108);
        ASSERT_TRUE(window.IsOpen());
        EXPECT_FALSE(IsUrgent(window));
        window.FlashUntilFocused();
        EXPECT_EQ(window.GetFlashRequests(), 1u);
        EXPECT_TRUE(IsUrgent(window));
        window.Destroy();
        window.FlashUntilFocused();
        EXPECT_EQ(window.GetFlashRequests(), 2u);
    }
    SDL_Quit();
}
} // namespace
