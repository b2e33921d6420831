/*
 * Runs the splash, main menu, credits and how-to-play screens, and words the start-up notices.
 * Enter picks a movie frame and, except on the room browser's placeholder, attaches button
 * handlers that Leave detaches; Update polls the keys. The splash waits for the save manager,
 * tells the notices one by one, then checks the statistics result before a press opens the main
 * menu. The main menu and how-to-play turn clip names into table indices, and those indices decide
 * which screen, text or topic follows, so table order matters throughout.
 */
#include "menus/FrontEndScreens.h"

#include "Core/WideString.h"
#include "Input/InputManager.h"
#include "Input/InputPlatform.h"
#include "Platform/InvitationCode.h"
#include "Platform/PlatformServices.h"
#include "Render/Window.h"
#include "app/Game.h"
#include "app/StartupSettings.h"
#include "lobby/LogOnNotice.h"
#include "online/GameSetup.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/TextKeys.h"
#include "ui/UiSystem.h"
#include "ui/UiTranslator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kAcceptAction = 0;
constexpr uint32_t kBackKeyAction = 1;
constexpr uint32_t kSkipAction = 33;
constexpr uint32_t kClickAction = 37;
constexpr int32_t kBackSound = 0;
constexpr int32_t kSetOptionSound = 2;
constexpr int32_t kMenuSelectSound = 10;
// Goes into the player's seat when no title has been selected.
constexpr int32_t kNoTitle = 26;
constexpr int32_t kLocalHumanSlot = 1;
constexpr int32_t kBarButtons = 5;

// The clip is the name button events report; info is the text key shown while the pointer is over
// it.
struct MainOption
{
    const char* clip;
    const char* info;
};
// The position is the option number. kMainTargets runs parallel to this table, and ActivateOption
// treats 1, 2 and 8 by number, so an entry can't be moved or inserted here alone.
const MainOption kMainOptions[] = {
    {"btnSinglePlayer", "Desc_Campaign"}, {"btnCreateGame", "Desc_CreateGame"}, {"btnJoinGame", "Desc_JoinGame"},
    {"btnTutorial", "Desc_Tutorial"},     {"btnMyProgress", "Desc_Progress"},   {"btnHowToPlay", "Desc_Help"},
    {"btnSettings", "Desc_Settings"},     {"btnCredits", "Desc_Credits"},       {"btnExitGame", "Desc_Quit"},
};
// The screens options 0 to 7 lead to (1 and 2 install theirs first); 8 quits.
const ScreenId kMainTargets[] = {kScreenCampaign,   kScreenGameRoom,   kScreenRoomBrowser, kScreenTutorialMenu,
                                 kScreenMyProgress, kScreenHowToPlay,  kScreenSettings,    kScreenCredits};

