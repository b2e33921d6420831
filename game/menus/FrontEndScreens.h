#pragma once
// The front end's screens: the splash, the main menu, the credits and the how-to-play pages; the
// main menu installs the room browser and the game room.

#include "Core/OwnedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "menus/GameRoomScreen.h"
#include "menus/MenuScreens.h"
#include "menus/RoomBrowserScreen.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

class GameSetup;
class LocalisedText;
struct ProfileReport;
struct StartupSettingsReport;

// What start-up did with the player's files that he must hear of, one notice each in the language,
// each for a dialog of its own: a profile or settings file kept aside, a language ignored, a chosen
// title dropped. Empty when there is nothing to tell. Paths under HOME are shown from "~".
Vector<WideString> StartupNotices(const LocalisedText& texts, int32_t language, const ProfileReport& profile,
                                  const StartupSettingsReport& settings, bool titleDropped);

class SplashScreen final : public MenuScreen
{
public:
    enum State : int32_t
    {
        kWaitingForKey = 0,
        kCheckingStatistics = 1,
        kNotSignedIn = 2,
        kStartupNotice = 3, // start-up's notice is shown, once, before the statistics
    };

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;
    State GetState() const { return m_state; }
    bool IsReadingInput() const override { return !m_firstFrame && m_state != kCheckingStatistics; }

private:
    void CheckStatistics();
    // The notice of a game not logged on, naming why where that is known.
    WideString NotSignedInText() const;
    void OnButtonReleased(const String& clip);

    bool m_firstFrame = true;
    bool m_pressWaiting = false;
    // Logged on when the not-signed-in notice showed: only a log-on made since closes it.
    bool m_loggedOnAtNotice = false;
    bool m_noticesTaken = false;
    Vector<WideString> m_notices; // those still to be told, the next first
    State m_state = kWaitingForKey;
};

class MainMenuScreen final : public MenuScreen
{
public:
    static constexpr int32_t kNoOption = 10;

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 0 to 8 by the table of buttons; kNoOption for any other clip.
    static int32_t GetOptionIndex(const String& clip);
    bool IsHoldingRequests() const { return m_saveBlock; }

private:
    void ActivateOption(int32_t option);
    void CreateGameRoom();
    void OpenRoomBrowser();
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);
    // Ctrl+V: the invitation code on the clipboard joins its room as a "connect_lobby" start does.
    void JoinPastedInvitation();

    bool m_saveBlock = false;
    bool m_pasteHeld = true;
};

// Holds the room browser's slot until the main menu installs a browser there.
class RoomBrowserEntryScreen final : public MenuScreen
{
public:
    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override {}
    void Update() override;
};

class CreditsScreen final : public MenuScreen
{
public:
    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

private:
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);
};

class HowToPlayScreen final : public MenuScreen
{
public:
    static constexpr int32_t kButtonCount = 17;
    static constexpr int32_t kBackButton = 16;
    static constexpr int32_t kNoButton = -1;

    enum Page : int32_t
    {
        kTabs = 0,
        kGeneral = 1,
        kTileActions = 2,
    };

    using MenuScreen::MenuScreen;
    void Enter() override;
    void Leave() override;
    void Update() override;

    static int32_t ButtonIndex(const String& clip);
    Page GetPage() const { return m_page; }
    int32_t GetSelectedTopic() const { return m_selectedTopic; }
    bool IsButtonSet(int32_t index) const { return m_buttons[index].IsSet(); }

private:
    void ShowButtonInfo(int32_t index);
    void ShowTopic(int32_t index);
    void ShowTopLevel();
    void ShowPage(Page page);
    void GoBack();
    void SetButton(int32_t index, bool set);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    MenuButton m_buttons[kButtonCount];
    Page m_page = kTabs;
    int32_t m_selectedTopic = 2;
};
