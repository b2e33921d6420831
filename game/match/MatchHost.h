#pragma once
// The program around a match as its controller reaches it: the services the actions see, the
// online system, the computer opponent's host, the scene's target and display, the HUD and
// interaction attached to a built match, the remote-logging settings and the routes out of the
// match. The application implements it; tests and the headless runner pass none or the bare
// application.

#include "ai/AiHost.h"
#include "events/MatchServices.h"

#include <cstdint>

class GameSetup;
class GameSettings;
class LevelScene;
class LevelSceneDisplay;
class MatchController;
class OnlineSystem;
class RenderTarget;
class String;

class MatchHost : public MatchServices, public AiHost
{
public:
    // Null in an application that has not made one.
    virtual OnlineSystem* GetOnlineSystem() const = 0;
    virtual RenderTarget* GetSceneRenderTarget() const = 0;
    virtual LevelSceneDisplay* GetLevelSceneDisplay() = 0;
    // The settings read at start-up, whose graphics levels a match's scene takes; null when none were read.
    virtual const GameSettings* GetGameSettings() const = 0;
    // The HUD and the interaction services of a match whose scene is built.
    virtual void AttachMatchHud(MatchController& controller, LevelScene& scene) = 0;
    virtual void AttachMatchInteraction() = 0;
    virtual bool GetDebugFlag() const = 0;
    virtual const String& GetDebugAddress() const = 0;
    virtual void SetPendingRequestBlocked(bool blocked) = 0;

    virtual void LeaveToMainMenu() = 0;
    virtual void LeaveToCredits() = 0;
    virtual void LeaveToCampaign() = 0;
    virtual void LeaveToTutorial() = 0;
    virtual void StartTutorial(int32_t lesson) = 0;
    // Takes the setup over.
    virtual void LeaveToPostGame(GameSetup* setup) = 0;
};
