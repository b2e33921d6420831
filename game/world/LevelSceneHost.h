#pragma once
// What the level scene needs of the layers above it: the HUD (the interface system), the match
// state the event queue and the controller's turn flow answer, and the game's drawing state. The
// world may not reach those folders, so the owner of the match fills these in; the defaults are the
// null forms the headless runner and the tests use.

#include "Core/Colour.h"
#include "Core/Vector3.h"
#include "world/MoveArrow.h"

#include <cstdint>

class MatchSession;
class PostEffect;
class RenderDevice;
class RenderTarget;

class LevelSceneHudHooks
{
public:
    virtual ~LevelSceneHudHooks() = default;
    virtual void InitialiseHud() {}
    virtual void UpdateHud() {}
    virtual void HideErrorDialog() {}
    // Both bird modifier actions (72 and 73) held: shells and carriers then burst the birds they touch.
    virtual bool AreBirdModifiersHeld() const { return false; }
    // The HUD hook that takes a released delayed value (it does nothing with it).
    virtual void TakeDelayedHudValue(int32_t value) { static_cast<void>(value); }
    // The end-turn button's available flag, refreshed on the HUD movie.
    virtual void RefreshEndTurnButton(bool available) { static_cast<void>(available); }

    // The parts of the end-turn rule that live above the world.
    virtual bool IsCurrentPlayerIdle() const { return false; }
    virtual bool IsEndTurnAllowed() const { return false; }
    virtual int32_t GetSubState() const { return 0; }
    virtual bool GetComputerTurnFlag() const { return true; }
};

class LevelSceneDisplay
{
public:
    virtual ~LevelSceneDisplay() = default;
    // The debug menu's theme override: 0 none, 1 to 3 force themes 0 to 2.
    virtual int32_t GetThemeOverride() const { return 0; }
    // The target the world is drawn into before the post effect or the antialiased copy; null
    // draws straight into the back buffer.
    virtual RenderTarget* GetSceneTarget() { return nullptr; }
    virtual PostEffect* GetPostEffect() { return nullptr; }
    virtual Colour GetClearColour() const { return Colour(0.0f, 0.0f, 0.0f, 1.0f); }
    // 2 two samples, 0 none; the game re-creates its scene target on a change.
    virtual void SetMultisampleType(int32_t type) { static_cast<void>(type); }
    virtual void SetFogColour(const Vector3& colour) { static_cast<void>(colour); }
    // The device the debug lines' geometry is made for; null makes it without one.
    virtual RenderDevice* GetRenderDevice() { return nullptr; }
    // The game's arrow geometry and its plain and red materials; none draws no arrow.
    virtual ArrowResources GetArrowResources() const { return ArrowResources(); }
    // Draws the match's open debug menu over the board, each frame while one is open.
    virtual void DrawDebugMenu(MatchSession& session) { static_cast<void>(session); }
    // The debug menu's computer-opponent timing line: true while it is switched on, with the current
    // player's last planning time and the search depth.
    virtual bool GetAiTiming(float& planningSeconds, int32_t& searchDepth) const
    {
        static_cast<void>(planningSeconds);
        static_cast<void>(searchDepth);
        return false;
    }
};
