/*
 * Runs the progress menus and the check for new trophies after a match. The hub leads to the
 * titles and trophies, which read the player's unlocks at Enter and return to the hub. A title
 * choice is selected at once, but the write is requested only on the way out, and Back holds the
 * screen until that write ends. The trophies check is a small state machine stepped by Update: it
 * announces titles, achievements and titles again, waiting for notices and storing in between,
 * then sends the match to the campaign.
 */
#include "menus/ProgressScreens.h"

#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchController.h"
#include "model/Rules.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/TextKeys.h"
#include "ui/UiSystem.h"
#include "ui/UiTranslator.h"
#include "world/LevelScene.h"

#include <string>

namespace
{
constexpr int32_t kProgressSetOptionSound = 2;
constexpr int32_t kProgressCannotSound = 9;
constexpr int32_t kProgressBarButtons = 5;
// The interaction state that reads no board input while the trophies are checked.
constexpr int32_t kCheckingInteractionState = 10;

// These tables run in parallel, so one index finds the clip, its name and its text. The clips are
// full movie paths, needed for highlighting, while the button handlers are given the bare name:
// "btnCircle" rather than "frmInfoBar.btnCircle". The targets have no fourth entry because index 3
// is the way back.
const char* const kHubClips[] = {"btnTitleProgress", "btnTrophyProgress", "btnScoreboards", "frmInfoBar.btnCircle"};
const char* const kHubButtons[] = {"btnTitleProgress", "btnTrophyProgress", "btnScoreboards", "btnCircle"};
const char* const kHubInfo[] = {"Desc_Titles", "Desc_Trophies", "Desc_Scoreboards", "Desc_Back"};
const ScreenId kHubTargets[] = {kScreenTitleProgress, kScreenTrophyProgress, kScreenScoreboards};

WideString ProgressText(const char* text)
{
    return Utf8ToWide(String(text));
}

bool IsClip(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

// Back only: info-bar button 0 available, the others hidden.
void ShowProgressBackOnly(MenuView* view)
{
    for (int32_t i = 0; i < kProgressBarButtons; ++i)
    {
        SetInfoBarButton(view, i, i == 0 ? 1 : 2);
    }
}

// Null without a save manager; the title screen then shows every title as locked and refuses a
// choice.
PlayerProgress* CurrentProgress()
{
    SaveManager* saves = SaveManager::Instance();
    return saves != nullptr ? saves->GetPlayerProgress() : nullptr;
}

bool IsStoringAchievements()
{
    return AchievementManager::Instance().IsBusy();
}
} // namespace

// The hub.

int32_t MyProgressScreen::ButtonIndex(const String& clip)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        if (IsClip(clip, kHubButtons[i]))
        {
            return i;
        }
    }
    return -1;
}

void MyProgressScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("MyProgress"));
    for (const char* clip : kHubClips)
    {
        Screens().SetOptionHighlight(clip, kHighlightNotSetNotHighlighted);
    }
    ShowProgressBackOnly(view);
    SetInfoText(view, ProgressText("$"));
    Listen(this, &MyProgressScreen::OnButtonRolledOver, &MyProgressScreen::OnButtonRolledOut,
           &MyProgressScreen::OnButtonReleased);
}

void MyProgressScreen::Leave()
{
    StopListening();
}

void MyProgressScreen::Update()
{
    if (IsPressed(ScreenManager::kBackAction))
    {
        Back();
    }
}

void MyProgressScreen::Back()
{
    // The hub opens both from the main menu and during a match, so the presence of a match decides
    // where back leads.
    GoBackTo(m_game.HasMatchController() ? kScreenPause : kScreenMainMenu);
}

void MyProgressScreen::OnButtonRolledOver(const String& clip)
{
    const int32_t index = ButtonIndex(clip);
    SetInfoText(Movie(), ProgressText(index >= 0 ? kHubInfo[index] : "$NO_LABEL!"));
}

void MyProgressScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), ProgressText("$"));
}

void MyProgressScreen::OnButtonReleased(const String& clip)
{
    const int32_t index = ButtonIndex(clip);
    if (index == 3)
    {
        Back();
    }
    else if (index >= 0)
    {
        // Only 0 to 2 get here, since 3 was taken above and unknown clips give -1; the index stays
        // inside the three targets.
        Screens().SwitchScreen(kHubTargets[index]);
    }
}

