#pragma once
// The program around a match as its interaction states reach it: the camera scroll at the window's
// edges, the pick under the pointer through the level scene's collision world, the HUD movie's hit
// test and the decorative birds; and the game's settings the debug menu changes.

#include "match/DebugMenuServices.h"
#include "match/InteractionServices.h"

class Game;
class GameInput;
class LevelScene;
class MatchController;
class UiSystem;

class MatchInteraction final : public InteractionServices, public DebugMenuServices
{
public:
    // The interface system and the input may be null (no HUD, no pointer).
    MatchInteraction(Game& game, MatchController& controller, LevelScene& scene, UiSystem* ui, GameInput* input)
        : m_game(game), m_controller(controller), m_scene(scene), m_ui(ui), m_input(input)
    {
    }

    // Hands itself to the controller's interaction states.
    void Attach();

    void ScrollCamera(uint32_t mask) override;
    PickResult PickUnderPointer(int32_t& row, int32_t& column) override;
    bool IsPointerOverHud() const override;
    void PickBird() override;
    DebugMenuServices& GetDebugMenuServices() override { return *this; }

    bool IsDebugMenuAllowed() const override;
    bool IsRemoteLogging() const override;
    void SetRemoteLogging(bool on) override;
    String GetObserverAddress() const override;
    void SetObserverAddress(const String& address) override;
    int32_t GetDebugValue() const override;
    void SetDebugValue(int32_t value) override;

private:
    Game& m_game;
    MatchController& m_controller;
    LevelScene& m_scene;
    UiSystem* m_ui;
    GameInput* m_input;
};
