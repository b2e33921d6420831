#include "app/Application.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Core/Format.h"
#include "Core/Linux/DataFolder.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Particles/ParticleModule.h"
#include "Platform/PlatformServices.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/DebugText.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneRenderer.h"
#include "Input/GameInput.h"
#include "Input/InputControllerConfiguration.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Render/Window.h"
#include "app/CommandLineOptions.h"
#include "app/DevelopmentMatch.h"
#include "app/MatchScriptHost.h"
#include "app/DisplayModeRequest.h"
#include "app/FatalErrorBox.h"
#include "app/Game.h"
#include "app/InstanceGuard.h"
#include "Platform/PlatformHelpers.h"
#include "Platform/PlatformServices.h"
#include "app/StartupSettings.h"
#include "app/TerminationSignals.h"
#include "app/WindowMessageHook.h"
#include "model/GameProperties.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "Video/VideoPlayer.h"
#include "world/Vegetation.h"

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>

namespace
{
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr uint32_t kIconResourceId = 108;

void RunPlatformCallbacks()
{
    PollInstanceGuard(0);
    GetPlatformServices().RunCallbacks();
}

void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool g_framePresented = false;

// The process tests wait for this line.
void NoteFramePresented()
{
    if (!g_framePresented)
    {
        DebugPrint("First frame presented.\n");
        g_framePresented = true;
    }
}

// The mode the device is in, in the window's units: a high-density screen's back buffer has more
// pixels than the window has units, and a request is made and applied in units.
CurrentDisplayMode GetCurrentDisplayMode(RenderDevice& device)
{
    CurrentDisplayMode current;
    current.fullscreen = device.IsFullscreen();
    current.width = device.GetSettings().width;
    current.height = device.GetSettings().height;
    if (device.GetWindow() != nullptr)
    {
        current.width = static_cast<uint32_t>(device.GetWindow()->GetWidth());
        current.height = static_cast<uint32_t>(device.GetWindow()->GetHeight());
    }
    current.verticalSync = device.IsVsync();
    return current;
}

// What a later start asks of this one: the window to the front, maybe a room to join.
class InstanceMessages
{
public:
    InstanceMessages(Window* window, Game& game) : m_window(window), m_game(game) {}

    void OnMessage(const InstanceMessage& message)
    {
        DebugPrint("Another start asked for the window.\n");
        if (m_window != nullptr)
        {
            m_window->Raise();
        }
        if (message.hasLobby)
        {
            char line[64];
            std::snprintf(line, sizeof line, "Another start asked to join room %" PRIu64 ".\n", message.lobby);
            DebugPrint(line);
            m_game.OnLobbyJoinRequested(message.lobby, message.secret);
        }
    }

private:
    Window* m_window;
    Game& m_game;
};

// Services not built yet: their steps stay in the lists, in place, and do nothing.
void CreateOnScreenLog(uint32_t) {}
void DestroyOnScreenLog() {}
SceneRenderer* g_sceneRenderer = nullptr;
void DestroySceneRenderer()
{
    delete g_sceneRenderer;
    g_sceneRenderer = nullptr;
}

// The game runs from its data folder, where the root package and everything it names are read
// from: beside its bin folder in a build tree, or under share/vellmoor when installed. Elsewhere it
// stays where it was started.
void EnterDataFolder()
{
    const std::string folder = FindDataFolder();
    if (folder.empty() || chdir(folder.c_str()) != 0)
    {
        DebugPrint("No data folder beside the program; running from the current folder.\n");
    }
}

// The interface system lives from start-up until after the game is gone. A failed set-up leaves
// it not ready: movies still load and run, and nothing of them is drawn.
UiSystem* g_uiSystem = nullptr;
void CreateUiSystem(RenderDevice& device)
{
    g_uiSystem = new UiSystemGl(device);
    g_uiSystem->Initialise(&device);
}
void DestroyUiSystem()
{
    delete g_uiSystem;
    g_uiSystem = nullptr;
}
// The one video player, made after the interface system; the game's movie player drives it.
VideoPlayer* g_videoPlayer = nullptr;
void MakeVideoPlayer(RenderDevice& device)
{
    g_videoPlayer = CreateVideoPlayer(device);
}
void DestroyVideoPlayer()
{
    delete g_videoPlayer;
    g_videoPlayer = nullptr;
}

// The program's own shutdown steps over what start-up made.
class ProgramShutdown final : public ShutdownSteps
{
public:
    // A boot ended at once still ends with the status the run earned (a refused --match, a failed
    // input script).
    ProgramShutdown(Game* game, RenderDeviceHolder* device, Window* window, int endStatus)
        : m_game(game), m_device(device), m_window(window), m_endStatus(endStatus)
    {
    }

