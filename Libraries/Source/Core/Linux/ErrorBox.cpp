/*
 * Shows an error text in a box, or on standard error when no box appears. ShowErrorBox goes
 * through PresentErrorBox, which calls the current presenter on the main thread only; a false
 * result sends the text to WriteErrorText. EndProcessNow stands apart and ends the process without
 * running exit handlers.
 */
#include "Core/Linux/ErrorBox.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

bool ShowSdlMessageBox(const char* caption, const char* text)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    const bool hasDisplay = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    return hasDisplay && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}

ErrorBoxPresenter g_presenter = ShowSdlMessageBox;

} // namespace

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    const ErrorBoxPresenter previous = g_presenter;
    // The stored presenter is never null, so a returned one can be passed back later to restore
    // it.
    g_presenter = presenter != nullptr ? presenter : ShowSdlMessageBox;
    return previous;
}

bool PresentErrorBox(const char* caption, const char* text)
{
    return g_presenter != nullptr && IsMainThread() && g_presenter(caption, text != nullptr ? text : "");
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
    // For example 256 has a low byte of 0 and exits with 1, while -1 exits with 255.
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
    if (PresentErrorBox(kCaption, text))
    {
        return;
    }
    WriteErrorText(kCaption, text);
}
