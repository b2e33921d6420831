/*
 * Puts the pause menu, the two results pages of a match and an empty page on the menu movie, and
 * supplies the plumbing and the factory that menu screens share. The pause and results screens
 * fill the movie's clips in Enter and then listen for button events, which arrive as clip names;
 * Leave ends the listening. Between the two, Update runs each frame, and one state field decides
 * both what it does and which clicks count. A ranked result is uploaded first, then the match
 * announces its notices, and the results buttons answer after that. The rating change is stored in
 * the match session, so the two results pages do not upload it twice.
 */
#include "menus/MenuScreens.h"
#include "menus/TutorialScreens.h"

#include "menus/AcceptInviteScreen.h"
#include "menus/CampaignScreen.h"
#include "menus/FrontEndScreens.h"
#include "menus/ProgressScreens.h"
#include "menus/ScoreboardsScreen.h"
#include "menus/SettingsScreen.h"
#include "Audio/SoundCues.h"
#include "Core/Delegate.h"
#include "Core/WideString.h"
#include "Input/GameInput.h"
#include "app/Game.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "lobby/AchievementManager.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "lobby/QueueRejoin.h"
#include "match/RematchRequest.h"
#include "progress/CampaignResults.h"
#include "progress/GameEventListener.h"
#include "ui/LocalisedText.h"
#include "world/LevelScene.h"
#include "ui/MenuView.h"
#include "ui/PlayerTitles.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"

#include <string>

