// Containers, the sound manager, channel limits, fades and the rumble, on the loopback device with
// a clock the tests move.
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioRig.h"
#include "Core/PausableTimer.h"
#include "Core/WeakPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>

using namespace AudioTestKit;

namespace
{
// The name is looked up when the container is made, so the record must be in place first. A name
// the record lacks still gives a container, whose requests then start no sound.
SharedPtr<SoundContainer> Make1D(const char* name)
{
    return SharedPtr<SoundContainer>(new SoundContainer1D(FindSound1D(HashedName(name)), false, 0));
}

SharedPtr<SoundContainer> Make3D(const char* name)
{
    return SharedPtr<SoundContainer>(new SoundContainer3D(FindSound3D(HashedName(name))));
}

// Takes a channel number of the audio system, not the id PlaySound returns, which counts within
// one container; GetChannel turns the id into the channel. A query that fails counts as not
// playing.
bool ChannelPlays(uint32_t channel)
{
    bool playing = false;
    return GetAudioSystem()->IsPlaying(channel, &playing) == kAudioOk && playing;
}

// Notes its own end, to see how long the sound manager keeps it.
class WatchedContainer : public SoundContainer1D
{
public:
    WatchedContainer(const SoundDescription1D* d, bool* gone) : SoundContainer1D(d, false, 0), m_gone(gone) {}
    // Writes through the pointer, so the flag must outlive the container, including the time the
    // sound manager holds it.
    ~WatchedContainer() override { *m_gone = true; }

private:
    bool* m_gone;
};
} // namespace

// The record's three waves have volumes 0.2, 0.4 and 0.6, so a volume tells which wave was taken.
// Sorting the first three proves that each came once without fixing the order, and the fourth
// repeats the first.
TEST(SoundPlayback, WavesPlayOnceEachInShuffledOrderThenTheFirstAgain)
{
    AudioRig rig;
    rig.Add1D("three_waves", 3);
    rig.Start();
    const SharedPtr<SoundContainer> sound = Make1D("three_waves");
    std::vector<float> volumes;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t id = PlaySound(sound, false, 1.0f, 0.0f);
        EXPECT_EQ(id, uint32_t(i + 1));
        volumes.push_back(rig.ChannelVolume(*sound, id));
    }
    std::vector<float> firstThree(volumes.begin(), volumes.begin() + 3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_NEAR(firstThree[0], 0.2f, 1e-6f);
    EXPECT_NEAR(firstThree[1], 0.4f, 1e-6f);
    EXPECT_NEAR(firstThree[2], 0.6f, 1e-6f);
    EXPECT_EQ(volumes[3], volumes[0]);
}

TEST(SoundPlayback, TheLimitOfANameRefusesOnEveryContainerUntilAChannelEnds)
{
    AudioRig rig;
    rig.Add1D("limited", 1, 2);
    rig.Start();
    const SharedPtr<SoundContainer> first = Make1D("limited");
    const SharedPtr<SoundContainer> second = Make1D("limited");
    EXPECT_EQ(PlaySound(first, false, 1.0f, 0.0f), 1u);
    EXPECT_EQ(PlaySound(first, false, 1.0f, 0.0f), 2u);
    EXPECT_EQ(PlaySound(first, false, 1.0f, 0.0f), 0u);
    EXPECT_EQ(PlaySound(second, false, 1.0f, 0.0f), 0u);
    EXPECT_EQ(PlaySoundAt(second, Vector3(), false, false, 1.0f, 0.0f), 0u);
    // The count belongs to the name and not to a container, which is why the second container was
    // refused without having played anything.
    EXPECT_EQ(GetLiveChannelCount(HashedName("limited").Value()), 2);
    // Nothing was stolen: both channels still sound.
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(GetAudioSystem()->GetNumPlayingChannels(), 2u);
    rig.Render(0.6f);
    EXPECT_FALSE(first->IsPlaying());
    // The refused requests used up no id: the first one granted to this container is 1.
    EXPECT_EQ(PlaySound(second, false, 1.0f, 0.0f), 1u);
}

