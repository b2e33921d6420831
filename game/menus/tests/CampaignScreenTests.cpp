// The campaign screen driven as a player drives it: the tutorial question of a new profile, which
// maps the points open and what their tooltips say, the page shown first and the page buttons at
// the ends, and the match an open map starts.
#include "menus/CampaignScreen.h"

#include "lobby/CampaignMatch.h"
#include "match/tests/ControllerTestSupport.h"
#include "model/LevelRecords.h"
#include "progress/PlayerProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The sound player is installed as a plain function with no object attached, so the recorder finds
// the current fixture's list through this pointer. It is null while no fixture lives, and sounds
// are then dropped.
std::vector<int32_t>* g_campaignSounds = nullptr;
void RecordCampaignSound(int32_t index)
{
    if (g_campaignSounds != nullptr)
    {
        g_campaignSounds->push_back(index);
    }
}

// The front end with the campaign screen in its slot and 24 maps on the rig's level, each asking
// 3 more points than the one before (map 0 asks none).
class CampaignFrontEnd
{
public:
    // The previous g_campaignInfo is saved before it is replaced, and the last started map is set
    // to -1. Both are globals that outlive a test, so a leftover value would change which page the
    // next test sees first.
    CampaignFrontEnd() : rig(2), m_before(g_campaignInfo)
    {
        for (int32_t m = 0; m < 24; ++m)
        {
            auto map = std::make_unique<CampaignMap>();
            map->SetLevel(&rig.level);
            // The requirement grows by 3 for each map: map 0 needs 0 points, map 2 needs 6, map 6
            // needs 18 and map 23 needs 69. The point totals in the tests below are chosen against
            // these steps.
            map->SetEmoPointsRequired(3 * m);
            map->m_factionPlayerTypes.PushBack(3);
            map->m_factionPlayerTypes.PushBack(1);
            map->m_factionAssignments.PushBack(0);
            map->m_factionAssignments.PushBack(2);
            // The campaign keeps a bare pointer while m_maps owns the map. Moving the unique_ptr
            // on the next line does not move the map itself, so the pointer stays good.
            campaign.m_campaignMaps.PushBack(map.get());
            m_maps.push_back(std::move(map));
        }
        g_campaignInfo = &campaign;
        SetLastStartedCampaignMap(-1);
        rig.game.SetState(kGameStateFrontEnd);
        auto recording = std::make_unique<RecordingMenuView>();
        // The bare pointer is taken before the view is handed over to the screens, which own it
        // from then on.
        view = recording.get();
        rig.screens.UseMovieView(std::move(recording));
        MenuScreenFactory factory(rig.game);
        rig.screens.SetScreen(kScreenCampaign, factory.CreateScreen(kScreenCampaign));
        screen = static_cast<CampaignScreen*>(rig.screens.GetScreen(kScreenCampaign));
        rig.screens.Activate();
        // Recording starts after Activate, so the list holds only sounds played once the fixture
        // is ready.
        g_campaignSounds = &sounds;
        m_player = SetMenuScreenSoundPlayer(RecordCampaignSound);
    }
    // The match a test may have started is dropped by handing over an empty controller while the
    // maps and the campaign still exist. Members are destroyed only after this body, so the
    // globals are put back before what they point to goes away.
    ~CampaignFrontEnd()
    {
        SetMenuScreenSoundPlayer(m_player);
        g_campaignSounds = nullptr;
        OwnedPtr<MatchController> none;
        rig.game.StartMatch(none);
        g_campaignInfo = m_before;
        SetLastStartedCampaignMap(-1);
    }
    CampaignFrontEnd(const CampaignFrontEnd&) = delete;
    CampaignFrontEnd& operator=(const CampaignFrontEnd&) = delete;