namespace
{
constexpr uint32_t kBackAction = 1;
constexpr uint32_t kPauseAction = 30;
constexpr int32_t kForwardSound = 1;
constexpr int32_t kHidePauseSound = 8;
constexpr int32_t kSelectSound = 10;
// Info-bar slots count from 0, so slot 4 is the last of the five.
constexpr int32_t kSelectButton = 1;
constexpr int32_t kContinueButton = 4;
constexpr int32_t kInfoBarButtons = 5;

// A button's place in this table is its index throughout PauseScreen. kPauseInfo, kPauseTargets
// and the switch in OnButtonReleased follow the same order, and the loops run to 6, so a new
// button has to be added in all of them.
const char* const kPauseButtons[] = {"btnReturn", "btnMyProgress", "btnHowToPlay", "btnSettings", "btnLeave", "btnCircle"};
const char* const kPauseInfo[] = {"Desc_Continue", "Desc_Progress", "Desc_Help", "Desc_Settings", "Desc_PauseQuit", "Desc_Back"};
// Frame labels inside the movie, indexed by the faction value 0 to 3.
const char* const kFactionFrames[] = {"Kangaroo", "Empire", "Pirates", "Kartel"};
// The screens the pause buttons 1 to 3 open.
const ScreenId kPauseTargets[] = {kScreenNone, kScreenMyProgress, kScreenHowToPlay, kScreenSettings, kScreenNone,
                                  kScreenNone};

WideString Wide(const char* text)
{
    return Utf8ToWide(String(text));
}

// Ready text goes to the movie with a dollar sign in front, while labels such as Label_Winner go
// bare. A player named Bob is sent as "$Bob", and a lone "$" empties a field.
WideString Unchanged(const WideString& text)
{
    const std::u16string shown = u"$" + std::u16string(text.Text());
    return WideString(shown.c_str());
}

// Compares the characters, not the pointers, and the case has to match.
bool Is(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

// Info-bar button 1 "Label_Select" shown, the others hidden.
void ShowSelectOnly(MenuView* view)
{
    SetInfoBarButtonText(view, kSelectButton, String("Label_Select"));
    for (int32_t i = 0; i < kInfoBarButtons; ++i)
    {
        SetInfoBarButton(view, i, i == kSelectButton ? 1 : 2);
    }
}

// One row of a standings table: character, highlight, title and name.
void ShowPlayerRow(MenuView* view, const char* table, int32_t row, const Player& player, const UiSystem* ui,
                   const MatchSession* session)
{
    // Rows count from 0 and the movie's clips from 1, so row 0 of frmPlayerResults is
    // frmPlayerResults.frmCharacter1.
    const std::string clip = std::string(table) + ".frmCharacter" + std::to_string(row + 1);
    const int32_t faction = static_cast<int32_t>(player.GetFaction());
    // A faction outside the table leaves the portrait on the frame it had instead of reading past
    // the four names.
    if (faction >= 0 && faction < 4)
    {
        view->InvokeText((clip + ".frmCharacterDisplay.gotoAndStop").c_str(), kFactionFrames[faction]);
    }
    view->InvokeText((clip + ".gotoAndStop").c_str(), "NotHighlighted");
    view->SetVariable((clip + ".txtPlayerTitle.text").c_str(),
                      GFxValue(Unchanged(GetPlayerTitleText(ui, session, player)).Text()));
    view->SetVariable((clip + ".txtPlayerID.text").c_str(), GFxValue(Unchanged(player.GetName()).Text()));
}
// The local player's rating change in its row.
void ShowSkillPoints(MenuView* view, const char* table, int32_t row, const SkillRating& before,
                     const SkillRating& after)
{
    // Uses the same shift from row to clip number as ShowPlayerRow, so both have to be given the
    // same row.
    const std::string clip = std::string(table) + ".frmCharacter" + std::to_string(row + 1) + ".txtSkillpoints.text";
    view->SetVariable(clip.c_str(), GFxValue(SkillPointsText(before, after).c_str()));
}

// Sounds of these screens go through this pointer so that another player can be put in. It is
// never null: SetMenuScreenSoundPlayer turns null into PlayMenuSound.
MenuScreenSoundPlayer g_menuSoundPlayer = PlayMenuSound;
} // namespace

// Returns the player used until now, so a caller can hand it back later. Null restores the
// default.
MenuScreenSoundPlayer SetMenuScreenSoundPlayer(MenuScreenSoundPlayer player)
{
    const MenuScreenSoundPlayer before = g_menuSoundPlayer;
    g_menuSoundPlayer = player != nullptr ? player : PlayMenuSound;
    return before;
}

void PlayMenuScreenSound(int32_t index)
{
    g_menuSoundPlayer(index);
}

// The manager is taken to exist for as long as a screen is in use. Match() differs: it may be
// null, and its users test it or run behind a caller that has.
ScreenManager& MenuScreen::Screens() const
{
    return *m_game.GetScreenManager();
}

MenuView* MenuScreen::Movie() const
{
    return Screens().GetMovie();
}

MatchController* MenuScreen::Match() const
{
    return m_game.GetMatchController();
}

// Without an input object no action counts as pressed.
bool MenuScreen::IsPressed(uint32_t action) const
{
    const GameInput* input = m_game.GetGameInput();
    return input != nullptr && input->IsActionPressed(action);
}

// Without a match nothing happens. The screen is not closed here either: for an online match the
// callers take it down first and then call this.
void MenuScreen::QuitToMainMenu() const
{
    // An online match leaves its room only while it is still in one: a room already closed, or one
    // kept for the queue, is not left again.
    if (MatchController* match = Match())
    {
        match->QuitForPendingRequest();
    }
}

void MenuScreen::GoBackTo(ScreenId id) const
{
    // The sound is set before the switch so that it is already in place when SwitchScreen runs.
    Screens().SetPendingMenuSound(0);
    Screens().SwitchScreen(id);
}

// Each of the three listeners is optional, and an empty one is skipped, so a screen may handle
// just some of the events.
void MenuScreen::ConnectListeners()
{
    if (m_rolledOver.Get() != nullptr)
    {
        Screens().ConnectRolledOver(m_rolledOver);
    }
    if (m_rolledOut.Get() != nullptr)
    {
        Screens().ConnectRolledOut(m_rolledOut);
    }
    if (m_released.Get() != nullptr)
    {
        Screens().ConnectReleased(m_released);
    }
}

// Has to mirror ConnectListeners: the same three objects with the same null tests. The members
// keep their listeners afterwards; just the connection to the manager ends.
void MenuScreen::StopListening()
{
    if (m_rolledOver.Get() != nullptr)
    {
        Screens().DisconnectRolledOver(m_rolledOver);
    }
    if (m_rolledOut.Get() != nullptr)
    {
        Screens().DisconnectRolledOut(m_rolledOut);
    }
    if (m_released.Get() != nullptr)
    {
        Screens().DisconnectReleased(m_released);
    }
}

// Sets the frame and registers no listeners, so it needs no Leave of its own to undo anything.
void EmptyScreen::Enter()
{
    SetScreenFrame(Movie(), String("Empty"));
}


// Searches the table for the clip: "btnSettings" gives 3, and a clip that is not in it gives
// kNoButton.
int32_t PauseScreen::ButtonIndex(const String& clip)
{
    for (int32_t i = 0; i < 6; ++i)
    {
        if (Is(clip, kPauseButtons[i]))
        {
            return i;
        }
    }
    return kNoButton;
}

void PauseScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("Pause"));
    SetInfoTextLayout(view, false);
    for (int32_t i = 0; i < 6; ++i)
    {
        Screens().SetOptionHighlight(kPauseButtons[i], kHighlightNotSetNotHighlighted);
    }
    SetInfoBarButtonText(view, kContinueButton, String("Label_Continue"));
    for (int32_t i = 0; i < kInfoBarButtons; ++i)
    {
        SetInfoBarButton(view, i, 2);
    }
    Listen(this, &PauseScreen::OnButtonRolledOver, &PauseScreen::OnButtonRolledOut, &PauseScreen::OnButtonReleased);
    SetInfoText(view, Wide("$"));
    // Arms the guard in Update against the very press that opened this menu.
    m_firstUpdate = true;
    m_dialogState = 0;
}

void PauseScreen::Leave()
{
    StopListening();
}

void PauseScreen::Update()
{
    // While the quit question is up, the back and pause actions do nothing; the question is
    // answered by its own two buttons.
    if (m_dialogState == 1)
    {
        return;
    }
    if (!IsPressed(kBackAction) && !IsPressed(kPauseAction))
    {
        // A frame without a press uses up the guard as well, so just the first Update after Enter
        // can swallow a press.
        m_firstUpdate = false;
        return;
    }
    // The press that opened the menu does not close it in the same frame.
    const bool first = m_firstUpdate;
    m_firstUpdate = false;
    if (!first)
    {
        Resume();
    }
}

// An index outside 0 to 5, as for an unknown clip, shows the fallback text, so the table is not
// read out of range.
void PauseScreen::ShowButtonInfo(int32_t index)
{
    SetInfoText(Movie(), Wide(index >= 0 && index < 6 ? kPauseInfo[index] : "$NO_LABEL!"));
}

