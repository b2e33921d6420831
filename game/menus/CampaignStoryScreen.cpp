/*
 * Shows story and result pages over a campaign match. Enter picks the page from the match's story
 * phase: the intro before play, then, once the phase is 2, the outro if a local player is the last
 * one left, or else the results. ShowStory and ShowResults record the page in m_page and swap
 * which movie parts are visible. OnButtonReleased reads m_page to decide what "btnContinue" does
 * next, so the page has to be shown before the button can mean anything.
 */
#include "menus/CampaignScreen.h"

#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/CampaignMatch.h"
#include "match/MatchController.h"
#include "model/Board.h"
#include "model/LevelMapDescription.h"
#include "model/MatchSession.h"
#include "model/Rules.h"
#include "model/Scores.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"

#include <string>

namespace
{
struct StoryArc
{
    const char* word;
    int32_t firstMap;
};

// Arcs are six maps long and start where ArcOf changes index, so the first maps here and the
// limits there must change together. Map 13 falls in the "Cartel" arc, and its story number is 13
// - 12 + 1 = 2.
const StoryArc kStoryArcs[] = {{"Freemen", 0}, {"Pirate", 6}, {"Cartel", 12}, {"Empire", 18}};

const StoryArc& ArcOf(int32_t map)
{
    return kStoryArcs[map < 6 ? 0 : map < 12 ? 1 : map < 18 ? 2 : 3];
}

bool IsStoryClip(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

void SetStoryText(MenuView* view, const char* path, const std::string& text)
{
    view->SetVariable(path, GFxValue(text.c_str()));
}
} // namespace

const char* CampaignStoryWord(int32_t map)
{
    return ArcOf(map).word;
}

int32_t CampaignStoryNumber(int32_t map)
{
    return map - ArcOf(map).firstMap + 1;
}

void CampaignStoryScreen::Enter()
{
    MatchController* match = Match();
    // Without a match the stage counts as 1, which leads to the intro page.
    const int32_t stage = match != nullptr ? match->GetStoryPhase() : 1;
    if (stage == 2)
    {
        if (UiSystem* ui = m_game.GetUiSystem())
        {
            ui->SetPaused(true, false, false);
        }
    }
    MenuView* view = Movie();
    SetScreenFrame(view, String("CampaignStory"));
    // The frame's clips exist at once.
    view->Advance(0.0f);
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    if (stage != 2)
    {
        // The stage is tested before the session: before play there is no result to look at.
        ShowStory(kPageIntro);
    }
    else if (session != nullptr && IsMatchOver(*session) && GetLastPlayerLeft(*session) >= 0 &&
             Session::IsLocalPlayer(*session, static_cast<uint32_t>(GetLastPlayerLeft(*session))))
    {
        // The sign of the last player left is checked before the cast, as -1 would turn into a
        // huge unsigned player number.
        ShowStory(kPageOutro);
    }
    else
    {
        ShowResults();
    }
    Listen<CampaignStoryScreen>(this, nullptr, nullptr, &CampaignStoryScreen::OnButtonReleased);
}

void CampaignStoryScreen::Leave()
{
    StopListening();
}

void CampaignStoryScreen::ShowStoryText(int32_t map)
{
    // The frame is shared by an arc's six maps, while the key carries the number: map 13 shows
    // "CartelIntro" with "Campaign_CartelIntro_2", later "CartelOuttro" with
    // "Campaign_CartelOutro_2".
    const std::string word = CampaignStoryWord(map);
    const std::string number = std::to_string(CampaignStoryNumber(map));
    // The frame label has two t's in "Outtro"; the text key one.
    const std::string key = "Campaign_" + word + (m_page == kPageIntro ? "Intro_" : "Outro_") + number;
    const std::string frame = word + (m_page == kPageIntro ? "Intro" : "Outtro");
    Movie()->InvokeText("storyPopup.gotoAndStop", frame.c_str());
    SetStoryText(Movie(), "storyPopup.txtStory.text", key);
}

void CampaignStoryScreen::ShowStory(int32_t page)
{
    // Set before ShowStoryText, which chooses between intro and outro by m_page.
    m_page = page;
    const MatchController* match = Match();
    ShowStoryText(match != nullptr ? match->GetMapIndex() : 0);
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    const Board* board = session != nullptr ? session->GetBoard() : nullptr;
    const LevelMapDescription* level = board != nullptr ? board->GetLevelMap() : nullptr;
    SetStoryText(Movie(), "storyPopup.txtTitle.text",
                 std::string("Level_") + (level != nullptr ? level->GetName().Text() : ""));
    // ShowResults sets the same two flags the other way round, so moving from outro to results
    // needs no other cleanup.
    Movie()->SetVariable("campaignResults._visible", GFxValue(false));
    Movie()->SetVariable("storyPopup.txtStory._visible", GFxValue(true));
}

void CampaignStoryScreen::ShowResults()
{
    m_page = kPageResults;
    MenuView* view = Movie();
    SetStoryText(view, "storyPopup.txtTitle.text", "Label_MatchResults");
    view->SetVariable("campaignResults._visible", GFxValue(true));
    view->SetVariable("storyPopup.txtStory._visible", GFxValue(false));
    const MatchController* match = Match();
    const MatchSession* session = match != nullptr ? match->GetMatchSession() : nullptr;
    const SaveManager* saves = SaveManager::Instance();
    const PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    // The result held by the session is the one to compare with; the progress gives the present
    // one. If progress or match is absent, both are equal and the gain reads +0.
    const int32_t before = session != nullptr ? session->GetSavedCampaignResult() : 0;
    const int32_t most = static_cast<int32_t>(GetMaxPlacingPoints());
    const int32_t now =
        progress != nullptr && match != nullptr
            ? static_cast<int32_t>(progress->GetEmoPointsRewardedForLevel(match->GetMapIndex()))
            : before;
    const std::string max = "/" + std::to_string(most);
    SetStoryText(view, "campaignResults.txtBefore.text", "$" + std::to_string(before) + max);
    // With 2 before, 5 now and a maximum of 10, the lines read "$2/10" and "$5/10  (+3)".
    SetStoryText(view, "campaignResults.txtNow.text",
                 "$" + std::to_string(now) + max + "  (+" + std::to_string(now - before) + ")");
    SetStoryText(view, "campaignResults.txtTotal.text",
                 "$" + std::to_string(progress != nullptr ? SumCampaignPoints(*progress) : 0));
}

void CampaignStoryScreen::OnButtonReleased(const String& clip)
{
    MatchController* match = Match();
    // The match is needed by the intro and results branches, so without one the press does
    // nothing.
    if (!IsStoryClip(clip, "btnContinue") || match == nullptr)
    {
        return;
    }
    switch (m_page)
    {
    case kPageIntro:
        match->ResumeIntoIntro();
        // Phase 2 makes the next Enter choose between outro and results instead of the intro.
        match->SetStoryPhase(2);
        break;
    case kPageOutro:
        ShowResults();
        break;
    default:
        if (match->GetMapIndex() == kLastCampaignMap)
        {
            match->ExitToCredits();
        }
        else
        {
            match->ExitToCampaign();
        }
        break;
    }
}
