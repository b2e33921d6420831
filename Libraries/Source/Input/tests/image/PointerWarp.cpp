// Moves the display's pointer as another program would, outside the window's own connection. Kept
// apart: the X headers' Window clashes with the engine's.
#include <X11/Xlib.h>

bool WarpDisplayPointer(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return false;
    }
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
