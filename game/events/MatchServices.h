#pragma once
// What the match's actions reach of the program around the match: the HUD, the input and the menu
// screens. The application implements it; a match without one (headless, or in tests) uses
// NullMatchServices.

#include <cstdint>

class GameInput;
class ScreenManager;
class UiSystem;

class MatchServices
{
public:
    virtual ~MatchServices() = default;

    virtual UiSystem* GetUiSystem() const = 0;
    virtual GameInput* GetGameInput() const = 0;
    virtual ScreenManager* GetScreenManager() const = 0;
    // The player's camera input while an action plays: bit 0 edge and key scrolling, bit 1 the
    // view switch. Without a scene and input there is nothing to move.
    virtual void ScrollCamera(uint32_t mask) { (void)mask; }
};

// No HUD, input or screens.
class NullMatchServices final : public MatchServices
{
public:
    static NullMatchServices& Instance()
    {
        static NullMatchServices instance;
        return instance;
    }

    UiSystem* GetUiSystem() const override { return nullptr; }
    GameInput* GetGameInput() const override { return nullptr; }
    ScreenManager* GetScreenManager() const override { return nullptr; }
};
