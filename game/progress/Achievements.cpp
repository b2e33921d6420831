#include "progress/Achievements.h"

#include "online/AchievementManager.h"

void UnlockAchievement(PlayerProgress& progress, int32_t achievement)
{
    // The progress record keeps nothing of achievements yet; the statistics hold them.
    (void)progress;
    const char* name = AchievementManager::GetApiName(achievement);
    if (name == nullptr)
    {
        return;
    }
    AchievementManager::SetAchievement(name);
    AchievementManager::StoreStats();
}
