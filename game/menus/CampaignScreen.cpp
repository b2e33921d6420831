/*
 * Shows the campaign's maps on four faction pages and starts a match when an open map is clicked.
 * Enter works out the point total and the newest unlocked map, and ShowFactionPage draws one page
 * from the kFactionPages table, reading the saved progress again each time. If a save is running,
 * the tutorial offer waits until Update sees it end. While that offer is open, button releases go
 * to it and not to the page. The last started map is kept outside the screen object, so a later
 * visit can open on its page.
 */
#include "menus/CampaignScreen.h"

#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/CampaignMatch.h"
#include "model/Scores.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"

#include <algorithm>
#include <string>

namespace
{
constexpr uint32_t kCampaignBackAction = 1;
constexpr int32_t kCampaignBackSound = 0;
constexpr int32_t kCampaignForwardSound = 1;
constexpr int32_t kCampaignCannotSound = 9;
constexpr int32_t kCampaignSelectSound = 10;
constexpr int32_t kTutorialTitle = 21;
constexpr int32_t kMapsPerPage = 6;

// Maps count from 0 here. The highlight range is wider than the page's six maps: the first page
// covers maps 0 to 5 but hides highlights 0 to 7.
struct FactionPage
{
    const char* prefix;
    int32_t firstMap;
    int32_t firstHighlight;
    int32_t lastHighlight;
};

const FactionPage kFactionPages[CampaignScreen::kPages] = {
    {"freemen", 0, 0, 7}, {"pirates", 6, 6, 13}, {"cartel", 12, 12, 19}, {"empire", 18, 18, 24}};

// -1 means no map has been started yet, and Enter then falls back to the newest unlocked one.
int32_t g_lastStartedCampaignMap = -1;

bool IsCampaignClip(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

WideString CampaignLabel(const std::string& text)
{
    return Utf8ToWide(String(text.c_str()));
}

const PlayerProgress* SavedProgress()
{
    const SaveManager* saves = SaveManager::Instance();
    return saves != nullptr ? saves->GetPlayerProgress() : nullptr;
}

// A missing save manager or missing progress counts as zero points, so the screen still works
// without a save.
uint32_t TotalPoints()
{
    const PlayerProgress* progress = SavedProgress();
    return progress != nullptr ? SumCampaignPoints(*progress) : 0;
}

// The limits must agree with the firstMap values in kFactionPages: map 11 is on page 1 and map 12
// on page 2.
int32_t PageOfMap(int32_t map)
{
    return map < 6 ? 0 : map < 12 ? 1 : map < 18 ? 2 : 3;
}

// The 1-based map number after a map button's first three characters ("map7"); 0 for any other
// name.
int32_t MapNumber(const String& clip)
{
    const std::string name(clip.Text());
    // Four or five characters leave one or two digits, so the number cannot overflow. "map12"
    // gives 12, while "map0" falls to the range check at the end. The upper limit adds 1 because
    // kLastCampaignMap counts from 0.
    if (name.size() < 4 || name.size() > 5)
    {
        return 0;
    }
    int32_t number = 0;
    for (size_t i = 3; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
        {
            return 0;
        }
        number = number * 10 + (name[i] - '0');
    }
    return number >= 1 && number <= kLastCampaignMap + 1 ? number : 0;
}

void ShowButtonLook(MenuView* view, const MenuButton& button)
{
    view->InvokeText((std::string(button.GetName().Text()) + ".gotoAndStop").c_str(), button.GetFrameLabel());
}
} // namespace

int32_t GetLastStartedCampaignMap()
{
    return g_lastStartedCampaignMap;
}

void SetLastStartedCampaignMap(int32_t map)
{
    g_lastStartedCampaignMap = map;
}

void CampaignScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("Campaign"));
    // The frame's clips exist at once, so the page's frame and tooltips reach them.
    view->Advance(0.0f);
    SetInfoTextLayout(view, false);
    const uint32_t total = TotalPoints();
    m_newestUnlocked = GetNewestUnlockedCampaignMap(total);
    view->SetVariable("_root.maps.currentEmoPoints.text", GFxValue(("$" + std::to_string(total)).c_str()));
    for (int32_t i = 0; i < 5; ++i)
    {
        SetInfoBarButton(view, i, i == 0 ? 1 : 2);
    }
    const SaveManager* saves = SaveManager::Instance();
    m_waitingForSave = saves != nullptr && saves->IsSaving();
    // Sets the block during a save and also clears it when there is none; Update lifts it once the
    // save ends.
    m_game.SetPendingRequestBlocked(m_waitingForSave);
    SetInfoText(view, CampaignLabel("$"));
    m_dialogState = 0;
    // After a match the player comes back to the page of the map last started, even if a newer one
    // has been unlocked.
    const int32_t shown = g_lastStartedCampaignMap >= 0 ? g_lastStartedCampaignMap : m_newestUnlocked;
    ShowFactionPage(PageOfMap(shown));
    Listen(this, &CampaignScreen::OnButtonRolledOver, &CampaignScreen::OnButtonRolledOut,
           &CampaignScreen::OnButtonReleased);
    if (!m_waitingForSave)
    {
        OfferTutorial();
    }
}

