/*
 * Runs the tutorial menu and the two screens that wait while a popup stands over a lesson. The
 * menu turns the saved progress into a range of available buttons, and releasing one of those
 * starts its lesson. The popup screens show their text through the UiSystem and listen to it for
 * the button that closes the popup. Both then hand over to a shared helper that sets the match
 * playing again, switches to the empty screen and reports which popup was closed.
 */
#include "menus/TutorialScreens.h"

#include "Audio/SoundContainer.h"
#include "Audio/SoundCues.h"
#include "Audio/SoundSystem.h"
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/WideString.h"
#include "app/Game.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "progress/GameEventListener.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"

#include <string>

namespace
{
constexpr uint32_t kTutorialBackAction = 1;
constexpr int32_t kMenuBackSound = 0;

struct LessonButton
{
    const char* clip;
    int32_t lesson;
    const char* description;
};

// The lessons must be in ascending order, because the menu makes all buttons up to one index
// available. An index is not a lesson number: lessons 2 and 4 have no button, so index 2 is lesson
// 3.
const LessonButton kLessonButtons[kTutorialLessonButtons] = {
    {"btnIntroduction", 0, "Desc_TutorialIntro"},
    {"btnMoveWalker", 1, "Desc_TutorialMoveWalker"},
    {"btnBuildHarvester", 3, "Desc_TutorialBuildHarvester"},
    {"btnSelfDestruct", 5, "Desc_TutorialSelfDestruct"},
    {"btnBuildArmory", 6, "Desc_TutorialBuildArmory"},
    {"btnBuildWalker", 7, "Desc_TutorialBuildWalker"},
    {"btnFireCannon", 8, "Desc_TutorialFireCannon"},
    {"btnBuildCannon", 9, "Desc_TutorialBuildCannon"},
    {"btnBuildAmmo", 10, "Desc_TutorialBuildAmmo"},
    {"btnBuildCarrier", 11, "Desc_TutorialBuildCarrier"},
};

bool IsClip(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

WideString WideLabel(const char* text)
{
    return Utf8ToWide(String(text));
}

// Builds a container for a single play of the cue, looked up by its hashed name.
void PlayInterfaceCue(const char* name)
{
    SharedPtr<SoundContainer> cue(new SoundContainer1D(FindSound1D(HashedName(name)), false, 0));
    PlaySound(cue, false, 1.0f, 0.0f);
}

// Never null, since SetCuePlayer replaces null with the default. TutorialFailScreen::Enter calls
// it without a check for that reason.
TutorialFailScreen::CuePlayer g_cuePlayer = &PlayInterfaceCue;

// Without a save manager or stored progress this is 0, which leaves just the first lesson
// available.
int32_t SavedTutorialProgress()
{
    const SaveManager* saves = SaveManager::Instance();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    return progress != nullptr ? progress->GetTutorialProgress() : 0;
}

// Back to play under the closed popup; the lesson hears which popup closed.
void ResumeLesson(MatchController* match, ScreenManager& screens, int32_t popup)
{
    if (match != nullptr)
    {
        match->CloseScreenOverMatch();
        match->SetState(kMatchStatePlaying);
    }
    screens.SwitchScreen(kScreenEmpty);
    if (match != nullptr && match->GetListenerGroup() != nullptr)
    {
        // Told last, so a listener that reacts by opening another popup is not overridden by the
        // switch to the empty screen above. The value is 0 for the information popup and 1 for the
        // warning.
        match->GetListenerGroup()->OnTutorialPopupClosed(popup);
    }
}
} // namespace

// Maps a row index to its lesson, for example 4 to 6. An index outside the table gives -1.
int32_t TutorialButtonToLevel(int32_t button)
{
    return button >= 0 && button < kTutorialLessonButtons ? kLessonButtons[button].lesson : -1;
}

// Keeps the last row whose lesson has been reached. Progress 4 gives button 2, because lesson 3 is
// reached and lesson 5 is not. A negative progress still gives button 0, so the first lesson is
// never locked.
int32_t TutorialProgressToButton(int32_t progress)
{
    int32_t highest = 0;
    for (int32_t i = 0; i < kTutorialLessonButtons; ++i)
    {
        if (progress >= kLessonButtons[i].lesson)
        {
            highest = i;
        }
    }
    return highest;
}

TutorialScreen::TutorialScreen(Game& game) : MenuScreen(game)
{
    m_released = MakeDelegate(this, &TutorialScreen::OnButtonReleased);
    m_rolledOver = MakeDelegate(this, &TutorialScreen::OnButtonRolledOver);
    m_rolledOut = MakeDelegate(this, &TutorialScreen::OnButtonRolledOut);
    // Sized here so that GetButton has entries to return even before the screen is first entered.
    m_buttons.Resize(kTutorialLessonButtons);
}

void ShowTutorialMenu(MenuView* view, Vector<MenuButton>& buttons, int32_t progress)
{
    SetScreenFrame(view, String("Tutorial"));
    SetInfoBarButton(view, 0, 1);
    const int32_t highest = TutorialProgressToButton(progress);
    buttons.Resize(kTutorialLessonButtons);
    for (int32_t i = 0; i < kTutorialLessonButtons; ++i)
    {
        MenuButton& button = buttons[static_cast<uint32_t>(i)];
        button.SetName(String(kLessonButtons[i].clip));
        button.SetAvailable(i <= highest);
        // The button objects are filled in even without a view. With one, a call such as
        // btnMoveWalker.gotoAndStop sends the clip to the frame that the button names.
        if (view != nullptr)
        {
            view->InvokeText((std::string(kLessonButtons[i].clip) + ".gotoAndStop").c_str(), button.GetFrameLabel());
        }
    }
}

void TutorialScreen::Enter()
{
    Screens().ConnectReleased(m_released);
    Screens().ConnectRolledOver(m_rolledOver);
    Screens().ConnectRolledOut(m_rolledOut);
    // The progress is read on each entry, so lessons reached since the last visit become
    // available.
    ShowTutorialMenu(Movie(), m_buttons, SavedTutorialProgress());
}

// Disconnects the same three delegates that Enter connected. A handler added to one must be added
// to the other.
void TutorialScreen::Leave()
{
    Screens().DisconnectReleased(m_released);
    Screens().DisconnectRolledOver(m_rolledOver);
    Screens().DisconnectRolledOut(m_rolledOut);
}

void TutorialScreen::Update()
{
    if (IsPressed(kTutorialBackAction))
    {
        Back();
    }
}

int32_t TutorialScreen::FindButton(const String& clip)
{
    for (int32_t i = 0; i < kTutorialLessonButtons; ++i)
    {
        if (IsClip(clip, kLessonButtons[i].clip))
        {
            return i;
        }
    }
    return -1;
}

void TutorialScreen::Back()
{
    Screens().SetPendingMenuSound(kMenuBackSound);
    Screens().SwitchScreen(kScreenMainMenu);
}

void TutorialScreen::OnButtonReleased(const String& clip)
{
    if (IsClip(clip, "btnCircle"))
    {
        Back();
        return;
    }
    const int32_t index = FindButton(clip);
    // An unknown clip gives -1 and is ignored, and so is a lesson that is still locked.
    if (index >= 0 && m_buttons[static_cast<uint32_t>(index)].IsAvailable())
    {
        m_game.StartTutorial(TutorialButtonToLevel(index));
    }
}

void TutorialScreen::OnButtonRolledOver(const String& clip)
{
    if (IsClip(clip, "btnCircle"))
    {
        SetInfoText(Movie(), WideLabel("Desc_Back"));
        return;
    }
    const int32_t index = FindButton(clip);
    // Availability is not checked here, so a locked lesson shows its description too.
    if (index >= 0)
    {
        SetInfoText(Movie(), WideLabel(kLessonButtons[index].description));
    }
}

void TutorialScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), WideLabel("$"));
}