// The name is matched against button events, while the clip is the full path used to address the
// button in the movie. Frame and text are null for the two tabs and the back button, which have no
// topic to show.
struct HowToPlayButton
{
    const char* name;
    const char* clip;
    const char* info;
    const char* frame;
    const char* text;
};
// Order is fixed by the index constants: 0 and 1 are the tabs, 2 to 8 the general topics, 9 to 15
// the tile action topics, and 16 is kBackButton. A new topic shifts those constants and
// kButtonCount.
const HowToPlayButton kHowToPlay[HowToPlayScreen::kButtonCount] = {
    {"btnGeneral", "btnGeneral", "Desc_GeneralInfo", nullptr, nullptr},
    {"btnTileActions", "btnTileActions", "Desc_TileOptions", nullptr, nullptr},
    {"btnOverview", "frmGeneral.btnOverview", "Desc_HowIntroduction", "Overview",
     "Label_HowToPlayBackgroundInformation"},
    {"btnControls", "frmGeneral.btnControls", "Desc_HowControls", "Controls", "Desc_Controls"},
    {"btnVictoryConditions", "frmGeneral.btnVictoryConditions", "Desc_HowVictoryconditions", "VictoryConditions",
     "Desc_VictoryConditions"},
    {"btnBuildingCapturing", "frmGeneral.btnBuildingCapturing", "Desc_HowBuildingCapturing", "BuildingCapturing",
     "Desc_BuildingCapturing"},
    {"btnSupport", "frmGeneral.btnSupport", "Desc_HowSupportingfunds", "Support", "Desc_SupportingFunds"},
    {"btnChainReaction", "frmGeneral.btnChainReaction", "Desc_HowChainReaction", "ChainReaction",
     "Desc_ChainReaction"},
    {"btnBonus", "frmGeneral.btnBonus", "Desc_HowEliminationBonus", "Bonus", "Desc_EliminationBonus"},
    {"btnHarvester", "frmTileActions.btnHarvester", "Desc_HowHarvester", "Harvester", "Desc_Harvester"},
    {"btnPowerHarvest", "frmTileActions.btnPowerHarvest", "Desc_HowSelfDestruct", "PowerHarvest",
     "Desc_PowerHarvest"},
    {"btnCannon", "frmTileActions.btnCannon", "Desc_HowCannon", "Cannon", "Desc_Cannon"},
    {"btnAmmo", "frmTileActions.btnAmmo", "Desc_HowAmmo", "Ammo", "Desc_Ammo"},
    {"btnBarrack", "frmTileActions.btnBarrack", "Desc_HowArmory", "Barrack", "Desc_Barrack"},
    {"btnUnit", "frmTileActions.btnUnit", "Desc_HowWalker", "Unit", "Desc_Unit"},
    {"btnAirship", "frmTileActions.btnAirship", "Desc_HowCarrier", "Airship", "Desc_Airship"},
    {"btnCircle", "", "Desc_Back", nullptr, nullptr},
};
constexpr int32_t kFirstGeneralTopic = 2;
constexpr int32_t kFirstTileTopic = 9;
constexpr int32_t kLastTopic = 15;

WideString Text(const char* text)
{
    return Utf8ToWide(String(text));
}

bool Named(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

// Info-bar button 0 (back) alone, or none.
void ShowBackOnly(MenuView* view, bool back)
{
    for (int32_t i = 0; i < kBarButtons; ++i)
    {
        SetInfoBarButton(view, i, back && i == 0 ? 1 : 2);
    }
}

SaveManager* Saves()
{
    return SaveManager::Instance();
}

// A path as the player knows it: under HOME from "~".
WideString ShownPath(const String& path)
{
    const char* home = std::getenv("HOME");
    std::string text = path.Text();
    // The slash at the end keeps a sibling folder from matching: with HOME "/home/user",
    // "/home/user/saves/a" becomes "~/saves/a" but "/home/user2/a" stays whole. An unset or empty
    // HOME, or "/" itself, gives a prefix of at most two characters and the path is left alone.
    const std::string prefix = home != nullptr ? std::string(home) + "/" : std::string();
    if (prefix.size() > 2 && text.rfind(prefix, 0) == 0)
    {
        text = "~/" + text.substr(prefix.size());
    }
    return Utf8ToWide(String(text.c_str()));
}
} // namespace

