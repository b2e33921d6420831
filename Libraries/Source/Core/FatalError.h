// The program's last-resort error hooks: FatalError never returns. Until the application installs its
// own handler, the default shows the text and exits with status 1.
#pragma once

class String;

using FatalErrorHandler = void (*)(int code, const char* text);
using ErrorHandler = void (*)(const char* text);

// Handlers are installed on the main thread during start-up. Null stands for the default.
// Each returns the handler it installed.
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);
FatalErrorHandler GetFatalErrorHandler();
ErrorHandler SetErrorHandler(ErrorHandler handler);
// Runs in place of the handler when FatalError is called off the main thread; it must open no window
// and should not return. Null restores the default: the text on standard error, then the process
// ends with the code's low byte.
FatalErrorHandler SetWorkerFatalErrorHandler(FatalErrorHandler handler);
ErrorHandler GetErrorHandler();

// On the main thread: the current handler. A handler that returns ends the process with status 1.
// On any other thread the worker handler runs instead (handlers open windows); when it returns, the
// process ends at once with the code.
[[noreturn]] void FatalError(int code, const char* text);
[[noreturn]] void FatalError(int code, const String& text);
void Error(const char* text);
void Error(const String& text);

[[noreturn]] void DefaultFatalErrorHandler(int code, const char* text);
[[noreturn]] void DefaultErrorHandler(const char* text);

// Shows text under the caption "An error has occured." (see Linux/ErrorBox.h for where it appears).
void ShowErrorBox(const char* text);

// Normal termination with status 1.
[[noreturn]] void ExitProgram();
