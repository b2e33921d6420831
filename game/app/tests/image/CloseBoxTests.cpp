// The close box of a real window on the display, through the main loop.
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Window.h"
#include "app/Application.h"
#include "app/DisplayModeRequest.h"
#include "app/Game.h"
#include "app/WindowMessageHook.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{

void Nothing() {}
// The pass is given this in place of a real sleep, so the test does not wait on frame timing.
void NoSleep(int) {}

TEST(CloseBox, EndsTheLoopAndTheWindowStaysUntilShutdown)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == 0)
    {
        // A machine without a display skips the test, unless its environment says these tests are
        // required; then the skip becomes a failure.
        const char* required = std::getenv("VELLMOOR_IMAGE_TESTS");
        if (required != nullptr && std::strcmp(required, "required") == 0)
        {
            FAIL() << "a display is required but DISPLAY is not set";
        }
        GTEST_SKIP() << "no display";
    }
    ClearWindowMessages();
    ResetDisplayModeRequests();
    Window* window = new Window(String("Vellmoor"), 320, 240, 108);
    ASSERT_TRUE(window->IsOpen());
    // Opening the window queues events of its own. They are collected and thrown away so that they
    // cannot mix with the close pushed below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    InstallWindowMessageHook(*window);

    RenderDeviceSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.windowed = true;
    RenderDevice* device = CreateRenderDevice(settings, new RecordingGlBackend());
    Game* game = new Game(device, 320, 240);
    game->SetState(kGameStateFrontEnd);

    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_WINDOWEVENT;
    // The event has to carry the real window's ID, by which SDL events are matched to a window.
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->GetHandle()));
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);

    const MainLoopHooks hooks{Nothing, Nothing, NoSleep, Nothing};
    // One pass covers the whole path: the SDL event becomes a close message, the hook answers with
    // a quit, and the pass returns false.
    EXPECT_FALSE(RunMainLoopPass(*device, *game, hooks));
    EXPECT_TRUE(window->IsOpen());
    // SDL still knows the window, so the close ended the loop without destroying it.
    EXPECT_NE(SDL_GetWindowFromID(event.window.windowID), nullptr);

    // Taken down in reverse: the hook while its window exists, the game before the device it was
    // given, and SDL after the window.
    RemoveWindowMessageHook(*window);
    delete game;
    delete device;
    delete window;
    ClearWindowMessages();
    SDL_Quit();
}

} // namespace