    PlayerProgress& Progress() { return rig.saves.Progress(); }
    // Passing through the main menu makes the campaign screen be entered anew even when it is
    // already the current one. Only the calls are cleared: Shown() reads the view's variables,
    // which keep values written on earlier visits.
    void Visit()
    {
        view->calls.clear();
        rig.screens.SwitchScreen(kScreenMainMenu);
        rig.screens.SwitchScreen(kScreenCampaign);
    }
    // The whole recorded call must match, quotes and arguments included.
    bool Called(const std::string& call) const
    {
        return std::find(view->calls.begin(), view->calls.end(), call) != view->calls.end();
    }
    std::string Shown(const std::string& path) const
    {
        const auto found = view->variables.find(path);
        return found == view->variables.end() ? "unset" : RecordingMenuView::Describe(found->second);
    }
    void Release(const char* clip) { rig.screens.OnButtonReleased(String(clip)); }

    ControllerRig rig;
    CampaignInfo campaign;
    RecordingMenuView* view = nullptr;
    CampaignScreen* screen = nullptr;
    std::vector<int32_t> sounds;

private:
    CampaignInfo* m_before;
    std::vector<std::unique_ptr<CampaignMap>> m_maps;
    MenuScreenSoundPlayer m_player = nullptr;
};

// The profile has no points, so the question comes back at the second visit although the first was
// answered with the left button. Map 1's clip is used to test the hold because its map needs 0
// points and would otherwise open.
TEST(CampaignScreen, ANewProfileIsAskedAtEveryVisitAndYesStartsTheFirstLesson)
{
    CampaignFrontEnd front;
    for (int visit = 0; visit < 2; ++visit)
    {
        front.Visit();
        EXPECT_EQ(front.screen->GetDialogState(), 1) << visit;
        EXPECT_EQ(front.Shown("frmLargeCustomDialog.btnRight.txt.text"), "u\"Label_Yes\"");
        front.Release("map1");
        EXPECT_FALSE(front.rig.game.HasMatchController()) << "the question holds the maps";
        front.Release("btnLeft");
        EXPECT_EQ(front.screen->GetDialogState(), 0);
    }
    front.Visit();
    front.rig.game.SetState(kGameStateInMatch);
    front.Release("frmLargeCustomDialog");
    EXPECT_EQ(front.screen->GetDialogState(), 1) << "the dialog's own frame is not an answer";
    front.Release("btnRight");
    EXPECT_EQ(front.rig.game.GetState(), kGameStateLeaveToTutorialLesson);
    EXPECT_EQ(front.rig.game.GetTutorialLesson(), 0);

    // Points, or the title of the last lesson, and the question is not asked again.
    for (const bool titled : {false, true})
    {
        CampaignFrontEnd known;
        if (titled)
        {
            known.Progress().UnlockTitle(21);
        }
        else
        {
            // Two points are fewer than the 3 that map 1 needs, so the question goes away for
            // having points at all, not for having opened a second map.
            known.Progress().SetEmoPointsRewardedForLevel(0, 2);
        }
        known.Visit();
        EXPECT_EQ(known.screen->GetDialogState(), 0) << titled;
    }
}