TutorialInfoScreen::TutorialInfoScreen(Game& game) : MenuScreen(game)
{
    m_released = MakeDelegate(this, &TutorialInfoScreen::OnButtonReleased);
}

// The popup belongs to the UiSystem, so the listener is connected there and not to the screen
// manager as in the tutorial menu. Without a session the popup gets an empty text.
void TutorialInfoScreen::Enter()
{
    SetScreenFrame(Movie(), String("Empty"));
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        const MatchController* match = Match();
        const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
        ui->ShowTutorialInfoPopupFrame(session != nullptr ? session->GetTutorialInfoText() : String(""));
        ui->SetTutorialInfoPopupVisible(true);
        ui->ConnectReleased(m_released);
    }
}

// Only the listener is removed here. The popup is hidden when its button is released.
void TutorialInfoScreen::Leave()
{
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        ui->DisconnectReleased(m_released);
    }
}

void TutorialInfoScreen::OnButtonReleased(const String& clip)
{
    if (!IsClip(clip, "btnContinue"))
    {
        return;
    }
    // The popup is hidden before the lesson resumes, so a popup opened in answer to the close is
    // not hidden again by this call.
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        ui->SetTutorialInfoPopupVisible(false);
    }
    ResumeLesson(Match(), Screens(), 0);
}

// Returns the player used until now, so a caller can put it back afterwards. Passing null selects
// the default.
TutorialFailScreen::CuePlayer TutorialFailScreen::SetCuePlayer(CuePlayer player)
{
    const CuePlayer previous = g_cuePlayer;
    g_cuePlayer = player != nullptr ? player : &PlayInterfaceCue;
    return previous;
}

TutorialFailScreen::TutorialFailScreen(Game& game) : MenuScreen(game)
{
    m_released = MakeDelegate(this, &TutorialFailScreen::OnButtonReleased);
}

void TutorialFailScreen::Enter()
{
    SetScreenFrame(Movie(), String("Empty"));
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        const MatchController* match = Match();
        const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
        ui->ShowTutorialErrorPopup(false);
        ui->SetTutorialWarningText(session != nullptr ? session->GetWarningText() : String(""));
        ui->ConnectReleased(m_released);
    }
    // Outside the check above, so the alert is played even when there is no UiSystem to show the
    // popup.
    g_cuePlayer("interface_tutorial_fail_alert");
}

void TutorialFailScreen::Leave()
{
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        ui->DisconnectReleased(m_released);
    }
}

void TutorialFailScreen::OnButtonReleased(const String& clip)
{
    // Other buttons are ignored, so the match stays as it is until this one is released.
    if (!IsClip(clip, "btnCenter"))
    {
        return;
    }
    if (UiSystem* ui = m_game.GetUiSystem())
    {
        ui->HideTutorialErrorPopup();
    }
    ResumeLesson(Match(), Screens(), 1);
}
