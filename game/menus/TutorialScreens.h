#pragma once
// The tutorial menu with its ten lesson buttons and the two screens over a running lesson that
// wait for the HUD's information and warning popups.

#include "menus/MenuScreens.h"

#include "Core/Vector.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

constexpr int32_t kTutorialLessonButtons = 10;

// The lesson a button starts.
int32_t TutorialButtonToLevel(int32_t button);
// The highest button available at a tutorial progress (0 to 11).
int32_t TutorialProgressToButton(int32_t progress);

// The menu's frame, its back button and the ten lesson buttons as the progress allows them.
void ShowTutorialMenu(MenuView* view, Vector<MenuButton>& buttons, int32_t progress);

class TutorialScreen final : public MenuScreen
{
public:
    explicit TutorialScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override;

    const MenuButton& GetButton(int32_t index) const { return m_buttons[static_cast<uint32_t>(index)]; }

private:
    // The button index of a lesson clip; -1 for other names.
    static int32_t FindButton(const String& clip);
    void Back();
    void OnButtonReleased(const String& clip);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);

    ButtonListener m_released;
    ButtonListener m_rolledOver;
    ButtonListener m_rolledOut;
    Vector<MenuButton> m_buttons;
};

class TutorialInfoScreen final : public MenuScreen
{
public:
    explicit TutorialInfoScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override {}

private:
    void OnButtonReleased(const String& clip);

    ButtonListener m_released;
};

class TutorialFailScreen final : public MenuScreen
{
public:
    // What plays a one-off interface cue; tests put a recorder in its place.
    using CuePlayer = void (*)(const char* name);
    static CuePlayer SetCuePlayer(CuePlayer player);

    explicit TutorialFailScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override {}

private:
    void OnButtonReleased(const String& clip);

    ButtonListener m_released;
};
