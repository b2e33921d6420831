#pragma once
// The front end's one menu movie and its screens: one screen per id, switched synchronously, the
// movie's button events as four signals, and the few movie operations every screen needs.

#include "Audio/MusicPlayer.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "ui/ButtonEventHandler.h"
#include "ui/MenuView.h"

#include <cstdint>
#include <memory>

class GameInput;
class RenderDevice;
class UiSystem;

enum ScreenId : int32_t
{
    kScreenNone = -1,
    kScreenSplash = 0,
    kScreenMainMenu = 1,
    kScreenGameRoom = 2,
    kScreenRoomBrowser = 3,
    kScreenMyProgress = 4,
    kScreenTitleProgress = 5,
    kScreenTrophyProgress = 6,
    kScreenScoreboards = 7,
    kScreenHowToPlay = 8,
    kScreenSettings = 9,
    kScreenCredits = 10,
    kScreenPostGameInProgress = 11,
    kScreenPostGameFinished = 12,
    kScreenPause = 13,
    kScreenCampaign = 14,
    kScreenCampaignStory = 15,
    kScreenEmpty = 16,
    kScreenTutorialMenu = 17,
    kScreenTutorialInfo = 18,
    kScreenAcceptInvite = 19,
    kScreenCheckingTrophies = 20,
    kScreenTutorialFail = 21,
    kScreenCount = 22,
};

// The menu screens as the match's actions reach them: the post-game screens once a match ends for
// the local player. ScreenManager implements it; a match without menus uses NullMatchScreens.
class MatchScreens
{
public:
    virtual ~MatchScreens() = default;
    virtual void SwitchScreen(ScreenId id) = 0;
    virtual void Activate() = 0;
};

// Switches to nothing.
class NullMatchScreens final : public MatchScreens
{
public:
    static NullMatchScreens& Instance()
    {
        static NullMatchScreens instance;
        return instance;
    }

    void SwitchScreen(ScreenId) override {}
    void Activate() override {}
};

// The look of one menu option.
enum MenuHighlightState : int32_t
{
    kHighlightNotSetNotHighlighted = 0,
    kHighlightNotSetHighlighted = 1,
    kHighlightSetNotHighlighted = 2,
    kHighlightSetHighlighted = 3,
    kHighlightUnavailableNotHighlighted = 4,
    kHighlightUnavailableHighlighted = 5,
    kHighlightUnavailableNotSelectable = 6,
};

// One menu screen: it sets its frame and connects to the button signals in Enter, disconnects in
// Leave and reads input in Update.
class Screen
{
public:
    virtual ~Screen() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual void Update() = 0;
    // False while the screen would let a key or click pass unread (a script waits for it).
    virtual bool IsReadingInput() const { return true; }
};

// Makes the screen of one slot; the menus, which know the screens, fill it in. A null screen leaves
// the slot empty.
class ScreenFactory
{
public:
    virtual ~ScreenFactory() = default;
    virtual SharedPtr<Screen> CreateScreen(ScreenId id) = 0;
};

class ScreenManager : public MatchScreens
{
public:
    using ButtonListener = SignalListener<const String&>;
    using MenuSoundPlayer = void (*)(int32_t index);

    static constexpr int32_t kForwardSound = 1;
    static constexpr uint32_t kLeftButtonAction = 37;
    static constexpr uint32_t kBackAction = 1;

    // Without services (tests): no movie, no cursor, no sounds beyond the player given.
    ScreenManager();
    ScreenManager(UiSystem* ui, GameInput* input, RenderDevice* device);
    ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // 1 when the back buffer is wider than 1.4 : 1 (strictly).
    static int32_t ComputeWidescreen(uint32_t width, uint32_t height);

    bool LoadMenuMovie();
    bool HasMovie() const { return m_view != nullptr; }
    // True without a user-interface system: there is nothing to wait for.
    bool IsMovieLoaded() const;
    // Never null: without a menu movie every call is taken and nothing shows.
    MenuView* GetMovie() const;
    // A view that stands in for the menu movie (tests).
    void UseMovieView(std::unique_ptr<MenuView> view);
    // After a display-mode change.
    void RefreshAspect();
    int32_t GetWidescreen() const { return m_widescreen; }

    void SetScreenFactory(ScreenFactory* factory) { m_factory = factory; }
    // Builds the screens, the menu music and the button handler, then enters the splash screen.
    void CreateScreens();
    // All of CreateScreens but the splash: for a run that goes straight into a match.
    void BuildScreens();
    void SetScreen(ScreenId id, const SharedPtr<Screen>& screen);
    Screen* GetScreen(ScreenId id) const;
    // The old screen's Leave and the new one's Enter have run when it returns. A switch to an empty
    // slot is reported and changes nothing.
    void SwitchScreen(ScreenId id) override;
    ScreenId GetCurrentScreen() const { return m_current; }
    uint32_t GetScreenSwitches() const { return m_switches; }
    void SetPendingMenuSound(int32_t index) { m_pendingSound = index; }
    int32_t GetPendingMenuSound() const { return m_pendingSound; }
    MenuMusic& GetMenuMusic() { return *m_music; }
    // Plays the menu sounds; the cue player by default.
    void SetMenuSoundPlayer(MenuSoundPlayer player);

    void Update(float seconds);
    void Display();

    void Activate() override;
    void Deactivate();
    bool IsActive() const { return m_active; }

    void ConnectRolledOver(ButtonListener listener) { m_rolledOver.Connect(listener); }
    void DisconnectRolledOver(ButtonListener listener) { m_rolledOver.Disconnect(listener); }
    void ConnectRolledOut(ButtonListener listener) { m_rolledOut.Connect(listener); }
    void DisconnectRolledOut(ButtonListener listener) { m_rolledOut.Disconnect(listener); }
    void ConnectReleased(ButtonListener listener) { m_released.Connect(listener); }
    void DisconnectReleased(ButtonListener listener) { m_released.Disconnect(listener); }
    void ConnectPressed(ButtonListener listener) { m_pressed.Connect(listener); }
    void DisconnectPressed(ButtonListener listener) { m_pressed.Disconnect(listener); }
    // What the movie's button handler does with a button command, for callers without a movie.
    void OnButtonCommand(const char* command, const String& clip);
    void OnButtonReleased(const String& clip) { OnButtonCommand("ButtonReleased", clip); }
    bool IsButtonHeld(const String& clip) const;

    void SetOptionHighlight(const char* clip, MenuHighlightState state);

private:
    void PlaySound(int32_t index) const;

    UiSystem* m_ui = nullptr;
    GameInput* m_input = nullptr;
    RenderDevice* m_device = nullptr;
    ScreenFactory* m_factory = nullptr;
    MenuSoundPlayer m_soundPlayer;
    bool m_active = false;
    Vector<SharedPtr<Screen>> m_screens;
    ScreenId m_current = kScreenSplash;
    uint32_t m_switches = 0;
    SharedPtr<GFxMovieView> m_movie;
    std::unique_ptr<MenuView> m_view;
    std::unique_ptr<MenuMusic> m_music;
    ButtonSignal m_rolledOver;
    ButtonSignal m_rolledOut;
    ButtonSignal m_released;
    ButtonSignal m_pressed;
    SharedPtr<ButtonEventHandler> m_handler;
    int32_t m_widescreen = 0;
    uint32_t m_savedCursor = 0;
    int32_t m_pendingSound = kForwardSound;
};
