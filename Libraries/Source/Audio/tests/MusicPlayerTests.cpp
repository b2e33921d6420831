// The match's music and ambience and the front end's track, on the loopback device with a clock
// the tests move.
#include "Audio/MusicPlayer.h"
#include "Audio/tests/AudioRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace AudioTestKit;

namespace
{
// A null track gives an empty string, so a comparison with an expected name fails the test instead
// of dereferencing null.
std::string NameOf(const MusicTrack* track)
{
    return track != nullptr ? std::string(track->GetName().Text()) : std::string();
}

// Steps the music player and hands over the waves it asked for.
void Step(AudioRig& rig, MusicPlayer& player)
{
    player.Update();
    // Delivery has to follow the update: a streamed track has no channel until its wave arrives,
    // and the tests read the channel's volume right after the step.
    rig.Deliver();
}

// Follows whichever sound is current, so after a switch it reads the incoming one. The player must
// already have a current sound, since its pointer is dereferenced here.
float CurrentVolume(AudioRig& rig, const MusicPlayer& player)
{
    return rig.ChannelVolume(*player.GetCurrentSound(), player.GetCurrentChannel());
}
} // namespace

// Two times run side by side: rig.Render plays waves to their end, while clock.Advance moves the
// fades and the ambience period. The advances during the ambience add up to 3.0 + 3.1 + 113.8 =
// 119.9 seconds, which is still ambience, and the last 0.2 passes the 120.
TEST(MusicPlayer, MusicThenTheTerrainsAmbienceThenMusicAfterTwoMinutesWithCrossFades)
{
    FakeClock clock;
    AudioRig rig;
    rig.AddTrack("music_first", 100);
    rig.AddTrack("ambience_snow_day", 300);
    rig.AddTrack("ambience_grass_day", 300);
    rig.AddTrack("menu_theme", 300);
    rig.Start();
    MusicPlayer player;
    player.BuildPlaylists(0);
    player.Start();
    rig.Deliver();
    EXPECT_EQ(player.GetState(), MusicPlayer::kMusic);
    EXPECT_EQ(NameOf(player.GetCurrentTrack()), "music_first");
    EXPECT_NEAR(CurrentVolume(rig, player), 1.0f, 1e-6f);

    Step(rig, player);
    EXPECT_EQ(player.GetState(), MusicPlayer::kMusic);
    // The track lasts one second, so rendering 1.1 lets it end and the next step finds it over.
    rig.Render(1.1f);
    Step(rig, player);
    EXPECT_EQ(player.GetState(), MusicPlayer::kAmbience);
    EXPECT_EQ(NameOf(player.GetCurrentTrack()), "ambience_grass_day");
    EXPECT_EQ(CurrentVolume(rig, player), 0.0f);
    clock.Advance(3.0);
    UpdateSound(0.0f);
    // Halfway through a six-second fade in on a cubic curve: (3.0 / 6.0)^3 = 0.125.
    EXPECT_NEAR(CurrentVolume(rig, player), 0.125f, 1e-4f);
    clock.Advance(3.1);
    UpdateSound(0.0f);
    EXPECT_NEAR(CurrentVolume(rig, player), 1.0f, 1e-6f);
    // The ambience loops through the rest of the period.
    rig.Render(3.5f);
    clock.Advance(113.8);
    Step(rig, player);
    EXPECT_EQ(player.GetState(), MusicPlayer::kAmbience);

    // The outgoing sound and its channel are kept before the switch, because afterwards
    // CurrentVolume reads the music.
    const SharedPtr<SoundContainer> ambience = player.GetCurrentSound();
    const uint32_t ambienceChannel = player.GetCurrentChannel();
    clock.Advance(0.2);
    Step(rig, player);
    EXPECT_EQ(player.GetState(), MusicPlayer::kMusic);
    EXPECT_EQ(NameOf(player.GetCurrentTrack()), "music_first");
    // The music enters at full volume; the cross-fade lies in the ambience going out beneath it.
    EXPECT_NEAR(CurrentVolume(rig, player), 1.0f, 1e-6f);
    clock.Advance(3.0);
    UpdateSound(0.0f);
    // A fade out falls along a cube root: halfway through its six seconds the volume is 1 -
    // 0.5^(1/3), about 0.206.
    EXPECT_NEAR(rig.ChannelVolume(*ambience, ambienceChannel), 1.0f - std::pow(0.5f, 1.0f / 3.0f), 1e-4f);
    clock.Advance(3.1);
    UpdateSound(0.0f);
    // Reaching zero and stopping the channel can fall in two separate updates, so a second one
    // runs before the check.
    UpdateSound(0.0f);
    EXPECT_FALSE(ambience->IsPlaying());
}

