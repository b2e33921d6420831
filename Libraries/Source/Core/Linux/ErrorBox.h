// Error boxes and thread-bound process exit on Linux.
// Provides: where ShowErrorBox's text appears, the main-thread test, the exit of a failing thread.
// Does not: show a box off the main thread, or without a display (DISPLAY or WAYLAND_DISPLAY):
// the text then goes to standard error.
// Needs: POSIX, SDL2 (its message box works without SDL_Init).
#pragma once

// Returns false when it could not show the box; the text then goes to standard error.
using ErrorBoxPresenter = bool (*)(const char* caption, const char* text);

// Returns the presenter it replaced; null restores the default (an SDL2 message box where a
// display is there).
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// Shows the box through the presenter on the main thread; false when it was not shown (another
// thread, no display, a presenter that failed). Writes nothing itself.
bool PresentErrorBox(const char* caption, const char* text);

bool IsMainThread();

// Caption line, then the text, on standard error.
void WriteErrorText(const char* caption, const char* text);

// Ends the process at once, without clean-up (other threads may still be running); the status is the
// code's low byte, or 1 where that byte would read as success.
[[noreturn]] void EndProcessNow(int code);