TEST(SoundPlayback, FadesFollowTheirCurvesOnThePausableClock)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("long", 1, 0, 300);
    rig.Start();
    const SharedPtr<SoundContainer> sound = Make1D("long");
    // The wave's volume is 0.2, so the request asks for 4 to reach 0.8.
    const uint32_t in = PlaySound(sound, false, 4.0f, 2.0f);
    const uint32_t out = PlaySound(sound, false, 4.0f, 0.0f);
    FadeOutSound(sound, out, 2.0f);
    EXPECT_EQ(rig.ChannelVolume(*sound, in), 0.0f);
    // Each channel aims at 0.2 * 4 = 0.8. Halfway through two seconds the fade in stands at 0.8 *
    // 0.5^3 = 0.1 and the fade out at 0.8 * (1 - 0.5^(1/3)), about 0.165.
    const struct
    {
        double advance;
        float in, out;
    } steps[] = {
        {1.0, 0.1f, 0.8f * (1.0f - std::pow(0.5f, 1.0f / 3.0f))},
        {1.0, 0.8f, 0.0f},
    };
    for (const auto& s : steps)
    {
        clock.Advance(s.advance);
        UpdateSound(0.0f);
        EXPECT_NEAR(rig.ChannelVolume(*sound, in), s.in, 1e-4f);
        EXPECT_NEAR(rig.ChannelVolume(*sound, out), s.out, 1e-3f);
    }
    EXPECT_NEAR(rig.ChannelVolume(*sound, out), 0.0f, 1e-6f);
    // At the exact end of the fade the channel is silent but still plays; the next update past the
    // end stops it.
    EXPECT_TRUE(ChannelPlays(sound->GetChannel(out)));
    clock.Advance(0.01);
    UpdateSound(0.0f);
    EXPECT_FALSE(ChannelPlays(sound->GetChannel(out)));
    EXPECT_NEAR(rig.ChannelVolume(*sound, in), 0.8f, 1e-6f);
    EXPECT_EQ(ChannelFader::GetNumFades(), 0u);
}

TEST(SoundPlayback, APlayingChannelIsNotFadedInAndAFadeOutStartsWhereTheFadeInStands)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("long", 1, 0, 300);
    rig.Start();
    const SharedPtr<SoundContainer> sound = Make1D("long");
    const uint32_t playing = PlaySound(sound, false, 2.5f, 0.0f);
    // The channel already sounds at 0.2 * 2.5 = 0.5. A fade in would drop it to silence first, so
    // the request is ignored.
    ChannelFader::FadeIn(sound->GetChannel(playing), 1.0f, 2.0f);
    EXPECT_EQ(ChannelFader::GetNumFades(), 0u);
    EXPECT_NEAR(rig.ChannelVolume(*sound, playing), 0.5f, 1e-6f);

    const uint32_t fading = PlaySound(sound, false, 4.0f, 2.0f);
    clock.Advance(1.0);
    UpdateSound(0.0f);
    ASSERT_NEAR(rig.ChannelVolume(*sound, fading), 0.1f, 1e-4f);
    FadeOutSound(sound, fading, 2.0f);
    // The fade out takes the place of the fade in on the same channel instead of running beside
    // it.
    EXPECT_EQ(ChannelFader::GetNumFades(), 1u);
    clock.Advance(1.0);
    UpdateSound(0.0f);
    // The fall starts from the 0.1 reached so far, not from the target of 0.8, so halfway it is
    // about 0.021.
    EXPECT_NEAR(rig.ChannelVolume(*sound, fading), 0.1f * (1.0f - std::pow(0.5f, 1.0f / 3.0f)), 1e-4f);
}

