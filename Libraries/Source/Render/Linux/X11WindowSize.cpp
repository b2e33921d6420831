/*
 * Finds out whether an SDL window is backed by X11 and, if so, reads its size from the server.
 */
#include "Render/Linux/X11WindowSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace
{
bool X11InfoOf(void* sdlWindow, SDL_SysWMinfo& info)
{
    // SDL checks this version before it fills the structure, so it must be set first.
    SDL_VERSION(&info.version);
    return sdlWindow != nullptr && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) == SDL_TRUE &&
           info.subsystem == SDL_SYSWM_X11;
}
} // namespace

bool IsX11Window(void* sdlWindow)
{
    SDL_SysWMinfo info;
    return X11InfoOf(sdlWindow, info);
}

void QueryX11ClientSize(void* sdlWindow, int& width, int& height)
{
    SDL_SysWMinfo info;
    if (!X11InfoOf(sdlWindow, info))
    {
        return;
    }
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    // A failed query or an empty size leaves the caller's values alone.
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0)
    {
        width = attributes.width;
        height = attributes.height;
    }
}