// Gives at most three notices in a fixed order: one for the profile, whose kind allows a single
// case, then the settings, then the dropped title. The splash shows them in this order.
Vector<WideString> StartupNotices(const LocalisedText& texts, int32_t language, const ProfileReport& profile,
                                  const StartupSettingsReport& settings, bool titleDropped)
{
    Vector<WideString> notices;
    // Looks the label up with its replacements filled in and appends the result to the notices.
    const auto add = [&](const char* label, const ReplacementList& replacements)
    {
        const WideString text = texts.GetText(String(label), replacements, language);
        // Without the tables the label itself: something is said all the same.
        notices.PushBack(text.IsEmpty() ? Utf8ToWide(String(label)) : text);
    };
    ReplacementList replacements;
    switch (profile.kind)
    {
    case ProfileReport::kDamagedIdKept:
        replacements.PushBack(LocalisedReplacement(String("Replace_Path"), ShownPath(profile.aside)));
        add("Label_NoticeProfileKeptId", replacements);
        break;
    case ProfileReport::kDamagedNewId:
    {
        // Beside the new profile: its name says where, the earlier progress's folder takes the room.
        const char* slash = std::strrchr(profile.aside.Text(), '/');
        // Keeps what follows the last slash, so "/data/old/profile.bak" is told as "profile.bak";
        // a name without a slash is used whole.
        const String name(slash != nullptr ? slash + 1 : profile.aside.Text());
        replacements.PushBack(LocalisedReplacement(String("Replace_Path"), Utf8ToWide(name)));
        replacements.PushBack(LocalisedReplacement(String("Replace_Folder"), ShownPath(profile.earlierData)));
        add("Label_NoticeProfileNewId", replacements);
        break;
    }
    case ProfileReport::kLanguageIgnored:
        replacements.PushBack(LocalisedReplacement(String("Replace_Language"), Utf8ToWide(profile.language)));
        add("Label_NoticeLanguageIgnored", replacements);
        break;
    case ProfileReport::kNone:
        break;
    }
    if (settings.damaged)
    {
        ReplacementList path;
        path.PushBack(LocalisedReplacement(String("Replace_Path"), ShownPath(settings.path)));
        // The path is told in both cases; the label says whether the damaged file was moved aside.
        add(settings.movedAside ? "Label_NoticeSettingsKept" : "Label_NoticeSettingsNotMoved", path);
    }
    if (titleDropped)
    {
        add("Label_NoticeTitleDropped", NoReplacements());
    }
    return notices;
}

// Splash.

void SplashScreen::Enter()
{
    SetScreenFrame(Movie(), String("Splash"));
    Listen<SplashScreen>(this, nullptr, nullptr, &SplashScreen::OnButtonReleased);
    // Set on entry so that Update starts polling CheckStatistics. Without a save manager nothing
    // is loaded and the checks go straight on.
    m_state = kCheckingStatistics;
    if (SaveManager* saves = Saves())
    {
        saves->LoadPlayerProgress();
    }
}

void SplashScreen::Leave()
{
    StopListening();
}

void SplashScreen::Update()
{
    // The first update only clears the flag: presses seen in that frame are dropped and no check
    // runs yet.
    if (m_firstFrame)
    {
        m_firstFrame = false;
        return;
    }
    // Presses only: the key that skipped the intro may still be held.
    const bool pressed = IsPressed(kAcceptAction) || IsPressed(kSkipAction) || IsPressed(kClickAction);
    switch (m_state)
    {
    case kWaitingForKey:
        if (pressed || m_pressWaiting)
        {
            // Reached by a press now or by one kept from the checks, so an early press does not
            // have to be repeated.
            Screens().SwitchScreen(kScreenMainMenu);
        }
        break;
    case kCheckingStatistics:
        // The splash shows while the progress loads: a player presses as soon as it does, and that
        // press is kept until the checks have passed.
        m_pressWaiting = m_pressWaiting || pressed;
        CheckStatistics();
        break;
    case kNotSignedIn:
        // A service found meanwhile: the notice no longer holds.
        if (!m_loggedOnAtNotice && m_game.GetLogOnProblem() == LogOnProblem::None &&
            GetPlatformServices().BLoggedOn())
        {
            HideLargeDialog(Movie());
            m_state = kWaitingForKey;
        }
        break;
    case kStartupNotice:
        // Key presses do nothing here; the notice is closed by "btnRight" in OnButtonReleased.
        break;
    }
}