void PauseScreen::AskQuit()
{
    // State 1 stops Update from closing the menu and sends clicks to the question: btnLeft is No,
    // btnRight is Yes.
    m_dialogState = 1;
    ShowLargeDialog(Movie(), Wide("Label_QuitGameAndReturn"), true, true, false, Wide("Label_No"), Wide("Label_Yes"));
}

// The one way back into the match, shared by the back and pause actions, btnReturn and btnCircle.
// The match is told first, then the menu goes; without a match the menu still closes.
void PauseScreen::Resume()
{
    if (MatchController* match = Match())
    {
        match->CloseScreenOverMatch();
    }
    Screens().Deactivate();
    PlayMenuScreenSound(kHidePauseSound);
}

void PauseScreen::OnButtonRolledOver(const String& clip)
{
    // The info text does not change under an open quit question, even if the pointer crosses the
    // buttons behind it.
    if (m_dialogState == 0)
    {
        ShowButtonInfo(ButtonIndex(clip));
    }
}

void PauseScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Wide("$"));
}

void PauseScreen::OnButtonReleased(const String& clip)
{
    // With the question open every click ends in this block, so the page's own buttons cannot act
    // behind the dialog.
    if (m_dialogState == 1)
    {
        if (Is(clip, "btnLeft"))
        {
            m_dialogState = 0;
            HideLargeDialog(Movie());
            PlayMenuScreenSound(kSelectSound);
        }
        else if (Is(clip, "btnRight"))
        {
            HideLargeDialog(Movie());
            MatchController* match = Match();
            // For an online match the screen over it is closed before quitting; in the other modes
            // the quit is requested with the menu still up. The dialog state stays 1, so Update
            // cannot resume the match in the meantime.
            if (match != nullptr && match->GetGameMode() == kGameModeOnline)
            {
                match->CloseScreenOverMatch();
            }
            QuitToMainMenu();
            PlayMenuScreenSound(kHidePauseSound);
        }
        return;
    }
    const int32_t index = ButtonIndex(clip);
    switch (index)
    {
    case 0:
    case 5:
        Resume();
        break;
    case 1:
    case 2:
    case 3:
        // Just indices 1 to 3 get here; the table's other entries are kScreenNone and merely keep
        // the positions aligned.
        Screens().SwitchScreen(kPauseTargets[index]);
        break;
    case 4:
        AskQuit();
        break;
    default:
        break;
    }
}


PostGameFinishedScreen::PostGameFinishedScreen(Game& game) : MenuScreen(game) {}
PostGameFinishedScreen::~PostGameFinishedScreen() = default;

void PostGameFinishedScreen::Enter()
{
    MenuView* view = Movie();
    MatchController* match = Match();
    UiSystem* ui = m_game.GetUiSystem();
    if (ui != nullptr)
    {
        ui->SetInterfaceVisibility(false);
    }
    // Without a match the mode reads as local, so any other mode below implies that match is not
    // null.
    const GameMode mode = match != nullptr ? match->GetGameMode() : kGameModeLocal;
    const bool ranked = match != nullptr && match->GetGameType() == 1;
    // A ranked match, game type 1, cannot be played again from here, and neither can a tutorial.
    view->SetVariable("btnPlayAgain._visible", GFxValue(!ranked && mode != kGameModeTutorial));
    // Campaign and tutorial show no results table, yet the rest of Enter and the states in Step
    // still run for them: they store the campaign result, raise the notices and finally move on by
    // themselves.
    const bool empty = mode == kGameModeCampaign || mode == kGameModeTutorial;
    SetScreenFrame(view, String(empty ? "Empty" : "PostGameFinished"));
    SetInfoTextLayout(view, false);
    // The order of the tests matters: campaign comes before the queue, and a match that is neither
    // gets the plain caption.
    const char* caption = mode == kGameModeCampaign                    ? "Button_Continue"
                          : match != nullptr && match->IsQueuedMatch() ? "Button_JoinQueue"
                                                                       : "Button_PlayAgain";
    view->SetVariable("btnPlayAgain.txt.text", GFxValue(Wide(caption).Text()));
    Screens().SetOptionHighlight("btnPlayAgain", kHighlightNotSetNotHighlighted);
    Screens().SetOptionHighlight("btnReturn", kHighlightNotSetNotHighlighted);
    SetInfoText(view, Wide("$"));
    ShowSelectOnly(view);
    MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    // Without a session there are no players, so the table loop is skipped and rows 2 to 4 are
    // hidden.
    const uint32_t players = session != nullptr ? session->GetNumPlayers() : 0;
    m_localRow = 0;
    for (uint32_t i = 0; i < players; ++i)
    {
        // Counts on one player at most being left in the match, as every survivor would be written
        // to row 0. Placings of eliminated players therefore start at 1: placing 1 fills
        // frmCharacter2, which is labelled "$2".
        const Player& player = *session->GetPlayer(i);
        // The one still in the match heads the table; the others stand at their placing.
        const int32_t row = player.IsEliminated() ? player.GetPlacing() : 0;
        ShowPlayerRow(view, "frmPlayerResults", row, player, ui, session);
        if (player.IsLocalHuman())
        {
            // Kept for the rating change, which may be shown many frames later, when the upload
            // has ended.
            m_localRow = row;
            if (mode == kGameModeCampaign)
            {
                // Places are stored from 1, so the winner's row 0 is stored as 1.
                StoreCampaignResult(*session, static_cast<uint32_t>(row + 1));
            }
        }
    }
    view->SetVariable("frmPlayerResults.frmCharacter1.txtPosition.text", GFxValue("Label_Winner"));
    // Here rows count from 1, like the clips. With three players, rows 2 and 3 are labelled "$2"
    // and "$3" and row 4 is hidden.
    for (uint32_t row = 2; row <= 4; ++row)
    {
        const std::string clip = "frmPlayerResults.frmCharacter" + std::to_string(row);
        if (row <= players)
        {
            view->SetVariable((clip + ".txtPosition.text").c_str(), GFxValue(("$" + std::to_string(row)).c_str()));
        }
        view->SetVariable((clip + "._visible").c_str(), GFxValue(row <= players));
    }
    m_countingDown = false;
    m_countdownElapsed = 0.0f;
    // Read once and used for every notice that follows; -1 stands for no session.
    m_winner = session != nullptr ? GetLastPlayerLeft(*session) : -1;
    // No invitation may cut into the notices.
    m_game.SetPendingRequestBlocked(true);
    // The mode can be online just when there is a match, so match needs no null test. A room
    // already closed is not ended again.
    if (mode == kGameModeOnline && !match->IsRoomClosed())
    {
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->EndMatch();
        }
    }
    m_state = kStateNewMaps;
    bool uploading = false;
    if (ranked && session != nullptr)
    {
        // Ratings are already stored when the local player went out earlier and the in-progress
        // page uploaded them. The stored pair is then shown again and nothing is sent a second
        // time.
        if (!session->HasStoredRatings())
        {
            m_ranking = OwnedPtr<PostGameRanking>(CreatePostGameRanking(*match));
            // The factory function may return null. Then there is nothing to upload and the
            // notices start at once.
            uploading = m_ranking.Get() != nullptr;
        }
        else
        {
            ShowSkillPoints(view, "frmPlayerResults", m_localRow, session->GetRatingBefore(),
                            session->GetRatingAfter());
        }
    }
    // During an upload the first round of notices is held back; FinishRanking starts it, or the
    // click that closes the failure dialog does.
    if (uploading)
    {
        ShowDialog(view, 3, Wide("Label_UploadingRanking"));
        m_state = kStateUploading;
    }
    else if (match != nullptr)
    {
        match->NotifyNewMapsMatchWon(m_winner);
    }
    Listen(this, &PostGameFinishedScreen::OnButtonRolledOver, &PostGameFinishedScreen::OnButtonRolledOut,
           &PostGameFinishedScreen::OnButtonReleased);
    if (match != nullptr && match->GetListenerGroup() != nullptr)
    {
        match->GetListenerGroup()->OnResultsShown();
    }
}

