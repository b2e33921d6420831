/*
 * Routes errors to replaceable handlers held in three globals: fatal on the main thread, fatal on
 * other threads, and plain errors. FatalError picks the handler by thread and ends the process
 * itself if the handler returns, while Error leaves that decision to its handler.
 */
#include "Core/FatalError.h"

#include "Core/Linux/ErrorBox.h"
#include "Core/String.h"

#include <cstdlib>

namespace
{

// Initialised with constant function addresses, so an error raised during static initialisation
// already finds a handler.
FatalErrorHandler g_fatalErrorHandler = DefaultFatalErrorHandler;
ErrorHandler g_errorHandler = DefaultErrorHandler;

// Only writes text and then returns; FatalError ends the process afterwards, which is where the
// code is used.
void DefaultWorkerFatalErrorHandler(int, const char* text)
{
    WriteErrorText("An error has occured.", text);
}

FatalErrorHandler g_workerFatalErrorHandler = DefaultWorkerFatalErrorHandler;

} // namespace

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler)
{
    g_fatalErrorHandler = handler != nullptr ? handler : DefaultFatalErrorHandler;
    return g_fatalErrorHandler;
}

FatalErrorHandler GetFatalErrorHandler()
{
    return g_fatalErrorHandler;
}

ErrorHandler SetErrorHandler(ErrorHandler handler)
{
    g_errorHandler = handler != nullptr ? handler : DefaultErrorHandler;
    return g_errorHandler;
}

ErrorHandler GetErrorHandler()
{
    return g_errorHandler;
}

FatalErrorHandler SetWorkerFatalErrorHandler(FatalErrorHandler handler)
{
    g_workerFatalErrorHandler = handler != nullptr ? handler : DefaultWorkerFatalErrorHandler;
    return g_workerFatalErrorHandler;
}

void FatalError(int code, const char* text)
{
    // Handlers called from here can rely on a non-null text.
    if (text == nullptr)
    {
        text = "";
    }
    if (!IsMainThread())
    {
        // Handlers open windows, which only the main thread may do; normal exit would run the
        // static destructors under the main thread's feet.
        g_workerFatalErrorHandler(code, text);
        EndProcessNow(code);
    }
    g_fatalErrorHandler(code, text);
    // Reached only when an installed handler returns; it keeps the noreturn promise.
    ExitProgram();
}

void FatalError(int code, const String& text)
{
    FatalError(code, text.Text());
}

void Error(const char* text)
{
    // Has no thread check: the handler runs on the calling thread, and if it returns, so does this
    // call.
    g_errorHandler(text != nullptr ? text : "");
}

void Error(const String& text)
{
    Error(text.Text());
}

void DefaultFatalErrorHandler(int, const char* text)
{
    ShowErrorBox(text);
    ExitProgram();
}

void DefaultErrorHandler(const char* text)
{
    ShowErrorBox(text);
    ExitProgram();
}

void ExitProgram()
{
    // Runs atexit functions and static destructors, so it belongs on the main thread.
    std::exit(1);
}
