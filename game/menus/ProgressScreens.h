#pragma once
// The player's progress: the hub (titles, trophies, scoreboards), the rank titles with the one
// shown beside the name, the twelve trophies, and the trophies check that closes the tutorial.

#include "menus/MenuScreens.h"

#include "Core/Vector.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

class MyProgressScreen final : public MenuScreen
{
public:
    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 0 titles, 1 trophies, 2 scoreboards, 3 back; -1 for any other clip.
    static int32_t ButtonIndex(const String& clip);

private:
    void Back();
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);
};

class TitleProgressScreen final : public MenuScreen
{
public:
    static constexpr int32_t kTitleCount = 25;
    static constexpr int32_t kNoTitle = 26;

    explicit TitleProgressScreen(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override;

    // The title id of a title button's clip; -1 for any other clip.
    static int32_t TitleOfClip(const String& clip);
    int32_t GetShownTitle() const { return m_shownTitle; }
    const MenuButton& GetButton(int32_t title) const { return m_buttons[static_cast<uint32_t>(title)]; }
    // A changed choice is being written; the screen goes back once the save has ended.
    bool IsSavingChoice() const { return m_savingChoice; }

private:
    void Back();
    bool SaveChoice();
    void ShowRequirement(int32_t title);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    Vector<MenuButton> m_buttons;
    int32_t m_shownTitle = kNoTitle;
    // The title in the file: the choice at Enter, then each one saved.
    int32_t m_savedTitle = kNoTitle;
    bool m_savingChoice = false;
};

class TrophyProgressScreen final : public MenuScreen
{
public:
    static constexpr int32_t kTrophyCount = 12;
    static constexpr int32_t kLockedIconFrame = 13;

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    // "btnAchievement" or "iconAchievement" and the id as two digits.
    static String TrophyClip(const char* prefix, int32_t id);

private:
    void OnButtonRolledOver(const String& clip);
    void OnButtonReleased(const String& clip);
};

// Over the board after the last lesson: the title and achievement notices of the win, one set after
// the other, then the campaign. The busy dialog shows only while achievements are being stored.
class CheckingTrophiesScreen final : public MenuScreen
{
public:
    enum : int32_t
    {
        kStateWaitingForStore = 0,
        kStateTitles = 1,
        kStateAchievements = 2,
        kStateTitlesAgain = 3,
        kStateLeft = 4,
    };

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override {}
    void Update() override;
    int32_t GetState() const { return m_state; }

private:
    int32_t m_state = kStateWaitingForStore;
    int32_t m_winner = -1;
};