// The screen may be left while an upload object is still held, so it is dropped here along with
// the listeners.
void PostGameFinishedScreen::Leave()
{
    StopListening();
    m_ranking = OwnedPtr<PostGameRanking>();
}

void PostGameFinishedScreen::Update()
{
    Step(m_game.GetFrameTime());
}

// Ends the upload. On success the pending result is cleared and the notices start. On failure it
// is left uncleared, and the notices wait until the player closes the dialog with btnRight.
void PostGameFinishedScreen::FinishRanking(bool failed)
{
    MatchController* match = Match();
    MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (!failed)
    {
        HideLargeDialog(Movie());
        m_ranking->ClearPendingResult();
    }
    else
    {
        ShowDialog(Movie(), 0, Wide("Label_UnableSubmitRanking"));
    }
    // The ratings shown are the computed ones either way.
    if (session != nullptr)
    {
        session->StoreRatings(m_ranking->GetRatingBefore(), m_ranking->GetRatingAfter());
    }
    ShowSkillPoints(Movie(), "frmPlayerResults", m_localRow, m_ranking->GetRatingBefore(),
                    m_ranking->GetRatingAfter());
    // Comes after the last read of the ratings, because the object that holds them goes here.
    m_ranking = OwnedPtr<PostGameRanking>();
    if (failed)
    {
        m_state = kStateUploadFailed;
        return;
    }
    StartNotices();
}

// Reached from a successful upload and from closing the failure dialog, so both paths go through
// the same notice states.
void PostGameFinishedScreen::StartNotices()
{
    m_state = kStateNewMaps;
    if (MatchController* match = Match())
    {
        match->NotifyNewMapsMatchWon(m_winner);
    }
}

