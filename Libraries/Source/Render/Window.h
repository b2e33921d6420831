// The program's one top-level window, with an OpenGL 3.3 core context.
#pragma once

#include "Core/String.h"

#include <cstdint>

class Window
{
public:
    // Opens the window at once; check IsOpen.
    Window(const String& title, int width, int height, uint32_t iconResourceId);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // The client size becomes width × height; full screen covers the display.
    void SetMode(int width, int height, bool fullscreen);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // In pixels, which a high-density screen makes larger than the client size.
    void GetDrawableSize(int& width, int& height) const;
    // The system's window (an SDL_Window).
    void* GetHandle() const { return m_handle; }
    const String& GetTitle() const { return m_title; }
    uint32_t GetIconResourceId() const { return m_iconResourceId; }

private:
    int m_width;
    int m_height;
    String m_title;
    void* m_handle = nullptr;
    uint32_t m_iconResourceId;
};
