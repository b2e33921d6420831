/*
 * Keeps one listener and one pending flag for the whole program; subscribing sets the flag, and
 * the next update reports success once.
 */
#include "online/AchievementManager.h"

namespace
{
AchievementManager::StatsListener g_listener;
bool g_pending = false;

// The result code of statistics received.
constexpr int32_t kResultOk = 1;
} // namespace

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
    // Cleared before the call, so a subscription made inside it stays pending for the next update.
    g_pending = false;
    if (g_listener.Get() != nullptr)
    {
        g_listener->Invoke(kResultOk);
    }
}