TEST(SoundPlayback, FadesStandStillWhileTheGameIsPaused)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("long", 1, 0, 300);
    rig.Start();
    const SharedPtr<SoundContainer> sound = Make1D("long");
    const uint32_t id = PlaySound(sound, false, 4.0f, 2.0f);
    clock.Advance(1.0);
    UpdateSound(0.0f);
    PausableTimer::PauseAll(true);
    // Were these five seconds counted, the two-second fade would be over and the volume 0.8.
    clock.Advance(5.0);
    UpdateSound(0.0f);
    EXPECT_NEAR(rig.ChannelVolume(*sound, id), 0.1f, 1e-4f);
    PausableTimer::PauseAll(false);
    clock.Advance(0.5);
    UpdateSound(0.0f);
    // 1.0 + 0.5 seconds of the two have counted, so the volume is 0.8 * 0.75^3 = 0.3375.
    EXPECT_NEAR(rig.ChannelVolume(*sound, id), 0.8f * 1.5f * 1.5f * 1.5f / 8.0f, 1e-4f);
}

TEST(SoundPlayback, TheMinimumDistanceShrinksTheRangeByTheThresholdsOctaves)
{
    // The range of 40 is halved once for each octave between the threshold and 1, in either
    // direction: 0.25 and 4 are both two octaves away, giving 40 / 4 = 10. A threshold of 0 has no
    // logarithm and must give 0.04, a thousandth of the range.
    const struct
    {
        float threshold, distance;
    } cases[] = {{0.25f, 10.0f}, {4.0f, 10.0f}, {0.0f, 0.04f}, {1.0f, 40.0f}};
    for (const auto& c : cases)
    {
        AudioRig rig;
        rig.Add3D("placed", 40.0f, c.threshold);
        rig.Start();
        EXPECT_NEAR(Make3D("placed")->GetMinDistance(), c.distance, c.distance * 1e-4f) << c.threshold;
    }
}

TEST(SoundPlayback, OnlyA3DContainerPlayedAtAPlaceIsHeardThere)
{
    AudioRig rig;
    rig.Add1D("flat", 1, 0, 300);
    rig.Add3D("placed", 10.0f, 1.0f);
    rig.Start();
    // Far beyond the minimum distance of 10, so a sound that is really placed there falls below
    // the audible limit used in the check.
    const Vector3 far(2000.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        SharedPtr<SoundContainer> sound;
        bool at;
        bool quiet;
    } cases[] = {
        {"1-D at a place", Make1D("flat"), true, false},
        {"3-D at a place", Make3D("placed"), true, true},
        {"3-D unplaced", Make3D("placed"), false, false},
    };
    for (Case& c : cases)
    {
        const uint32_t id = c.at ? PlaySoundAt(c.sound, far, false, false, 1.0f, 0.0f)
                                 : PlaySound(c.sound, false, 1.0f, 0.0f);
        ASSERT_NE(id, 0u) << c.what;
        const float rms = rig.Provider().RenderRms(480, 4800);
        EXPECT_EQ(rms < 0.02f, c.quiet) << c.what << " " << rms;
        // Without this the sound of one case would mix into the level measured for the next.
        StopAllSounds();
        UpdateSound(0.0f);
    }
}

TEST(SoundPlayback, AContainerLivesAsLongAsItsSoundAndARefusedOneDiesWhenDropped)
{
    AudioRig rig;
    const SoundDescription1D* description = rig.Add1D("once", 1, 1);
    rig.Start();
    // The flags are destroyed before the rig, so the played sound has to end within the test, or
    // its container would write to a flag that no longer exists.
    bool playedGone = false;
    bool refusedGone = false;
    EXPECT_NE(PlaySound(SharedPtr<SoundContainer>(new WatchedContainer(description, &playedGone)), false,
                        1.0f, 0.0f),
              0u);
    // The temporary pointer is gone at the end of this statement. As the manager took no reference
    // to the refused container, its flag is set by the next check.
    EXPECT_EQ(PlaySound(SharedPtr<SoundContainer>(new WatchedContainer(description, &refusedGone)), false,
                        1.0f, 0.0f),
              0u);
    EXPECT_TRUE(refusedGone);
    EXPECT_FALSE(playedGone);
    EXPECT_EQ(GetNumManagedSounds(), 1u);
    // Outlasts the wave. No UpdateSound follows, because rendering through the rig also lets the
    // manager drop sounds that have ended.
    rig.Render(0.6f);
    EXPECT_TRUE(playedGone);
    EXPECT_EQ(GetNumManagedSounds(), 0u);
    EXPECT_EQ(GetLiveChannelCount(HashedName("once").Value()), 0);
}

