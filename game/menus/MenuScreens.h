#pragma once
// The screens a match needs before the front end exists: the pause menu, the results, the
// watch-on-or-leave screen of an eliminated player and the empty screen; and the factory that puts
// them in the screen manager's slots.

#include "Core/Delegate.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "menus/PostGameRanking.h"
#include "ui/ScreenManager.h"

#include <cstdint>

class Game;
class MatchController;
class MenuView;

// The menu cues the screens play (0 "menu_back" ... 10 "menu_select"); tests hand in their own
// player. Returns the one it replaces.
using MenuScreenSoundPlayer = void (*)(int32_t index);
MenuScreenSoundPlayer SetMenuScreenSoundPlayer(MenuScreenSoundPlayer player);
void PlayMenuScreenSound(int32_t index);

// Binds a screen's button handler; every screen binds its handlers through it.
template <typename Kind>
ScreenManager::ButtonListener MakeScreenDelegate(Kind* screen, void (Kind::*handler)(const String&))
{
    return MakeDelegate(screen, handler);
}

// Shared by the screens: the game's parts they use, and the listeners a screen connects at each
// Enter and disconnects at Leave.
class MenuScreen : public Screen
{
public:
    explicit MenuScreen(Game& game) : m_game(game) {}

protected:
    using ButtonListener = ScreenManager::ButtonListener;
    template <typename Kind> using Handler = void (Kind::*)(const String&);

    // Fresh delegates for the handlers given (null: that signal is not listened to), connected.
    template <typename Kind>
    void Listen(Kind* screen, Handler<Kind> rolledOver, Handler<Kind> rolledOut, Handler<Kind> released)
    {
        m_rolledOver = rolledOver != nullptr ? MakeScreenDelegate(screen, rolledOver) : ButtonListener();
        m_rolledOut = rolledOut != nullptr ? MakeScreenDelegate(screen, rolledOut) : ButtonListener();
        m_released = released != nullptr ? MakeScreenDelegate(screen, released) : ButtonListener();
        ConnectListeners();
    }
    // Disconnects exactly what Listen connected; the delegates stay until the next Listen.
    void StopListening();

    ScreenManager& Screens() const;
    MenuView* Movie() const;
    MatchController* Match() const;
    // Actions 0, 1, 21, 22, 30 and 33 are read as pressed: a held key would act again in the next screen.
    bool IsPressed(uint32_t action) const;
    // Leaves the match for the main menu (and an online match's room while it is still in one).
    void QuitToMainMenu() const;
    // The back step to another screen: "menu_back" plays with the switch.
    void GoBackTo(ScreenId id) const;

    Game& m_game;

private:
    void ConnectListeners();

    ButtonListener m_rolledOver;
    ButtonListener m_rolledOut;
    ButtonListener m_released;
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

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 0 to 5 by the table of buttons; kNoButton for any other clip.
    static int32_t ButtonIndex(const String& clip);
    int32_t GetDialogState() const { return m_dialogState; }

private:
    void ShowButtonInfo(int32_t index);
    void AskQuit();
    void Resume();
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    bool m_firstUpdate = true;
    int32_t m_dialogState = 0;
};

// The results at the end of a match: placings, the ranked result's upload and rating change, the
// notices of the progress listeners one after another, then by game mode play again or return
// (online with a countdown to the main menu and the rematch), the campaign story or the campaign.
class PostGameFinishedScreen final : public MenuScreen
{
public:
    enum : int32_t
    {
        kStateUploading = 0,
        kStateNewMaps = 1,
        kStateAchievements = 2,
        kStateTitles = 3,
        kStateAchievementsAgain = 4,
        kStateTitlesAgain = 5,
        kStateUploadFailed = 6,
        kStateResults = 7,
        kStateWaitingForRematch = 8,
        kStateRoomClosed = 9,
    };
    static constexpr float kCountdownSeconds = 16.0f;
    static constexpr float kCountdownLeaveSeconds = 15.25f;

    explicit PostGameFinishedScreen(Game& game);
    ~PostGameFinishedScreen() override;
    void Enter() override;
    void Leave() override;
    // Moves on with the game's frame time.
    void Update() override;
    // One step with the seconds given (the countdown's clock).
    void Step(float seconds);
    int32_t GetState() const { return m_state; }
    bool IsCountingDown() const { return m_countingDown; }
    // Its buttons act only once the notices are over: a press during them is dropped.
    bool IsReadingInput() const override { return m_state >= kStateUploadFailed; }

private:
    void StartNotices();
    void FinishRanking(bool failed);
    void ShowCountdown(int32_t seconds);
    void WaitForRematch();
    void AskRematch();
    // Hands the room to the quick-match queue (or its criteria, when the room is gone).
    void RejoinQueue(MatchController& match);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    int32_t m_state = kStateNewMaps;
    OwnedPtr<PostGameRanking> m_ranking;
    int32_t m_winner = -1;
    int32_t m_localRow = 0;
    bool m_countingDown = false;
    float m_countdownElapsed = 0.0f;
};

// Over the match once the local player is out: the standings so far, the ranked result as the
// results screen submits it and the new-maps notice, then watch on or leave; in a campaign the
// story's results page follows.
class PostGameInProgressScreen final : public MenuScreen
{
public:
    enum : int32_t
    {
        kStateUploading = 0,
        kStateNotices = 1,
        kStateUploadFailed = 2,
        kStateChoice = 3,
    };
    // The new-maps notice of a player who is out names nobody: the match has no winner yet.
    static constexpr int32_t kNobody = -1;

    explicit PostGameInProgressScreen(Game& game);
    ~PostGameInProgressScreen() override;
    void Enter() override;
    void Leave() override;
    void Update() override;
    int32_t GetState() const { return m_state; }

private:
    void WaitForNotices();
    void FinishRanking(bool failed);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    int32_t m_state = kStateNotices;
    OwnedPtr<PostGameRanking> m_ranking;
    int32_t m_localRow = 0;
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