void CampaignScreen::Leave()
{
    StopListening();
}

// The back action is read only when no save is awaited and no tutorial question is open. A save
// manager that has gone counts as a finished save, so the wait cannot last forever on its account.
void CampaignScreen::Update()
{
    if (m_waitingForSave)
    {
        const SaveManager* saves = SaveManager::Instance();
        if (saves == nullptr || !saves->IsSaving())
        {
            m_game.SetPendingRequestBlocked(false);
            m_waitingForSave = false;
            OfferTutorial();
        }
        return;
    }
    if (m_dialogState == 1)
    {
        return;
    }
    if (IsPressed(kCampaignBackAction))
    {
        GoBackTo(kScreenMainMenu);
    }
}

void CampaignScreen::ShowFactionPage(int32_t page)
{
    // An out-of-range page is pulled to the nearest end, which keeps the table index valid.
    page = page < 0 ? 0 : (page >= kPages ? kPages - 1 : page);
    const FactionPage& shown = kFactionPages[page];
    m_page = page;
    MenuView* view = Movie();
    m_previous.SetAvailable(page > 0);
    m_next.SetAvailable(page < kPages - 1);
    ShowButtonLook(view, m_previous);
    ShowButtonLook(view, m_next);
    // The page's first map is always drawn; the others up to the newest one opened.
    const int32_t count =
        m_newestUnlocked < shown.firstMap ? 1 : std::min(m_newestUnlocked - shown.firstMap + 1, kMapsPerPage);
    // The frame's name is the prefix and the number of maps drawn. On the page starting at map 6,
    // a newest map of 8 gives 8 - 6 + 1 = 3 and "pirates3"; a newest map of 3 gives "pirates1".
    view->InvokeText("maps.gotoAndStop", (std::string(shown.prefix) + std::to_string(count)).c_str());
    for (int32_t n = shown.firstHighlight; n <= shown.lastHighlight; ++n)
    {
        view->SetVariable(("maps.hlt" + std::to_string(n) + "._visible").c_str(), GFxValue(false));
    }
    const uint32_t total = TotalPoints();
    const PlayerProgress* progress = SavedProgress();
    for (int32_t map = shown.firstMap; map < shown.firstMap + kMapsPerPage; ++map)
    {
        // Clip names count from 1, so map 6 is drawn by "map7". An open map's tooltip shows the
        // points earned out of the most a placing gives; a locked one shows the points it
        // requires.
        const std::string clip = "_root.maps.map" + std::to_string(map + 1) + ".tooltip";
        const bool open = IsCampaignMapOpen(map, total);
        view->InvokeText((clip + ".gotoAndStop").c_str(), open ? "Unlocked" : "Locked");
        std::string text;
        if (open)
        {
            const uint32_t points = progress != nullptr ? progress->GetEmoPointsRewardedForLevel(map) : 0;
            text = "$" + std::to_string(points) + "/" + std::to_string(GetMaxPlacingPoints());
        }
        else
        {
            // A map the list lacks shows no requirement.
            const int32_t required = GetCampaignMapRequirement(map);
            text = required >= 0 ? "$" + std::to_string(required) : "$";
        }
        view->SetVariable((clip + ".txt.text").c_str(), GFxValue(text.c_str()));
    }
}

