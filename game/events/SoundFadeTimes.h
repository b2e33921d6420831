#pragma once
// The fade durations, in seconds, that the sound and action code passes to its fades.

#include <cstdint>

// Kinds 1 to 6 have their own time; any other kind fades in 0.3 s.
float GetSoundFadeTime(int32_t kind);
