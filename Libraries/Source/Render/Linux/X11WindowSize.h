#pragma once
// What the X server says of an SDL window, kept apart from the engine's headers: Xlib's names
// (Window, KeyCode) clash with ours.

// True when the SDL window is an X window.
bool IsX11Window(void* sdlWindow);
// The X window's size as the server has it, after every request made so far; leaves width and
// height as they are where the window is no X window.
void QueryX11ClientSize(void* sdlWindow, int& width, int& height);