    bool IsSoundSystemReady() override { return ::IsSoundSystemReady(); }

    void Take(ShutdownStep step) override
    {
        switch (step)
        {
        case ShutdownStep::EndAtOnce:
            // The guard lets go of its socket first.
            StopInstanceGuard();
            std::fflush(nullptr);
            _exit(m_endStatus);
        case ShutdownStep::DeleteGame:
            SetInstanceMessageListener(InstanceMessageListener());
            delete m_game;
            m_game = nullptr;
            break;
        case ShutdownStep::DeleteVideoPlayer:
            DestroyVideoPlayer();
            break;
        case ShutdownStep::DeleteSettings:
            DestroyStartupSettings();
            break;
        case ShutdownStep::DeleteUiSystem:
            DestroyUiSystem();
            break;
        case ShutdownStep::DeleteSceneRenderer:
            DestroySceneRenderer();
            break;
        case ShutdownStep::DestroyOnScreenLog:
            DestroyOnScreenLog();
            break;
        case ShutdownStep::DestroyCollisionShapeManager:
            DestroyCollisionShapeManager();
            break;
        case ShutdownStep::ShutdownParticles:
            ShutdownParticles();
            break;
        case ShutdownStep::DestroyInputManager:
            DestroyInputManagerAtExit();
            break;
        case ShutdownStep::DestroyStringTableManager:
            StringTableManager::Destroy();
            break;
        case ShutdownStep::DestroySerialisableManager:
            SerialisableManager::Destroy();
            break;
        case ShutdownStep::DestroySceneManager:
            DestroySceneManager();
            break;
        case ShutdownStep::DestroyAnimationManager:
            DestroyAnimationManager();
            break;
        case ShutdownStep::DestroyMaterialManager:
            DestroyMaterialManager();
            break;
        case ShutdownStep::DestroyDebugText:
            DestroyDebugText();
            break;
        case ShutdownStep::RemoveWindowMessageHook:
            if (m_window != nullptr)
            {
                ::RemoveWindowMessageHook(*m_window);
            }
            break;
        case ShutdownStep::ReleaseRenderDevice:
            delete m_device;
            m_device = nullptr;
            m_window = nullptr;
            ClearWindowMessages();
            break;
        case ShutdownStep::DestroyGeometryAndTextureManagers:
            ::DestroyGeometryAndTextureManagers();
            break;
        case ShutdownStep::DestroyFileSystem:
            FileSystem::Destroy();
            break;
        case ShutdownStep::DestroySoundSystem:
            ::DestroySoundSystem();
            break;
        case ShutdownStep::StopPlatform:
            ::StopPlatform();
            StopInstanceGuard();
            CommandLineOptions::Clear();
            ResetDisplayModeRequests();
            break;
        }
    }

private:
    Game* m_game;
    RenderDeviceHolder* m_device;
    Window* m_window;
    int m_endStatus;
};
} // namespace

int RunShutdown(GameState state, ShutdownSteps& steps)
{
    // 1. Still booting: the process ends at once.
    if (state == kGameStateBoot)
    {
        steps.Take(ShutdownStep::EndAtOnce);
        return kExitStatusNormal;
    }
    static const ShutdownStep kInOrder[] = {
        // 2. The game, 3. the video player, 4. the settings.
        ShutdownStep::DeleteGame, ShutdownStep::DeleteVideoPlayer, ShutdownStep::DeleteSettings,
        // 5.
        ShutdownStep::DeleteUiSystem, ShutdownStep::DeleteSceneRenderer,
        // 6. The singletons, newest first.
        ShutdownStep::DestroyOnScreenLog, ShutdownStep::DestroyCollisionShapeManager,
        ShutdownStep::ShutdownParticles, ShutdownStep::DestroyInputManager,
        ShutdownStep::DestroyStringTableManager, ShutdownStep::DestroySerialisableManager,
        ShutdownStep::DestroySceneManager, ShutdownStep::DestroyAnimationManager,
        ShutdownStep::DestroyMaterialManager, ShutdownStep::DestroyDebugText,
        // 7. Before the window goes with the device (8).
        ShutdownStep::RemoveWindowMessageHook, ShutdownStep::ReleaseRenderDevice,
        // 9.
        ShutdownStep::DestroyGeometryAndTextureManagers, ShutdownStep::DestroyFileSystem};
    for (ShutdownStep step : kInOrder)
    {
        steps.Take(step);
    }
    // 10.
    if (steps.IsSoundSystemReady())
    {
        steps.Take(ShutdownStep::DestroySoundSystem);
    }
    // 11.
    steps.Take(ShutdownStep::StopPlatform);
    // 12.
    return kExitStatusNormal;
}

