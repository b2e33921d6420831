#include "model/tests/ModelTestSupport.h"
#include "progress/CampaignResults.h"
#include "progress/SaveManager.h"
#include "progress/tests/SaveManagerRig.h"

#include <gtest/gtest.h>

namespace
{
using save_rig::ScopedSaveManager;

TEST(CampaignResults, StoreCampaignResult)
{
    struct Case
    {
        uint32_t stored;
        uint32_t players;
        uint32_t placing;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 2, 1, 6}, {0, 3, 2, 3}, {0, 4, 2, 4},
        {0, 4, 3, 2}, {3, 4, 2, 4}, // a better result replaces the stored one
        {6, 3, 2, 6},               // a second place never lowers a first
        {2, 4, 4, 2},               // the last place earns nothing and keeps what was there
        {0, 2, 2, 0},
    };
    for (const Case& c : cases)
    {
        ScopedSaveManager saves;
        RulesConfig config;
        TestMatch match(1, 1, c.players);
        saves.Progress().SetEmoPointsRewardedForLevel(13, c.stored);
        saves.Progress().SetEmoPointsRewardedForLevel(14, 1);
        match.Session().SetCampaignMap(13);
        match.Session().SetSavedCampaignResult(static_cast<int32_t>(c.stored));
        StoreCampaignResult(match.Session(), c.placing);
        EXPECT_EQ(saves.Progress().GetEmoPointsRewardedForLevel(13), c.expected)
            << "stored " << c.stored << ", placing " << c.placing << " of " << c.players;
        EXPECT_EQ(saves.Progress().GetEmoPointsRewardedForLevel(14), 1u);
        // Storing leaves the result the session read at the start as it was.
        EXPECT_EQ(match.Session().GetSavedCampaignResult(), static_cast<int32_t>(c.stored));
    }
}

TEST(CampaignResults, StoreCampaignResultWithoutSaveManager)
{
    RulesConfig config;
    TestMatch match(1, 1, 2);
    match.Session().SetCampaignMap(3);
    EXPECT_EQ(match.Session().GetSavedCampaignResult(), 0);
    StoreCampaignResult(match.Session(), 1); // nothing to store into; must not crash
    EXPECT_EQ(SaveManager::Instance(), nullptr);
    // Nor before the first load has ended.
    ScopedSaveManager saves;
    StoreCampaignResult(match.Session(), 1);
    EXPECT_EQ(saves.Manager().GetPlayerProgress(), nullptr);
}
} // namespace
