#pragma once
// The application object. Holds so far only what a running match reaches through it: the
// top-level state with the routes out of a match, the AI limits, the pending-request block and the
// services WinMain and the scene set-up hand it.

#include "Core/Colour.h"
#include "Core/Mutex.h"
#include "Core/OwnedPtr.h"
#include "Core/ResourceEntry.h"
#include "Core/String.h"
#include "Core/Vector3.h"
#include "ai/AiHost.h"
#include "ai/MotherBrain.h"
#include "events/MatchServices.h"
#include "online/OnlineQueue.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class AiThreadJob;
class CameraSettings;
class ParticleRenderer;
class PostFX;
class ResourceScope;
class SceneRenderer;
class GameInput;
class GameSetup;
class OnlineSystem;
class RenderDevice;
class RenderTarget;
class Timer;
class ScreenManager;
class UiSystem;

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

// The Game is the listener of its five brains: its tick bounds every plan by the AI time limit
// offline and by the evaluation budget online.
class Game : public MotherBrainListener, public AiHost, public MatchServices, public MatchStartListener
{
public:
    static constexpr uint32_t kNumBrains = 5;

    Game();
    // What start-up hands the game so far: the device it draws with and the back-buffer size.
    Game(RenderDevice* device, uint32_t backBufferWidth, uint32_t backBufferHeight);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // One main-loop pass: the frame time, then the frame timer ticks.
    void Update();
    // Renders a frame when the state lets one through (in boot at most 30 a second).
    void Draw();
    bool IsFrameRendered() const { return m_frameRendered; }
    const Colour& GetClearColour() const { return m_clearColour; }
    bool IsQuitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }
    // The room a "connect_lobby" start or a later start's message asks to join.
    void SetLobbyToJoin(uint64_t lobby) { m_lobbyToJoin = lobby; }
    uint64_t GetLobbyToJoin() const { return m_lobbyToJoin; }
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
    void SetUpParticleRenderer(ResourceScope* scope);
    // The picking shapes of tiles, walkers and cannons in the root scope's default group.
    void SetUpCollisionShapes();
    bool IsSceneReady() const { return m_sceneReady; }
    // 0 waits for the scene and the audio record, 1 for the sound banks; 2 on wait for the menus.
    int32_t GetBootStep() const { return m_bootStep; }

    // In a match these enter the leaving state (the teardown comes with the next state update); in
    // the front end they switch the menu screen; elsewhere they do nothing.
    void LeaveToMainMenu();
    void LeaveToCredits();
    void LeaveToCampaign();
    void LeaveToTutorial();
    // In a match: stores the lesson and enters state 3. Elsewhere nothing yet.
    void StartTutorial(int32_t lesson);
    int32_t GetTutorialLesson() const { return m_tutorialLesson; }
    // Takes the setup (which may be null) in every state and enters state 5.
    void LeaveToPostGame(GameSetup* setup);
    GameSetup* GetPostGameSetup() const { return m_postGameSetup; }

    void SetAiTimeLimit(float seconds) override { m_aiTimeLimit.store(seconds, std::memory_order_relaxed); }
    float GetAiTimeLimit() const { return m_aiTimeLimit.load(std::memory_order_relaxed); }

    // The brain of a player index 0..4 (null beyond).
    MotherBrain* GetBrain(uint32_t player) const override
    {
        return player < kNumBrains ? m_brains[player].Get() : nullptr;
    }
    Mutex& GetAiMutex() override { return m_aiMutex; }
    void SetAiEvaluationBudget(int32_t budget) override { m_aiBudget.store(budget, std::memory_order_relaxed); }
    int32_t GetAiEvaluationBudget() const { return m_aiBudget.load(std::memory_order_relaxed); }
    void SetOnlineAi(bool online) override { m_onlineAi.store(online, std::memory_order_relaxed); }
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
    void SetPendingRequestBlocked(bool blocked) { m_pendingRequestBlocked = blocked; }
    bool IsPendingRequestBlocked() const { return m_pendingRequestBlocked; }
    // The debug menu's remote-logging option.
    void SetDebugFlag(bool on) { m_debugFlag = on; }
    bool GetDebugFlag() const { return m_debugFlag; }
    // Where the observer tool listens.
    const String& GetDebugAddress() const { return m_debugAddress; }
    void SetDebugAddress(const String& address) { m_debugAddress = address; }

    // Not owned; null until set (and in headless runs).
    OnlineSystem* GetOnlineSystem() const override { return m_onlineSystem; }
    void SetOnlineSystem(OnlineSystem* onlineSystem) { m_onlineSystem = onlineSystem; }
    UiSystem* GetUiSystem() const override { return m_uiSystem; }
    void SetUiSystem(UiSystem* ui) { m_uiSystem = ui; }
    ScreenManager* GetScreenManager() const override { return m_screenManager; }
    void SetScreenManager(ScreenManager* screens) { m_screenManager = screens; }
    GameInput* GetGameInput() const override { return m_gameInput; }
    void SetGameInput(GameInput* input) { m_gameInput = input; }
    RenderTarget* GetSceneRenderTarget() const { return m_renderTarget.Get<RenderTarget>(); }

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

    // The online queue's started match: the Game keeps it (a newer one replaces it) and asks the
    // front end to build it.
    void OnMatchStartReceived(PendingMatchStart*& start) override;
    PendingMatchStart* GetPendingMatchStart() const { return m_pendingMatchStart.Get(); }

private:
    void Leave(GameState inMatch, int32_t frontEndScreen);
    void UpdateBoot();
    void StartAudio();
    void LoadMenuAndHudMovies();
    // The back-buffer-size target the level scene renders into, from the device's pool.
    void CreateRenderTargets();
    void ReleaseRenderTargets();

    RenderDevice* m_device = nullptr;
    uint32_t m_backBufferWidth = 0;
    uint32_t m_backBufferHeight = 0;
    Timer* m_frameTimer = nullptr;
    bool m_frameRendered = false;
    bool m_quitRequested = false;
    Colour m_clearColour{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t m_lobbyToJoin = 0;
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
    // The one the set-up makes; m_onlineSystem points at it unless a runner set its own.
    OwnedPtr<OnlineSystem> m_ownedOnlineSystem;
};
