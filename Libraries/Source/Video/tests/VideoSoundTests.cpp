// The video's sound track: the Vorbis track read beside the picture, decoded whole or from any
// frame, refused without harm to the picture, and played on the audio system's stream voice in
// step with the video's clock, heard through the loopback device.

#include "ClipEncoder.h"

#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioTestKit.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Render/GpuBuffers.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Video/Linux/TheoraStream.h"
#include "Video/Linux/TheoraVideoPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
ClipSettings ToneClip(uint32_t rate, uint32_t channels, float frequency, double seconds)
{
    ClipSettings settings;
    settings.soundRate = rate;
    settings.soundChannels = channels;
    settings.sound = MakeTone(static_cast<uint32_t>(seconds * rate), rate, channels, frequency, 0.5f);
    return settings;
}

// Rises through zero per second on one channel of interleaved samples: the tone's frequency.
template <typename Sample>
double RisingCrossingsPerSecond(const std::vector<Sample>& samples, uint32_t channels, uint32_t channel, uint32_t rate)
{
    uint32_t crossings = 0;
    const size_t frames = samples.size() / channels;
    for (size_t f = 1; f < frames; ++f)
    {
        crossings += samples[(f - 1) * channels + channel] < 0 && samples[f * channels + channel] >= 0 ? 1 : 0;
    }
    return frames == 0 ? 0.0 : crossings * double(rate) / double(frames);
}

