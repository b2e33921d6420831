#pragma once
// The player's achievements (0 … 11) by id, through the process's AchievementManager.

#include <cstdint>

// Dropped until the statistics have arrived; other ids change nothing.
void UnlockAchievement(int32_t id);
// False for any other id.
bool IsAchievementUnlocked(int32_t id);
