#pragma once
// The application object: the top-level states with the boot, the intro and the routes in and out
// of a match, the frame timer, the AI limits and the services WinMain and the scene set-up hand it.
// WinMain builds it with every service; the headless runner and the tests build the bare form and
// set what they need.

#include "Core/Colour.h"
#include "Core/Mutex.h"
#include "Core/OwnedPtr.h"
#include "Core/ResourceEntry.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector3.h"
#include "Platform/PlatformServices.h"
#include "ai/MotherBrain.h"
#include "app/FrameTimes.h"
#include "lobby/OnlineQueue.h"
#include "lobby/TutorialMatch.h"
#include "match/MatchHost.h"
#include "match/OnlineComputerSeat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AiThreadJob;
class GameSettings;
class GFxMovieView;
class LevelScene;
class MatchController;
class MatchTranscript;
class MoviePlayer;
class VideoPlayer;
struct MatchSetupRecord;
class CameraSettings;
class ParticleRenderer;
class PostFX;
class GameInput;
class GameSetup;
class LevelSceneDisplay;
class OnlineSystem;
class RenderDevice;
class RenderTarget;
class ResourceScope;
class SceneRenderer;
class Timer;
class MenuSaveDialogs;
class MenuScreenFactory;
class ScreenManager;
class UiSystem;
class MatchHud;
class MatchInteraction;

enum GameState : int32_t
{
    kGameStateBoot = 0,
    kGameStateInMatch = 1,
    kGameStateLeaveToMainMenu = 2,
    kGameStateLeaveToTutorialLesson = 3,
    kGameStateFrontEnd = 4,
    kGameStateLeaveToPostGame = 5,
    kGameStateLeaveToCampaign = 6,
    kGameStateLeaveToTutorialMenu = 7,
    kGameStateLeaveToCredits = 8,
    kGameStateIntroMovie = 9,
};

struct BackBufferSize
{
    int32_t width;
    int32_t height;
};

// The Game is the listener of its five brains: its tick bounds every plan by the AI time limit
// offline and by the evaluation budget online.
class Game : public MotherBrainListener, public MatchHost, public MatchStartListener, public TutorialMatchHost
{
public:
    static constexpr uint32_t kNumBrains = 5;
    // About 23.1 logo frames a second; the animation's last frame.
    static constexpr float kLogoFrameInterval = 0.043243244f;
    static constexpr int32_t kLogoLastFrame = 185;

