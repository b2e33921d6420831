#pragma once
// Unlocking the player's achievements (0 … 11).

#include <cstdint>

class PlayerProgress;

// Sets the achievement by its API name and stores the statistics; other ids change nothing.
void UnlockAchievement(PlayerProgress& progress, int32_t achievement);