TEST(MusicPlayer, NightEarlyInTheAmbienceCrossFadesAtOnceAndLateWaitsForTheNextAmbience)
{
    // At 30 seconds most of the two-minute period is left, at 115 only five seconds are. The test
    // fixes no exact boundary between the two.
    for (const double at : {30.0, 115.0})
    {
        FakeClock clock;
        AudioRig rig;
        rig.AddTrack("music_first", 100);
        rig.AddTrack("ambience_rock_day", 300);
        rig.AddTrack("ambience_rock_night", 300);
        rig.Start();
        MusicPlayer player;
        player.BuildPlaylists(2);
        player.Start();
        rig.Deliver();
        rig.Render(1.1f);
        Step(rig, player);
        ASSERT_EQ(NameOf(player.GetCurrentTrack()), "ambience_rock_day");
        const SharedPtr<SoundContainer> day = player.GetCurrentSound();
        clock.Advance(at);
        player.SetNight();
        Step(rig, player);
        if (at < 100.0)
        {
            EXPECT_EQ(NameOf(player.GetCurrentTrack()), "ambience_rock_night");
            // One fade takes the day ambience out and the other brings the night one in.
            EXPECT_EQ(ChannelFader::GetNumFades(), 2u);
            clock.Advance(6.1);
            UpdateSound(0.0f);
            UpdateSound(0.0f);
            EXPECT_FALSE(day->IsPlaying());
            continue;
        }
        EXPECT_EQ(NameOf(player.GetCurrentTrack()), "ambience_rock_day");
        // 115 + 6 = 121 seconds passes the end of the period, so music comes first and the night
        // ambience follows it.
        clock.Advance(6.0);
        Step(rig, player);
        EXPECT_EQ(NameOf(player.GetCurrentTrack()), "music_first");
        rig.Render(1.1f);
        Step(rig, player);
        EXPECT_EQ(NameOf(player.GetCurrentTrack()), "ambience_rock_night");
    }
}

TEST(MusicPlayer, OneDayAmbienceOfSeveralServesTheWholeMatch)
{
    AudioRig rig;
    rig.AddTrack("ambience_grass_day_a");
    rig.AddTrack("ambience_grass_day_b");
    rig.AddTrack("ambience_grass_day_c");
    rig.AddTrack("ambience_grass_night");
    // The record is put in place without starting the rig, as the playlists are built from track
    // names and nothing is played here.
    AudioProperties::Set(&rig.Record());
    AudioProperties::Apply();
    std::set<std::string> chosen;
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        Core::srand(seed);
        MusicPlayer player;
        player.BuildPlaylists(0);
        // Asserted rather than expected, because the first entry is read below.
        ASSERT_EQ(player.GetDayList().size(), 1u);
        EXPECT_EQ(player.GetNightList().size(), 1u);
        chosen.insert(NameOf(player.GetDayList()[0]));
    }
    // Over twenty seeds more than one name must turn up; a choice that ignored the random
    // generator would give the same one each time.
    EXPECT_GT(chosen.size(), 1u);
}

TEST(MusicPlayer, TheSpecialTrackNeverOpensAMatchUnlessItIsAlone)
{
    for (bool alone : {false, true})
    {
        AudioRig rig;
        rig.AddTrack("music_smokeyblues.wav");
        if (!alone)
        {
            rig.AddTrack("music_other");
        }
        rig.Start();
        for (uint32_t seed = 1; seed <= 20; ++seed)
        {
            // Twenty seeds give a shuffle twenty chances to put the special track first.
            Core::srand(seed);
            MusicPlayer player;
            player.BuildPlaylists(0);
            player.Start();
            EXPECT_EQ(NameOf(player.GetCurrentTrack()), alone ? "music_smokeyblues.wav" : "music_other")
                << seed;
            EXPECT_EQ(player.GetState(), MusicPlayer::kMusic);
            StopAllSounds();
            rig.Deliver();
            UpdateSound(0.0f);
        }
    }
}

TEST(MenuMusic, StartsWithoutFadeAndFadesOutQuicklyAndAStartDuringTheFadeRestartsIt)
{
    FakeClock clock;
    AudioRig rig;
    rig.AddTrack("music_first");
    rig.AddTrack("menu_theme", 300);
    rig.Start();
    MenuMusic menu;
    // Before Load there is no sound to fade, and the request must leave the state alone.
    menu.FadeOut();
    EXPECT_EQ(menu.GetState(), MenuMusic::kStopped);
    menu.Load();
    ASSERT_TRUE(menu.GetSound());
    EXPECT_EQ(static_cast<const MusicContainer&>(*menu.GetSound()).GetTrack()->GetName(),
              String("menu_theme"));
    // The plain fade runs first and ends stopped, so the restart round begins from the same state.
    for (bool restart : {false, true})
    {
        menu.Start();
        rig.Deliver();
        ASSERT_EQ(menu.GetState(), MenuMusic::kPlaying);
        const uint32_t channel = menu.GetChannel();
        EXPECT_NEAR(rig.ChannelVolume(*menu.GetSound(), channel), 1.0f, 1e-6f);
        menu.FadeOut();
        EXPECT_EQ(menu.GetState(), MenuMusic::kFadingOut);
        if (restart)
        {
            // A start during the fade is remembered, not obeyed at once: the state stays fading
            // out until the fade is over, and a later Update plays the track again.
            menu.Start();
        }
        clock.Advance(0.2);
        UpdateSound(0.0f);
        menu.Update();
        EXPECT_EQ(menu.GetState(), MenuMusic::kFadingOut);
        // 0.2 + 0.11 = 0.31 seconds in all, so the fade must end after 0.2 and by 0.31.
        clock.Advance(0.11);
        UpdateSound(0.0f);
        UpdateSound(0.0f);
        menu.Update();
        rig.Deliver();
        EXPECT_EQ(menu.GetState(), restart ? MenuMusic::kPlaying : MenuMusic::kStopped) << restart;
        EXPECT_EQ(menu.GetSound()->IsPlaying(), restart);
        if (restart)
        {
            // A new channel shows that the track was played afresh and the fading one was not
            // turned up again.
            EXPECT_NE(menu.GetChannel(), channel);
        }
    }
}
