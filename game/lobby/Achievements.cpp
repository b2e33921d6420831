/*
 * Forwards achievement unlocks, queries and the statistics request to the one AchievementManager
 * instance, which holds the state behind them.
 */
#include "lobby/Achievements.h"

#include "lobby/AchievementManager.h"

void UnlockAchievement(int32_t id)
{
    AchievementManager::Instance().Unlock(id);
}

bool IsAchievementUnlocked(int32_t id)
{
    return AchievementManager::Instance().IsUnlocked(id);
}

void RequestUserStats(const AchievementManager::StatsListener& onStats)
{
    AchievementManager::Instance().RequestStats(onStats);
}