// The rank titles.

TitleProgressScreen::TitleProgressScreen(Game& game) : MenuScreen(game) {}

int32_t TitleProgressScreen::TitleOfClip(const String& clip)
{
    // The button names are built from the title names, so the clip is matched by building each
    // name again.
    for (int32_t id = 0; id < kTitleCount; ++id)
    {
        if (GetRankTitleName(id, String("btn")) == clip)
        {
            return id;
        }
    }
    return -1;
}

void TitleProgressScreen::Enter()
{
    MenuView* view = Movie();
    // This text layout belongs to the screen alone; Leave switches it off again for the next one.
    SetInfoTextLayout(view, true);
    SetScreenFrame(view, String("TitleProgress"));
    const PlayerProgress* progress = CurrentProgress();
    // Rebuilt at each Enter and filled in id order, so a title's id is also its index in
    // m_buttons. The code below and the release handler rely on that.
    m_buttons.Resize(0);
    for (int32_t id = 0; id < kTitleCount; ++id)
    {
        const bool unlocked = progress != nullptr && progress->IsTitleUnlocked(static_cast<uint32_t>(id));
        m_buttons.PushBack(MenuButton::MenuButtonFrom(GetRankTitleName(id, String("btn")), false, false, unlocked));
        m_buttons[static_cast<uint32_t>(id)].Refresh(*view);
    }
    m_shownTitle = kNoTitle;
    SetInfoText(view, ProgressText("$"));
    // The stored title is range-checked before it is used as an index; one outside the table is
    // treated as no choice.
    if (progress != nullptr && progress->HasTitleSelected() && progress->GetSelectedTitle() >= 0 &&
        progress->GetSelectedTitle() < kTitleCount)
    {
        m_shownTitle = progress->GetSelectedTitle();
        MenuButton& chosen = m_buttons[static_cast<uint32_t>(m_shownTitle)];
        chosen.SetSet(true);
        chosen.Refresh(*view);
        ShowRequirement(m_shownTitle);
    }
    // The title as last written. Back and Leave compare against it, so picking another title and
    // then the first one again causes no write.
    m_savedTitle = m_shownTitle;
    m_savingChoice = false;
    ShowProgressBackOnly(view);
    Listen(this, &TitleProgressScreen::OnButtonRolledOver, &TitleProgressScreen::OnButtonRolledOut,
           &TitleProgressScreen::OnButtonReleased);
}

void TitleProgressScreen::Leave()
{
    SetInfoTextLayout(Movie(), false);
    StopListening();
    // Left some other way than back (an invitation taken): the choice is written all the same.
    if (m_savingChoice)
    {
        // The write is already under way, so it isn't started twice. The block must be lifted
        // here, because Update will not run again to do it.
        m_game.SetPendingRequestBlocked(false);
        m_savingChoice = false;
    }
    else if (m_shownTitle != m_savedTitle)
    {
        SaveChoice();
    }
}

void TitleProgressScreen::Update()
{
    if (m_savingChoice)
    {
        SaveManager* saves = SaveManager::Instance();
        // A missing save manager counts as finished, otherwise the screen would wait forever.
        if (saves == nullptr || !saves->IsSaving())
        {
            m_game.SetPendingRequestBlocked(false);
            // Cleared before the switch, so Leave finds neither a running save nor a changed
            // title.
            m_savingChoice = false;
            GoBackTo(kScreenMyProgress);
        }
        return;
    }
    if (IsPressed(ScreenManager::kBackAction))
    {
        Back();
    }
}

bool TitleProgressScreen::SaveChoice()
{
    // Moved even when the save can't start: Back then leaves at once, and Leave doesn't try a
    // second time.
    m_savedTitle = m_shownTitle;
    SaveManager* saves = SaveManager::Instance();
    return saves != nullptr && saves->SavePlayerProgress();
}

// A changed choice is written before the screen goes, behind the saving notice: a game quit at
// once keeps it.
void TitleProgressScreen::Back()
{
    // The comparison comes first, so an unchanged title goes straight back without touching the
    // save.
    if (m_shownTitle != m_savedTitle && SaveChoice())
    {
        // Pending requests stay blocked until Update sees the save end or Leave cuts the wait
        // short.
        m_game.SetPendingRequestBlocked(true);
        m_savingChoice = true;
        return;
    }
    GoBackTo(kScreenMyProgress);
}

