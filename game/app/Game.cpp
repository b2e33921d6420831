/*
 * Runs the top level of the application: Update advances the input, the boot or the current state,
 * the achievements and the log-on watch, and Draw then picks the loading screen, the intro or the
 * match, with the menus on top. The constructors and the destructor fix the order in which
 * services, menus, brains and render targets come and go. Device events arrive through a listener
 * that rebuilds or frees the scene target, and a level scene reads the game through a display
 * adapter. Planning threads share atomic limits with the main thread, and their jobs are listed
 * under a lock so that shutdown can detach them.
 */
#include "app/Game.h"
#include "lobby/MatchStartLine.h"

#include "Audio/AudioProperties.h"
#include "ui/MoviePlayer.h"
#include "Audio/SoundSystem.h"
#include "Core/Delegate.h"
#include "Core/ResourceScope.h"
#include "Core/Random.h"
#include "Core/ResourceManager.h"
#include "Core/Timer.h"
#include "Particles/ParticleRenderer.h"
#include "Render/PostFX.h"
#include "world/WorldRecords.h"
#include "Input/GameInput.h"
#include "Movie/GFxMovieView.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "menus/MenuScreens.h"
#include "menus/QueueHudController.h"
#include "ai/AiThreadJob.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "lobby/LogOnNotice.h"
#include "lobby/OnlineSystem.h"
#include "match/MatchController.h"
#include "progress/SaveManager.h"
#include "app/MatchTranscript.h"
#include "app/MenuSaveDialogs.h"
#include "world/LevelScene.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "model/GeneralProperties.h"
#include "online/GameSetup.h"
#include "model/MatchSession.h"
#include "ui/DebugMenu.h"
#include "ui/LimitTo30Fps.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "app/MatchHud.h"
#include "app/MatchInteraction.h"

namespace
{
// Loading-screen frames drawn since the intro movie was asked for: the first frame after it still
// shows the loading screen.
uint32_t g_loadingFramesDrawn = 0;
constexpr uint32_t kClearAll = 7;
} // namespace

// The device's reset and loss, handed on to the game.
class Game::DeviceHooks final : public DeviceListener
{
public:
    DeviceHooks(RenderDevice& device, Game& game) : DeviceListener(device), m_game(game) {}
    void OnDeviceReset(RenderDevice&) override { m_game.CreateRenderTargets(); }
    void OnDeviceRestored(RenderDevice&) override { m_game.SetViewport(); }
    void OnDeviceLost(RenderDevice&) override { m_game.ReleaseRenderTargets(); }

private:
    Game& m_game;
};

namespace
{
// Asks the game at the time of each call and stores no values of its own, so a render target, post
// effect or fog colour replaced later is seen at once. It holds a plain reference; the game owns
// it and so outlives it.
class GameSceneDisplay final : public LevelSceneDisplay
{
public:
    explicit GameSceneDisplay(Game& game) : m_game(game) {}
    // The debug menu's theme choice is the game's debug value.
    int32_t GetThemeOverride() const override { return m_game.GetDebugValue(); }
    RenderTarget* GetSceneTarget() override { return m_game.GetSceneRenderTarget(); }
    PostEffect* GetPostEffect() override { return m_game.GetPostFX(); }
    Colour GetClearColour() const override { return m_game.GetClearColour(); }
    void SetMultisampleType(int32_t type) override { m_game.SetMultisample(type); }
    void SetFogColour(const Vector3& colour) override { m_game.SetFogColour(colour); }
    RenderDevice* GetRenderDevice() override { return m_game.GetRenderDevice(); }
    ArrowResources GetArrowResources() const override
    {
        return ArrowResources{m_game.GetArrowGeometry(), m_game.GetArrowMaterials(), m_game.GetRedArrowMaterials()};
    }
    void DrawDebugMenu(MatchSession& session) override
    {
        if (session.HasDebugMenu())
        {
            PrintDebugMenu(*session.GetDebugMenu(), 1);
        }
    }
    // Returns false and leaves both outputs untouched when there is no input, AI diagnostics are
    // off or no match session exists; the outputs may be read only after true.
    bool GetAiTiming(float& planningSeconds, int32_t& searchDepth) const override
    {
        const GameInput* input = m_game.GetGameInput();
        const MatchController* controller = m_game.GetMatchController();
        const MatchSession* session = controller != nullptr ? controller->GetMatchSession() : nullptr;
        if (input == nullptr || !input->GetAiDiagnostics() || session == nullptr)
        {
            return false;
        }
        MotherBrain* brain = m_game.GetBrain(session->GetCurrentPlayer());
        // GetBrain gives null for a player index above 4, which is reported as 0 seconds.
        planningSeconds = brain != nullptr ? brain->GetElapsedSeconds() : 0.0f;
        // The planner has no depth limit to report.
        searchDepth = 0;
        return true;
    }

private:
    Game& m_game;
};
} // namespace