// The page's state machine, one step per frame. Without a match it stands still. The time passed
// in matters to the countdown alone.
void PostGameFinishedScreen::Step(float seconds)
{
    MatchController* match = Match();
    if (match == nullptr)
    {
        return;
    }
    // Sampled once, before the switch. A notice raised by a Notify call in this step is therefore
    // seen in the next one, where the new state waits for it.
    const bool notice = LevelScene::IsNotificationActive();
    switch (m_state)
    {
    case kStateUploading:
        m_ranking->Update();
        if (m_ranking->IsDone() || m_ranking->HasFailed())
        {
            FinishRanking(m_ranking->HasFailed());
        }
        break;
    // Each listener set's notices wait for the last one to have gone. Online an unlock is stored by
    // a request answered later: the titles, and so the way out, wait until it has been.
    case kStateNewMaps:
    case kStateTitles:
        if (!notice)
        {
            // Each state bears the name of what was announced last, and waits for those notices.
            // The path is new maps, achievements, titles, achievements again, titles again. The
            // state changes in the same step as the announcement, so each round is announced once.
            m_state = m_state == kStateNewMaps ? kStateAchievements : kStateAchievementsAgain;
            match->NotifyAchievementsMatchWon(m_winner);
            if (AchievementManager::Instance().IsBusy())
            {
                ShowDialog(Movie(), 3, Wide("Label_CheckingTrophies"));
            }
        }
        break;
    case kStateAchievements:
    case kStateAchievementsAgain:
        // Both conditions are needed: a notice may be gone while the achievement manager still
        // works, and the titles must not be announced before it is idle.
        if (!notice && !AchievementManager::Instance().IsBusy())
        {
            HideLargeDialog(Movie());
            m_state = m_state == kStateAchievements ? kStateTitles : kStateTitlesAgain;
            match->NotifyTitlesMatchWon(m_winner);
        }
        break;
    case kStateTitlesAgain:
        if (notice)
        {
            break;
        }
        // Ends the block set in Enter: pending requests may come through again now that all
        // notices have gone.
        m_game.SetPendingRequestBlocked(false);
        HideLargeDialog(Movie());
        // Online the results page stays up for a limited time, and a local match stays on it until
        // a button is pressed. Tutorial and campaign leave straight away without offering a
        // choice.
        switch (match->GetGameMode())
        {
        case kGameModeOnline:
            m_countingDown = true;
            m_countdownElapsed = 0.0f;
            m_state = kStateResults;
            ShowCountdown(static_cast<int32_t>(kCountdownSeconds));
            break;
        case kGameModeTutorial:
            match->ExitToCampaign();
            break;
        case kGameModeCampaign:
            Screens().SwitchScreen(kScreenCampaignStory);
            break;
        default:
            m_state = kStateResults;
            break;
        }
        break;
    case kStateResults:
        if (m_countingDown)
        {
            m_countdownElapsed += seconds;
            // The cast drops the fraction, so 3.9 seconds left show as 3 and 0.5 as 0. Leaving
            // depends on a separate constant, so the shown number is held at 0 should the time run
            // past the countdown.
            const float left = kCountdownSeconds - m_countdownElapsed;
            ShowCountdown(left > 0.0f ? static_cast<int32_t>(left) : 0);
            if (m_countdownElapsed >= kCountdownLeaveSeconds)
            {
                // Cleared first, so that the automatic exit is taken once.
                m_countingDown = false;
                Screens().Deactivate();
                QuitToMainMenu();
            }
        }
        break;
    case kStateWaitingForRematch:
        WaitForRematch();
        break;
    default:
        break;
    }
}

void PostGameFinishedScreen::ShowCountdown(int32_t seconds)
{
    const UiSystem* ui = m_game.GetUiSystem();
    WideString text;
    if (ui != nullptr)
    {
        const std::string number = std::to_string(seconds);
        ReplacementList replacements;
        replacements.PushBack(LocalisedReplacement(String("Label_Number"), Wide(number.c_str())));
        // The text for one second has its own label and takes no number; every other value, 0
        // included, is put into the plural text. Without a UI the field is just emptied.
        text = seconds == 1 ? ui->GetLocalisedText().GetText(String("Label_1SecondBeforeMainMenu"), NoReplacements(),
                                                               LocalisedText::kCurrentLanguage)
                            : ui->GetLocalisedText().GetText(String("Label_XSecondsBeforeMainMenu"), replacements,
                                                               LocalisedText::kCurrentLanguage);
    }
    Movie()->SetVariable("txtCountdown.text", GFxValue(Unchanged(text).Text()));
}

// Runs each frame after AskRematch until the rematch starts or becomes impossible. Step has
// already made sure that there is a match.
void PostGameFinishedScreen::WaitForRematch()
{
    MatchController* match = Match();
    const MatchSession* session = match->GetMatchSession();
    const Player* first = nullptr;
    bool remoteLeft = false;
    bool everyoneAsked = true;
    for (uint32_t i = 0; session != nullptr && i < session->GetNumPlayers(); ++i)
    {
        const Player& player = *session->GetPlayer(i);
        if (first == nullptr && player.GetFriendNumber() == 0)
        {
            first = &player;
        }
        // Computers and players who have left have no say, so a rematch does not wait for them.
        if (player.IsComputer() || player.HasLeft())
        {
            continue;
        }
        // True when at least one remote human is still here, not when one has gone. With the local
        // player and one remote asking, a second remote gone and a computer in the last seat, the
        // rematch starts; if the first remote leaves too, the room counts as closed.
        remoteLeft = remoteLeft || player.IsRemoteHuman();
        everyoneAsked = everyoneAsked && player.WantsRematch();
    }
    // The player with friend number 0 must still be present, besides some remote human and an open
    // room. If any of these fails, waiting is pointless and the closed-room dialog takes over.
    if (first != nullptr && !first->HasLeft() && remoteLeft && !match->IsRoomClosed())
    {
        if (everyoneAsked)
        {
            HideLargeDialog(Movie());
            match->ExitToPostGame();
        }
        return;
    }
    m_state = kStateRoomClosed;
    ShowDialog(Movie(), 0, Wide("Label_GameRoomClosed"));
}

