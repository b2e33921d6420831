// Error boxes and thread-bound process exit on Linux.
// Provides: where ShowErrorBox's text appears, the main-thread test, the exit of a failing thread.
// Does not: open a window. The window layer installs a presenter (a message box) once it has a
// display; until then, and on every thread but the main one, text goes to standard error.
// Needs: POSIX only.
#pragma once

// Returns false when it could not show the box; the text then goes to standard error.
using ErrorBoxPresenter = bool (*)(const char* caption, const char* text);

// Returns the presenter it replaced; null restores the standard-error default.
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

bool IsMainThread();

// Caption line, then the text, on standard error.
void WriteErrorText(const char* caption, const char* text);

// Ends the process at once, without clean-up (other threads may still be running); the status is the
// code's low byte, or 1 where that byte would read as success.
[[noreturn]] void EndProcessNow(int code);