MainLoopHooks GetMainLoopHooks()
{
    return {RunPlatformCallbacks, FileSystem::Update, SleepMilliseconds, NoteFramePresented};
}

bool RunMainLoopPass(RenderDevice& device, Game& game, const MainLoopHooks& hooks)
{
    // 1. The quit flag is this pass's own.
    bool quit = false;
    // 2. Platform callbacks.
    hooks.runCallbacks();
    // 3.
    game.Update();
    bool drawn = false;
    // 4. A lost device is waited out; nothing but the messages this pass.
    if (device.IsDeviceLost())
    {
        if (device.CanReset())
        {
            device.Reset();
        }
        else
        {
            hooks.sleepMilliseconds(10);
        }
        drawn = true;
    }
    if (!drawn)
    {
        // 5.
        game.Draw();
        // 6. Alt+Enter: the current size and vertical sync, the other screen state.
        CurrentDisplayMode current = GetCurrentDisplayMode(device);
        if (TakeDisplayModeToggle())
        {
            PostDisplayModeRequest(current.width, current.height, current.fullscreen ? 0 : 1,
                                   current.verticalSync ? 1 : 0);
        }
        // A window resized from outside becomes a mode of that size. Full screen too: the window
        // system may give a full-screen window its size only later, or never (no window manager).
        uint32_t resizedWidth = 0;
        uint32_t resizedHeight = 0;
        if (TakeWindowSize(resizedWidth, resizedHeight) &&
            (resizedWidth != current.width || resizedHeight != current.height))
        {
            PostDisplayModeRequest(resizedWidth, resizedHeight, current.fullscreen ? 1 : 0,
                                   current.verticalSync ? 1 : 0);
        }
        // 7. A new mode is applied once; this pass then neither presents nor pumps.
        DisplayModeRequest request;
        if (TakeDisplayModeToApply(current, request))
        {
            device.SetDisplayMode(request.width, request.height, request.fullscreen != 0 ? 1 : 0,
                                  request.verticalSync != 0 ? 1 : 0);
            if (game.GetScreenManager() != nullptr && game.GetScreenManager()->HasMovie())
            {
                game.GetScreenManager()->RefreshAspect();
            }
        }
        else
        {
            // 8.
            if (game.IsFrameRendered())
            {
                // The frame's debug text, drawn once over everything else.
                FlushDebugText();
                device.Present();
                hooks.framePresented();
                device.Clear(game.GetClearColour(), kClearTargetAndDepth);
            }
            hooks.pumpFiles();
        }
    }
    // 9. The messages waiting; one removed after the quit message is dropped.
    QueuedWindowMessage message;
    while (PeekWindowMessage(message))
    {
        if (quit)
        {
            return false;
        }
        DispatchWindowMessage(message);
        quit = message.message == kWindowMessageQuit;
    }
    return !quit && !game.IsQuitRequested() && !IsTerminationRequested();
}

