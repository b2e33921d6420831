/*
 * Picks a fade length in seconds by kind, through a single switch that keeps no state.
 */
#include "events/SoundFadeTimes.h"

float GetSoundFadeTime(int32_t kind)
{
    switch (kind)
    {
    case 1:
        return 6.0f;
    case 2:
        return 2.0f;
    case 3:
        return 3.5f;
    case 4:
        return 1.0f;
    case 5:
        return 3.0f;
    case 6:
        return 1.0f;
    default:
        return 0.3f;
    }
}
