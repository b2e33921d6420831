#pragma once
// The HUD as the level scene sees it: fills the scene's HUD hooks and overlay calls with the
// interface system's bridge, and gives the bridge the scene's tile positions and camera.

#include "ui/HudView.h"
#include "world/LevelSceneHost.h"
#include "world/LevelSceneHud.h"

#include <functional>

class GameInput;
class MenuView;
class LevelScene;
class MatchController;
class UiSystem;

class MatchHud final : public LevelSceneHudHooks, public LevelSceneHud, public HudScene
{
public:
    // The input may be null (no bird modifiers, no pointer forwarding). menuMovie gives the menus'
    // movie the notices show on, or null while there is none.
    MatchHud(UiSystem& ui, MatchController& controller, LevelScene& scene, GameInput* input,
             std::function<MenuView*()> menuMovie = {});
    ~MatchHud() override;
    MatchHud(const MatchHud&) = delete;
    MatchHud& operator=(const MatchHud&) = delete;

    // Installs itself on the scene and the bridge.
    void Attach();

    // LevelSceneHudHooks
    void InitialiseHud() override;
    void UpdateHud() override;
    void HideErrorDialog() override;
    bool AreBirdModifiersHeld() const override;
    void TakeDelayedHudValue(int32_t value) override;
    void RefreshEndTurnButton(bool available) override;

    // LevelSceneHud
    void SetTurnTime(int32_t seconds) override;
    void SetFrameRateVisible(bool visible) override;
    void SetFrameRateText(const String& text) override;
    void UpdateHudMovie(float seconds) override;
    // On the menus' movie, as a dialog without buttons: seen whenever the menus are up.
    void ShowNotificationDialog(const WideString& text) override;
    void HideNotificationDialog() override;

    // HudScene
    Vector3 GetTileWorldPosition(const Tile& tile) const override;
    void ProjectToNormalisedScreen(const Vector3& point, float& x, float& y) const override;
    void RestartDelayedHudValue() override;

private:
    UiSystem& m_ui;
    MatchController& m_controller;
    LevelScene& m_scene;
    GameInput* m_input;
    std::function<MenuView*()> m_menuMovie;
};
