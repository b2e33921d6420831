#pragma once
// The player's achievements (0 … 11) by id.

#include <cstdint>

// Sets the achievement by its API name and stores the statistics; other ids change nothing.
void UnlockAchievement(int32_t id);
// False for any other id.
bool IsAchievementUnlocked(int32_t id);
