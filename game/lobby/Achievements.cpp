#include "lobby/Achievements.h"

#include "lobby/AchievementManager.h"

void UnlockAchievement(int32_t id)
{
    const char* name = AchievementManager::GetApiName(id);
    if (name == nullptr)
    {
        return;
    }
    AchievementManager::SetAchievement(name);
    AchievementManager::StoreStats();
}

bool IsAchievementUnlocked(int32_t id)
{
    return AchievementManager::IsAchievementSet(AchievementManager::GetApiName(id));
}
