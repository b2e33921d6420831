#pragma once
// The player's statistics and achievements. Nothing is fetched yet: the statistics a subscriber
// asks for arrive, as received with result 1, at the next update.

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
};