    // The bare form: no device, no services, the frame timer running.
    Game();
    // The bare form drawing with a device (main-loop tests).
    Game(RenderDevice* device, uint32_t backBufferWidth, uint32_t backBufferHeight);
    // What start-up makes the game with; it then owns the input and the menus and starts loading
    // the root package.
    Game(RenderDevice* renderDevice, SceneRenderer* sceneRenderer, const String& packageName, UiSystem* uiSystem,
         GameSettings* settings, VideoPlayer* videoPlayer, const BackBufferSize& backBufferSize);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // One main-loop pass: input, the boot or state step, the statistics, then the frame timer ticks.
    void Update();
    // Renders a frame when the state lets one through (in boot at most 30 a second).
    void Draw();
    // The frame timer's step capped at 1 s; a step that is not a number counts 1 s.
    float GetFrameTime() const;
    // Replaces the frame timer (the game owns the new one); for scripted runs.
    void SetFrameTimer(Timer* timer);
    bool IsFrameRendered() const { return m_frameRendered; }
    const Colour& GetClearColour() const { return m_clearColour; }
    bool IsQuitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }
    // The room a "connect_lobby" start, a later start's message or a pasted invitation code asks
    // to join, and the code's secret (0: none).
    void SetLobbyToJoin(uint64_t lobby, uint64_t secret = 0)
    {
        m_lobbyToJoin = lobby;
        m_secretToJoin = secret;
    }
    uint64_t GetLobbyToJoin() const { return m_lobbyToJoin; }
    uint64_t GetSecretToJoin() const { return m_secretToJoin; }
    // 1: open the invitation screen for the lobby to join once the front end runs.
    void SetPendingRequest(int32_t request) { m_pendingRequest = request; }
    int32_t GetPendingRequest() const { return m_pendingRequest; }

    GameState GetState() const { return m_state; }
    void SetState(GameState state) { m_state = state; }

    // Makes the root scope "Game" (a previous one is destroyed) and starts loading the package into
    // it; OnPackageLoaded follows when it has loaded.
    void LoadPackage(const String& packageFileName);
    // The scene set-up, then the scene is ready for the boot.
    void OnPackageLoaded();
    // Everything the menus and the match expect once the root package is in, in a fixed order.
    void SetUpScene();
    void TranslateLoadingScreen();
    void SetUpParticleRenderer(ResourceScope* scope);
    // The picking shapes of tiles, walkers and cannons in the root scope's default group.
    void SetUpCollisionShapes();
    bool IsSceneReady() const { return m_sceneReady; }
    // 0 waits for the scene and the audio record, 1 for the sound banks; 2 on wait for the menus.
    int32_t GetBootStep() const { return m_bootStep; }

    // In a match these enter the leaving state (the teardown comes with the next state update); in
    // the front end they switch the menu screen; elsewhere they do nothing.
    void LeaveToMainMenu() override;
    void LeaveToCredits() override;
    void LeaveToCampaign() override;
    void LeaveToTutorial() override;
    // In a match: stores the lesson and enters state 3. In the front end: starts the lesson.
    void StartTutorial(int32_t lesson) override;
    int32_t GetTutorialLesson() const { return m_tutorialLesson; }
    // Takes the setup (which may be null) in every state and enters state 5.
    void LeaveToPostGame(GameSetup* setup) override;
    GameSetup* GetPostGameSetup() const { return m_postGameSetup; }
    // The route back after a match: a fresh room in slot 2 with the match's setup; false (the main
    // menu instead) when there is neither a setup nor a room there.
    bool InstallRoomAfterMatch(bool host, int32_t localSlot);

    // Builds a match controller into out (the caller owns it) and sets it up from the setup, which
    // it takes over.
    void MakeMatchController(OwnedPtr<MatchController>& out, GameSetup* setup, const Vector<int32_t>& slotOrder,
                             uint32_t localSlot, const MatchSetupRecord& record, bool localHost,
                             uint64_t matchIdentifier, int32_t hostSlot, int32_t campaignMapIndex,
                             int32_t storyPhase);
    // Takes the controller from owner; the next update enters the match.
    void StartMatch(OwnedPtr<MatchController>& owner);
    // What a match's level scene reads of the game (scene target, post effect, fog colour, device,
    // debug theme choice), handed to it before its set-up.
    LevelSceneDisplay* GetLevelSceneDisplay() override;
    MatchController* GetMatchController() const { return m_matchController.Get(); }
    bool HasMatchController() const { return m_matchController.Get() != nullptr; }
    // State 9: the intro movie, after one more frame of the loading screen.
    void PlayIntroMovie();
    // Loading-screen frames drawn since the intro movie was asked for (0 or 1).
    static uint32_t GetLoadingFramesDrawn();
    MoviePlayer& GetMoviePlayer() { return *m_moviePlayer; }
    // A new movie player over this video player and the game's interface system (tests).
    void UseVideoPlayer(VideoPlayer* videoPlayer);
    bool IsIntroSkipped() const { return m_skipIntro; }
    void SetIntroSkipped() { m_skipIntro = true; }
    // A run that goes straight into a match (the development option): the intro video is not
    // opened, and the menus are built for the match's screens but neither entered nor heard.
    void SkipFrontEnd()
    {
        m_skipIntro = true;
        m_frontEndSkipped = true;
    }
    int32_t GetLogoFrame() const { return m_logoFrame; }
    // The loading screen's movie (empty in the bare form).
    GFxMovieView* GetLoadingMovie() const;

    // The user statistics arrived (the boot waits for them).
    void OnStatsReceived(int32_t result);

    int32_t GetStatsResult() const { return m_statsResult; }
    // Why the game is not logged on to the online service, as last seen (None while it is logged on,
    // logging on, or has no service), and the service's "host:port".
    LogOnProblem GetLogOnProblem() const { return m_logOnProblem; }
    String GetServiceAddress() const;
    // Each frame: says on standard error, once, why the game is not logged on; asks for the
    // statistics again when a log-on comes after they were answered without one.
    void WatchLogOn();
    // A friend's room invitation accepted in the platform's overlay.
    void OnLobbyJoinRequested(uint64_t lobby, uint64_t secret = 0);
    // The online queue's hand-over: request 2 builds the match once the front end runs.
    void OnMatchStartReceived(PendingMatchStart*& start) override;
    // The tutorial's set-up asks these: the profile's name, the label in the interface's language
    // (the label itself without an interface), the chosen title and the match it builds.
    WideString GetPlayerName() const override;
    WideString GetLocalisedText(const char* label) const override;
    int32_t GetSelectedTitle() const override;
    void CreateMatch(GameSetup* setup, const MatchCreation& creation) override;
    bool HasUnblockedRequest() const { return m_pendingRequest != 0 && !m_pendingRequestBlocked; }

    int32_t GetDebugValue() const { return m_debugValue; }
    void SetDebugValue(int32_t value) { m_debugValue = value; }
    bool IsRestrictedNoticeShown() const { return m_restrictedNoticeShown; }
    void SetRestrictedNoticeShown() { m_restrictedNoticeShown = true; }
    bool AreCloudsEnabled() const { return m_cloudsEnabled; }
    const BackBufferSize* GetBackBufferSize() const { return &m_backBufferSize; }
    RenderDevice* GetRenderDevice() const { return m_device; }
    // The bare form's device and back-buffer size, without render targets (menu tests).
    void UseDisplay(RenderDevice* device, const BackBufferSize& size)
    {
        m_device = device;
        m_backBufferSize = size;
    }
    UiSystem* GetUi() const { return m_uiSystem; }
    GameInput* GetInput() const { return m_gameInput; }

    // A development run: plans stop at the online evaluation budget whatever the match, so a run of
    // the same match repeats.
    void SetRepeatablePlans(bool on) { m_repeatablePlans = on; }
    // A development run in fixed steps: each plan within the frame that asks for it, unpaced.
    void SetPlansWithinTheFrame(bool on)
    {
        m_plansWithinTheFrame = on;
        SetAiYields(!on);
    }
    bool PlansWithinTheFrame() const override { return m_plansWithinTheFrame; }

    // The device's reset hooks: the scene's target again, then the viewports and a black frame.
    void CreateRenderTargets();
    void ReleaseRenderTargets();
    void SetViewport();

    // A run that reports its matches rather than plays them to a waiting player: no plan is cut by
    // the wall clock, so a plan is the same on any machine and under any load.
    void SetUntimedPlans(bool on) { m_untimedPlans = on; }
    void SetAiTimeLimit(float seconds) override
    {
        m_aiTimeLimit.store(m_repeatablePlans || m_untimedPlans ? 1e9f : seconds, std::memory_order_relaxed);
    }
    float GetAiTimeLimit() const { return m_aiTimeLimit.load(std::memory_order_relaxed); }

    // The brain of a player index 0..4 (null beyond).
    MotherBrain* GetBrain(uint32_t player) const override
    {
        return player < kNumBrains ? m_brains[player].Get() : nullptr;
    }
    Mutex& GetAiMutex() override { return m_aiMutex; }
    void SetAiEvaluationBudget(int32_t budget) override { m_aiBudget.store(budget, std::memory_order_relaxed); }
    int32_t GetAiEvaluationBudget() const { return m_aiBudget.load(std::memory_order_relaxed); }
    void SetOnlineAi(bool online) override
    {
        m_onlineAi.store(online || m_repeatablePlans, std::memory_order_relaxed);
    }
    bool IsOnlineAi() const { return m_onlineAi.load(std::memory_order_relaxed); }
    // The 1 ms sleep per evaluation of a plan's first three seconds keeps a drawing main thread
    // smooth; a run without drawing switches it off.
    void SetAiYields(bool yields) { m_aiYields.store(yields, std::memory_order_relaxed); }

    void OnThinkStarted(MotherBrain& brain) override;
    int32_t OnThinkTick(MotherBrain& brain) override;
    void OnThinkEnded(MotherBrain& brain) override;

    // Planning threads that use the Game's brains; the Game cancels and joins them before it goes.
    void AddAiJob(AiThreadJob* job) override;
    void RemoveAiJob(AiThreadJob* job) override;
    void SetPendingRequestBlocked(bool blocked) override { m_pendingRequestBlocked = blocked; }
    bool IsPendingRequestBlocked() const { return m_pendingRequestBlocked; }
    // The debug menu's remote-logging option.
    void SetDebugFlag(bool on) { m_debugFlag = on; }
    bool GetDebugFlag() const override { return m_debugFlag; }
    // Where the observer tool listens.
    const String& GetDebugAddress() const override { return m_debugAddress; }
    void SetDebugAddress(const String& address) { m_debugAddress = address; }
    // The in-match debug menu opens with F11 in a debug build, or with the debug option given.
    void SetDebugMenuOption(bool on) { m_debugMenuOption = on; }
    // Each turn of an online match tells its board hash on standard output, so that the machines
    // of a match can be compared (the windowed game; the headless peer tells its own).
    void SetTellsOnlineTurns(bool on) { m_tellsOnlineTurns = on; }
    // The local person's seat of every online match is played by a computer of that level (0 to 2),
    // its commands sent as the person's would be; negative: by the person (for development).
    void SetOnlineComputerSeat(int32_t level) { m_computerSeatLevel = level; }
    bool IsDebugMenuAllowed() const;

    // Not owned; null until set (and in headless runs).
    OnlineSystem* GetOnlineSystem() const override { return m_onlineSystem; }
    void SetOnlineSystem(OnlineSystem* onlineSystem) { m_onlineSystem = onlineSystem; }
    UiSystem* GetUiSystem() const override { return m_uiSystem; }
    void SetUiSystem(UiSystem* ui) { m_uiSystem = ui; }
    const GameSettings* GetGameSettings() const override { return m_settings; }
    void SetGameSettings(GameSettings* settings) { m_settings = settings; }
    // Puts the interface system's HUD behind the match's level scene; without a ready interface
    // system the scene keeps its null HUD.
    void AttachMatchHud(MatchController& controller, LevelScene& scene) override;
    // Hands the match's interaction states the services made with its scene (once they exist).
    void AttachMatchInteraction() override;
    ScreenManager* GetScreenManager() const override { return m_screenManager; }
    void SetScreenManager(ScreenManager* screens) { m_screenManager = screens; }
    GameInput* GetGameInput() const override { return m_gameInput; }
    void ScrollCamera(uint32_t mask) override;
    void SetGameInput(GameInput* input) { m_gameInput = input; }
    RenderTarget* GetSceneRenderTarget() const override { return m_renderTarget.Get<RenderTarget>(); }

    SceneRenderer* GetSceneRenderer() const { return m_sceneRenderer; }
    void SetSceneRenderer(SceneRenderer* renderer) { m_sceneRenderer = renderer; }
    ResourceScope* const* GetRootScope() const { return &m_rootScope; }
    CameraSettings* GetCameraSettings() const { return m_cameraSettings; }
    PostFX* GetPostFX() const { return m_postFX.Get(); }
    ParticleRenderer* GetParticleRenderer() const { return m_particleRenderer.Get(); }
    const Vector3* GetFogColour() const { return &m_fogColour; }
    void SetFogColour(const Vector3& colour) { m_fogColour = colour; }
    // New references.
    ResourceHandle GetScene() const { return m_scene; }
    ResourceHandle GetArrowGeometry() const { return m_arrowGeometry; }
    ResourceHandle GetArrowMaterials() const { return m_arrowMaterials; }
    ResourceHandle GetRedArrowMaterials() const { return m_redArrowMaterials; }
    // 0 or 2; a new value re-creates the scene's render target.
    void SetMultisample(int32_t type);
    int32_t GetMultisample() const { return m_multisampleType; }

    PendingMatchStart* GetPendingMatchStart() const { return m_pendingMatchStart.Get(); }

