/*
 * Draws an error's text through the debug text, repeats it in a message box, then pumps window
 * messages until a quit message ends the process. Drawn text is only collected at first, so it
 * reaches the frame with the flush and present that follow the message box.
 */
#include "Render/ErrorScreen.h"

#include "Core/FatalError.h"
#include "Render/DebugText.h"
#include "Render/Window.h"

#include <chrono>
#include <thread>

namespace
{
// Above 0 while the screen is up: an error raised by the screen itself must not show it again.
int g_errorScreenDepth = 0;
} // namespace

void ShowErrorScreen(const char* text)
{
    if (g_errorScreenDepth >= 1)
    {
        ExitProgram();
    }
    ++g_errorScreenDepth;
    const String message(text != nullptr ? text : "");

    // At an aspect of 1.6 the box is 1.5 wide, which leaves 0.05 free on each side.
    DebugTextBox box(0.05f, 0.05f, GetDebugTextAspect() - 0.1f, 0.9f, 0.025f, 0.75f);
    box.AddLine("An error has occurred.");
    box.AddLine(String());
    box.AddLine(message);
    box.Draw();

    ShowErrorBox(message.Text());

    DrawDebugText("Press escape to launch the debugger.", Colour(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, Vector2(0.0f, 0.0f), 1,
                  1, Vector2(1.0f, 1.0f), 1, 1);
    if (DebugText* debugText = GetDebugText())
    {
        RenderDevice& device = debugText->GetDevice();
        // An error can strike in mid-scene, so a scene is begun only when none is open; either way
        // EndScene below closes it.
        if (!device.IsInScene())
        {
            device.BeginScene();
        }
        debugText->Flush();
        device.EndScene();
        debugText->Present();
    }

    // No key does anything here: the window stays until it is closed.
    while (true)
    {
        QueuedWindowMessage message;
        bool any = false;
        while (PeekWindowMessage(message))
        {
            any = true;
            DispatchWindowMessage(message);
            if (message.message == kWindowMessageQuit)
            {
                ExitProgram();
            }
        }
        if (!any)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void ShowFatalErrorScreen(int, const char* text)
{
    ShowErrorScreen(text);
}