// Has to run before the match is quit, since the setup, the room's state and the players are all
// read from it.
void PostGameFinishedScreen::RejoinQueue(MatchController& match)
{
    GameSetup* setup = match.TakeGameSetup();
    OnlineQueue* queue = OnlineQueue::Instance();
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (queue == nullptr || online == nullptr)
    {
        // The setup was taken out of the match and belongs to this method until it is passed on,
        // so it is deleted when there is no queue to pass it to.
        delete setup;
        return;
    }
    QueueRejoin rejoin;
    rejoin.roomLost = match.IsRoomClosed();
    rejoin.roomOwner = match.WasLocalHost();
    rejoin.localSeat = match.GetPostGameValue();
    const MatchSession* session = match.GetMatchSession();
    for (uint32_t i = 0; session != nullptr && i < session->GetNumPlayers(); ++i)
    {
        const Player& player = *session->GetPlayer(i);
        // A seat below 0 means that no host has been noted yet, so the first host found is kept.
        if (player.IsHost() && rejoin.host.seat < 0)
        {
            rejoin.host.id = player.GetNetworkId();
            rejoin.host.seat = player.GetFriendNumber();
        }
    }
    RejoinQueueFromMatch(*queue, *online, setup, rejoin);
}

void PostGameFinishedScreen::AskRematch()
{
    MatchController* match = Match();
    MatchSession* session = match->GetMatchSession();
    // The automatic exit must not run while the other players make up their minds.
    m_countingDown = false;
    Movie()->SetVariable("txtCountdown.text", GFxValue(Wide("$").Text()));
    ShowDialog(Movie(), 3, Wide("Label_StartingNewMatch"));
    uint64_t local = 0;
    for (uint32_t i = 0; session != nullptr && i < session->GetNumPlayers(); ++i)
    {
        if (session->GetPlayer(i)->IsLocalHuman())
        {
            // With several local humans the last one's id is kept; the next loop then matches on
            // the id.
            local = session->GetPlayer(i)->GetNetworkId();
        }
    }
    for (uint32_t i = 0; session != nullptr && i < session->GetNumPlayers(); ++i)
    {
        Player& player = *session->GetPlayer(i);
        // Marks every human who shares the local id, not just one player, because WaitForRematch
        // wants a yes from each human still present.
        if (!player.IsComputer() && player.GetNetworkId() == local)
        {
            player.SetWantsRematch();
        }
    }
    OnlineSystem* online = m_game.GetOnlineSystem();
    // With the room already closed nothing is sent, but the state still changes: the next step
    // finds the closed room and shows its dialog.
    if (!match->IsRoomClosed() && online != nullptr)
    {
        uint8_t bytes[kRematchRequestSize];
        WriteRematchRequest(local, bytes);
        online->SendSequenced(kRematchChannel, bytes, sizeof(bytes));
    }
    m_state = kStateWaitingForRematch;
}

void PostGameFinishedScreen::OnButtonRolledOver(const String& clip)
{
    const MatchController* match = Match();
    if (Is(clip, "btnPlayAgain"))
    {
        const bool campaign = match != nullptr && match->GetGameMode() == kGameModeCampaign;
        SetInfoText(Movie(), Wide(campaign ? "Label_ReturnCampaignMap" : "Desc_PlayAgain"));
    }
    else if (Is(clip, "btnReturn"))
    {
        SetInfoText(Movie(), Wide("Desc_ReturnToMenu"));
    }
}

void PostGameFinishedScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Wide("$"));
}

// Which clicks count depends on the state. The two dialog states take btnRight alone, and the
// page's own buttons work in the results state. While a rematch is awaited clicks are ignored, so
// it cannot be asked for twice.
void PostGameFinishedScreen::OnButtonReleased(const String& clip)
{
    MatchController* match = Match();
    if (match == nullptr)
    {
        return;
    }
    if (m_state == kStateUploadFailed)
    {
        if (Is(clip, "btnRight"))
        {
            HideLargeDialog(Movie());
            PlayMenuScreenSound(kSelectSound);
            StartNotices();
        }
        return;
    }
    if (m_state == kStateRoomClosed)
    {
        if (Is(clip, "btnRight"))
        {
            Screens().Deactivate();
            QuitToMainMenu();
        }
        return;
    }
    if (m_state != kStateResults)
    {
        return;
    }
    if (Is(clip, "btnReturn"))
    {
        // An online match is left with the screen already closed; in the other modes the quit
        // alone is requested.
        if (match->GetGameMode() == kGameModeOnline)
        {
            Screens().Deactivate();
        }
        QuitToMainMenu();
        PlayMenuScreenSound(kForwardSound);
    }
    else if (Is(clip, "btnPlayAgain"))
    {
        switch (match->GetGameMode())
        {
        case kGameModeLocal:
        case kGameModeTutorial:
            match->ExitToPostGame();
            PlayMenuScreenSound(kForwardSound);
            break;
        case kGameModeCampaign:
            match->ExitToCampaign();
            PlayMenuScreenSound(kForwardSound);
            break;
        default:
            if (match->IsQueuedMatch())
            {
                // Back into the queue with the room kept; the queue goes on from the main menu.
                match->SetLeaveRoomOnExit(false);
                // The setup moves to the queue before the quit below, while the match can still
                // provide it.
                RejoinQueue(*match);
                Screens().Deactivate();
                QuitToMainMenu();
            }
            else
            {
                AskRematch();
            }
            PlayMenuScreenSound(kForwardSound);
            break;
        }
    }
}


