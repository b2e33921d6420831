#pragma once
// The application object. Holds so far only what a running match reaches through it: the
// top-level state with the routes out of a match, the AI limits, the pending-request block and the
// services WinMain and the scene set-up hand it.

#include "Core/String.h"

#include <cstdint>

class GameInput;
class GameSetup;
class OnlineSystem;
class RenderTarget;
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

class Game
{
public:
    Game() = default;
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    GameState GetState() const { return m_state; }
    void SetState(GameState state) { m_state = state; }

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

    void SetAiTimeLimit(float seconds) { m_aiTimeLimit = seconds; }
    float GetAiTimeLimit() const { return m_aiTimeLimit; }
    void SetPendingRequestBlocked(bool blocked) { m_pendingRequestBlocked = blocked; }
    bool IsPendingRequestBlocked() const { return m_pendingRequestBlocked; }
    // The debug menu's remote-logging option.
    void SetDebugFlag(bool on) { m_debugFlag = on; }
    bool GetDebugFlag() const { return m_debugFlag; }
    // Where the observer tool listens.
    const String& GetDebugAddress() const { return m_debugAddress; }
    void SetDebugAddress(const String& address) { m_debugAddress = address; }

    // Not owned; null until set (and in headless runs).
    OnlineSystem* GetOnlineSystem() const { return m_onlineSystem; }
    void SetOnlineSystem(OnlineSystem* onlineSystem) { m_onlineSystem = onlineSystem; }
    UiSystem* GetUiSystem() const { return m_uiSystem; }
    void SetUiSystem(UiSystem* ui) { m_uiSystem = ui; }
    ScreenManager* GetScreenManager() const { return m_screenManager; }
    void SetScreenManager(ScreenManager* screens) { m_screenManager = screens; }
    GameInput* GetGameInput() const { return m_gameInput; }
    void SetGameInput(GameInput* input) { m_gameInput = input; }
    RenderTarget* GetSceneRenderTarget() const { return m_sceneRenderTarget; }

private:
    void Leave(GameState inMatch, int32_t frontEndScreen);

    GameState m_state = kGameStateBoot;
    int32_t m_tutorialLesson = 0;
    GameSetup* m_postGameSetup = nullptr;
    float m_aiTimeLimit = 0.0f;
    bool m_pendingRequestBlocked = false;
    bool m_debugFlag = false;
    String m_debugAddress;
    OnlineSystem* m_onlineSystem = nullptr;
    UiSystem* m_uiSystem = nullptr;
    ScreenManager* m_screenManager = nullptr;
    GameInput* m_gameInput = nullptr;
    RenderTarget* m_sceneRenderTarget = nullptr;
};
