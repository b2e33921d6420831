#include "Core/Linux/ErrorBox.h"

#include <cstdio>
#include <unistd.h>

namespace
{

ErrorBoxPresenter g_presenter = nullptr;

} // namespace

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    const ErrorBoxPresenter previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

bool IsMainThread()
{
    // On Linux the main thread's id is the process id.
    return gettid() == getpid();
}

void WriteErrorText(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s\n%s\n", caption, text != nullptr ? text : "");
    std::fflush(stderr);
}

void EndProcessNow(int code)
{
    const int status = code & 0xFF;
    _exit(status != 0 ? status : 1);
}

void ShowErrorBox(const char* text)
{
    static const char kCaption[] = "An error has occured.";
    if (text == nullptr)
    {
        text = "";
    }
    // A box belongs to the main thread; elsewhere the text can only go to standard error.
    if (g_presenter != nullptr && IsMainThread() && g_presenter(kCaption, text))
    {
        return;
    }
    WriteErrorText(kCaption, text);
}