PostGameInProgressScreen::PostGameInProgressScreen(Game& game) : MenuScreen(game) {}
PostGameInProgressScreen::~PostGameInProgressScreen() = default;

void PostGameInProgressScreen::Enter()
{
    MenuView* view = Movie();
    MatchController* match = Match();
    MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (session != nullptr)
    {
        // The local player is out, so the build menu stops taking input. This screen does not turn
        // it back on, not even for btnKeepWatching.
        session->GetBuildMenu().SetInteractive(false);
    }
    const bool campaign = match != nullptr && match->GetGameMode() == kGameModeCampaign;
    SetScreenFrame(view, String(campaign ? "Empty" : "PostGameInProgress"));
    SetInfoTextLayout(view, false);
    Screens().SetOptionHighlight("btnKeepWatching", kHighlightNotSetNotHighlighted);
    Screens().SetOptionHighlight("btnReturn", kHighlightNotSetNotHighlighted);
    SetInfoText(view, Wide("$"));
    ShowSelectOnly(view);
    const uint32_t players = session != nullptr ? session->GetNumPlayers() : 0;
    // Starts at the full number and drops by one for each eliminated player; it decides the label
    // of the third row.
    uint32_t still = players;
    int32_t nextFree = 0;
    m_localRow = 0;
    for (uint32_t i = 0; i < players; ++i)
    {
        const Player& player = *session->GetPlayer(i);
        int32_t row = 0;
        if (player.IsEliminated())
        {
            --still;
            row = player.GetPlacing();
        }
        else
        {
            // Players still in the match fill the rows from the top in session order, and
            // eliminated ones stand at their placing. With four players and one out at placing 3,
            // the others take rows 0, 1 and 2.
            row = nextFree++;
        }
        // Titles too go to this screen's own table.
        ShowPlayerRow(view, "frmPlayerProgress", row, player, m_game.GetUiSystem(), session);
        if (player.IsLocalHuman())
        {
            m_localRow = row;
            if (campaign)
            {
                StoreCampaignResult(*session, static_cast<uint32_t>(row + 1));
            }
        }
    }
    // The first two rows carry this label without a test: the page counts on at least two players
    // still being in the match.
    view->SetVariable("frmPlayerProgress.frmCharacter1.txtPosition.text", GFxValue("Label_StillPlaying"));
    view->SetVariable("frmPlayerProgress.frmCharacter2.txtPosition.text", GFxValue("Label_StillPlaying"));
    // With four players and one out, three still play and the third row says so. With two out, row
    // 3 holds an eliminated player and shows "$3".
    view->SetVariable("frmPlayerProgress.frmCharacter3.txtPosition.text",
                      GFxValue(still == 3 ? "Label_StillPlaying" : "$3"));
    view->SetVariable("frmPlayerProgress.frmCharacter4._visible", GFxValue(players == 4));
    if (players == 4)
    {
        view->SetVariable("frmPlayerProgress.frmCharacter4.txtPosition.text", GFxValue("$4"));
    }
    m_state = kStateNotices;
    bool uploading = false;
    if (match != nullptr && match->GetGameType() == 1 && session != nullptr)
    {
        // The same guard as on the finished page: ratings stored in the session mean that the
        // upload has been done.
        if (!session->HasStoredRatings())
        {
            m_ranking = OwnedPtr<PostGameRanking>(CreatePostGameRanking(*match));
            uploading = m_ranking.Get() != nullptr;
        }
        else
        {
            ShowSkillPoints(view, "frmPlayerProgress", m_localRow, session->GetRatingBefore(),
                            session->GetRatingAfter());
        }
    }
    if (uploading)
    {
        ShowDialog(view, 3, Wide("Label_UploadingRanking"));
        // Pending requests are blocked for the upload alone; FinishRanking lifts the block whether
        // it succeeded or not.
        m_game.SetPendingRequestBlocked(true);
        m_state = kStateUploading;
    }
    else if (match != nullptr)
    {
        // The match goes on, so the notices are raised with kNobody as the winner.
        match->NotifyNewMapsMatchWon(kNobody);
    }
    Listen(this, &PostGameInProgressScreen::OnButtonRolledOver, &PostGameInProgressScreen::OnButtonRolledOut,
           &PostGameInProgressScreen::OnButtonReleased);
    if (match != nullptr && match->GetListenerGroup() != nullptr)
    {
        match->GetListenerGroup()->OnResultsShown();
    }
}

void PostGameInProgressScreen::Leave()
{
    StopListening();
}

// Stores the ratings in the session after a failure too, so the finished page shows them later
// instead of uploading again. On failure the notices wait for the click that closes the dialog.
void PostGameInProgressScreen::FinishRanking(bool failed)
{
    MatchController* match = Match();
    MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (!failed)
    {
        HideLargeDialog(Movie());
        m_ranking->ClearPendingResult();
        m_state = kStateNotices;
        if (match != nullptr)
        {
            match->NotifyNewMapsMatchWon(kNobody);
        }
    }
    else
    {
        ShowDialog(Movie(), 0, Wide("Label_UnableSubmitRanking"));
        m_state = kStateUploadFailed;
    }
    m_game.SetPendingRequestBlocked(false);
    if (session != nullptr)
    {
        session->StoreRatings(m_ranking->GetRatingBefore(), m_ranking->GetRatingAfter());
    }
    ShowSkillPoints(Movie(), "frmPlayerProgress", m_localRow, m_ranking->GetRatingBefore(),
                    m_ranking->GetRatingAfter());
    // Last, because the ratings above are read from this object.
    m_ranking = OwnedPtr<PostGameRanking>();
}

