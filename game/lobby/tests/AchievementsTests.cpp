#include "lobby/AchievementManager.h"
#include "lobby/Achievements.h"

#include "Platform/Linux/LocalPlatformServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
void ClearAllAchievements()
{
    for (int32_t id = 0; id < AchievementManager::kAchievementCount; ++id)
    {
        AchievementManager::ClearAchievement(AchievementManager::GetApiName(id));
    }
}

std::vector<int32_t> Unlocked()
{
    std::vector<int32_t> ids;
    for (int32_t id = -1; id <= AchievementManager::kAchievementCount; ++id)
    {
        if (IsAchievementUnlocked(id))
        {
            ids.push_back(id);
        }
    }
    return ids;
}

TEST(Achievements, UnlockSetsTheIdsNameAndStoresOnlyForTheTwelveIds)
{
    ClearAllAchievements();
    const uint32_t storesBefore = AchievementManager::GetStoreCount();
    for (const int32_t id : {-1, 12, INT32_MIN})
    {
        UnlockAchievement(id);
    }
    EXPECT_EQ(Unlocked(), std::vector<int32_t>{});
    EXPECT_EQ(AchievementManager::GetStoreCount(), storesBefore);

    UnlockAchievement(0);
    UnlockAchievement(11);
    EXPECT_TRUE(AchievementManager::IsAchievementSet("Achievement_ManualOverride"));
    EXPECT_TRUE(AchievementManager::IsAchievementSet("Achievement_GotItCovered"));
    EXPECT_EQ(Unlocked(), (std::vector<int32_t>{0, 11}));
    EXPECT_EQ(AchievementManager::GetStoreCount(), storesBefore + 2);

    // Cleared by name, as the debug menu does: the id reads locked again.
    AchievementManager::ClearAchievement("Achievement_GotItCovered");
    EXPECT_EQ(Unlocked(), std::vector<int32_t>{0});
    ClearAllAchievements();
}

// The debug menu's reset clears the platform's achievements: an unlock after it must not read the
// old flags.
TEST(Achievements, UnlocksAreThePlatformsAndFollowItsReset)
{
    LocalPlatformServices platform(nullptr, 9, "player");
    SetPlatformServices(&platform);
    UnlockAchievement(2);
    bool achieved = false;
    const bool known = platform.GetAchievement("Achievement_FinanciallyIndependent", achieved);
    const bool unlocked = IsAchievementUnlocked(2);
    platform.ClearAchievement("Achievement_FinanciallyIndependent");
    platform.StoreStats();
    const bool afterReset = IsAchievementUnlocked(2);
    SetPlatformServices(nullptr);
    EXPECT_TRUE(known && achieved);
    EXPECT_TRUE(unlocked);
    EXPECT_FALSE(afterReset);
}
} // namespace