void CampaignScreen::StartCampaignMap(int32_t map)
{
    // The map is remembered only when its match was created, so a failed start leaves the earlier
    // choice in place.
    if (!CreateCampaignMatch(m_game, map))
    {
        return;
    }
    g_lastStartedCampaignMap = map;
}

void CampaignScreen::OfferTutorial()
{
    const PlayerProgress* progress = SavedProgress();
    // Any campaign points, or the tutorial's title, show that the player needs no offer. Missing
    // progress is treated like a new player and brings up the question.
    const bool known = progress != nullptr &&
                       (SumCampaignPoints(*progress) > 0 || progress->IsTitleUnlocked(kTutorialTitle));
    if (known)
    {
        m_dialogState = 0;
        return;
    }
    ShowLargeDialog(Movie(), CampaignLabel("Label_PlayTutorialFirst"), true, true, false, CampaignLabel("Label_No"),
                    CampaignLabel("Label_Yes"));
    // State 1 makes OnButtonReleased read the next click as the answer, silences the rollover
    // texts and stops the back action in Update.
    m_dialogState = 1;
}

void CampaignScreen::OnButtonRolledOver(const String& clip)
{
    // Texts for the page's buttons stay off while the question is open. Clips without a text of
    // their own, such as the maps, leave the line as it is.
    if (m_dialogState != 0)
    {
        return;
    }
    const char* info = IsCampaignClip(clip, "btnCircle")     ? "Desc_Back"
                       : IsCampaignClip(clip, "btnPrevious") ? "Desc_PreviousCampaign"
                       : IsCampaignClip(clip, "btnNext")     ? "Desc_NextCampaign"
                                                             : nullptr;
    if (info != nullptr)
    {
        SetInfoText(Movie(), CampaignLabel(info));
    }
}

void CampaignScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), CampaignLabel("$"));
}

void CampaignScreen::OnButtonReleased(const String& clip)
{
    if (IsCampaignClip(clip, "frmLargeCustomDialog"))
    {
        return;
    }
    // Handled before the page's own buttons, so a click during the question cannot turn a page or
    // start a map. btnLeft declines and gives the page back; btnRight starts the tutorial.
    if (m_dialogState == 1)
    {
        HideLargeDialog(Movie());
        if (IsCampaignClip(clip, "btnLeft"))
        {
            m_dialogState = 0;
        }
        else if (IsCampaignClip(clip, "btnRight"))
        {
            m_game.StartTutorial(0);
        }
        return;
    }
    if (IsCampaignClip(clip, "btnCircle"))
    {
        GoBackTo(kScreenMainMenu);
        return;
    }
    if (IsCampaignClip(clip, "btnPrevious"))
    {
        // The release handler tests availability itself, so a click at the first page neither
        // redraws it nor plays a sound.
        if (m_previous.IsAvailable())
        {
            ShowFactionPage(m_page - 1);
            PlayMenuScreenSound(kCampaignBackSound);
        }
        return;
    }
    if (IsCampaignClip(clip, "btnNext"))
    {
        if (m_next.IsAvailable())
        {
            ShowFactionPage(m_page + 1);
            PlayMenuScreenSound(kCampaignForwardSound);
        }
        return;
    }
    const int32_t number = MapNumber(clip);
    if (number == 0)
    {
        return;
    }
    const int32_t map = number - 1;
    // Openness is checked again at the click, with the current total, because a locked map's
    // button can be released too. "map7" arrives here as map 6; if it is locked, only the refusal
    // sound plays.
    if (!IsCampaignMapOpen(map, TotalPoints()))
    {
        PlayMenuScreenSound(kCampaignCannotSound);
        return;
    }
    PlayMenuScreenSound(kCampaignSelectSound);
    StartCampaignMap(map);
}
