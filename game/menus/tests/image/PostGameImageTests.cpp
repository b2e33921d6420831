// The campaign's first and last pages, the story's intro and results pages, the results of two and
// of four players and the standings of four, drawn through the screen manager at a wide and a
// narrow back buffer, then compared with goldens.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "match/tests/ControllerTestSupport.h"
#include "menus/CampaignScreen.h"
#include "menus/MenuScreens.h"
#include "progress/PlayerProgress.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Names in seat order. The rig gets all four even for a match of two, so the list must stay at
// least as long as the largest line-up below.
const std::vector<std::u16string> kNames = {u"Ann", u"Computer 1", u"Computer 2", u"Computer 3"};

// A campaign of 24 maps on the rig's level, each asking 4 more points than the one before.
class DrawnCampaign
{
public:
    // Puts its own campaign in the global g_campaignInfo for as long as it lives and remembers the
    // one it displaced. The maps all point at the rig's level, so the rig must outlive this
    // object; DrawScreen declares it after the rig for that reason.
    explicit DrawnCampaign(ControllerRig& rig) : m_before(g_campaignInfo)
    {
        for (int32_t m = 0; m < 24; ++m)
        {
            auto map = std::make_unique<CampaignMap>();
            map->SetLevel(&rig.level);
            // Map 0 asks nothing, map 3 asks 12, map 4 asks 16 and map 23 asks 92, so the total of
            // points a test awards decides how many maps are open.
            map->SetEmoPointsRequired(4 * m);
            map->m_factionPlayerTypes.PushBack(3);
            map->m_factionPlayerTypes.PushBack(0);
            map->m_factionAssignments.PushBack(0);
            map->m_factionAssignments.PushBack(2);
            // The campaign's list holds a bare pointer while m_maps keeps the ownership. Moving
            // the unique_ptr afterwards leaves the map at the same address.
            info.m_campaignMaps.PushBack(map.get());
            m_maps.push_back(std::move(map));
        }
        g_campaignInfo = &info;
    }
    // The body runs before the members are destroyed, so the global no longer points at info by
    // the time the maps go.
    ~DrawnCampaign() { g_campaignInfo = m_before; }
    // A copy would hold the same m_before and put it back a second time, while g_campaignInfo
    // still pointed into the first object.
    DrawnCampaign(const DrawnCampaign&) = delete;
    DrawnCampaign& operator=(const DrawnCampaign&) = delete;

    CampaignInfo info;

private:
    CampaignInfo* m_before;
    std::vector<std::unique_ptr<CampaignMap>> m_maps;
};