// A build with NDEBUG needs the option set by SetDebugMenuOption; other builds ignore the option.
bool Game::IsDebugMenuAllowed() const
{
#ifdef NDEBUG
    return m_debugMenuOption;
#else
    return true;
#endif
}

LevelSceneDisplay* Game::GetLevelSceneDisplay()
{
    // Made on first use and kept, so later matches get the same pointer; the game keeps ownership.
    if (m_sceneDisplay == nullptr)
    {
        m_sceneDisplay = std::make_unique<GameSceneDisplay>(*this);
    }
    return m_sceneDisplay.get();
}

uint32_t Game::GetLoadingFramesDrawn()
{
    return g_loadingFramesDrawn;
}

void Game::ResetLoadingFramesDrawn()
{
    g_loadingFramesDrawn = 0;
}

Game::Game()
{
    for (OwnedPtr<MotherBrain>& brain : m_brains)
    {
        brain = OwnedPtr<MotherBrain>(new MotherBrain());
        // The brains report to this game from the start here, whereas the full constructor
        // connects them only near its end.
        brain->SetListener(this);
    }
    m_moviePlayer = OwnedPtr<MoviePlayer>(new MoviePlayer(nullptr, nullptr));
    m_frameTimer = CreateTimer(false);
}

Game::Game(RenderDevice* device, uint32_t backBufferWidth, uint32_t backBufferHeight) : Game()
{
    // The device must be stored before CreateRenderTargets, which does nothing without one.
    m_device = device;
    m_backBufferSize = BackBufferSize{static_cast<int32_t>(backBufferWidth), static_cast<int32_t>(backBufferHeight)};
    CreateRenderTargets();
}

void Game::UseVideoPlayer(VideoPlayer* videoPlayer)
{
    // The player gets the interface system as it stands now; one set later with SetUiSystem does
    // not reach it, so set that first.
    m_moviePlayer = OwnedPtr<MoviePlayer>(new MoviePlayer(videoPlayer, m_uiSystem));
}

// Takes the scene's target from the device's pool at the size of the actual back buffer, not
// m_backBufferSize, and with the current multisample type. Without a device or a pool it does
// nothing, so the bare form may call it.
void Game::CreateRenderTargets()
{
    RenderTargetPool* pool = m_device != nullptr ? m_device->GetRenderTargetPool() : nullptr;
    if (pool == nullptr)
    {
        return;
    }
    // A reset without a loss before it must not leave the old target in the pool.
    ReleaseRenderTargets();
    const RenderTarget& backBuffer = m_device->GetBackBufferTarget();
    m_renderTarget = pool->Acquire(NewRandomId(), backBuffer.GetWidth(), backBuffer.GetHeight(), kTargetFormatRgba8,
                                   static_cast<uint32_t>(m_multisampleType), 1);
}

void Game::ReleaseRenderTargets()
{
    RenderTargetPool* pool = m_device != nullptr ? m_device->GetRenderTargetPool() : nullptr;
    if (pool != nullptr && m_renderTarget.IsLoaded())
    {
        pool->Release(m_renderTarget);
    }
    // The handle is emptied even when there is no pool to return it to, so a second release finds
    // nothing loaded and is harmless.
    m_renderTarget.Reset();
}