// Clips and frames count from 1 while maps count from 0: clip "map3" is map 2. With 6 points in
// all, maps 0, 1 and 2 are open (0, 3 and 6 needed) and map 3, which needs 9, is the first locked
// one.
TEST(CampaignScreen, PointsOpenMapsAtTheirRequirementAndTheTooltipsSaySo)
{
    CampaignFrontEnd front;
    front.Progress().SetEmoPointsRewardedForLevel(0, 6);
    front.Visit();
    EXPECT_EQ(front.screen->GetNewestUnlocked(), 2) << "6 points reach map 2's requirement exactly";
    EXPECT_EQ(front.Shown("_root.maps.currentEmoPoints.text"), "\"$6\"");
    EXPECT_TRUE(front.Called("maps.gotoAndStop(\"freemen3\")"));
    // An open map's tooltip shows the points earned on it out of 6, so only clip 1 has 6/6. A
    // locked one shows its requirement instead: clip 4 is map 3 with 3 * 3 = 9, and clip 6 is map
    // 5 with 3 * 5 = 15.
    const struct
    {
        int32_t clip;
        const char* look;
        const char* text;
    } tooltips[] = {{1, "Unlocked", "\"$6/6\""}, {2, "Unlocked", "\"$0/6\""}, {3, "Unlocked", "\"$0/6\""},
                    {4, "Locked", "\"$9\""},     {6, "Locked", "\"$15\""}};
    for (const auto& t : tooltips)
    {
        const std::string clip = "_root.maps.map" + std::to_string(t.clip) + ".tooltip";
        EXPECT_TRUE(front.Called(clip + ".gotoAndStop(\"" + t.look + "\")")) << t.clip;
        EXPECT_EQ(front.Shown(clip + ".txt.text"), t.text) << t.clip;
    }

    front.Release("map4");
    EXPECT_EQ(front.sounds, std::vector<int32_t>{9}) << "a locked map answers menu_cannot only";
    EXPECT_FALSE(front.rig.game.HasMatchController());
    front.Release("map25");
    front.Release("mapX");
    front.Release("map0");
    EXPECT_FALSE(front.rig.game.HasMatchController()) << "names without a map number 1..24";

    // Cleared so that the next check sees only the sound of the open map's release, without the
    // one the locked map left.
    front.sounds.clear();
    front.Release("map3");
    EXPECT_EQ(front.sounds, std::vector<int32_t>{10});
    ASSERT_TRUE(front.rig.game.HasMatchController());
    MatchController& match = *front.rig.game.GetMatchController();
    EXPECT_EQ(match.GetGameMode(), kGameModeCampaign);
    EXPECT_EQ(match.GetMapIndex(), 2);
    EXPECT_EQ(match.GetStoryPhase(), 1) << "the match opens on its intro";
    EXPECT_EQ(GetLastStartedCampaignMap(), 2);
}

// A page holds six maps, so map 6 is the first of page 1. With map 4 as the last started, page 0
// is shown, but its frame is "freemen6", not "freemen5": the frame follows the newest open map of
// the page, not the last started one.
TEST(CampaignScreen, TheFirstVisitShowsTheNewestMapsPageAndLaterTheLastStarted)
{
    CampaignFrontEnd front;
    front.Progress().SetEmoPointsRewardedForLevel(0, 6);
    front.Progress().SetEmoPointsRewardedForLevel(1, 6);
    front.Progress().SetEmoPointsRewardedForLevel(2, 6);
    // 18 points open maps 0 to 6: the newest is Pirates' first.
    front.Visit();
    EXPECT_EQ(front.screen->GetPage(), 1);
    EXPECT_TRUE(front.Called("maps.gotoAndStop(\"pirates1\")"));
    SetLastStartedCampaignMap(4);
    front.Visit();
    EXPECT_EQ(front.screen->GetPage(), 0);
    EXPECT_TRUE(front.Called("maps.gotoAndStop(\"freemen6\")"));
}

