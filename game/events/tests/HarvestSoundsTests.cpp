// The harvest sound set and the impact timings.

#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioRig.h"
#include "events/HarvestSounds.h"
#include "model/Player.h"

#include <gtest/gtest.h>

namespace
{
using namespace AudioTestKit;

TEST(HarvestSounds, ReplayRulesAndPositions)
{
    AudioRig rig;
    for (const char* name :
         {"pirates_harvester_harvest", "pirates_harvester_power", "pirates_harvest_power_last",
          "tile_critical", "tile_broken_self_collapse", "tile_broken_side_collapse"})
    {
        rig.Add3D(name);
    }
    rig.Start();
    HarvestSounds sounds;
    EXPECT_FALSE(sounds.IsHarvestSoundPlaying(0));
    sounds.PlayHarvestSound(0, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sounds.GetHarvestChannel(0), 0);
    sounds.Setup(kFactionPirates, true);
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        sounds.PlayHarvestSound(kind, Vector3(1.0f, 2.0f, 3.0f));
        sounds.PlayHarvestSound(kind, Vector3(1.0f, 2.0f, 3.0f));
    }
    // Only the power sound starts again while it plays.
    EXPECT_EQ(sounds.GetHarvestSound(0)->GetNumPlays(), 1u);
    EXPECT_EQ(sounds.GetHarvestSound(1)->GetNumPlays(), 2u);
    EXPECT_EQ(sounds.GetHarvestSound(2)->GetNumPlays(), 1u);
    // Several harvesters: the harvest sound plays at the listener and does not follow positions.
    EXPECT_TRUE(sounds.GetHarvestSound(0)->IsHeadRelative());
    sounds.SetHarvestSoundPosition(0, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(sounds.GetHarvestSound(0)->GetLastPosition().x, 0.0f);
    sounds.SetHarvestSoundPosition(1, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(sounds.GetHarvestSound(1)->GetLastPosition().x, 9.0f);
    sounds.PlayTileSound(kTileSoundCritical, Vector3(5.0f, 5.0f, 5.0f));
    sounds.PlayTileSound(kTileSoundCritical, Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(sounds.GetTileSound(kTileSoundCritical)->GetNumPlays(), 1u);
    EXPECT_TRUE(sounds.GetTileSound(kTileSoundCritical)->IsHeadRelative());
}

TEST(HarvestSounds, RumbleFadesOnlyAfterTheDelay)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("general_rumble", 1, 0, 100);
    rig.Start();
    HarvestSounds sounds;
    sounds.StartRumble();
    sounds.StartRumble();
    EXPECT_TRUE(sounds.GetRumble().IsPlaying());
    sounds.StopRumble();
    EXPECT_TRUE(sounds.GetRumble().IsFadeArmed());
    // The shipped delay is 0 unless the records say otherwise; a zero frame does not pass it.
    sounds.UpdateRumble(0.0f);
    EXPECT_FALSE(sounds.GetRumble().HasFaded());
    clock.Advance(0.5);
    sounds.UpdateRumble(0.5f);
    EXPECT_TRUE(sounds.GetRumble().HasFaded());
    // The fade-out takes three seconds.
    EXPECT_TRUE(sounds.GetRumble().IsPlaying());
    clock.Advance(3.1);
    UpdateSound(0.0f);
    UpdateSound(0.0f);
    EXPECT_FALSE(sounds.GetRumble().IsPlaying());
}

TEST(HarvestTimings, FactionImpactTimes)
{
    EXPECT_FLOAT_EQ(GetFactionImpactTime(0), 59.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(1), 61.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(2), 37.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(3), 49.0f / 24.0f);
    EXPECT_FLOAT_EQ(GetFactionImpactTime(4), 0.0f);
}

TEST(HarvestTimings, PowerHarvestImpactMoments)
{
    struct Case
    {
        int32_t faction;
        float time, endTime, frame;
        bool impact;
    };
    const Case cases[] = {
        {0, 1.30f, 2.0f, 0.02f, true},
        {0, 31.0f / 24.0f, 2.0f, 0.02f, false},
        {0, 3.30f, 2.0f, 0.02f, true},
        {1, 1.21f, 2.0f, 0.02f, true},
        {2, 0.67f, 2.0f, 0.02f, true},
        {2, 0.60f, 2.0f, 0.02f, false},
        {3, 0.55f, 2.0f, 0.02f, true},
        {3, 1.05f, 2.0f, 0.02f, true},
        // The wrap counts only once the clip has run past 1 s.
        {3, 0.01f, 2.0f, 0.02f, false},
        {3, 2.01f, 2.0f, 0.02f, true},
        {4, 1.30f, 2.0f, 0.02f, false},
        {0, 1.30f, 0.0f, 0.02f, false},
        // A frame that ends exactly on a moment leaves it to the next frame, which starts on it:
        // with a step that divides the loop the moment falls on the same frame edge every loop.
        {0, 31.0f / 24.0f + 0.25f, 2.0f, 0.25f, true},
        {3, 3.0f, 1.5f, 0.25f, false},
        {3, 3.25f, 1.5f, 0.25f, true},
        {3, 0.25f, 1.5f, 0.25f, false},
        // A paused frame passes nothing.
        {0, 31.0f / 24.0f, 2.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPowerHarvestImpact(c.faction, c.time, c.endTime, c.frame), c.impact)
            << c.faction << " at " << c.time;
    }
}

// Kartel's loop of 1.5 s at a step of 1/8 s: every wrap falls on a frame edge, and each of the two
// loops still strikes three times (the first wrap counts: the clip has run past 1 s by then).
TEST(HarvestTimings, PowerHarvestImpactOnFrameEdgesCountsOnce)
{
    int32_t impacts = 0;
    for (int32_t k = 1; k <= 25; ++k)
    {
        impacts += IsPowerHarvestImpact(3, static_cast<float>(k) * 0.125f, 1.5f, 0.125f) ? 1 : 0;
    }
    EXPECT_EQ(impacts, 6);
}
} // namespace
