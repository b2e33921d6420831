#include "ControllerTestSupport.h"
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "model/LevelRecords.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "progress/SavedDataFiles.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The queue passes no time to the HUD, so the test loop sets `frame` before each update and the
// HUD stamps each notice with it.
class NoticeHud final : public LevelSceneHud
{
public:
    void SetTurnTime(int32_t) override {}
    void SetFrameRateVisible(bool) override {}
    void SetFrameRateText(const String&) override {}
    void UpdateHudMovie(float) override {}
    void ShowNotificationDialog(const WideString&) override { shownAtFrame.push_back(frame); }
    void HideNotificationDialog() override {}

    int frame = 0;
    std::vector<int> shownAtFrame;
};

// Twelve campaign maps without levels: enough for the Pirates maps 6 to 11.
class TwelveCampaignMaps
{
public:
    TwelveCampaignMaps() : m_before(g_campaignInfo)
    {
        for (int i = 0; i < 12; ++i)
        {
            m_info.m_campaignMaps.PushBack(nullptr);
        }
        g_campaignInfo = &m_info;
    }
    // The global points into this object, so the old pointer must be back before m_info is
    // destroyed.
    ~TwelveCampaignMaps() { g_campaignInfo = m_before; }
    TwelveCampaignMaps(const TwelveCampaignMaps&) = delete;
    TwelveCampaignMaps& operator=(const TwelveCampaignMaps&) = delete;

private:
    CampaignInfo m_info;
    CampaignInfo* m_before;
};

TEST(MatchProgress, AWonCampaignMatchQueuesEachGrantOverTheBoardAndTheNextSaveHoldsThem)
{
    ControllerRig rig(2);
    TwelveCampaignMaps campaign;
    PlayerProgress& progress = *SaveManager::Instance()->GetPlayerProgress();
    // The match fills the last Pirates map; the rig's only level (two players) is open.
    for (int32_t map = 6; map <= 11; ++map)
    {
        progress.SetEmoPointsRewardedForLevel(map, 6);
    }
    progress.UnlockLevel(0);
    NoticeHud hud;
    // The queue is global, so notices left by earlier tests are played out first; the clear below
    // drops their stamps, which would otherwise count as frame 0.
    while (GetNotificationQueue().IsActive())
    {
        GetNotificationQueue().Update(10.0f, hud);
    }
    hud.shownAtFrame.clear();

    ScriptedController& controller =
        rig.Start(kGameModeCampaign, {kSlotLocalHuman, kSlotComputerSkilled}, kTimeLimit60, 0, 0, 11);
    // The results screen's order.
    controller.NotifyNewMapsMatchWon(0);
    // The pair runs twice, and the two notices expected below cover both passes, so no grant may
    // be announced again.
    controller.NotifyAchievementsMatchWon(0);
    controller.NotifyTitlesMatchWon(0);
    controller.NotifyAchievementsMatchWon(0);
    controller.NotifyTitlesMatchWon(0);

    // Admiral, then Traveler: 4 s each at half-second frames, one after the other.
    for (hud.frame = 0; hud.frame < 40 && GetNotificationQueue().IsActive(); ++hud.frame)
    {
        // A 4 s notice lasts eight of these steps, so the second cannot start before frame 8. The
        // cap of 40 frames, 20 s, ends the loop if the queue never empties.
        GetNotificationQueue().Update(0.5f, hud);
    }
    ASSERT_EQ(hud.shownAtFrame.size(), 2u);
    EXPECT_EQ(hud.shownAtFrame[0], 0);
    EXPECT_GE(hud.shownAtFrame[1], 8);

    ByteBuffer saved;
    WriteProgressFile(progress, 7, saved);
    PlayerProgress reloaded(1);
    ByteReader reader(saved.GetData(), saved.GetSize());
    ASSERT_TRUE(ReadProgressFile(reader, 7, reloaded));
    // Checking the whole id range also catches a title granted by mistake.
    for (uint32_t id = 0; id < PlayerProgress::kTitleCount; ++id)
    {
        EXPECT_EQ(reloaded.IsTitleUnlocked(id), id == 14 || id == 20) << id;
    }
    EXPECT_TRUE(reloaded.HasTitleSelected());
    EXPECT_EQ(reloaded.GetSelectedTitle(), 14);
}

} // namespace