TEST(CampaignScreen, ASaveRunningAtEnterHoldsInputUntilItEnds)
{
    // A script waiting for the screen must not press Escape into the wait, where it is lost.
    CampaignFrontEnd front;
    front.Progress().SetEmoPointsRewardedForLevel(0, 6);
    // The save must already be running when the screen is entered, since it is at that moment that
    // the screen finds it and begins to hold input.
    front.rig.saves.Manager().SavePlayerProgress();
    ASSERT_TRUE(front.rig.saves.Manager().IsSaving());
    front.Visit();
    EXPECT_FALSE(front.screen->IsReadingInput());
    EXPECT_TRUE(front.rig.game.IsPendingRequestBlocked());
    const auto pressEscape = [&front] {
        ScriptedEscape escape;
        escape.Press(front.rig.input);
        front.rig.screens.Update(0.0f);
    };
    pressEscape();
    EXPECT_EQ(front.rig.screens.GetCurrentScreen(), kScreenCampaign) << "unread while the save runs";
    EXPECT_FALSE(front.screen->IsReadingInput());

    front.rig.saves.UpdateUntilIdle();
    // Finishing the save is not enough by itself. The screen notices it in its own update, and
    // only then reads input and lifts the block.
    front.rig.screens.Update(0.0f);
    EXPECT_TRUE(front.screen->IsReadingInput());
    EXPECT_FALSE(front.rig.game.IsPendingRequestBlocked());
    pressEscape();
    EXPECT_EQ(front.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}

TEST(CampaignScreen, ThePageButtonsStopAtTheEndsAndEachPageHidesItsHighlights)
{
    CampaignFrontEnd front;
    // One point is enough to keep the tutorial question away but short of the 3 that map 1 needs.
    // Only map 0 is open, so pages 1 to 3 are shown without an open map.
    front.Progress().SetEmoPointsRewardedForLevel(0, 1);
    front.Visit();
    ASSERT_EQ(front.screen->GetPage(), 0);
    EXPECT_TRUE(front.Called("_root.btnPrevious.gotoAndStop(\"Unavailable\")"));
    EXPECT_TRUE(front.Called("_root.btnNext.gotoAndStop(\"NotSet\")"));
    front.Release("btnPrevious");
    EXPECT_EQ(front.screen->GetPage(), 0);
    EXPECT_TRUE(front.sounds.empty());

    const int32_t hidden[] = {8, 8, 8, 7};
    // Page 0 is counted from the calls of the visit itself, and the refused btnPrevious before it
    // must not have drawn the page again or the count would be too high. For the later pages the
    // calls are cleared first, so that each count covers one page turn.
    for (int32_t page = 0; page < 4; ++page)
    {
        if (page > 0)
        {
            front.view->calls.clear();
            front.Release("btnNext");
        }
        ASSERT_EQ(front.screen->GetPage(), page);
        const auto count = std::count_if(front.view->calls.begin(), front.view->calls.end(), [](const std::string& call) {
            return call.rfind("maps.hlt", 0) == 0 && call.find("._visible = false") != std::string::npos;
        });
        EXPECT_EQ(count, hidden[page]) << page;
        // A page whose maps are all beyond the newest still draws its first.
        EXPECT_TRUE(page == 0 || front.Called("maps.gotoAndStop(\"" +
                                               std::string(page == 1 ? "pirates1" : page == 2 ? "cartel1" : "empire1") +
                                               "\")"))
            << page;
    }
    EXPECT_TRUE(front.Called("_root.btnNext.gotoAndStop(\"Unavailable\")"));
    EXPECT_TRUE(front.Called("maps.hlt24._visible = false"));
    front.Release("btnNext");
    EXPECT_EQ(front.screen->GetPage(), 3);
    // Three steps lead from page 0 to page 3, each with sound 1. The fourth release of btnNext
    // changes neither the page nor the list.
    EXPECT_EQ(front.sounds, (std::vector<int32_t>{1, 1, 1})) << "menu_forward for each page forward, none past the end";
    front.Release("btnPrevious");
    EXPECT_EQ(front.screen->GetPage(), 2);
    EXPECT_EQ(front.sounds.back(), 0);

    front.Release("btnCircle");
    EXPECT_EQ(front.rig.screens.GetCurrentScreen(), kScreenMainMenu);
}
// Every page the story screen can ask for is a listed label, so the content check holds every
// language to it.
TEST(CampaignStory, EveryMapsIntroAndOutroKeyIsAListedLabel)
{
    std::ifstream list(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/labels.txt");
    ASSERT_TRUE(list.good());
    std::set<std::string> labels;
    for (std::string line; std::getline(list, line);)
    {
        // The label is the text up to the first space. On a line without a space, find returns
        // npos and substr keeps the whole line.
        labels.insert(line.substr(0, line.find(' ')));
    }
    for (int32_t map = 0; map < 24; ++map)
    {
        for (const char* page : {"Intro_", "Outro_"})
        {
            // The key is built from the map's word, the page and the map's number. Map 12 has the
            // word "Cartel", so its keys begin with "Campaign_CartelIntro_" and
            // "Campaign_CartelOutro_".
            const std::string key =
                std::string("Campaign_") + CampaignStoryWord(map) + page + std::to_string(CampaignStoryNumber(map));
            EXPECT_EQ(labels.count(key), 1u) << key;
        }
    }
    // These two check the border between groups of six maps: map 11 is still number 6 of its
    // group, and map 12 already carries the next group's word.
    EXPECT_EQ(CampaignStoryNumber(11), 6);
    EXPECT_STREQ(CampaignStoryWord(12), "Cartel");
}
} // namespace