// Called on each update while the state is kCheckingStatistics. It may return without changing the
// state, which means it is tried again next frame. The order is save manager idle, then notices,
// then the statistics result.
void SplashScreen::CheckStatistics()
{
    // Also puts off the question whether a title was dropped until the save manager has finished
    // its work.
    if (SaveManager* saves = Saves(); saves != nullptr && saves->IsBusy())
    {
        return;
    }
    // The files start-up kept aside or mended are told before anything else, each once.
    if (!m_noticesTaken)
    {
        // Closing a notice leads back to this method, so without the flag the same list would be
        // built and shown again without end. It is set even if there is no UI to take texts from,
        // and then no notice is told.
        m_noticesTaken = true;
        const UiSystem* ui = m_game.GetUiSystem();
        SaveManager* saves = Saves();
        if (ui != nullptr)
        {
            m_notices = StartupNotices(ui->GetLocalisedText(), LocalisedText::kCurrentLanguage, GetProfileReport(),
                                       GetStartupSettingsReport(), saves != nullptr && saves->WasTitleDropped());
        }
    }
    if (!m_notices.IsEmpty())
    {
        // Takes one notice off the front for this dialog. With two waiting, the first is shown,
        // "btnRight" returns to the checks, the second is shown, and the next pass goes on to the
        // statistics.
        WideString shown(u"$");
        shown.Append(m_notices[0]);
        m_notices.Erase(m_notices.begin());
        m_pressWaiting = false; // as for the not-signed-in notice: a press before it is no answer
        m_state = kStartupNotice;
        ShowDialog(Movie(), 0, shown);
        return;
    }
    // 0 lets the player on, 1 and 2 bring up the notice, and another value leaves the state as it
    // is, so the result is asked for again next frame.
    const int32_t result = m_game.GetStatsResult();
    if (result == 0)
    {
        m_state = kWaitingForKey;
    }
    else if (result == 1 || result == 2)
    {
        // The notice asks for its own button; a press made before it showed is not an answer.
        m_pressWaiting = false;
        m_state = kNotSignedIn;
        // Remembered so that Update can tell a log-on made since from one that was already there.
        m_loggedOnAtNotice = GetPlatformServices().BLoggedOn();
        ShowDialog(Movie(), 0, NotSignedInText());
    }
}

// Names the service address if the service was unreachable and a translator is at hand; otherwise
// the plain label for the problem serves.
WideString SplashScreen::NotSignedInText() const
{
    const LogOnProblem problem = m_game.GetLogOnProblem();
    const char* label = LogOnNoticeLabel(problem);
    const UiSystem* ui = m_game.GetUi();
    const UiTranslator* translator = ui != nullptr ? ui->GetTranslatorAgain() : nullptr;
    if (problem == LogOnProblem::Unreachable && translator != nullptr)
    {
        return LabelLobbyUnreachable(*translator, Utf8ToWide(m_game.GetServiceAddress()));
    }
    return Text(label);
}

// The same button closes both kinds of notice, but they lead on differently: after the log-on
// notice a press opens the menu, while after a start-up notice the checks resume, as more notices
// or the statistics may follow.
void SplashScreen::OnButtonReleased(const String& clip)
{
    if (m_state == kNotSignedIn && Named(clip, "btnRight"))
    {
        HideLargeDialog(Movie());
        m_state = kWaitingForKey;
    }
    else if (m_state == kStartupNotice && Named(clip, "btnRight"))
    {
        HideLargeDialog(Movie());
        m_state = kCheckingStatistics;
    }
}

// Main menu.

int32_t MainMenuScreen::GetOptionIndex(const String& clip)
{
    // The limit is the length of kMainOptions and has to follow it.
    for (int32_t i = 0; i < 9; ++i)
    {
        if (Named(clip, kMainOptions[i].clip))
        {
            return i;
        }
    }
    // Lies outside the tables, so callers compare with it before using the index.
    return kNoOption;
}

void MainMenuScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("MainMenu"));
    for (const MainOption& option : kMainOptions)
    {
        Screens().SetOptionHighlight(option.clip, kHighlightNotSetNotHighlighted);
    }
    ShowBackOnly(view, false);
    const std::u16string name = u"$" + std::u16string(m_game.GetPlayerName().Text());
    view->SetVariable("txtPlayerID.text", GFxValue(name.c_str()));
    SaveManager* saves = Saves();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    if (progress != nullptr && progress->HasTitleSelected())
    {
        // With no title selected the movie's own text stays.
        view->SetVariable("txtTitle.text", GFxValue(GetRankTitleKey(progress->GetSelectedTitle()).Text()));
    }
    // Entering while no save runs also lets go of a block another screen left.
    m_saveBlock = saves != nullptr && saves->IsSaving();
    m_game.SetPendingRequestBlocked(m_saveBlock);
    SetInfoText(view, Text("$"));
    m_pasteHeld = true;
    Listen(this, &MainMenuScreen::OnButtonRolledOver, &MainMenuScreen::OnButtonRolledOut,
           &MainMenuScreen::OnButtonReleased);
    SetInfoTextLayout(view, false);
}

