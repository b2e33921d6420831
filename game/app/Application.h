#pragma once
// The whole life of the process: the single-instance guard, start-up in its fixed order, the main
// loop and shutdown in reverse order.

#include <cstdint>

class Game;
class RenderDevice;
enum GameState : int32_t;

// The per-pass calls the loop makes outside the device and the game.
struct MainLoopHooks
{
    void (*runCallbacks)();
    void (*pumpFiles)();
    void (*sleepMilliseconds)(int milliseconds);
    // After each frame the device presented.
    void (*framePresented)();
};
// The program's own: the platform's callbacks (the later starts' messages and the platform
// services' callbacks), FileSystem::Update, a
// real sleep and the note of the first frame shown.
MainLoopHooks GetMainLoopHooks();

// One pass of the main loop; false when the loop ends (a quit message, or the game asks to quit).
bool RunMainLoopPass(RenderDevice& device, Game& game, const MainLoopHooks& hooks);

// What shutdown takes down, in the order RunShutdown goes.
enum class ShutdownStep
{
    EndAtOnce, // still booting: the process ends here, nothing else runs
    DeleteGame,
    DeleteVideoPlayer,
    DeleteSettings,
    DeleteUiSystem,
    DeleteSceneRenderer,
    DestroyOnScreenLog,
    DestroyCollisionShapeManager,
    ShutdownParticles,
    DestroyInputManager,
    DestroyStringTableManager,
    DestroySerialisableManager,
    DestroySceneManager,
    DestroyAnimationManager,
    DestroyMaterialManager,
    DestroyDebugText,
    RemoveWindowMessageHook,
    ReleaseRenderDevice, // with its window
    DestroyGeometryAndTextureManagers,
    DestroyFileSystem,
    DestroySoundSystem, // only when it is ready
    StopPlatform,
};

class ShutdownSteps
{
public:
    virtual ~ShutdownSteps() = default;
    virtual void Take(ShutdownStep step) = 0;
    virtual bool IsSoundSystemReady() = 0;
};

// Shutdown after the loop, by the state the game ended in; the exit status.
int RunShutdown(GameState state, ShutdownSteps& steps);

// main: the exit status (0 normal or handed over, 2 unknown option; fatal errors end in 3).
int RunGame(int argc, const char* const* argv);
