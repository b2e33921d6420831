#pragma once
// The application's listener on the window: closing the window asks the main loop to end,
// Alt+Enter asks for the other display mode, and Alt, F10 and system characters get no default
// processing.

class Window;
class WindowMessage;

void HandleWindowMessage(WindowMessage& message);
// Adds the one shared listener to the window (again on every call).
void InstallWindowMessageHook(Window& window);
// Removes it; the listener is freed when no window holds it any more.
void RemoveWindowMessageHook(Window& window);
