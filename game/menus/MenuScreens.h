#pragma once
// The screens a match needs before the front end exists: the pause menu, the results, the
// watch-on-or-leave screen of an eliminated player and the empty screen; and the factory that puts
// them in the screen manager's slots.

#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "ui/ScreenManager.h"

#include <cstdint>

class Game;
class MatchController;
class MenuView;

// Shared by the screens: the game's parts they use.
class MenuScreen : public Screen
{
public:
    explicit MenuScreen(Game& game) : m_game(game) {}

protected:
    using ButtonListener = ScreenManager::ButtonListener;

    ScreenManager& Screens() const;
    MenuView* Movie() const;
    MatchController* Match() const;
    // Actions 0, 1, 21, 22, 30 and 33 are read as pressed: a held key would act again in the next screen.
    bool IsPressed(uint32_t action) const;
    // Leaves the match for the main menu (and an online match's room while it is still in one).
    void QuitToMainMenu() const;

    Game& m_game;
};

class EmptyScreen final : public MenuScreen
{
public:
    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override {}
    void Update() override {}
};

class PauseScreen final : public MenuScreen
{
public:
    static constexpr int32_t kNoButton = -1;

    explicit PauseScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 0 to 5 by the table of buttons; kNoButton for any other clip.
    static int32_t ButtonIndex(const String& clip);
    int32_t GetDialogState() const { return m_dialogState; }

private:
    // A button whose screen is not in its slot yet is shown unavailable and does nothing.
    bool IsAvailable(int32_t index) const;
    void ShowButtonInfo(int32_t index);
    void AskQuit();
    void Resume();
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    bool m_firstUpdate = true;
    int32_t m_dialogState = 0;
    ButtonListener m_rolledOver;
    ButtonListener m_rolledOut;
    ButtonListener m_released;
};

// The results at the end of a match: placings, then play again or return.
class PostGameFinishedScreen final : public MenuScreen
{
public:
    static constexpr int32_t kStateResults = 7;

    explicit PostGameFinishedScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override {}
    int32_t GetState() const { return m_state; }

private:
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    int32_t m_state = 1;
    ButtonListener m_rolledOver;
    ButtonListener m_rolledOut;
    ButtonListener m_released;
};

// Over the match once the local player is out: the standings so far, then watch on or leave.
class PostGameInProgressScreen final : public MenuScreen
{
public:
    static constexpr int32_t kStateChoice = 3;

    explicit PostGameInProgressScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override {}
    int32_t GetState() const { return m_state; }

private:
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    int32_t m_state = 1;
    ButtonListener m_rolledOver;
    ButtonListener m_rolledOut;
    ButtonListener m_released;
};

// The screens that exist so far; the other slots stay empty.
class MenuScreenFactory final : public ScreenFactory
{
public:
    explicit MenuScreenFactory(Game& game) : m_game(game) {}
    SharedPtr<Screen> CreateScreen(ScreenId id) override;

private:
    Game& m_game;
};
