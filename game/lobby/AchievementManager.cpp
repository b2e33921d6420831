#include "lobby/AchievementManager.h"

#include "Platform/PlatformServices.h"

#include <cstring>

namespace
{
AchievementManager::StatsListener g_listener;
bool g_pending = false;

// The result code of statistics received.
constexpr int32_t kResultOk = 1;

constexpr const char* kApiNames[AchievementManager::kAchievementCount] = {
    "Achievement_ManualOverride",
    "Achievement_OneAtATime",
    "Achievement_FinanciallyIndependent",
    "Achievement_UseItWisely",
    "Achievement_MovingThroughTheRanks",
    "Achievement_FearOfFlying",
    "Achievement_WithCannonYouCan",
    "Achievement_IslandOfDoom",
    "Achievement_LostInTheWave",
    "Achievement_GlobalWarfare",
    "Achievement_DaylightSaving",
    "Achievement_GotItCovered",
};
uint32_t g_storeCount = 0;

int32_t FindAchievement(const char* apiName)
{
    for (int32_t i = 0; apiName != nullptr && i < AchievementManager::kAchievementCount; ++i)
    {
        if (std::strcmp(kApiNames[i], apiName) == 0)
        {
            return i;
        }
    }
    return -1;
}
} // namespace

const char* AchievementManager::GetApiName(int32_t id)
{
    return id >= 0 && id < kAchievementCount ? kApiNames[id] : nullptr;
}

// The flags are the platform's own, so a reset made there (the debug menu's) is read here at once.
void AchievementManager::SetAchievement(const char* apiName)
{
    if (FindAchievement(apiName) >= 0)
    {
        GetPlatformServices().SetAchievement(apiName);
    }
}

void AchievementManager::ClearAchievement(const char* apiName)
{
    if (FindAchievement(apiName) >= 0)
    {
        GetPlatformServices().ClearAchievement(apiName);
    }
}

bool AchievementManager::IsAchievementSet(const char* apiName)
{
    bool achieved = false;
    return FindAchievement(apiName) >= 0 && GetPlatformServices().GetAchievement(apiName, achieved) && achieved;
}

void AchievementManager::StoreStats()
{
    ++g_storeCount;
    GetPlatformServices().StoreStats();
}

uint32_t AchievementManager::GetStoreCount()
{
    return g_storeCount;
}

void AchievementManager::Subscribe(const StatsListener& listener)
{
    g_listener = listener;
    g_pending = listener.Get() != nullptr;
}

void AchievementManager::Update()
{
    if (!g_pending)
    {
        return;
    }
    g_pending = false;
    if (g_listener.Get() != nullptr)
    {
        g_listener->Invoke(kResultOk);
    }
}