template <typename Sample>
double RootMeanSquare(const std::vector<Sample>& samples, double fullScale)
{
    double sum = 0.0;
    for (Sample s : samples)
    {
        sum += (double(s) / fullScale) * (double(s) / fullScale);
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

TEST(VideoSoundTrack, DecodesTheWholeToneWithItsLengthPitchAndLevel)
{
    struct Case
    {
        uint32_t rate, channels;
        float frequency;
    };
    const Case cases[] = {{44100, 1, 440.0f}, {48000, 2, 1000.0f}, {22050, 2, 300.0f}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> clip = EncodeClip(ToneClip(c.rate, c.channels, c.frequency, 1.0), 12, PaintTestFrame);
        TheoraStream stream;
        ASSERT_TRUE(stream.Open(clip.data(), clip.size())) << stream.GetError();
        EXPECT_EQ(stream.GetFrameCount(), 12u) << "the picture is read as before";
        VorbisTrack& sound = stream.GetSoundTrack();
        ASSERT_TRUE(sound.IsOpen()) << sound.GetError();
        EXPECT_EQ(sound.GetSampleRate(), c.rate);
        EXPECT_EQ(sound.GetChannels(), c.channels);
        // The last page's granule position trims the padding of the final block.
        EXPECT_EQ(sound.GetLength(), c.rate);
        std::vector<int16_t> pcm;
        EXPECT_EQ(sound.Read(pcm, 2 * c.rate), c.rate);
        EXPECT_EQ(sound.Read(pcm, 100), 0u) << "nothing after the end";
        ASSERT_EQ(pcm.size(), size_t(c.rate) * c.channels);
        for (uint32_t channel = 0; channel < c.channels; ++channel)
        {
            EXPECT_NEAR(RisingCrossingsPerSecond(pcm, c.channels, channel, c.rate), c.frequency, c.frequency * 0.01)
                << c.rate << " Hz, channel " << channel;
        }
        // A sine of amplitude 0.5 has a root mean square of 0.354.
        EXPECT_NEAR(RootMeanSquare(pcm, 32768.0), 0.354, 0.02) << c.rate;
    }
}

TEST(VideoSoundTrack, ReadingFromAnyFrameGivesTheSameSamplesAsReadingInOrder)
{
    const std::vector<uint8_t> clip = EncodeClip(ToneClip(44100, 2, 440.0f, 1.0), 4, PaintTestFrame);
    TheoraStream stream;
    ASSERT_TRUE(stream.Open(clip.data(), clip.size()));
    VorbisTrack& sound = stream.GetSoundTrack();
    std::vector<int16_t> whole;
    ASSERT_EQ(sound.Read(whole, 44100), 44100u);
    // The start, inside the first packets, mid-way, around a packet's edge, the last frame, the end
    // and beyond it; then back to the start after the end.
    for (uint64_t frame : {0ull, 1ull, 700ull, 22050ull, 30000ull, 30001ull, 44099ull, 44100ull, 50000ull, 0ull})
    {
        sound.Seek(frame);
        EXPECT_EQ(sound.GetPosition(), std::min<uint64_t>(frame, 44100)) << frame;
        std::vector<int16_t> part;
        const uint32_t read = sound.Read(part, 3000);
        const uint64_t expected = std::min<uint64_t>(3000, 44100 - std::min<uint64_t>(frame, 44100));
        ASSERT_EQ(read, expected) << frame;
        const std::vector<int16_t> slice(whole.begin() + std::min<uint64_t>(frame, 44100) * 2,
                                         whole.begin() + (std::min<uint64_t>(frame, 44100) + expected) * 2);
        EXPECT_EQ(part, slice) << "from frame " << frame;
    }
}

TEST(VideoSoundTrack, ADamagedOrUnplayableSoundTrackLeavesTheVideoWithoutSound)
{
    // The identification header: type 1, "vorbis", version (4 bytes), channels (1), rate (4).
    struct Case
    {
        const char* name;
        ClipSettings settings;
        const char* reason;
    };
    ClipSettings noChannels = ToneClip(44100, 1, 440.0f, 0.2);
    noChannels.patchSoundIdentification = [](std::vector<uint8_t>& bytes) { bytes[11] = 0; };
    ClipSettings noRate = ToneClip(44100, 1, 440.0f, 0.2);
    noRate.patchSoundIdentification = [](std::vector<uint8_t>& bytes) { std::fill(bytes.begin() + 12, bytes.begin() + 16, 0); };
    ClipSettings badVersion = ToneClip(44100, 1, 440.0f, 0.2);
    badVersion.patchSoundIdentification = [](std::vector<uint8_t>& bytes) { bytes[7] = 9; };
    ClipSettings slow = ToneClip(4000, 1, 440.0f, 0.2);
    const Case cases[] = {
        {"no channels", noChannels, "the sound headers are damaged"},
        {"rate 0", noRate, "the sound headers are damaged"},
        {"unknown version", badVersion, "the sound headers are damaged"},
        {"three channels", ToneClip(44100, 3, 440.0f, 0.2), "the sound track has more than two channels"},
        {"4 kHz", slow, "the sound's rate is outside 8 to 192 kHz"},
        {"no sound at all", ClipSettings(), ""},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> clip = EncodeClip(c.settings, 3, PaintTestFrame);
        TheoraStream stream;
        ASSERT_TRUE(stream.Open(clip.data(), clip.size())) << c.name << ": " << stream.GetError();
        EXPECT_EQ(stream.GetFrameCount(), 3u) << c.name;
        const VorbisTrack& sound = stream.GetSoundTrack();
        EXPECT_FALSE(sound.IsOpen()) << c.name;
        EXPECT_EQ(sound.GetError(), c.reason) << c.name;
        EXPECT_EQ(sound.GetLength(), 0u) << c.name;
    }
}

// The scripted clock of the player tests, in microseconds.
int64_t g_soundTestMicroseconds = 0;
int64_t ReadSoundTestCounter()
{
    return g_soundTestMicroseconds * (GetPerformanceFrequency() / 1000000);
}

// A player on the recording back end and a sound system on the loopback device; the test moves
// the clock and renders the mix for the same time.
class VideoSoundFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kRate = 48000;

    VideoSoundFixture()
    {
        g_soundTestMicroseconds = 1000000;
        SetPerformanceCounterReader(ReadSoundTestCounter);
        SetSoundOutputProvider(&provider);
        CreateSoundSystem(SoundOutput::Device);
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = 160;
        settings.height = 90;
        device = CreateRenderDevice(settings, new RecordingGlBackend());
        device->CreateResourceManagers();
        player = new TheoraVideoPlayer(*device);
    }
    ~VideoSoundFixture() override
    {
        delete player;
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        DestroySoundSystem();
        SetSoundOutputProvider(nullptr);
        SetPerformanceCounterReader(nullptr);
    }
    // 1.2 s of a 440 Hz tone under twelve frames at 10 a second.
    const std::vector<uint8_t>& Clip()
    {
        static const std::vector<uint8_t> clip = EncodeClip(ToneClip(kRate, 1, 440.0f, 1.2), 12, PaintTestFrame);
        return clip;
    }
    double Seconds() const { return double(g_soundTestMicroseconds - 1000000) / 1e6; }
    // Moves the clock on, rendering the mix for that time (the left channel is kept), then advances.
    void Run(double seconds)
    {
        const uint32_t frames = static_cast<uint32_t>(seconds * kRate + 0.5);
        std::vector<float> mix(size_t(frames) * 2);
        provider.Output()->Render(mix.data(), frames);
        for (uint32_t f = 0; f < frames; ++f)
        {
            heard.push_back(mix[size_t(f) * 2]);
        }
        g_soundTestMicroseconds += static_cast<int64_t>(seconds * 1e6 + 0.5);
        player->Advance();
    }
    uint64_t QueuedTo() { return player->GetSoundStart() + player->GetSoundVoice()->GetQueuedFrames(); }

    AudioTestKit::LoopbackProvider provider;
    RenderDevice* device;
    TheoraVideoPlayer* player;
    std::vector<float> heard;
};

TEST_F(VideoSoundFixture, TheToneIsHeardInStepAtFullVolumeWhateverTheGameVolumesAre)
{
    ASSERT_TRUE(IsSoundSystemReady());
    SetSoundGroupVolume(kSoundGroupMaster, 0.0f);
    SetSoundGroupMute(kSoundGroupMaster, true);
    SetSoundGroupPaused(kSoundGroupMaster, true);
    player->OpenMemory(Clip().data(), Clip().size());
    player->Play();
    player->Advance();
    ASSERT_NE(player->GetSoundVoice(), nullptr);
    EXPECT_EQ(player->GetSoundStart(), 0u);
    EXPECT_EQ(QueuedTo(), uint64_t(TheoraVideoPlayer::kSoundLead * kRate)) << "queued ahead of the clock";
    while (player->IsPlaying())
    {
        Run(0.05);
        if (!player->IsPlaying())
        {
            break;
        }
        // Never less than half the lead ahead, until the track's end.
        EXPECT_GE(QueuedTo(), std::min<uint64_t>(57600, uint64_t((Seconds() + 0.25) * kRate))) << Seconds() << " s";
        EXPECT_EQ(player->GetSoundStart(), 0u) << "played straight through, never restarted";
    }
    // The last frame is due at 1.1 s; the voice stops with the picture.
    EXPECT_GE(Seconds(), 1.1 - 1e-6);
    EXPECT_LE(Seconds(), 1.15 + 1e-6);
    EXPECT_EQ(player->GetSoundVoice()->GetQueuedFrames(), 0u);
    const std::vector<float> tone(heard.begin(), heard.begin() + 48000);
    EXPECT_NEAR(RisingCrossingsPerSecond(tone, 1, 0, kRate), 440.0, 5.0);
    EXPECT_GT(RootMeanSquare(tone, 1.0), 0.15);
    heard.clear();
    Run(0.1);
    EXPECT_LT(RootMeanSquare(heard, 1.0), 0.001) << "silent after the end";
}

TEST_F(VideoSoundFixture, StopGotoAndAFallBehindStartTheSoundAgainWhereThePictureIs)
{
    player->OpenMemory(Clip().data(), Clip().size());
    player->Play();
    player->Advance();
    Run(0.1);
    Run(0.1);
    ASSERT_EQ(player->GetStream().GetFrameNumber(), 2);
    AudioStreamVoice* voice = player->GetSoundVoice();
    ASSERT_NE(voice, nullptr);

    // Stop silences it; Play goes on with frame 3, due at once, and the sound from 0.3 s.
    player->Stop();
    EXPECT_EQ(voice->GetQueuedFrames(), 0u);
    heard.clear();
    Run(0.5);
    EXPECT_LT(RootMeanSquare(heard, 1.0), 0.001);
    player->Play();
    EXPECT_EQ(player->GetSoundStart(), uint64_t(0.3 * kRate));
    EXPECT_GT(voice->GetQueuedFrames(), 0u);

    // A jump while playing: the sound follows to 0.8 s, then back to 0.1 s.
    player->GotoFrame(8, 0, 0);
    EXPECT_EQ(player->GetSoundStart(), uint64_t(0.8 * kRate));
    player->GotoFrame(1, 0, 0);
    EXPECT_EQ(player->GetSoundStart(), uint64_t(0.1 * kRate));
    EXPECT_EQ(QueuedTo(), uint64_t(0.6 * kRate));

    // The game stalls for longer than the queue lasts: the mix ran on and the voice ran dry, so the
    // sound starts again at the clock instead of lagging the picture.
    std::vector<float> stall(size_t(0.6 * kRate) * 2);
    provider.Output()->Render(stall.data(), uint32_t(0.6 * kRate));
    g_soundTestMicroseconds += 800000;
    Run(0.0);
    EXPECT_EQ(player->GetStream().GetFrameNumber(), 9);
    EXPECT_EQ(player->GetSoundStart(), uint64_t(0.9 * kRate));
    // A shorter lag is left alone.
    Run(0.05);
    EXPECT_EQ(player->GetSoundStart(), uint64_t(0.9 * kRate));

    // Going to a frame while stopped leaves it silent until Play.
    player->Stop();
    player->GotoFrame(2, 0, 0);
    EXPECT_EQ(voice->GetQueuedFrames(), 0u);
}

TEST_F(VideoSoundFixture, WithoutASoundTrackOrASoundSystemThePictureStillPlays)
{
    ClipSettings damaged = ToneClip(kRate, 1, 440.0f, 1.2);
    damaged.patchSoundIdentification = [](std::vector<uint8_t>& bytes) { bytes[11] = 0; };
    const std::vector<uint8_t> silentClips[] = {EncodeClip(ClipSettings(), 12, PaintTestFrame),
                                                EncodeClip(damaged, 12, PaintTestFrame)};
    for (const std::vector<uint8_t>& clip : silentClips)
    {
        player->OpenMemory(clip.data(), clip.size());
        player->Play();
        EXPECT_EQ(player->GetSoundVoice(), nullptr);
        Run(0.35);
        EXPECT_EQ(player->GetStream().GetFrameNumber(), 3);
    }

    // The sound system goes while a voice plays, and another comes: the player takes a new voice.
    player->OpenMemory(Clip().data(), Clip().size());
    player->Play();
    ASSERT_NE(player->GetSoundVoice(), nullptr);
    DestroySoundSystem();
    g_soundTestMicroseconds += 100000;
    player->Advance();
    EXPECT_EQ(player->GetSoundVoice(), nullptr);
    EXPECT_EQ(player->GetStream().GetFrameNumber(), 1);
    CreateSoundSystem(SoundOutput::Silent);
    player->GotoFrame(4, 0, 0);
    EXPECT_NE(player->GetSoundVoice(), nullptr);
    player->Close();
}
} // namespace