TEST(SoundPlayback, StopAllSoundsLeavesNoChannelAndNoFade)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("long", 2, 0, 300);
    rig.Add3D("placed");
    rig.Start();
    const SharedPtr<SoundContainer> kept = Make1D("long");
    // A looped sound does not end by itself, so the counts below can reach zero only through the
    // stop.
    PlaySound(kept, true, 1.0f, 0.0f);
    PlaySound(kept, false, 1.0f, 1.0f);
    PlaySoundAt(Make3D("placed"), Vector3(1.0f, 0.0f, 0.0f), false, true, 1.0f, 0.0f);
    const uint32_t fading = PlaySound(Make1D("long"), false, 1.0f, 0.0f);
    (void)fading;
    // Containers are counted, not channels: the kept one plays two channels but counts once,
    // beside the placed and the dropped one.
    EXPECT_EQ(GetNumManagedSounds(), 3u);
    EXPECT_EQ(ChannelFader::GetNumFades(), 1u);
    StopAllSounds();
    // The fades are gone before any update; the channels and containers are counted after one.
    EXPECT_EQ(ChannelFader::GetNumFades(), 0u);
    UpdateSound(0.0f);
    EXPECT_EQ(GetAudioSystem()->GetNumPlayingChannels(), 0u);
    EXPECT_EQ(GetNumManagedSounds(), 0u);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_EQ(GetLiveChannelCount(HashedName("long").Value()), 0);
}

TEST(SoundPlayback, NothingPlaysWithoutTheSoundSystemOrForANameTheRecordLacks)
{
    AudioRig rig;
    rig.Start();
    // An id of 1 is still returned for this container, so a nonzero id does not prove that
    // something sounds.
    const SharedPtr<SoundContainer> missing = Make1D("not_in_the_record");
    // The request fails at once and leaves no trace.
    EXPECT_EQ(PlaySound(missing, false, 1.0f, 0.0f), 1u);
    EXPECT_FALSE(missing->IsPlaying());
    EXPECT_EQ(GetNumManagedSounds(), 0u);
    // From here on the calls must tolerate having no system: a play returns 0, while the fade and
    // the stop do nothing.
    DestroySoundSystem();
    EXPECT_EQ(PlaySound(missing, false, 1.0f, 0.0f), 0u);
    FadeOutSound(missing, 1, 1.0f);
    StopAllSounds();
}

TEST(Rumble, FadesInOverASecondAndOutOverThreeAfterTheDelay)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("general_rumble", 1, 0, 100);
    rig.Start();
    RumbleSound rumble;
    rumble.Start();
    const uint32_t id = rumble.GetChannelId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(rig.ChannelVolume(*rumble.GetContainer(), id), 0.0f);
    clock.Advance(1.0);
    UpdateSound(0.0f);
    // The one-second fade in has ended at the volume of the wave, 0.2.
    EXPECT_NEAR(rig.ChannelVolume(*rumble.GetContainer(), id), 0.2f, 1e-6f);
    // It loops, and a second start while it plays does nothing.
    rig.Render(2.5f);
    rumble.Start();
    EXPECT_EQ(rumble.GetChannelId(), id);

    rumble.BeginFadeOut();
    clock.Advance(1.0);
    // The argument is the delay in seconds since BeginFadeOut. 1.0 is short of 2.0, while 1.0 +
    // 1.5 = 2.5 passes it at the later call.
    rumble.Update(2.0f);
    EXPECT_FALSE(rumble.HasFaded());
    clock.Advance(1.5);
    rumble.Update(2.0f);
    // HasFaded turns true when the fade out begins, not when it ends; the rumble can still be
    // heard below.
    EXPECT_TRUE(rumble.HasFaded());
    EXPECT_FALSE(rumble.IsFadeArmed());
    clock.Advance(1.5);
    UpdateSound(0.0f);
    // The three seconds count from the update that began the fade, so 1.5 is halfway: 0.2 * (1 -
    // 0.5^(1/3)), about 0.041.
    EXPECT_NEAR(rig.ChannelVolume(*rumble.GetContainer(), id), 0.2f * (1.0f - std::pow(0.5f, 1.0f / 3.0f)),
                1e-4f);
    clock.Advance(1.6);
    rig.Render(0.0f);
    UpdateSound(0.0f);
    EXPECT_FALSE(rumble.IsPlaying());
}

