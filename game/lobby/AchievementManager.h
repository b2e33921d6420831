#pragma once
// The player's statistics and achievements. Nothing is fetched or stored on a server yet: the
// statistics a subscriber asks for arrive, as received with result 1, at the next update, and the
// achievements are the platform services' (PlatformServices.h), by their API names.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"

#include <cstdint>

class AchievementManager
{
public:
    using StatsListener = SharedPtr<Delegate<void(int32_t)>>;

    // One subscriber; a new one replaces the last, and an empty one removes it.
    static void Subscribe(const StatsListener& listener);
    static void Update();

    static constexpr int32_t kAchievementCount = 12;
    // The API name of achievement 0 … 11; null for any other id.
    static const char* GetApiName(int32_t id);
    // Unknown names change nothing.
    static void SetAchievement(const char* apiName);
    static void ClearAchievement(const char* apiName);
    static bool IsAchievementSet(const char* apiName);
    // Hands the changed statistics and achievements on; counted, for whoever checks they were.
    static void StoreStats();
    static uint32_t GetStoreCount();
};