void MainMenuScreen::Leave()
{
    StopListening();
}

void MainMenuScreen::Update()
{
    // The block set in Enter is lifted once, when the save has ended or the save manager is gone;
    // clearing the flag keeps later frames from lifting it again.
    if (m_saveBlock && (Saves() == nullptr || !Saves()->IsSaving()))
    {
        m_game.SetPendingRequestBlocked(false);
        m_saveBlock = false;
    }
    if (IsPressed(kBackKeyAction))
    {
        m_game.RequestQuit();
    }
    // Virtual keys: Ctrl (either) and V. Keys held as the menu opens count only once let go.
    InputManager* input = InputManager::Instance();
    InputPlatform* keys = input != nullptr ? &input->GetPlatform() : nullptr;
    const bool paste = keys != nullptr && (keys->IsKeyHeld(0x11) || keys->IsKeyHeld(0xA2) || keys->IsKeyHeld(0xA3)) &&
                       keys->IsKeyHeld('V');
    // Acts on the change from not held to held. With Ctrl+V down in frames 2 to 5 the code is read
    // in frame 2 only, and again after the keys have been let go and pressed anew.
    if (paste && !m_pasteHeld)
    {
        JoinPastedInvitation();
    }
    m_pasteHeld = paste;
}

void MainMenuScreen::JoinPastedInvitation()
{
    const String text = GetClipboardText();
    uint64_t lobby = 0;
    uint64_t secret = 0;
    // Text that is no invitation code only changes the info line; the menu stays and nothing is
    // joined. The length is passed along, so the parser gets the whole clipboard text.
    if (!ParseInvitationCode(std::string(text.Text(), text.Length()), lobby, secret))
    {
        SetInfoText(Movie(), Text("Label_NoInvitationCode"));
        return;
    }
    std::fprintf(stderr, "vellmoor: joining the room of the pasted invitation code\n");
    m_game.OnLobbyJoinRequested(lobby, secret);
}

// Expects 0 to 8, not kNoOption. Quit returns first because kMainTargets has no entry for 8. For 1
// and 2 the new screen must be in its slot before the switch, or the switch would go to whatever
// the slot held before.
void MainMenuScreen::ActivateOption(int32_t option)
{
    if (option == 8)
    {
        m_game.RequestQuit();
        return;
    }
    if (option == 1)
    {
        CreateGameRoom();
    }
    else if (option == 2)
    {
        OpenRoomBrowser();
    }
    Screens().SwitchScreen(kMainTargets[option]);
}

// Builds a fresh setup on each call, with the local player in slot 0 and his name and title taken
// from the game and the saved progress, so no choices from an earlier room carry over.
void MainMenuScreen::CreateGameRoom()
{
    SaveManager* saves = Saves();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    const int32_t title = progress != nullptr && progress->HasTitleSelected() ? progress->GetSelectedTitle() : kNoTitle;
    SharedPtr<GameSetupSlot> seat = CreateOccupiedSlot(0, 0, m_game.GetPlayerName(), title);
    // Marks the seat as a local human before it goes into the setup.
    seat->SetKind(kLocalHumanSlot);
    auto* setup = new GameSetup();
    setup->SetSlot(0, seat);
    auto* room = new GameRoomScreen(m_game);
    SharedPtr<Screen> held(room);
    // The setup is handed over as a raw pointer and is not touched here afterwards.
    room->Init(m_game, setup, true, 0, false, true);
    Screens().SetScreen(kScreenGameRoom, held);
}

// A new browser replaces what was in the slot, the first time the placeholder that only shows the
// frame.
void MainMenuScreen::OpenRoomBrowser()
{
    auto* browser = new RoomBrowserScreen(m_game);
    SharedPtr<Screen> held(browser);
    browser->Init(m_game);
    Screens().SetScreen(kScreenRoomBrowser, held);
}