TEST(Rumble, DestructionFadesTheRumbleUnlessItHasFaded)
{
    FakeClock clock;
    AudioRig rig;
    rig.Add1D("general_rumble", 1, 0, 100);
    rig.Start();
    for (bool faded : {false, true})
    {
        {
            RumbleSound rumble;
            rumble.Start();
            // Passes the one-second fade in, so a fade counted later can only be the one going
            // out.
            clock.Advance(1.1);
            UpdateSound(0.0f);
            if (faded)
            {
                rumble.BeginFadeOut();
                clock.Advance(0.1);
                rumble.Update(0.0f);
            }
            ASSERT_EQ(ChannelFader::GetNumFades(), faded ? 1u : 0u);
        }
        // Either way one fade out is running: begun by the destructor, or already under way before
        // it.
        EXPECT_EQ(ChannelFader::GetNumFades(), 1u) << faded;
        // The manager keeps the dropped rumble until its fade has stopped it.
        EXPECT_EQ(GetNumManagedSounds(), 1u);
        clock.Advance(3.1);
        UpdateSound(0.0f);
        UpdateSound(0.0f);
        EXPECT_EQ(GetNumManagedSounds(), 0u);
    }
}

TEST(SoundPlayback, AStreamRequestOutlivesStopAllSoundsAndAFadeOfAGoneChannelIsDropped)
{
    FakeClock clock;
    AudioRig rig;
    const MusicTrack* track = rig.AddTrack("music_first", 300);
    rig.Start();
    const SharedPtr<SoundContainer> music(new MusicContainer(track));
    // The loader waits behind a held job, so the stream cannot reach the wave before the stop.
    std::promise<void> release;
    // A shared future can be copied into the job, which a plain one cannot.
    std::shared_future<void> held = release.get_future().share();
    GetAudioSystem()->GetLoader().Post([held] { held.wait(); });
    const uint32_t id = PlaySound(music, false, 1.0f, 2.0f);
    // The id is given at once, but a streamed sound has no channel until its wave has been loaded.
    EXPECT_EQ(music->GetChannel(id), 0u);
    // There is no channel to stop yet, so the request stays pending and plays once the loader is
    // released.
    StopAllSounds();
    release.set_value();
    rig.Deliver();
    const uint32_t channel = music->GetChannel(id);
    ASSERT_NE(channel, 0u);
    EXPECT_TRUE(ChannelPlays(channel));
    // The fade in asked for with the request starts on the channel that arrived after the stop.
    EXPECT_EQ(ChannelFader::GetNumFades(), 1u);
    // Stops the channel behind the fader's back. Only 0.5 of the fade's 2 seconds pass, so it
    // disappears because its channel is gone, not because it is complete.
    GetAudioSystem()->Stop(channel);
    clock.Advance(0.5);
    UpdateSound(0.0f);
    EXPECT_EQ(ChannelFader::GetNumFades(), 0u);
    EXPECT_FALSE(music->IsPlaying());
}