void TitleProgressScreen::ShowRequirement(int32_t title)
{
    const UiSystem* ui = m_game.GetUiSystem();
    const UiTranslator* translator = ui != nullptr ? ui->GetTranslatorAgain() : nullptr;
    // Without the interface's texts the label itself goes to the movie, which translates it.
    SetInfoText(Movie(), translator != nullptr ? TitleRequirementText(*translator, title)
                                               : ToWide(GetRankTitleDescKey(title)));
}

void TitleProgressScreen::OnButtonRolledOver(const String& clip)
{
    if (IsClip(clip, "btnCircle"))
    {
        SetInfoText(Movie(), ProgressText("Desc_Back"));
        return;
    }
    const int32_t title = TitleOfClip(clip);
    if (title >= 0)
    {
        ShowRequirement(title);
    }
}

void TitleProgressScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), ProgressText("$"));
}

void TitleProgressScreen::OnButtonReleased(const String& clip)
{
    // A choice made now would come after the write had begun, so presses are dropped until the
    // screen goes.
    if (m_savingChoice)
    {
        return;
    }
    if (IsClip(clip, "btnCircle"))
    {
        Back();
        return;
    }
    const int32_t title = TitleOfClip(clip);
    if (title < 0)
    {
        return;
    }
    MenuButton& button = m_buttons[static_cast<uint32_t>(title)];
    PlayerProgress* progress = CurrentProgress();
    // A locked title, or one with no progress to store it in, only plays the refusal sound; the
    // current choice stays.
    if (!button.IsAvailable() || progress == nullptr)
    {
        PlayMenuScreenSound(kProgressCannotSound);
        return;
    }
    MenuView* view = Movie();
    // The old button is cleared before the new one is set. In this order, pressing the chosen
    // title again leaves it set.
    if (m_shownTitle != kNoTitle)
    {
        MenuButton& before = m_buttons[static_cast<uint32_t>(m_shownTitle)];
        before.SetSet(false);
        before.Refresh(*view);
    }
    m_shownTitle = title;
    // Changes the progress only; this screen asks for the write in Back or Leave.
    progress->SelectTitle(title);
    button.SetSet(true);
    button.Refresh(*view);
    PlayMenuScreenSound(kProgressSetOptionSound);
}

// The trophies.

String TrophyProgressScreen::TrophyClip(const char* prefix, int32_t id)
{
    // Ids are padded to two digits: 7 gives "btnAchievement07" and 12 gives "btnAchievement12".
    const std::string name = std::string(prefix) + (id <= 9 ? "0" : "") + std::to_string(id);
    return String(name.c_str());
}

void TrophyProgressScreen::Enter()
{
    MenuView* view = Movie();
    SetInfoTextLayout(view, true);
    SetScreenFrame(view, String("TrophyProgress"));
    for (int32_t id = 0; id < kTrophyCount; ++id)
    {
        const bool unlocked = IsAchievementUnlocked(id);
        // Copied into a std::string because TrophyClip returns a temporary, whose text would be
        // gone by the next statement.
        const std::string button = TrophyClip("btnAchievement", id).Text();
        const std::string icon = TrophyClip("iconAchievement", id).Text();
        view->InvokeText((button + ".gotoAndStop").c_str(), unlocked ? "Set" : "Unavailable");
        // Movie frames count from 1, so trophy 0 shows frame 1 and trophy 4 shows frame 5. Locked
        // trophies all share one frame.
        GFxValue frame(static_cast<double>(unlocked ? id + 1 : kLockedIconFrame));
        view->Invoke((icon + ".gotoAndStop").c_str(), &frame, 1);
        view->SetVariable((button + ".txt.text").c_str(), GFxValue(GetTrophyButtonKey(id).Text()));
    }
    // The first trophy's text stands until another button is rolled over. With no roll-out
    // handler, the last text shown stays.
    SetInfoText(view, ToWide(GetTrophyDescKey(0)));
    ShowProgressBackOnly(view);
    // The type is spelled out because the compiler can't deduce it from a null handler.
    Listen<TrophyProgressScreen>(this, &TrophyProgressScreen::OnButtonRolledOver, nullptr,
                                 &TrophyProgressScreen::OnButtonReleased);
}