void MainMenuScreen::OnButtonRolledOver(const String& clip)
{
    const int32_t option = GetOptionIndex(clip);
    if (option != kNoOption)
    {
        SetInfoText(Movie(), Text(kMainOptions[option].info));
    }
}

void MainMenuScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Text("$"));
}

void MainMenuScreen::OnButtonReleased(const String& clip)
{
    const int32_t option = GetOptionIndex(clip);
    if (option != kNoOption)
    {
        ActivateOption(option);
    }
}

// The room browser's place.

void RoomBrowserEntryScreen::Enter()
{
    // No button handlers are attached, which is why Leave has nothing to stop.
    SetScreenFrame(Movie(), String("RoomBrowser"));
}

void RoomBrowserEntryScreen::Update()
{
    if (IsPressed(kBackKeyAction))
    {
        Screens().SwitchScreen(kScreenMainMenu);
    }
}

// Credits.

void CreditsScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("Credits"));
    SetInfoTextLayout(view, false);
    ShowBackOnly(view, true);
    SetInfoText(view, Text("$"));
    Listen(this, &CreditsScreen::OnButtonRolledOver, &CreditsScreen::OnButtonRolledOut,
           &CreditsScreen::OnButtonReleased);
}

void CreditsScreen::Leave()
{
    StopListening();
}

void CreditsScreen::Update()
{
    // The back key and the "btnCircle" button take the same way out.
    if (IsPressed(kBackKeyAction))
    {
        GoBackTo(kScreenMainMenu);
    }
}

void CreditsScreen::OnButtonRolledOver(const String& clip)
{
    if (Named(clip, "btnCircle"))
    {
        SetInfoText(Movie(), Text("Desc_Back"));
    }
}

void CreditsScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Text("$"));
}

void CreditsScreen::OnButtonReleased(const String& clip)
{
    if (Named(clip, "btnCircle"))
    {
        GoBackTo(kScreenMainMenu);
    }
}

// How to play.

int32_t HowToPlayScreen::ButtonIndex(const String& clip)
{
    // Compares with the short name, as events carry "btnOverview" and not the path
    // "frmGeneral.btnOverview". The names in the table must therefore differ even between the two
    // pages.
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        if (Named(clip, kHowToPlay[i].name))
        {
            return i;
        }
    }
    return kNoButton;
}

void HowToPlayScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("HowToPlay"));
    for (int32_t i = 0; i < kButtonCount; ++i)
    {
        // Made anew on each visit, so no button stays set from the last one.
        m_buttons[i] = MenuButton::MenuButtonFrom(String(kHowToPlay[i].clip), false, false, true);
    }
    m_buttons[0].SetMarked(true);
    SetButton(0, false);
    ShowBackOnly(view, true);
    SetInfoText(view, Text("$"));
    Listen(this, &HowToPlayScreen::OnButtonRolledOver, &HowToPlayScreen::OnButtonRolledOut,
           &HowToPlayScreen::OnButtonReleased);
    // Every way out of a page passes the tabs, so the page is the tabs here.
    ShowTopLevel();
}

void HowToPlayScreen::Leave()
{
    StopListening();
}

void HowToPlayScreen::Update()
{
    if (IsPressed(kBackKeyAction))
    {
        GoBack();
    }
}

// Records whether a button is set and moves its clip to the matching frame. The label is read
// after the flag changes, so that it can follow the new state. The back button has an empty clip
// path in the table, hence no clip to move. The index must lie within the table, since it is not
// checked.
void HowToPlayScreen::SetButton(int32_t index, bool set)
{
    m_buttons[index].SetSet(set);
    if (index != kBackButton)
    {
        const std::string method = std::string(m_buttons[index].GetName().Text()) + ".gotoAndStop";
        Movie()->InvokeText(method.c_str(), m_buttons[index].GetFrameLabel());
    }
}

void HowToPlayScreen::ShowButtonInfo(int32_t index)
{
    // kNoButton must be caught before the table is read, as it is -1; it clears the info line.
    SetInfoText(Movie(), Text(index == kNoButton ? "$" : kHowToPlay[index].info));
}