// Does not run the bare constructor, so it makes its own brains, movie player and timer. The order
// matters: the device comes before the render targets, and the input before the menus that are
// handed it. The device, scene renderer, interface system and settings are kept as plain pointers
// and must outlive the game.
Game::Game(RenderDevice* renderDevice, SceneRenderer* sceneRenderer, const String& packageName, UiSystem* uiSystem,
           GameSettings* settings, VideoPlayer* videoPlayer, const BackBufferSize& backBufferSize)
{
    // 1.
    if (renderDevice != nullptr)
    {
        m_deviceHooks = OwnedPtr<DeviceHooks>(new DeviceHooks(*renderDevice, *this));
    }
    m_device = renderDevice;
    m_sceneRenderer = sceneRenderer;
    m_packageName = packageName;
    m_sceneReady = false;
    // 2.
    m_frameTimer = CreateTimer(true);
    // 3. The fields start at their initial values; 4. the brains.
    m_uiSystem = uiSystem;
    for (OwnedPtr<MotherBrain>& brain : m_brains)
    {
        brain = OwnedPtr<MotherBrain>(new MotherBrain());
    }
    // 5.
    m_moviePlayer = OwnedPtr<MoviePlayer>(new MoviePlayer(videoPlayer, uiSystem));
    m_debugAddress = String("127.0.0.1");
    // 6.
    m_settings = settings;
    m_aiTimeLimit.store(0.0f);
    m_cloudsEnabled = true;
    // 7. There is no platform overlay to accept invitations: a second start hands its room over
    // through the instance guard instead, into OnLobbyJoinRequested.
    // 8.
    m_lobbyToJoin = 0;
    m_secretToJoin = 0;
    m_statsReceived = false;
    m_statsResult = 0;
    m_backBufferSize = backBufferSize;
    m_logoTime = 0.0f;
    m_logoFrame = 1;
    // 9.
    CreateRenderTargets();
    // 10.
    m_frameTimer->SetRunning(true);
    // 11. Folder and file of the same name.
    if (m_uiSystem != nullptr)
    {
        m_loadingMovie = m_uiSystem->LoadMovie(String("loadingScreen/loadingScreen"));
    }
    // 12.
    uint32_t width = static_cast<uint32_t>(backBufferSize.width);
    uint32_t height = static_cast<uint32_t>(backBufferSize.height);
    if (m_device != nullptr)
    {
        // The device's real back buffer wins over the requested size, so that the input works in
        // the pixels that are drawn; the requested size serves only when there is no device.
        width = m_device->GetBackBufferTarget().GetWidth();
        height = m_device->GetBackBufferTarget().GetHeight();
    }
    m_ownedInput = OwnedPtr<GameInput>(new GameInput(width, height));
    // The plain pointer is what the rest of the code uses. It can also be pointed at an input the
    // game does not own, which is why the destructor clears the two separately.
    m_gameInput = m_ownedInput.Get();
    // 13.
    LoadPackage(m_packageName);
    // 14.
    m_ownedScreens = OwnedPtr<ScreenManager>(new ScreenManager(m_uiSystem, m_gameInput, m_device));
    m_screenManager = m_ownedScreens.Get();
    m_screenFactory = OwnedPtr<MenuScreenFactory>(new MenuScreenFactory(*this));
    m_screenManager->SetScreenFactory(m_screenFactory.Get());
    // 15.
    Core::srand(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (OwnedPtr<MotherBrain>& brain : m_brains)
    {
        // Until this point the brains have no listener, so a plan started earlier would not be
        // held to the limits in OnThinkTick.
        brain->SetListener(this);
    }
    Core::srand(static_cast<unsigned>(std::time(nullptr)));
    // 16.
    RequestUserStats(MakeDelegate(this, &Game::OnStatsReceived));
}

void Game::AttachMatchHud(MatchController& controller, LevelScene& scene)
{
    // The old HUD goes before the old interaction is replaced. The interaction is then made and
    // attached even without an interface, so only the HUD depends on a ready one.
    m_matchHud.reset();
    m_matchInteraction = std::make_unique<MatchInteraction>(*this, controller, scene, m_uiSystem, m_gameInput);
    m_matchInteraction->Attach();
    if (m_uiSystem == nullptr || !m_uiSystem->IsReady())
    {
        return;
    }
    // The menu movie is looked up each time the HUD asks, not captured now, so a screen manager
    // set or cleared after this call is respected.
    m_matchHud = std::make_unique<MatchHud>(*m_uiSystem, controller, scene, m_gameInput, [this]() -> MenuView* {
        return m_screenManager != nullptr ? m_screenManager->GetMovie() : nullptr;
    });
    m_matchHud->Attach();
}

void Game::ScrollCamera(uint32_t mask)
{
    if (m_matchInteraction != nullptr)
    {
        m_matchInteraction->ScrollCamera(mask);
    }
}

void Game::AttachMatchInteraction()
{
    if (m_matchInteraction != nullptr)
    {
        m_matchInteraction->Attach();
    }
}

// Takes the game apart from its users down to what they use: first the computer seat and planning
// threads, then the online and sound services, the match, the menus and input, the brains, and
// finally the resources, the online system and the timer. Moving a step up can leave a later one
// with a pointer to something already gone.
Game::~Game()
{
    m_computerSeat.reset();
    // No planning thread may outlive the brains it writes.
    std::vector<AiThreadJob*> jobs;
    {
        std::lock_guard<std::mutex> hold(m_aiJobsLock);
        // The list is swapped out so that the jobs are detached without holding the lock. A job
        // that calls RemoveAiJob while it is being detached would otherwise wait for this same
        // thread; now it simply finds an empty list.
        jobs.swap(m_aiJobs);
    }
    for (AiThreadJob* job : jobs)
    {
        job->DetachFromGame();
    }
    // Owning a screen manager marks the form built with every service. The bare form skips the
    // sound banks and the achievements, and drops the save manager only if dialogs were made for
    // it.
    const bool full = m_ownedScreens.Get() != nullptr;
    if (full || m_saveDialogs.Get() != nullptr)
    {
        SaveManager::DestroyInstance();
        m_saveDialogs = OwnedPtr<MenuSaveDialogs>();
    }
    if (full)
    {
        // It holds this game's statistics delegate.
        AchievementManager::DestroyInstance();
    }
    // 1.
    QueueHudController::Destroy();
    OnlineQueue::DestroyInstance();
    // 2.
    if (full)
    {
        ReleaseWaveBank1D();
        ReleaseWaveBank3D();
        ReleaseMusicBanks();
    }
    // 3.
    OwnedPtr<MatchController> match = std::move(m_matchController);
    match = OwnedPtr<MatchController>();
    // Must run while m_device is still usable, because the target goes back to that device's pool.
    ReleaseRenderTargets();
    // 4.
    m_moviePlayer = OwnedPtr<MoviePlayer>();
    m_pendingMatchStart = OwnedPtr<PendingMatchStart>();
    // This setup is owned through a plain pointer, so it needs an explicit delete; null is fine.
    delete m_postGameSetup;
    m_postGameSetup = nullptr;
    m_postFX = OwnedPtr<PostFX>();
    m_particleRenderer = OwnedPtr<ParticleRenderer>();
    // 5.
    m_redArrowMaterials.Reset();
    m_arrowMaterials.Reset();
    m_arrowGeometry.Reset();
    // 6.
    m_screenManager = nullptr;
    m_ownedScreens = OwnedPtr<ScreenManager>();
    m_gameInput = nullptr;
    m_ownedInput = OwnedPtr<GameInput>();
    for (OwnedPtr<MotherBrain>& brain : m_brains)
    {
        brain = OwnedPtr<MotherBrain>();
    }
    // 7. Drops everything the root package and the set-up filed under it.
    delete m_rootScope;
    m_rootScope = nullptr;
    m_scene.Reset();
    m_loadingMovie = SharedPtr<GFxMovieView>();
    // 8.
    m_onlineSystem = nullptr;
    m_ownedOnlineSystem = OwnedPtr<OnlineSystem>();
    delete m_frameTimer;
    m_frameTimer = nullptr;
    m_deviceHooks = OwnedPtr<DeviceHooks>();
}

// Without a timer the step is 0. A step of 0.016 passes unchanged and 2.5 becomes 1; the
// comparison is written so that a value that is not a number fails it and also becomes 1.
float Game::GetFrameTime() const
{
    const float delta = m_frameTimer != nullptr ? m_frameTimer->GetDelta() : 0.0f;
    // Not a number, or a stall: one second.
    return delta <= 1.0f ? delta : 1.0f;
}

// The held timer is deleted first, so the new one must be a different object. Null is allowed:
// frame time then reads 0 and nothing ticks.
void Game::SetFrameTimer(Timer* timer)
{
    delete m_frameTimer;
    m_frameTimer = timer;
}

void Game::Update()
{
    // 1.
    const float dt = GetFrameTime();
    if (m_state == kGameStateInMatch)
    {
        // Read from the steady clock and not from the frame timer, so neither the 1 s cap nor a
        // scripted timer distorts the measured frame times.
        m_matchFrameTimes.OnPass(FrameTimes::Clock::now());
    }
    // 2. The interface sets the flag again later in the frame while the pointer is over it.
    if (m_gameInput != nullptr)
    {
        m_gameInput->Forward(dt);
        // Cleared before the state step, so the flag has to be earned anew in each frame and does
        // not stick after the pointer leaves the interface.
        m_gameInput->SetMouseOverUi(false);
    }
    // 3.
    if (m_state == kGameStateBoot)
    {
        UpdateBoot();
    }
    else
    {
        UpdateState();
    }
    // 4.
    AchievementManager::Instance().Update();
    WatchLogOn();
    // 5.
    if (m_frameTimer != nullptr)
    {
        // Ticking last means that whatever asks for the frame time during this pass gets the same
        // step.
        m_frameTimer->Tick();
    }
}

// Skips the whole frame when the limiter refuses it, and m_frameRendered tells the caller which it
// was. The scene is begun only after that check, so each BeginScene here has its EndScene.
void Game::Draw()
{
    // 1.-2.
    m_frameRendered = LimitTo30Fps(m_frameTimer != nullptr ? m_frameTimer->GetTime() : 0.0f, m_state == kGameStateBoot);
    if (!m_frameRendered)
    {
        return;
    }
    // 3.
    if (m_device != nullptr)
    {
        m_device->BeginScene();
    }
    // 4.
    switch (m_state)
    {
    case kGameStateBoot:
        if (m_frameTimer != nullptr)
        {
            m_frameTimer->Tick();
        }
        DrawLoadingMovie();
        break;
    case kGameStateFrontEnd:
    case kGameStateIntroMovie:
        // The menus clear to the colour they had before any match, not to the last match's fog.
        m_clearColour = Colour(0.0f, 0.0f, 0.0f, 1.0f);
        if (g_loadingFramesDrawn == 0)
        {
            // The count goes from 0 to 1 and stays there until it is reset, so exactly one loading
            // frame is drawn, also on the first front-end frame after start-up.
            g_loadingFramesDrawn = 1;
            DrawLoadingMovie();
        }
        else
        {
            DrawFrame();
        }
        break;
    default:
        m_clearColour = Colour(m_fogColour.x, m_fogColour.y, m_fogColour.z, 1.0f);
        DrawFrame();
        break;
    }
    // 5.
    if (m_device != nullptr)
    {
        m_device->EndScene();
    }
}

// Draws from back to front: the intro video or the match's scene, then the active menu screen,
// then the queue overlay. A skipped intro leaves out only the video. In the front end no level is
// drawn even if a controller exists, while the leaving states go on drawing the match for as long
// as its controller lives.
void Game::DrawFrame()
{
    if (m_state == kGameStateIntroMovie)
    {
        if (!m_skipIntro)
        {
            m_moviePlayer->Draw(m_device);
        }
    }
    else if (m_state != kGameStateFrontEnd && m_matchController.Get() != nullptr)
    {
        if (LevelScene* scene = m_matchController->GetLevelScene())
        {
            scene->Render(m_sceneRenderer, m_particleRenderer.Get(), m_device);
        }
    }
    if (m_screenManager != nullptr && m_screenManager->IsActive())
    {
        m_screenManager->Display();
    }
    if (QueueHudController* overlay = QueueHudController::Instance())
    {
        overlay->Display();
    }
}

void Game::DrawLoadingMovie()
{
    if (m_loadingMovie.Get() == nullptr)
    {
        return;
    }
    // The movie may change device state while it draws, so the state is captured before and put
    // back after. Each captured block must also be released, or one would leak per loading frame.
    StateBlock* block = m_device != nullptr ? m_device->CaptureStateBlock() : nullptr;
    m_loadingMovie->Display();
    if (block != nullptr)
    {
        m_device->ApplyStateBlock(block);
        m_device->ReleaseStateBlock(block);
    }
}

GFxMovieView* Game::GetLoadingMovie() const
{
    return m_loadingMovie.Get();
}

void Game::OnThinkStarted(MotherBrain&)
{
}

// Bounds a plan by time and, online, by the shared evaluation budget. fetch_sub returns the value
// before the subtraction, hence the extra - 1: with a budget of 3 the ticks see 2, 1 and 0, and
// the third cancels. The budget is counted down offline too but not acted on. The subtraction is
// atomic, so two planning threads cannot see the same count.
int32_t Game::OnThinkTick(MotherBrain& brain)
{
    const int32_t budget = m_aiBudget.fetch_sub(1, std::memory_order_relaxed) - 1;
    const float t = brain.GetElapsedSeconds();
    if (GetAiTimeLimit() < t || (IsOnlineAi() && budget == 0))
    {
        brain.Cancel();
    }
    else if (t < 3.0f && m_aiYields.load(std::memory_order_relaxed))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}

void Game::OnThinkEnded(MotherBrain&)
{
}

// The list does not own the jobs. One must be removed before it is deleted, because the destructor
// calls DetachFromGame on those still listed.
void Game::AddAiJob(AiThreadJob* job)
{
    std::lock_guard<std::mutex> hold(m_aiJobsLock);
    m_aiJobs.push_back(job);
}

// Removes the first match and stops, since erasing shifts the indices. A job that is not listed is
// ignored, as happens once the destructor has taken the list.
void Game::RemoveAiJob(AiThreadJob* job)
{
    std::lock_guard<std::mutex> hold(m_aiJobsLock);
    for (size_t i = 0; i < m_aiJobs.size(); ++i)
    {
        if (m_aiJobs[i] == job)
        {
            m_aiJobs.erase(m_aiJobs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Later answers overwrite the result while the flag stays set, so a repeated request does not make
// the game look as if it had no statistics yet. WatchLogOn treats a result other than 0 as an
// answer to ask for again.
void Game::OnStatsReceived(int32_t result)
{
    m_statsReceived = true;
    m_statsResult = result;
}

void Game::WatchLogOn()
{
    const PlatformServices& services = GetPlatformServices();
    const LogOnProblem problem = services.GetLogOnProblem();
    // Only a change is reported, which keeps a lasting problem from printing a line every frame.
    // The new value is remembered even when it has no text.
    if (problem != m_logOnProblem)
    {
        const std::string line = LogOnProblemLine(problem, services.GetServiceAddress());
        if (!line.empty())
        {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        m_logOnProblem = problem;
    }
    const bool loggedOn = services.BLoggedOn();
    // True only in the frame where the log-on appears, and only if the statistics were already
    // answered with a result other than 0.
    if (loggedOn && !m_loggedOn && m_statsReceived && m_statsResult != 0)
    {
        std::fprintf(stderr, "vellmoor: logged on to the lobby service at %s\n", services.GetServiceAddress().Text());
        // Answered before the log-on: achievements and boards wait for statistics read now.
        RequestUserStats(MakeDelegate(this, &Game::OnStatsReceived));
    }
    // Stored last, because the test above compares with the previous frame's value.
    m_loggedOn = loggedOn;
}

String Game::GetServiceAddress() const
{
    return GetPlatformServices().GetServiceAddress();
}

void Game::OnLobbyJoinRequested(uint64_t lobby, uint64_t secret)
{
    // This only records the wish; the room is opened later by whatever handles request 1. A
    // request already pending is replaced, because there is a single slot.
    m_lobbyToJoin = lobby;
    m_secretToJoin = secret;
    m_pendingRequest = 1;
}

// Takes ownership of the start and nulls the caller's pointer, so the caller must not delete it.
// An earlier start still pending is replaced.
void Game::OnMatchStartReceived(PendingMatchStart*& start)
{
    // The machines of a quick match compare their starts by this line (as the headless peer's).
    if (start != nullptr && start->GetGameSetup() != nullptr)
    {
        std::printf("%s\n", DescribeMatchStart(*start).c_str());
        // Flushed at once because standard output is buffered when it goes to a file or pipe, and
        // another program may be waiting for the line.
        std::fflush(stdout);
    }
    if (m_onlineSystem != nullptr)
    {
        m_onlineSystem->SetEnabled(false);
    }
    m_pendingMatchStart = OwnedPtr<PendingMatchStart>(start);
    start = nullptr;
    // Set after the start is stored, and it replaces a pending request to join a room.
    m_pendingRequest = 2;
}

// Passes the back buffer's size on to the loading movie, the HUD, the input and the match camera,
// skipping those that do not exist. It presents a frame itself, so it must be called outside
// Draw's own scene.
void Game::SetViewport()
{
    if (m_device == nullptr)
    {
        return;
    }
    const int w = static_cast<int>(m_device->GetBackBufferTarget().GetWidth());
    const int h = static_cast<int>(m_device->GetBackBufferTarget().GetHeight());
    // Both sides are converted before dividing: 1280 by 720 gives about 1.78, where whole numbers
    // would give 1.
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // 1.
    GViewport viewport;
    viewport.bufferWidth = w;
    viewport.bufferHeight = h;
    viewport.width = w;
    viewport.height = h;
    viewport.scale = 1.0f;
    viewport.aspectRatio = 1.0f;
    // 2.
    if (m_loadingMovie.Get() != nullptr)
    {
        m_loadingMovie->SetViewport(viewport);
    }
    if (GFxMovieView* hud = m_uiSystem != nullptr ? m_uiSystem->GetHudMovie() : nullptr)
    {
        hud->SetViewport(viewport);
        hud->Invoke("_root.SetViewPort", nullptr, "%d, %d, %d %d", 0, 0, w, h);
        hud->Invoke("_root.UpdatePanelPositions", nullptr, "");
    }
    // 3.
    if (m_gameInput != nullptr)
    {
        m_gameInput->SetViewportSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
    // 4.
    if (m_state == kGameStateInMatch && m_matchController.Get() != nullptr)
    {
        if (LevelScene* scene = m_matchController->GetLevelScene())
        {
            scene->SetCameraAspect(aspect);
        }
    }
    // 5. One black frame after every reset, on the back buffer.
    if (m_device->HasBoundRenderTarget())
    {
        // A target still bound would receive the clear in place of the back buffer, so it is ended
        // first.
        m_device->EndRenderTarget();
    }
    m_device->BeginScene();
    m_device->Clear(Colour(0.0f, 0.0f, 0.0f, 0.0f), kClearAll);
    m_device->EndScene();
    m_device->Present();
}
