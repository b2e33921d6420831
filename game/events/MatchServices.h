#pragma once
// What the match's actions reach of the program around the match: the HUD, the input, the menu
// screens and the online peers. The application implements it; each answer may be null, as in a
// headless match.

class GameInput;
class OnlineSystem;
class ScreenManager;
class UiSystem;

class MatchServices
{
public:
    virtual ~MatchServices() = default;

    virtual UiSystem* GetUiSystem() const = 0;
    virtual GameInput* GetGameInput() const = 0;
    virtual ScreenManager* GetScreenManager() const = 0;
    virtual OnlineSystem* GetOnlineSystem() const = 0;
};