// Needs a topic index, 2 to 15; the other rows have no frame or text to show.
void HowToPlayScreen::ShowTopic(int32_t index)
{
    MenuView* view = Movie();
    view->InvokeText("frmImages.gotoAndStop", kHowToPlay[index].frame);
    view->SetVariable("frmImages.txtHowToPlay.text", GFxValue(kHowToPlay[index].text));
}

// Unsets the two tabs but not the topic, which the caller has to unset first if a page was open;
// GoBack does so.
void HowToPlayScreen::ShowTopLevel()
{
    MenuView* view = Movie();
    m_page = kTabs;
    view->SetVariable("btnGeneral._visible", GFxValue(true));
    view->SetVariable("btnTileActions._visible", GFxValue(true));
    view->SetVariable("frmGeneral._visible", GFxValue(false));
    view->SetVariable("frmTileActions._visible", GFxValue(false));
    SetButton(0, false);
    SetButton(1, false);
    SetInfoText(view, Text("$"));
    view->Invoke("UpdateLocalization", nullptr, 0);
    view->SetVariable("frmImages._visible", GFxValue(false));
}

// Reached from the tabs, where both page frames are hidden, so only the wanted one is switched on.
// The first topic of the page is preselected, 2 for general and 9 for tile actions, so the image
// frame has content as it appears.
void HowToPlayScreen::ShowPage(Page page)
{
    MenuView* view = Movie();
    const bool general = page == kGeneral;
    m_page = page;
    view->SetVariable("btnGeneral._visible", GFxValue(false));
    view->SetVariable("btnTileActions._visible", GFxValue(false));
    view->SetVariable(general ? "frmGeneral._visible" : "frmTileActions._visible", GFxValue(true));
    SetButton(general ? 0 : 1, true);
    SetInfoText(view, Text("$"));
    view->Invoke("UpdateLocalization", nullptr, 0);
    m_selectedTopic = general ? kFirstGeneralTopic : kFirstTileTopic;
    SetButton(m_selectedTopic, true);
    view->SetVariable("frmImages._visible", GFxValue(true));
    ShowTopic(m_selectedTopic);
}

// Goes back one level at a time: from a page to the tabs, and from the tabs out of the screen. The
// topic is unset while m_selectedTopic still names it.
void HowToPlayScreen::GoBack()
{
    if (m_page != kTabs)
    {
        SetButton(m_selectedTopic, false);
        ShowTopLevel();
        PlayMenuScreenSound(kBackSound);
        return;
    }
    // The screen can be opened during a match as well, and then the way back is the pause screen
    // rather than the main menu.
    GoBackTo(m_game.HasMatchController() ? kScreenPause : kScreenMainMenu);
}

void HowToPlayScreen::OnButtonRolledOver(const String& clip)
{
    // A clip that is not in the table gives kNoButton, and the info line is cleared.
    ShowButtonInfo(ButtonIndex(clip));
}

void HowToPlayScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Text("$"));
}

void HowToPlayScreen::OnButtonReleased(const String& clip)
{
    const int32_t index = ButtonIndex(clip);
    // On the tabs only the two tabs and the back button lead anywhere; topic buttons are not acted
    // on.
    if (m_page == kTabs)
    {
        if (index == 0)
        {
            ShowPage(kGeneral);
        }
        else if (index == 1)
        {
            ShowPage(kTileActions);
        }
        else if (index == kBackButton)
        {
            GoBack();
        }
        PlayMenuScreenSound(kMenuSelectSound);
        return;
    }
    if (index == kBackButton)
    {
        GoBack();
    }
    else if (index >= kFirstGeneralTopic && index <= kLastTopic)
    {
        // The old topic is unset before m_selectedTopic is overwritten, or its button would stay
        // set. Going from 2 to 8 unsets "btnOverview", shows the bonus topic and sets "btnBonus";
        // releasing the selected topic again ends with it set.
        SetButton(m_selectedTopic, false);
        ShowTopic(index);
        m_selectedTopic = index;
        SetButton(index, true);
        PlayMenuScreenSound(kSetOptionSound);
    }
}