int RunGame(int argc, const char* const* argv)
{
    // A reader of standard output that goes away (a closed pipe) must not end the game without a
    // word: the write fails and the match goes on.
    std::signal(SIGPIPE, SIG_IGN);
    InstallTerminationSignals();

    // The command line first: the guard hands its room on. Asking for help starts nothing.
    CommandLineOptions::Parse(JoinArguments(argc, argv));
    String unknownKey;
    const CommandLineCheck check = CheckCommandLineOptions(unknownKey);
    if (check == CommandLineCheck::ShowHelp)
    {
        std::fputs(kCommandLineHelp, stdout);
        CommandLineOptions::Clear();
        return kExitStatusNormal;
    }

    // A development option: input played from a script (read now, so a bad one stops at once).
    std::unique_ptr<InputScript> inputScript;
    if (const String* path = CommandLineOptions::Get(String("input")))
    {
        inputScript = std::make_unique<InputScript>();
        std::string error;
        if (!LoadInputScript(path->Text(), *inputScript, error))
        {
            std::fprintf(stderr, "vellmoor: %s\n", error.c_str());
            CommandLineOptions::Clear();
            return kExitStatusUsage;
        }
    }

    // A development option: a computer match once booted (read now, so a bad value stops at once).
    DevelopmentMatchOptions matchOptions;
    {
        String error;
        if (check == CommandLineCheck::Run && !ReadDevelopmentMatchOptions(matchOptions, error))
        {
            std::fprintf(stderr, "vellmoor: %s\n%s", error.Text(), kCommandLineUsage);
            CommandLineOptions::Clear();
            return kExitStatusUsage;
        }
    }

    // The quick-match queue or a room of the queue's once booted.
    QueueRequest queueRequest;
    {
        String error;
        if (check == CommandLineCheck::Run && !ReadDevelopmentQueueRequest(queueRequest, error))
        {
            std::fprintf(stderr, "vellmoor: %s\n%s", error.Text(), kCommandLineUsage);
            CommandLineOptions::Clear();
            return kExitStatusUsage;
        }
    }

    // A computer plays this player's seat of the queue's match.
    int32_t seatLevel = -1;
    {
        String error;
        if (check == CommandLineCheck::Run && !ReadDevelopmentSeatLevel(seatLevel, error))
        {
            std::fprintf(stderr, "vellmoor: %s\n%s", error.Text(), kCommandLineUsage);
            CommandLineOptions::Clear();
            return kExitStatusUsage;
        }
    }

    // The lobby service's address and key, over the online settings file's.
    {
        String error;
        if (check == CommandLineCheck::Run && !ReadOnlineOptions(error))
        {
            std::fprintf(stderr, "vellmoor: %s\n%s", error.Text(), kCommandLineUsage);
            CommandLineOptions::Clear();
            return kExitStatusUsage;
        }
    }

    // Single-instance guard: a later start hands over to the first and ends, whatever else its
    // command line holds (also when the first took no message: the guard has said so).
    if (StartInstanceGuard() != SingleInstance::Start::First)
    {
        CommandLineOptions::Clear();
        return kExitStatusNormal;
    }
    // A first start with an option it does not know ends before anything is made.
    if (check == CommandLineCheck::ShowUsage)
    {
        std::fprintf(stderr, "vellmoor: unknown option \"%s\"\n%s", unknownKey.Text(), kCommandLineUsage);
        StopInstanceGuard();
        CommandLineOptions::Clear();
        return kExitStatusUsage;
    }

    // Start-up, in this order.
    // 1.
    InstallFatalErrorBox();
    // 2. The platform services (the profile; fatal 2000 when no home folder can be written).
    StartPlatform();
    // 3.
    EnterDataFolder();
    FileSystem::Create();
    // 4.
    CreateSoundSystem();
    // Once, so a player without sound knows it is not the game's volume.
    if (!IsSoundHeard())
    {
        std::fputs("vellmoor: no sound device opened; the game plays without sound\n", stderr);
    }
    // 5. Without a display the desktop is taken as 640 x 480; the device then fails in its own way.
    uint32_t desktopWidth = 640;
    uint32_t desktopHeight = 480;
    GetDesktopSize(desktopWidth, desktopHeight);
    LoadSettingsAtStartup(desktopWidth, desktopHeight);
    // 6. The command line was parsed before the guard.
    // 7.
    CreateGeometryAndTextureManagers();
    // 8. The size is held to the display's modes.
    Vector<DisplaySize> displaySizes;
    GetDisplaySizes(displaySizes);
    const StartupDisplayMode mode = DecideStartupDisplayMode(displaySizes);
    RenderDeviceSettings config;
    config.applicationName = String("Vellmoor");
    config.width = mode.width;
    config.height = mode.height;
    config.windowed = mode.windowed;
    config.backBufferCount = 1;
    config.vsync = mode.verticalSync;
    config.refreshRate = 0;
    config.iconResourceId = kIconResourceId;
    // 9. The device opens the window.
    RenderDeviceHolder* device = new RenderDeviceHolder(CreateRenderDevice(config, CreateOpenGlBackend()));
    Window* window = (*device)->GetWindow();
    // 10.
    // Only non-fatal errors go to the error screen; fatal ones keep the localised box.
    CreateDebugText(*device->Get(), false, 1);
    // 11.
    if (window != nullptr)
    {
        InstallWindowMessageHook(*window);
    }
    // 12.
    SetGlobalAspectRatio(static_cast<float>(config.width) / static_cast<float>(config.height));
    // 13.
    CreateMaterialManager();
    CreateAnimationManager();
    CreateSceneManager();
    SerialisableManager::Create();
    StringTableManager::Create();
    // 14.
    std::unique_ptr<ScriptedInput> scriptedInput;
    if (inputScript != nullptr)
    {
        scriptedInput = std::make_unique<ScriptedInput>(std::move(*inputScript), window);
        CreateInputManager(window, scriptedInput.get());
    }
    else
    {
        CreateInputManagerForWindow(window);
    }
    // 15.
    RegisterGamePropertyTypes();
    RegisterAudioTypes();
    RegisterInputControllerConfiguration();
    Vegetation::RegisterProperties();
    PostProcessSettings::RegisterProperties();
    CameraSettings::RegisterProperties();
    // 16.
    InitialiseParticles(*device->Get());
    CreateCollisionShapeManager();
    // 17.
    CreateOnScreenLog((*device)->GetBackBufferTarget().GetHeight());
    // 18.
    g_sceneRenderer = CreateSceneRenderer(*device->Get());
    // 19.
    CreateUiSystem(*device->Get());
    // 20.
    MakeVideoPlayer(*device->Get());
    // 21.
    const String rootPackage(Format("KZRGame.{0}").Arg("OstrinResourcePC_Linux").Text());
    // 22.
    BackBufferTarget& backBuffer = (*device)->GetBackBufferTarget();
    const BackBufferSize backBufferSize{static_cast<int32_t>(backBuffer.GetWidth()),
                                        static_cast<int32_t>(backBuffer.GetHeight())};
    Game* game = new Game(device->Get(), g_sceneRenderer, rootPackage, g_uiSystem, GetGameSettings(),
                          g_videoPlayer, backBufferSize);
    game->SetDebugMenuOption(CommandLineOptions::Has(String("debug")));
    // Each online turn's hash is for the tests that compare machines; a player's terminal stays quiet.
    game->SetTellsOnlineTurns(CommandLineOptions::Has(String("input")));
    game->SetOnlineComputerSeat(seatLevel);
    // The script's waits and its tile and clip targets are answered from the game.
    std::unique_ptr<MatchScriptHost> scriptHost;
    if (scriptedInput != nullptr)
    {
        int32_t width = 0;
        int32_t height = 0;
        int x = 0;
        int y = 0;
        scriptedInput->GetPointer(window, x, y, width, height);
        scriptHost = std::make_unique<MatchScriptHost>(*game, width, height);
        scriptedInput->SetHost(scriptHost.get());
    }
    std::unique_ptr<DevelopmentMatch> developmentMatch;
    if (matchOptions.requested)
    {
        developmentMatch =
            std::make_unique<DevelopmentMatch>(matchOptions, *game, matchOptions.report ? stdout : nullptr, stderr);
    }
    std::unique_ptr<DevelopmentQueue> developmentQueue;
    if (queueRequest.kind != QueueRequest::Kind::None)
    {
        developmentQueue = std::make_unique<DevelopmentQueue>(queueRequest, *game);
    }
    InstanceMessages instanceMessages(window, *game);
    SetInstanceMessageListener(MakeDelegate(&instanceMessages, &InstanceMessages::OnMessage));
    // 23.
    uint64_t lobby = 0;
    uint64_t secret = 0;
    if (GetLobbyToJoinOption(lobby, secret))
    {
        game->OnLobbyJoinRequested(lobby, secret);
    }
    // 24.
    (*device)->Clear(game->GetClearColour(), kClearTargetAndDepth);

    // The main loop.
    const MainLoopHooks hooks = GetMainLoopHooks();
    int scriptStatus = 0;
    while (true)
    {
        if (scriptedInput != nullptr)
        {
            scriptedInput->BeginFrame();
            if (const char* problem = CheckInputScript(*scriptedInput, *scriptHost))
            {
                std::fprintf(stderr, "vellmoor: %s\n", problem);
                scriptStatus = kExitStatusUsage;
                break;
            }
        }
        if (developmentMatch != nullptr)
        {
            developmentMatch->Update();
        }
        if (developmentQueue != nullptr)
        {
            developmentQueue->Update();
        }
        if (!RunMainLoopPass(*device->Get(), *game, hooks))
        {
            break;
        }
    }
    const int matchStatus = scriptStatus != 0                ? scriptStatus
                            : developmentMatch != nullptr ? developmentMatch->GetExitStatus()
                                                          : 0;
    developmentMatch.reset();
    developmentQueue.reset();
    if (scriptedInput != nullptr)
    {
        scriptedInput->SetHost(nullptr);
    }
    scriptHost.reset();
    ProgramShutdown shutdown(game, device, window, matchStatus);
    const int status = RunShutdown(game->GetState(), shutdown);
    return matchStatus != 0 ? matchStatus : status;
}
