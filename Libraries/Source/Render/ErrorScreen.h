// The development error screen: an error's text on the game's own screen with the debug text and in a
// message box, then the window kept alive until it is closed. CreateDebugText installs it.
#pragma once

// Ends the process with status 1 once the window is closed; an error raised meanwhile ends it at once.
[[noreturn]] void ShowErrorScreen(const char* text);
[[noreturn]] void ShowFatalErrorScreen(int code, const char* text);
