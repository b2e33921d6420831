#pragma once
// The front-end and over-the-match menu screens. The menu movie is not loaded yet: the manager
// keeps which screen is shown, whether the menus are active and the button-released signal.

#include "Core/Signal.h"
#include "Core/String.h"
#include "Movie/GFxMovieView.h"

#include <cstdint>

enum ScreenId : int32_t
{
    kScreenNone = -1,
    kScreenMainMenu = 1,
    kScreenGameRoom = 2,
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
    kScreenTutorialFail = 21,
};

class ScreenManager
{
public:
    using ButtonListener = SignalListener<const String&>;

    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    void Activate() { m_active = true; }
    void Deactivate() { m_active = false; }
    bool IsActive() const { return m_active; }
    void SwitchScreen(ScreenId screen);
    ScreenId GetCurrentScreen() const { return m_screen; }
    uint32_t GetScreenSwitches() const { return m_switches; }
    // Null while no menu movie is loaded.
    GFxMovieView* GetMovie() const { return nullptr; }
    bool HasMovie() const { return GetMovie() != nullptr; }
    // The menu movie is not built yet: asking for it reports it loaded at once.
    void LoadMenuMovie() { m_movieLoaded = true; }
    bool IsMovieLoaded() const { return m_movieLoaded; }
    void CreateScreens() { m_screensCreated = true; }
    bool AreScreensCreated() const { return m_screensCreated; }
    void Update(float seconds) { (void)seconds; }
    void Display() {}

    void ConnectReleased(const ButtonListener& listener) { m_released.Connect(listener); }
    void DisconnectReleased(const ButtonListener& listener) { m_released.Disconnect(listener); }
    // Called by the menu movie when a button is released.
    void OnButtonReleased(const String& clip) { m_released.Emit(clip); }

private:
    bool m_active = false;
    bool m_movieLoaded = false;
    bool m_screensCreated = false;
    ScreenId m_screen = kScreenNone;
    uint32_t m_switches = 0;
    Signal<const String&> m_released;
};

// Kind 0: the large dialog with the text and no buttons. Nothing happens without a movie.
void ShowDialog(GFxMovieView* movie, int32_t kind, const String& text);
void HideLargeDialog(GFxMovieView* movie);