private:
    class DeviceHooks;

    // The loading screen shows once more after the intro movie is asked for.
    static void ResetLoadingFramesDrawn();

    void Leave(GameState inMatch, int32_t frontEndScreen);
    void UpdateBoot();
    void StartAudio();
    void LoadMenuAndHudMovies();
    void ShowLogo();
    void UpdateLogo();
    // When the logo ends: with the settings read at start-up and the menu movie's dialogs.
    void CreateSaveManager();
    void UpdateState();
    void DeleteMatchController();
    void FinishLeavingMatch();
    void HandlePendingRequest();
    void StartTutorialLesson(int32_t lesson);
    void DrawFrame();
    void DrawLoadingMovie();

    // Set by the full constructor.
    String m_packageName;
    GameSettings* m_settings = nullptr;
    OwnedPtr<DeviceHooks> m_deviceHooks;
    OwnedPtr<GameInput> m_ownedInput;
    OwnedPtr<MenuScreenFactory> m_screenFactory;
    OwnedPtr<ScreenManager> m_ownedScreens;
    // The save manager's dialogs, made with it; it goes first.
    OwnedPtr<MenuSaveDialogs> m_saveDialogs;
    SharedPtr<GFxMovieView> m_loadingMovie;
    BackBufferSize m_backBufferSize{0, 0};

    // Declared before the controller: it outlives the level scene whose HUD it is.
    std::unique_ptr<MatchHud> m_matchHud;
    // The interaction states' services of the match whose scene was built last.
    std::unique_ptr<MatchInteraction> m_matchInteraction;
    OwnedPtr<MatchController> m_matchController;
    // Declared after the controller, so that it goes first.
    std::unique_ptr<MatchTranscript> m_onlineTranscript;
    bool m_tellsOnlineTurns = false;
    // Made with each online match when a level is set; goes before the controller.
    int32_t m_computerSeatLevel = -1;
    std::unique_ptr<OnlineComputerSeat> m_computerSeat;
    bool m_toldOnlinePlaying = false;
    bool m_toldOnlineSignedOut = false;
    OwnedPtr<MoviePlayer> m_moviePlayer;
    bool m_matchStarted = false;
    bool m_skipIntro = false;
    bool m_frontEndSkipped = false;
    bool m_statsReceived = false;
    int32_t m_statsResult = 0;
    LogOnProblem m_logOnProblem = LogOnProblem::None;
    bool m_loggedOn = false;
    float m_logoTime = 0.0f;
    int32_t m_logoFrame = 1;
    int32_t m_debugValue = 0;
    bool m_restrictedNoticeShown = false;
    bool m_cloudsEnabled = true;
    bool m_repeatablePlans = false;
    bool m_untimedPlans = false;
    bool m_plansWithinTheFrame = false;

    // Printed when the match ends, for whoever measures a run.
    FrameTimes m_matchFrameTimes;
    RenderDevice* m_device = nullptr;
    Timer* m_frameTimer = nullptr;
    bool m_frameRendered = false;
    bool m_quitRequested = false;
    Colour m_clearColour{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t m_lobbyToJoin = 0;
    uint64_t m_secretToJoin = 0;
    int32_t m_pendingRequest = 0;
    GameState m_state = kGameStateBoot;
    int32_t m_bootStep = 0;
    bool m_sceneReady = false;
    int32_t m_tutorialLesson = 0;
    GameSetup* m_postGameSetup = nullptr;
    std::atomic<float> m_aiTimeLimit{0.0f};
    OwnedPtr<MotherBrain> m_brains[kNumBrains];
    Mutex m_aiMutex;
    std::atomic<int32_t> m_aiBudget{kAiEvaluationBudget};
    std::atomic<bool> m_onlineAi{false};
    std::atomic<bool> m_aiYields{true};
    std::mutex m_aiJobsLock;
    std::vector<AiThreadJob*> m_aiJobs;
    bool m_pendingRequestBlocked = false;
    bool m_debugFlag = false;
    String m_debugAddress;
    bool m_debugMenuOption = false;
    OnlineSystem* m_onlineSystem = nullptr;
    UiSystem* m_uiSystem = nullptr;
    ScreenManager* m_screenManager = nullptr;
    GameInput* m_gameInput = nullptr;
    ResourceHandle m_renderTarget;
    OwnedPtr<PendingMatchStart> m_pendingMatchStart;

    // Made by the scene set-up once the root package is in.
    SceneRenderer* m_sceneRenderer = nullptr;
    int32_t m_multisampleType = 0;
    ResourceHandle m_scene;
    Vector3 m_fogColour{0.0f, 0.0f, 0.0f};
    ResourceScope* m_rootScope = nullptr;
    ResourceHandle m_arrowGeometry;
    ResourceHandle m_arrowMaterials;
    ResourceHandle m_redArrowMaterials;
    OwnedPtr<ParticleRenderer> m_particleRenderer;
    CameraSettings* m_cameraSettings = nullptr;
    OwnedPtr<PostFX> m_postFX;
    // What a match's level scene draws through: the scene target, the post effect, the fog colour.
    std::unique_ptr<LevelSceneDisplay> m_sceneDisplay;
    // The one the set-up makes; m_onlineSystem points at it unless a runner set its own.
    OwnedPtr<OnlineSystem> m_ownedOnlineSystem;
};