// Draws what `show` puts on the menus over a match (or the front end) of the seats given.
void DrawScreen(int width, int height, const std::string& golden, GameMode mode, const std::vector<int32_t>& kinds,
                int32_t campaignMap, int32_t storyPhase, const std::function<void(ControllerRig&, ScreenManager&)>& show)
{
    // Set before anything is loaded, because relative paths to the game's data resolve against the
    // working directory.
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    ASSERT_EQ(chdir(data.c_str()), 0);
    RenderDevice* device = CreateImageTestDevice(width, height);
    ASSERT_NE(device, nullptr);
    {
        // The inner scope ends the interface and the screens before the device's resource managers
        // are released and the device is deleted.
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(MenuEnglishTexts(VELLMOOR_GOLDEN_DIR));
        ScreenManager screens(&ui, nullptr, device);
        ASSERT_TRUE(screens.LoadMenuMovie());
        {
            ControllerRig rig(static_cast<uint32_t>(kinds.size()));
            rig.names = kNames;
            rig.level.SetName(String("Ridge"));
            DrawnCampaign campaign(rig);
            // Only local mode with a negative phase stays without a match, which is how the
            // campaign pages ask for the front end. The results pass phase 0 in the same mode and
            // so do get one.
            if (mode != kGameModeLocal || storyPhase >= 0)
            {
                rig.queuedMatch = false;
                ScriptedController& controller = rig.Start(mode, kinds, kTimeLimit60, storyPhase, campaignMap, campaignMap);
                controller.Update();
                // The rig lets go of the controller here so that it has a single owner when the
                // game takes it over. It has been updated once by then.
                OwnedPtr<MatchController> owned(rig.controller.release());
                rig.game.StartMatch(owned);
            }
            rig.game.SetScreenManager(&screens);
            MenuScreenFactory factory(rig.game);
            for (ScreenId id : {kScreenCampaign, kScreenCampaignStory, kScreenPostGameFinished, kScreenPostGameInProgress})
            {
                screens.SetScreen(id, factory.CreateScreen(id));
            }
            screens.Activate();
            show(rig, screens);
            // The queue is shared by the whole program, so it is emptied before the picture. Steps
            // of ten seconds run its notices out quickly, and the null HUD takes whatever they
            // would show.
            while (GetNotificationQueue().IsActive())
            {
                GetNotificationQueue().Update(10.0f, NullLevelSceneHud::Instance());
            }
            // No time passes in either update, so the picture doesn't depend on how fast the
            // machine runs.
            screens.Update(0.0f);
            screens.Update(0.0f);

            BackBufferTarget& back = device->GetBackBufferTarget();
            back.SetViewportRect({0, 0, width, height});
            back.Bind(*device);
            // Parts of the back buffer the screen leaves uncovered get this same colour in every
            // run, which the golden relies on.
            device->Clear(Colour(0.30f, 0.52f, 0.62f, 1.0f), 3);
            screens.Display();
            EXPECT_TRUE(MatchesGolden(golden.c_str(), ReadBackFrame(*device, width, height), width, height))
                << golden;
            screens.Deactivate();
            // An empty pointer takes the match's place while the rig and the screens still exist.
            // Without a match the call is made all the same.
            OwnedPtr<MatchController> none;
            rig.game.StartMatch(none);
        }
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}

// Marks players out in the order given, which must name each player once at most. Placings count
// from zero and are handed out from the last upwards; a player not named keeps the placing it had
// and stays in the match.
void KnockOutInOrder(MatchSession& session, const std::vector<uint32_t>& order)
{
    int32_t placing = static_cast<int32_t>(session.GetNumPlayers());
    for (uint32_t player : order)
    {
        session.GetPlayer(player)->SetEliminated();
        session.GetPlayer(player)->SetKilled(true);
        // With four players and the order 2, 0, 3, player 2 gets placing 3, player 0 gets 2 and
        // player 3 gets 1, which leaves first place to player 1.
        session.GetPlayer(player)->SetPlacing(--placing);
    }
}

// The suffix is added to a scene's name to give its golden, such as story_intro_16x9.
struct EndShape
{
    int width;
    int height;
    const char* suffix;
};
const EndShape kShapes[] = {{1280, 720, "_16x9"}, {960, 720, "_4x3"}};
// Passed as the story phase. It has this effect only together with kGameModeLocal.
constexpr int32_t kNoMatch = -1;
const std::vector<int32_t> kTwo = {kSlotLocalHuman, kSlotComputerSkilled};
const std::vector<int32_t> kFour = {kSlotLocalHuman, kSlotComputerSkilled, kSlotComputerSkilled, kSlotComputerExpert};

TEST(CampaignImage, FirstAndLastPages)
{
    SKIP_WITHOUT_DISPLAY();
    for (const EndShape shape : kShapes)
    {
        // 14 points: maps 0 to 3 open, map 0 won and map 1 second of two.
        const auto points = [](ControllerRig& rig, ScreenManager& screens)
        {
            rig.game.SetState(kGameStateFrontEnd);
            PlayerProgress& progress = rig.saves.Progress();
            // 6 + 6 + 2 makes 14, enough for the 12 that map 3 asks and short of the 16 for map 4.
            progress.SetEmoPointsRewardedForLevel(0, 6);
            progress.SetEmoPointsRewardedForLevel(1, 6);
            progress.SetEmoPointsRewardedForLevel(2, 2);
            // The last started map is kept outside the rig, so it is reset here lest an earlier
            // test's value carry over.
            SetLastStartedCampaignMap(-1);
            screens.SwitchScreen(kScreenCampaign);
        };
        DrawScreen(shape.width, shape.height, std::string("campaign_page0") + shape.suffix, kGameModeLocal, kTwo, 0,
                   kNoMatch, points);
        DrawScreen(shape.width, shape.height, std::string("campaign_page3") + shape.suffix, kGameModeLocal, kTwo, 0,
                   kNoMatch,
                   [&points](ControllerRig& rig, ScreenManager& screens)
                   {
                       // The same progress and switch as for page 0, after which three presses of
                       // the button lead to page 3.
                       points(rig, screens);
                       for (int page = 0; page < 3; ++page)
                       {
                           screens.OnButtonReleased(String("btnNext"));
                       }
                   });
    }
}

TEST(CampaignStoryImage, IntroAndResults)
{
    SKIP_WITHOUT_DISPLAY();
    for (const EndShape shape : kShapes)
    {
        DrawScreen(shape.width, shape.height, std::string("story_intro") + shape.suffix, kGameModeCampaign, kTwo, 6, 1,
                   [](ControllerRig&, ScreenManager& screens) { screens.SwitchScreen(kScreenCampaignStory); });
        DrawScreen(shape.width, shape.height, std::string("story_results") + shape.suffix, kGameModeCampaign, kTwo, 6,
                   2,
                   [](ControllerRig& rig, ScreenManager& screens)
                   {
                       // Map 7 won for the first time, after the whole Freemen arc.
                       for (int32_t map = 0; map <= 6; ++map)
                       {
                           // Levels 0 to 6 get 6 points each, 42 in all. They are awarded before
                           // the switch, so the story screen is entered with them in place.
                           rig.saves.Progress().SetEmoPointsRewardedForLevel(map, 6);
                       }
                       rig.game.GetMatchController()->GetMatchSession()->SetSavedCampaignResult(0);
                       // The computer in seat 1 goes out with placing 1, leaving the human in seat
                       // 0 as the winner.
                       KnockOutInOrder(*rig.game.GetMatchController()->GetMatchSession(), {1});
                       screens.SwitchScreen(kScreenCampaignStory);
                       // The press comes before the drawing, so the golden shows what the story
                       // screen turns to after it, not the page it opens on.
                       screens.OnButtonReleased(String("btnContinue"));
                   });
    }
}

TEST(PostGameImage, ResultsOfTwoAndFourAndStandingsOfFour)
{
    SKIP_WITHOUT_DISPLAY();
    for (const EndShape shape : kShapes)
    {
        DrawScreen(shape.width, shape.height, std::string("results_two") + shape.suffix, kGameModeLocal, kTwo, 0, 0,
                   [](ControllerRig& rig, ScreenManager& screens)
                   {
                       KnockOutInOrder(*rig.game.GetMatchController()->GetMatchSession(), {1});
                       screens.SwitchScreen(kScreenPostGameFinished);
                   });
        DrawScreen(shape.width, shape.height, std::string("results_four") + shape.suffix, kGameModeLocal, kFour, 0, 0,
                   [](ControllerRig& rig, ScreenManager& screens)
                   {
                       // Seat 1, a computer, wins, and the human in seat 0 comes third.
                       KnockOutInOrder(*rig.game.GetMatchController()->GetMatchSession(), {2, 0, 3});
                       screens.SwitchScreen(kScreenPostGameFinished);
                   });
        DrawScreen(shape.width, shape.height, std::string("spectate_four") + shape.suffix, kGameModeLocal, kFour, 0, 0,
                   [](ControllerRig& rig, ScreenManager& screens)
                   {
                       // Only the human is out, with placing 3, and three computers play on. That
                       // is why this case uses the in-progress screen instead of the finished one.
                       KnockOutInOrder(*rig.game.GetMatchController()->GetMatchSession(), {0});
                       screens.SwitchScreen(kScreenPostGameInProgress);
                   });
    }
}
} // namespace
