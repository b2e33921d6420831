#include "Render/Window.h"

#include <SDL.h>

Window::Window(const String& title, int width, int height, uint32_t iconResourceId)
    : m_width(width), m_height(height), m_title(title), m_iconResourceId(iconResourceId)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The back buffer is a target of the device's own, with its own depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    m_handle = SDL_CreateWindow(m_title.Text(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_handle == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

Window::~Window()
{
    if (m_handle != nullptr)
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_handle));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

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
    }
}

void Window::GetDrawableSize(int& width, int& height) const
{
    width = m_width;
    height = m_height;
    if (m_handle != nullptr)
    {
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_handle), &width, &height);
    }
}
