/*
 * Drives the audio system through its public calls and judges it by handles, end callbacks and the
 * sound that comes out. On the loopback device the mix moves on only when a test renders it, so
 * loudness and frame counts can be checked exactly. The silent output goes by a clock instead,
 * which some tests supply themselves. Banks open in the background, so a test waits for the
 * loading state to pass before it takes a sub-sound. End callbacks are delivered by Update, never
 * while rendering.
 */
#include "Audio/Linux/AudioSystem.h"
#include "AudioTestKit.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace AudioTestKit;

namespace
{
// Returns as soon as the state is a different one, be it ready or error, so the caller still has
// to check which it got.
void WaitWhile(AudioSound* sound, AudioOpenState state)
{
    while (sound->GetOpenState() == state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Serves as the user data of several channels at once, so ends is the total over all of them.
struct EndCounter
{
    static void OnEnd(AudioChannel channel, void* userData)
    {
        (void)channel;
        ++static_cast<EndCounter*>(userData)->ends;
    }
    int ends = 0;
};

// A system on the loopback device with one bank open.
struct LoopbackRig
{
    // Init has to come before CreateSound. The constructor only waits for loading to finish; tests
    // that depend on an open bank assert the ready state themselves.
    LoopbackRig(const std::vector<AudioPcm>& waves, uint32_t mode)
        : file("rig.bank", Bank(waves)), system(provider)
    {
        EXPECT_EQ(system.Init(32), kAudioOk);
        bank = system.CreateSound(file.Path(), mode);
        WaitWhile(bank, kAudioOpenStateLoading);
    }
    // The order matters: the file and the provider are built before the system that uses them, and
    // the system is destroyed before either of them.
    TempFile file;
    LoopbackProvider provider;
    AudioSystem system;
    AudioSound* bank = nullptr;
};
} // namespace

TEST(AudioSystem, AThirtyThirdPlayStealsTheLeastImportantVoiceWhichAnswersStolenAndStillEnds)
{
    // The wave loops, so no voice ends by itself and frees a slot during the test.
    LoopbackRig rig({Tone(50, 1, 440.0f, 0.5f)}, kAudioMode2D | kAudioModeLoopNormal);
    ASSERT_EQ(rig.bank->GetOpenState(), kAudioOpenStateReady);
    AudioSound* wave = rig.bank->GetSubSound(0);
    EndCounter counter;
    std::vector<AudioChannel> channels(32);
    for (uint32_t i = 0; i < 32; ++i)
    {
        ASSERT_EQ(rig.system.PlaySound(wave, nullptr, false, &channels[i]), kAudioOk);
        rig.system.SetUserData(channels[i], &counter);
        rig.system.SetEndCallback(channels[i], &EndCounter::OnEnd);
    }
    // Voice 5 is the least important (highest number); among equals the oldest would go.
    rig.system.SetPriority(channels[5], 200);
    // Makes the oldest channel more important than the rest, so that the later steal among equals
    // has to pass over it and take channel 1.
    rig.system.SetPriority(channels[0], 10);
    AudioChannel thirtyThird = 0;
    ASSERT_EQ(rig.system.PlaySound(wave, nullptr, false, &thirtyThird), kAudioOk);
    EXPECT_EQ(rig.system.GetNumPlayingChannels(), 32u);

    bool playing = true;
    // A stolen channel has its own error, distinct from the invalid handle of a channel that ended
    // or was stopped. The flag is written even when the call fails.
    EXPECT_EQ(rig.system.IsPlaying(channels[5], &playing), kAudioErrorChannelStolen);
    EXPECT_FALSE(playing);
    EXPECT_EQ(rig.system.SetVolume(channels[5], 0.5f), kAudioErrorChannelStolen);
    EXPECT_EQ(rig.system.IsPlaying(channels[0], &playing), kAudioOk);
    EXPECT_TRUE(playing);
    // The end callback waits for the update.
    EXPECT_EQ(counter.ends, 0);
    rig.system.Update();
    EXPECT_EQ(counter.ends, 1);

    // With equal priorities the oldest goes next: channel 1 (0 is more important).
    AudioChannel thirtyFourth = 0;
    rig.system.PlaySound(wave, nullptr, false, &thirtyFourth);
    EXPECT_EQ(rig.system.IsPlaying(channels[1], &playing), kAudioErrorChannelStolen);

    // Taken again, the slot's newer channel answers stolen too and the first one still does.
    rig.system.SetUserData(thirtyThird, &counter);
    rig.system.SetEndCallback(thirtyThird, &EndCounter::OnEnd);
    // Now the least important voice, the thirty-third is the next to go. It sits in the slot it
    // took from channel 5, so three handles have named that slot and only the newest may answer as
    // playing.
    rig.system.SetPriority(thirtyThird, 255);
    AudioChannel thirtyFifth = 0;
    rig.system.PlaySound(wave, nullptr, false, &thirtyFifth);
    EXPECT_EQ(rig.system.IsPlaying(thirtyThird, &playing), kAudioErrorChannelStolen);
    EXPECT_EQ(rig.system.IsPlaying(channels[5], &playing), kAudioErrorChannelStolen);
    EXPECT_EQ(rig.system.IsPlaying(thirtyFifth, &playing), kAudioOk);

    // A channel stopped by its owner is simply gone.
    EXPECT_EQ(rig.system.Stop(channels[2]), kAudioOk);
    EXPECT_EQ(rig.system.SetPaused(channels[2], true), kAudioErrorInvalidHandle);
    // Zero is what the tests put in a channel before playing, and it is refused like any dead
    // handle.
    EXPECT_EQ(rig.system.SetPaused(0, true), kAudioErrorInvalidHandle);
    rig.system.Update();
    // The four ends are channels 5 and 1, the thirty-third, and channel 2, which its owner
    // stopped. The thirty-fourth and thirty-fifth have no callback.
    EXPECT_EQ(counter.ends, 4);
}

TEST(AudioSystem, AOneShotEndsAndCallsBackOnlyInsideUpdate)
{
    LoopbackRig rig({Tone(5, 1, 440.0f, 0.5f)}, kAudioMode2D | kAudioModeLoopOff);
    EndCounter counter;
    AudioChannel channel = 0;
    ASSERT_EQ(rig.system.PlaySound(rig.bank->GetSubSound(0), nullptr, false, &channel), kAudioOk);
    rig.system.SetUserData(channel, &counter);
    rig.system.SetEndCallback(channel, &EndCounter::OnEnd);
    // 50 ms of wave; 100 ms of mix plays it out.
    rig.provider.RenderRms(0, 4800);
    // The wave has run out in the mix, but its callback must wait for Update on the caller's
    // thread.
    EXPECT_EQ(counter.ends, 0);
    rig.system.Update();
    EXPECT_EQ(counter.ends, 1);
    bool playing = true;
    EXPECT_EQ(rig.system.IsPlaying(channel, &playing), kAudioErrorInvalidHandle);
}

TEST(AudioSystem, ASecondInitChangesNothingUnderThePlayingVoices)
{
    LoopbackRig rig({Tone(50, 1, 440.0f, 0.5f)}, kAudioMode2D | kAudioModeLoopNormal);
    ASSERT_EQ(rig.bank->GetOpenState(), kAudioOpenStateReady);
    AudioChannel channel = 0;
    ASSERT_EQ(rig.system.PlaySound(rig.bank->GetSubSound(0), nullptr, false, &channel), kAudioOk);
    AudioStreamVoice* stream = rig.system.CreateStreamVoice(48000, 1);
    ASSERT_NE(stream, nullptr);
    const AudioPcm tone = Tone(20, 1, 660.0f, 0.5f);
    // The 9600 frames last 200 ms. The test renders 2400 frames twice while the stream is needed,
    // so it cannot run dry before the last check.
    stream->Queue(tone.samples.data(), 9600);
    stream->Play();
    const float both = rig.provider.RenderRms(0, 2400);
    EXPECT_GT(both, 0.1f);

    // Both the same voice count and a smaller one are refused. Success here would mean the output
    // had been set up anew under the live voices.
    EXPECT_NE(rig.system.Init(32), kAudioOk);
    EXPECT_NE(rig.system.Init(8), kAudioOk);
    bool playing = false;
    EXPECT_EQ(rig.system.IsPlaying(channel, &playing), kAudioOk);
    EXPECT_TRUE(playing);
    EXPECT_NEAR(rig.provider.RenderRms(0, 2400), both, 0.05f) << "the voice and the stream still sound";
    // 2400 frames from before the second Init and 2400 after it make 4800. A stream that had been
    // restarted would report only about 2400.
    EXPECT_NEAR(double(stream->GetPlayedFrames()), 4800.0, 64.0);
    rig.system.ReleaseStreamVoice(stream);
    EXPECT_EQ(rig.system.Stop(channel), kAudioOk);
    EXPECT_LT(rig.provider.RenderRms(0, 2400), 0.001f);
}

TEST(AudioSystem, AThreeDSourceAtFourTimesTheMinimumDistanceIsAQuarterAsLoud)
{
    LoopbackRig rig({Tone(100, 1, 440.0f, 0.5f)}, kAudioMode3D | kAudioModeLoopNormal);
    // Loudness falls as minimum over distance: at 8 units with a minimum of 2 that is 2 / 8 =
    // 0.25. The maximum is far enough away to play no part.
    rig.bank->Set3DMinMaxDistance(2.0f, 10000.0f);
    rig.system.Set3DListenerAttributes(Vector3(), Vector3(), Vector3(0.0f, 0.0f, -1.0f),
                                       Vector3(0.0f, 1.0f, 0.0f));
    const auto rmsAt = [&](float distance)
    {
        AudioChannel channel = 0;
        // Starts paused so that the position is set before any of the sound is mixed; otherwise
        // the first samples could come from another place.
        rig.system.PlaySound(rig.bank->GetSubSound(0), nullptr, true, &channel);
        rig.system.Set3DAttributes(channel, Vector3(0.0f, 0.0f, -distance), Vector3());
        rig.system.SetPaused(channel, false);
        const float rms = rig.provider.RenderRms();
        rig.system.Stop(channel);
        return rms;
    };
    const float near = rmsAt(2.0f);
    const float far = rmsAt(8.0f);
    ASSERT_GT(near, 0.05f);
    EXPECT_NEAR(far / near, 0.25f, 0.01f);
    // Closer than the minimum is clamped to it.
    EXPECT_NEAR(rmsAt(0.5f) / near, 1.0f, 0.01f);
}

TEST(AudioSystem, ASourceToTheListenersLeftIsHeardOnTheLeft)
{
    // The game's space: x right, y up, z ahead of a listener looking along +z.
    struct Case
    {
        Vector3 listener;
        Vector3 forward;
        Vector3 source;
        bool headRelative;
        bool left;
    };
    // Turning the listener round swaps the sides: the source at x = -4 is on the left when looking
    // along +z and on the right when looking along -z. The last case repeats the latter with a
    // head-relative position, which brings it back to the left.
    const Case cases[] = {
        {Vector3(), Vector3(0.0f, 0.0f, 1.0f), Vector3(-4.0f, 0.0f, 0.0f), false, true},
        {Vector3(), Vector3(0.0f, 0.0f, 1.0f), Vector3(4.0f, 0.0f, 0.0f), false, false},
        {Vector3(), Vector3(0.0f, 0.0f, -1.0f), Vector3(-4.0f, 0.0f, 0.0f), false, false},
        // Looking along +x, the +z side is the left.
        {Vector3(0.0f, 0.0f, 10.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 14.0f), false, true},
        {Vector3(0.0f, 0.0f, 10.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 6.0f), false, false},
        // Head-relative positions are the listener's own: -x is left whichever way it looks.
        {Vector3(), Vector3(0.0f, 0.0f, -1.0f), Vector3(-4.0f, 0.0f, 0.0f), true, true},
    };
    LoopbackRig rig({Tone(100, 1, 440.0f, 0.5f)}, kAudioMode3D | kAudioModeLoopNormal);
    ASSERT_EQ(rig.bank->GetOpenState(), kAudioOpenStateReady);
    for (const Case& c : cases)
    {
        rig.system.Set3DListenerAttributes(c.listener, Vector3(), c.forward, Vector3(0.0f, 1.0f, 0.0f));
        AudioChannel channel = 0;
        rig.system.PlaySound(rig.bank->GetSubSound(0), nullptr, true, &channel);
        rig.system.SetHeadRelative(channel, c.headRelative);
        rig.system.Set3DAttributes(channel, c.source, Vector3());
        rig.system.SetPaused(channel, false);
        const auto [left, right] = rig.provider.RenderLeftRight();
        rig.system.Stop(channel);
        // Makes sure the source is heard at all before the two sides are compared.
        ASSERT_GT(left + right, 0.05f);
        const float louder = c.left ? left : right;
        const float quieter = c.left ? right : left;
        // Asks for twice the level, not just a little more, so a nearly centred sound does not
        // pass.
        EXPECT_GT(louder, 2.0f * quieter) << "source " << c.source.x << " " << c.source.z << " left " << left
                                           << " right " << right;
    }
}

TEST(AudioSystem, BanksThatCannotOpenEndInTheErrorState)
{
    const std::vector<uint8_t> good = Bank({Tone(5, 1, 440.0f, 0.5f)});
    // The index still promises the full size, so the last sub-sound now reaches past the end of
    // the file.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 40);
    // With one sub-sound the index is a 12-byte header and one 8-byte entry, so the sub-sound's
    // first byte is at offset 12 + 8 = 20. The index itself stays valid and the failure has to
    // come from the Vorbis data.
    std::vector<uint8_t> notVorbis = good;
    // The sub-sound's first page no longer starts "OggS".
    notVorbis[20] ^= 0xFF;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t mode;
    };
    const Case cases[] = {
        {"truncated", truncated, kAudioMode2D},
        {"not vorbis", notVorbis, kAudioMode2D},
        {"stereo in 3-D", Bank({Tone(5, 2, 440.0f, 0.5f)}), kAudioMode3D},
    };
    LoopbackProvider provider;
    AudioSystem system(provider);
    ASSERT_EQ(system.Init(32), kAudioOk);
    for (const Case& c : cases)
    {
        TempFile file("bad.bank", c.bytes);
        AudioSound* bank = system.CreateSound(file.Path(), c.mode);
        WaitWhile(bank, kAudioOpenStateLoading);
        EXPECT_EQ(bank->GetOpenState(), kAudioOpenStateError) << c.name;
        // A failed bank shows no sub-sounds, and asking for one gives null, even where the index
        // itself could be read.
        EXPECT_EQ(bank->GetNumSubSounds(), 0) << c.name;
        EXPECT_EQ(bank->GetSubSound(0), nullptr) << c.name;
        system.ReleaseSound(bank);
    }
    // CreateSound returns an object even for a file that does not exist; the failure shows only in
    // the open state.
    AudioSound* missing = system.CreateSound("/nonexistent/vellmoor.bank", kAudioMode2D);
    WaitWhile(missing, kAudioOpenStateLoading);
    EXPECT_EQ(missing->GetOpenState(), kAudioOpenStateError);
    // A name that leads to a folder opens but cannot be read; the loader must not die on it.
    AudioSound* folder = system.CreateSound(std::filesystem::temp_directory_path().string(), kAudioMode2D);
    WaitWhile(folder, kAudioOpenStateLoading);
    EXPECT_EQ(folder->GetOpenState(), kAudioOpenStateError);
    EXPECT_EQ(folder->GetError(), "cannot be read");
}

TEST(AudioSystem, TheSilentOutputRunsTheSameLogic)
{
    TempFile file("silent.bank", Bank({Tone(5, 1, 440.0f, 0.5f)}));
    LoopbackProvider unused;
    AudioSystem system(unused);
    // Has to come before Init, which opens the output.
    system.SetSilentOutput();
    ASSERT_EQ(system.Init(32), kAudioOk);
    EXPECT_TRUE(system.IsSilent());
    AudioSound* bank = system.CreateSound(file.Path(), kAudioMode2D);
    WaitWhile(bank, kAudioOpenStateLoading);
    AudioChannel channel = 0;
    ASSERT_EQ(system.PlaySound(bank->GetSubSound(0), nullptr, false, &channel), kAudioOk);
    bool playing = false;
    EXPECT_EQ(system.IsPlaying(channel, &playing), kAudioOk);
    EXPECT_TRUE(playing);
    // The 50 ms wave ends once its time has passed.
    while (system.IsPlaying(channel, &playing) == kAudioOk)
    {
        // This output goes by real time, so the test must let time pass, and Update is what
        // notices that the voice is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system.Update();
    }
    // The loop above ends on any error, so the exact one is checked here: an ended voice is an
    // invalid handle, not a stolen one.
    EXPECT_EQ(system.IsPlaying(channel, &playing), kAudioErrorInvalidHandle);
}

TEST(AudioSystem, ASilentVoiceEndsAfterPlayingItsLengthNotAfterTheTimeBeforeItStarted)
{
    double now = 0.0;
    std::unique_ptr<AudioOutput> output = CreateSilentOutput([&now] { return now; });
    ASSERT_TRUE(output->Open(kAudioSpeakerModeDefault, 48000, 2));
    // Puts the output's last update at time 0, so the next one sees a step of ten seconds.
    // Charging that step to the new voice would end its one-second wave at once.
    output->Update();
    // One second of wave, set going after a long frame.
    now = 10.0;
    output->StartVoice(0, std::make_shared<const AudioPcm>(Tone(100, 1, 440.0f, 0.5f)), false);
    output->SetVoicePaused(0, false);
    output->Update();
    EXPECT_FALSE(output->HasVoiceEnded(0));
    // Half a second has been played when the voice is paused.
    now = 10.5;
    output->Update();
    output->SetVoicePaused(0, true);
    // Paused time does not count.
    now = 20.0;
    output->Update();
    EXPECT_FALSE(output->HasVoiceEnded(0));
    output->SetVoicePaused(0, false);
    // 0.5 s before the pause and 0.4 s after it make 0.9 s, still short of the wave's one second.
    // At 20.6 the sum is 1.1 s and the voice has ended.
    now = 20.4;
    output->Update();
    EXPECT_FALSE(output->HasVoiceEnded(0));
    now = 20.6;
    output->Update();
    EXPECT_TRUE(output->HasVoiceEnded(0));
}

TEST(AudioStreamVoice, PlaysBlocksAsTheyComeOutsideEveryGroupAndCountsWhatItPlayed)
{
    LoopbackProvider provider;
    AudioSystem system(provider);
    ASSERT_EQ(system.Init(32), kAudioOk);
    // Three channels are refused, and so is a rate of 4000; both give null and not a voice.
    EXPECT_EQ(system.CreateStreamVoice(48000, 3), nullptr);
    EXPECT_EQ(system.CreateStreamVoice(4000, 1), nullptr);
    AudioStreamVoice* voice = system.CreateStreamVoice(48000, 2);
    ASSERT_NE(voice, nullptr);
    // No group's volume, mute or pause reaches it.
    system.GetMasterChannelGroup()->SetVolume(0.0f);
    system.GetMasterChannelGroup()->SetMute(true);
    system.GetMasterChannelGroup()->SetPaused(true);

    // Holds 9600 stereo frames, enough for two blocks of 4800. Samples are interleaved, so the
    // second block starts at sample 4800 * 2.
    const AudioPcm tone = Tone(20, 2, 440.0f, 0.5f);
    voice->Queue(tone.samples.data(), 4800);
    EXPECT_EQ(voice->GetQueuedFrames(), 4800u);
    EXPECT_LT(provider.RenderRms(0, 2400), 0.001f) << "nothing before Play";
    EXPECT_EQ(voice->GetPlayedFrames(), 0u);
    voice->Play();
    // A sine of amplitude 0.5 has a root mean square of 0.35.
    EXPECT_NEAR(provider.RenderRms(0, 2400), 0.354f, 0.03f);
    EXPECT_NEAR(double(voice->GetPlayedFrames()), 2400.0, 64.0);
    // It runs dry: the count stops at what was queued, and the mix falls silent.
    provider.RenderRms(0, 4800);
    // 2400 frames were left and 4800 were rendered, so the count stops at 4800 and leaves out the
    // silence.
    EXPECT_EQ(voice->GetPlayedFrames(), 4800u);
    EXPECT_LT(provider.RenderRms(0, 2400), 0.001f);
    // A block after the gap plays at once, and the count goes on from where it stopped.
    voice->Queue(tone.samples.data() + 4800 * 2, 4800);
    EXPECT_NEAR(provider.RenderRms(0, 2400), 0.354f, 0.03f);
    // 4800 frames from before the gap plus 2400 of the new block; the gap itself adds nothing.
    EXPECT_NEAR(double(voice->GetPlayedFrames()), 7200.0, 64.0);

    // Stop drops the queued blocks and sets both counts back to zero, unlike running dry, which
    // keeps the played count.
    voice->Stop();
    EXPECT_EQ(voice->GetQueuedFrames(), 0u);
    EXPECT_EQ(voice->GetPlayedFrames(), 0u);
    EXPECT_LT(provider.RenderRms(0, 2400), 0.001f);
    // A stopped voice waits for Play again, with whatever was queued since.
    voice->Queue(tone.samples.data(), 4800);
    EXPECT_LT(provider.RenderRms(0, 2400), 0.001f);
    voice->Play();
    EXPECT_NEAR(provider.RenderRms(0, 2400), 0.354f, 0.03f);
    system.ReleaseStreamVoice(voice);
    EXPECT_LT(provider.RenderRms(0, 2400), 0.001f);
}

TEST(AudioStreamVoice, GivesBackEveryBufferItQueuedWhetherOrNotItEverPlayed)
{
    LoopbackProvider provider;
    AudioSystem system(provider);
    ASSERT_EQ(system.Init(32), kAudioOk);
    const AudioPcm tone = Tone(20, 1, 440.0f, 0.5f);
    // Blocks queued but never played, dropped by Stop, and then by the voice's end; the names the
    // voice took are the lowest free ones, so these probes name its buffers.
    for (bool stopFirst : {true, false})
    {
        AudioStreamVoice* voice = system.CreateStreamVoice(48000, 1);
        ASSERT_NE(voice, nullptr);
        ALuint probes[2] = {0, 0};
        // Generating two names and deleting them at once shows which names are free next. This
        // must stand between creating the voice and its first Queue, with no other buffer made in
        // between.
        alGenBuffers(2, probes);
        alDeleteBuffers(2, probes);
        voice->Queue(tone.samples.data(), 4800);
        voice->Queue(tone.samples.data() + 4800, 4800);
        if (stopFirst)
        {
            voice->Stop();
        }
        system.ReleaseStreamVoice(voice);
        for (ALuint probe : probes)
        {
            // The system is still alive here, so a name that is no longer a buffer was given back
            // by the voice and not by the device closing.
            EXPECT_EQ(alIsBuffer(probe), AL_FALSE) << "buffer " << probe << (stopFirst ? " after Stop" : "");
        }
    }
}

TEST(AudioStreamVoice, OnTheSilentOutputConsumesItsBlocksByTimeWhileGoing)
{
    double now = 5.0;
    std::unique_ptr<AudioOutput> output = CreateSilentOutput([&now] { return now; });
    ASSERT_TRUE(output->Open(kAudioSpeakerModeDefault, 48000, 2));
    // The voice runs at 44100 while the output runs at 48000. Its counts are in its own frames, so
    // one second is 44100.
    std::unique_ptr<AudioStreamVoice> voice = output->CreateStreamVoice(44100, 1);
    ASSERT_NE(voice, nullptr);
    const std::vector<int16_t> block(44100);
    voice->Queue(block.data(), 44100);
    now = 6.0;
    EXPECT_EQ(voice->GetPlayedFrames(), 0u) << "not before Play";
    voice->Play();
    now = 6.5;
    // Half a second since Play: 0.5 * 44100 = 22050. The second that passed before Play is not
    // counted.
    EXPECT_EQ(voice->GetPlayedFrames(), 22050u);
    now = 9.0;
    EXPECT_EQ(voice->GetPlayedFrames(), 44100u) << "never more than queued";
    // After running dry it plays a new block from the moment it comes.
    now = 10.0;
    // The first block ran out at 7.0. The three idle seconds must not be charged to this one, so
    // at 10.25 only 0.25 * 44100 = 11025 frames are added.
    voice->Queue(block.data(), 44100);
    now = 10.25;
    EXPECT_EQ(voice->GetPlayedFrames(), 44100u + 11025u);
    voice->Stop();
    now = 11.0;
    EXPECT_EQ(voice->GetPlayedFrames(), 0u);
    EXPECT_EQ(voice->GetQueuedFrames(), 0u);
}
