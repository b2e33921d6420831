/*
 * Pins the fade times of kinds 0 to 7 and the 0.3 that kind -5 falls back to.
 */
#include "events/SoundFadeTimes.h"

#include <gtest/gtest.h>

TEST(SoundFadeTimes, EachKindAndTheDefault)
{
    const float times[] = {0.3f, 6.0f, 2.0f, 3.5f, 1.0f, 3.0f, 1.0f, 0.3f};
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        EXPECT_EQ(GetSoundFadeTime(kind), times[kind]) << kind;
    }
    EXPECT_EQ(GetSoundFadeTime(-5), 0.3f);
}