void TrophyProgressScreen::Leave()
{
    StopListening();
    SetInfoTextLayout(Movie(), false);
}

void TrophyProgressScreen::Update()
{
    if (IsPressed(ScreenManager::kBackAction))
    {
        GoBackTo(kScreenMyProgress);
    }
}

void TrophyProgressScreen::OnButtonRolledOver(const String& clip)
{
    if (IsClip(clip, "btnCircle"))
    {
        SetInfoText(Movie(), ProgressText("Desc_Back"));
        return;
    }
    for (int32_t id = 0; id < kTrophyCount; ++id)
    {
        if (TrophyClip("btnAchievement", id) == clip)
        {
            SetInfoText(Movie(), ToWide(GetTrophyDescKey(id)));
            return;
        }
    }
}

void TrophyProgressScreen::OnButtonReleased(const String& clip)
{
    if (IsClip(clip, "btnCircle"))
    {
        GoBackTo(kScreenMyProgress);
        return;
    }
    // Trophies can only be looked at, so pressing one, locked or not, gets the refusal sound.
    PlayMenuScreenSound(kProgressCannotSound);
}

// The trophies check after the last lesson.

void CheckingTrophiesScreen::Enter()
{
    SetScreenFrame(Movie(), String("Empty"));
    // Reset before the match is looked up, so each visit starts over; without a match, Update goes
    // to the main menu.
    m_state = kStateWaitingForStore;
    m_winner = -1;
    MatchController* match = Match();
    if (match == nullptr)
    {
        return;
    }
    if (const MatchSession* session = match->GetMatchSession())
    {
        // Taken once and used for all three announcements; it stays -1 when there is no session.
        m_winner = GetLastPlayerLeft(*session);
    }
    InteractionStateMachine* machine = match->GetInteractionStateMachine();
    if (machine != nullptr && machine->GetCurrentIndex() != kCheckingInteractionState)
    {
        machine->RequestState(kCheckingInteractionState);
    }
    match->SetState(kMatchStateWatching);
}

void CheckingTrophiesScreen::Update()
{
    MatchController* match = Match();
    if (match == nullptr)
    {
        // Nothing to check without the match: the menus take over.
        if (m_state != kStateLeft)
        {
            // Set first, so later updates don't request the switch again.
            m_state = kStateLeft;
            Screens().SwitchScreen(kScreenMainMenu);
        }
        return;
    }
    // Read once before the switch, so a notice raised by a step below is only seen at the next
    // update. Each step therefore takes at least one update.
    const bool notice = LevelScene::IsNotificationActive();
    switch (m_state)
    {
    case kStateWaitingForStore:
        // Storing left over from before must finish, and its notice close, before anything new is
        // announced.
        if (!notice && !IsStoringAchievements())
        {
            HideLargeDialog(Movie());
            m_state = kStateTitles;
            match->NotifyTitlesMatchWon(m_winner);
        }
        break;
    case kStateTitles:
        // Only the notice is awaited here; storing matters again once the achievements have been
        // announced.
        if (!notice)
        {
            m_state = kStateAchievements;
            match->NotifyAchievementsMatchWon(m_winner);
            // The dialog appears only if the announcement really started storing something; the
            // next state hides it in either case.
            if (IsStoringAchievements())
            {
                ShowDialog(Movie(), 3, ProgressText("Label_CheckingTrophies"));
            }
        }
        break;
    case kStateAchievements:
        if (!notice && !IsStoringAchievements())
        {
            HideLargeDialog(Movie());
            m_state = kStateTitlesAgain;
            // Titles that the new achievements allow (Medalist, Veteran).
            match->NotifyTitlesMatchWon(m_winner);
        }
        break;
    case kStateTitlesAgain:
        if (!notice)
        {
            // Once: the match leaves at its next frame.
            m_state = kStateLeft;
            match->ExitToCampaign();
        }
        break;
    // After leaving, the state rests here, so further updates do nothing while the match is still
    // present.
    default:
        break;
    }
}