void PostGameInProgressScreen::Update()
{
    if (m_state == kStateUploading)
    {
        m_ranking->Update();
        if (m_ranking->IsDone() || m_ranking->HasFailed())
        {
            FinishRanking(m_ranking->HasFailed());
        }
    }
    else if (m_state == kStateNotices)
    {
        WaitForNotices();
    }
    MatchController* match = Match();
    // Tested apart from the states above, so a campaign match moves on in the same frame in which
    // WaitForNotices reaches the choice.
    if (m_state == kStateChoice && match != nullptr && match->GetGameMode() == kGameModeCampaign)
    {
        // The story's results page takes over once the notices are done.
        match->SetStoryPhase(2);
        match->OpenCampaignStoryScreen();
    }
}

// There is a single round of notices here, without the achievement and title rounds of the
// finished page; once it has gone, the buttons start to work.
void PostGameInProgressScreen::WaitForNotices()
{
    if (!LevelScene::IsNotificationActive())
    {
        HideLargeDialog(Movie());
        m_state = kStateChoice;
    }
}

void PostGameInProgressScreen::OnButtonRolledOver(const String& clip)
{
    if (Is(clip, "btnKeepWatching"))
    {
        SetInfoText(Movie(), Wide("Desc_Spectate"));
    }
    else if (Is(clip, "btnReturn"))
    {
        SetInfoText(Movie(), Wide("Desc_ReturnToMenu"));
    }
}

void PostGameInProgressScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), Wide("$"));
}

void PostGameInProgressScreen::OnButtonReleased(const String& clip)
{
    if (m_state == kStateUploadFailed)
    {
        if (Is(clip, "btnRight"))
        {
            HideLargeDialog(Movie());
            m_state = kStateNotices;
            if (MatchController* match = Match())
            {
                match->NotifyNewMapsMatchWon(kNobody);
            }
            PlayMenuScreenSound(kSelectSound);
        }
        return;
    }
    // Clicks during the upload and the notices are dropped.
    if (m_state != kStateChoice)
    {
        return;
    }
    if (Is(clip, "btnKeepWatching"))
    {
        // Closing the screen is all it takes to watch on: the match was not stopped.
        Screens().Deactivate();
    }
    else if (Is(clip, "btnReturn"))
    {
        MatchController* match = Match();
        if (match != nullptr && match->GetGameMode() == kGameModeOnline)
        {
            Screens().Deactivate();
        }
        QuitToMainMenu();
    }
    PlayMenuScreenSound(kForwardSound);
}

// Makes a new object on each call, so a screen's fields start afresh and nothing carries over from
// an earlier visit. A new screen id needs its own case here.
SharedPtr<Screen> MenuScreenFactory::CreateScreen(ScreenId id)
{
    switch (id)
    {
    case kScreenSplash:
        return SharedPtr<Screen>(new SplashScreen(m_game));
    case kScreenMainMenu:
        return SharedPtr<Screen>(new MainMenuScreen(m_game));
    case kScreenRoomBrowser:
        return SharedPtr<Screen>(new RoomBrowserEntryScreen(m_game));
    case kScreenHowToPlay:
        return SharedPtr<Screen>(new HowToPlayScreen(m_game));
    case kScreenSettings:
        return SharedPtr<Screen>(new SettingsScreen(m_game));
    case kScreenCredits:
        return SharedPtr<Screen>(new CreditsScreen(m_game));
    case kScreenPause:
        return SharedPtr<Screen>(new PauseScreen(m_game));
    case kScreenPostGameFinished:
        return SharedPtr<Screen>(new PostGameFinishedScreen(m_game));
    case kScreenPostGameInProgress:
        return SharedPtr<Screen>(new PostGameInProgressScreen(m_game));
    case kScreenEmpty:
        return SharedPtr<Screen>(new EmptyScreen(m_game));
    case kScreenCampaign:
        return SharedPtr<Screen>(new CampaignScreen(m_game));
    case kScreenCampaignStory:
        return SharedPtr<Screen>(new CampaignStoryScreen(m_game));
    case kScreenTutorialMenu:
        return SharedPtr<Screen>(new TutorialScreen(m_game));
    case kScreenTutorialInfo:
        return SharedPtr<Screen>(new TutorialInfoScreen(m_game));
    case kScreenTutorialFail:
        return SharedPtr<Screen>(new TutorialFailScreen(m_game));
    case kScreenMyProgress:
        return SharedPtr<Screen>(new MyProgressScreen(m_game));
    case kScreenTitleProgress:
        return SharedPtr<Screen>(new TitleProgressScreen(m_game));
    case kScreenTrophyProgress:
        return SharedPtr<Screen>(new TrophyProgressScreen(m_game));
    case kScreenScoreboards:
        return SharedPtr<Screen>(new ScoreboardsScreen(m_game));
    case kScreenCheckingTrophies:
        return SharedPtr<Screen>(new CheckingTrophiesScreen(m_game));
    case kScreenAcceptInvite:
        return SharedPtr<Screen>(new AcceptInviteScreen(m_game));
    default:
        // An id without a case, such as kScreenNone, gives an empty pointer, which the caller has
        // to expect.
        return SharedPtr<Screen>();
    }
}
