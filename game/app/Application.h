#pragma once
// The whole life of the process: the single-instance guard, start-up in its fixed order, the main
// loop and shutdown in reverse order.

class Game;
class RenderDevice;

// The per-pass calls the loop makes outside the device and the game.
struct MainLoopHooks
{
    void (*runCallbacks)();
    void (*pumpFiles)();
    void (*sleepMilliseconds)(int milliseconds);
};
// The program's own: the platform's callbacks (the later starts' messages), FileSystem::Update and
// a real sleep.
MainLoopHooks GetMainLoopHooks();

// One pass of the main loop; false when the loop ends (a quit message, or the game asks to quit).
bool RunMainLoopPass(RenderDevice& device, Game& game, const MainLoopHooks& hooks);

// main: the exit status (0 normal or handed over, 2 unknown option; fatal errors end in 3).
int RunGame(int argc, const char* const* argv);
