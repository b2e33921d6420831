/*
 * Drives the global sound system from opening an output through group volumes, bank loading and
 * streamed requests to the listener. Each test installs a device provider before the system is
 * created, because creation opens the device through it, and removes it once the system is
 * destroyed. Banks are opened and streams sought on a loader thread, so the tests poll until the
 * results are in. Where the order of events matters, they block that loader with a job that waits
 * on a promise. Waves and failures arrive in a recording container, and a loopback output is
 * rendered to measure the mix.
 */
#include "Audio/AudioProperties.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "AudioTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace AudioTestKit;

namespace
{
// A silent output that refuses its first opens, remembering the speaker mode of each.
class RefusingOutput : public AudioOutput
{
public:
    RefusingOutput(int refusals, std::vector<AudioSpeakerMode>& modes)
        : m_inner(CreateSilentOutput()), m_refusals(refusals), m_modes(modes)
    {
    }
    // Answers false although the inner output is silent, so that the system takes this for a
    // device that is heard; the test expects IsSoundHeard to be true once an open succeeds.
    bool IsSilent() const override { return false; }
    bool Open(AudioSpeakerMode mode, uint32_t rate, uint32_t voices) override
    {
        // Recorded before the decision, so refused opens are counted as well.
        m_modes.push_back(mode);
        // With m_refusals at 1, the first call sees 1 > 0 and refuses, leaving 0; the second sees
        // 0 and opens the inner output.
        return m_refusals-- > 0 ? false : m_inner->Open(mode, rate, voices);
    }
    void StartVoice(uint32_t v, const std::shared_ptr<const AudioPcm>& p, bool l) override
    {
        m_inner->StartVoice(v, p, l);
    }
    void SetVoiceGain(uint32_t v, float g) override { m_inner->SetVoiceGain(v, g); }
    void SetVoicePaused(uint32_t v, bool p) override { m_inner->SetVoicePaused(v, p); }
    void SetVoiceSpatial(uint32_t v, const AudioVoiceSpatial& s) override { m_inner->SetVoiceSpatial(v, s); }
    void StopVoice(uint32_t v) override { m_inner->StopVoice(v); }
    bool HasVoiceEnded(uint32_t v) override { return m_inner->HasVoiceEnded(v); }
    void SetListener(const Vector3& p, const Vector3& f, const Vector3& u) override
    {
        m_inner->SetListener(p, f, u);
    }
    void Update() override { m_inner->Update(); }
    std::unique_ptr<AudioStreamVoice> CreateStreamVoice(uint32_t rate, uint32_t channels) override
    {
        return m_inner->CreateStreamVoice(rate, channels);
    }

private:
    std::unique_ptr<AudioOutput> m_inner;
    int m_refusals;
    // Belongs to the provider, so the record can still be read after the system has dropped the
    // output. The provider must outlive the output.
    std::vector<AudioSpeakerMode>& m_modes;
};

class RefusingProvider : public AudioOutputProvider
{
public:
    explicit RefusingProvider(int refusals) : m_refusals(refusals) {}
    uint32_t CountDevices() override { return 1; }
    std::unique_ptr<AudioOutput> OpenDevice() override
    {
        // Every device starts with the full number of refusals, so a retry can succeed only if it
        // is made on the same device.
        return std::make_unique<RefusingOutput>(m_refusals, modes);
    }
    std::vector<AudioSpeakerMode> modes;

private:
    int m_refusals;
};

// Creates the sound system on the provider and destroys it afterwards.
struct SoundSystemScope
{
    explicit SoundSystemScope(AudioOutputProvider& provider)
    {
        // Must come before CreateSoundSystem, which opens its output through the provider. Only
        // the address is passed, so tests declare the provider before the scope and it is
        // destroyed after it.
        SetSoundOutputProvider(&provider);
        CreateSoundSystem();
    }
    ~SoundSystemScope()
    {
        DestroySoundSystem();
        SetSoundOutputProvider(nullptr);
    }
};

// Receives the answers to GetBankWave. They may come during the call itself, or later from
// UpdateSound when a stream has to seek first, so tests look at waves and failures and not only at
// the return value.
class RecordingContainer : public SoundContainer
{
public:
    RecordingContainer() : SoundContainer(kSoundGroupMusic) {}
    void PlayWave(AudioSound* wave, const SharedPtr<PlayRequest>& request) override
    {
        (void)request;
        waves.push_back(wave);
    }
    void OnWaveRequestFailed(const SharedPtr<PlayRequest>& request) override
    {
        (void)request;
        ++failures;
    }
    std::vector<AudioSound*> waves;
    int failures = 0;
};

// Returns once no bank is pending, and has no time limit. A job that holds the loader in front of
// a bank must be released first, or this never ends.
void WaitForBanks()
{
    while (AreSoundBanksLoading())
    {
        PollSoundBanks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

AudioChannel PlayIn(AudioSound* wave, int32_t group)
{
    AudioChannel channel = 0;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not
    // compile in a function that returns one. A failed play is reported and the test goes on.
    EXPECT_EQ(GetAudioSystem()->PlaySound(wave, GetSoundGroup(group), false, &channel), kAudioOk);
    return channel;
}
} // namespace

TEST(SoundSystem, ARefusedMixIsRetriedOnceInStereoAndAnotherFailureLeavesEverythingANoOp)
{
    struct Case
    {
        int refusals;
        size_t opens;
        bool ready;
    };
    // With one refusal the default mode fails and the stereo retry opens, so two opens and a ready
    // system. With two refusals the retry fails too, and there is no third open.
    const Case cases[] = {{0, 1, true}, {1, 2, true}, {2, 2, false}};
    for (const Case& c : cases)
    {
        RefusingProvider provider(c.refusals);
        SoundSystemScope scope(provider);
        ASSERT_EQ(provider.modes.size(), c.opens) << c.refusals;
        // The last mode tried tells the two paths apart: a second open must have been the stereo
        // one.
        EXPECT_EQ(provider.modes.back(), c.opens == 2 ? kAudioSpeakerModeStereo : kAudioSpeakerModeDefault);
        EXPECT_EQ(IsSoundSystemReady(), c.ready);
        EXPECT_EQ(IsSoundHeard(), c.ready);
        if (!c.ready)
        {
            // Without a mix the setter changes nothing and the getter reports full volume, so 0.3
            // reads back as 1.0. No bank becomes pending either, which lets a loop that waits for
            // loading end at once.
            SetSoundGroupVolume(kSoundGroupMusic, 0.3f);
            EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 1.0f);
            LoadWaveBank1D(String("/nonexistent.bank"));
            LoadMusicBank(String("/nonexistent.bank"));
            EXPECT_FALSE(AreSoundBanksLoading());
            RecordingContainer container;
            // The request is turned down without a call to the container, unlike a bad request on
            // a ready system, which counts as a failure.
            EXPECT_FALSE(GetBankWave(0, 0, &container, SharedPtr<PlayRequest>(new PlayRequest)));
            EXPECT_EQ(container.failures, 0);
            EXPECT_EQ(GetSoundGroup(kSoundGroupMaster), nullptr);
        }
    }
}

TEST(SoundSystem, TheSilentChoiceNeverAsksForADeviceAndStillRunsEverything)
{
    // Counts what the system asks of the machine's devices.
    class CountingProvider : public AudioOutputProvider
    {
    public:
        uint32_t CountDevices() override
        {
            ++asked;
            return 1;
        }
        std::unique_ptr<AudioOutput> OpenDevice() override
        {
            ++asked;
            return CreateSilentOutput();
        }
        int asked = 0;
    } provider;
    // Set up by hand, because SoundSystemScope creates the system without an argument and this
    // test needs the silent choice.
    SetSoundOutputProvider(&provider);
    CreateSoundSystem(SoundOutput::Silent);
    EXPECT_EQ(provider.asked, 0);
    ASSERT_TRUE(IsSoundSystemReady());
    EXPECT_TRUE(GetAudioSystem()->IsSilent());
    EXPECT_FALSE(IsSoundHeard());
    // The groups are real here: the volume reads back as set, where a system that failed to open
    // would answer 1.0.
    SetSoundGroupVolume(kSoundGroupMusic, 0.25f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.25f);
    DestroySoundSystem();

    CreateSoundSystem();
    // One CountDevices and one OpenDevice. The same provider is asked this time, so the earlier
    // silent choice does not carry over to a new system.
    EXPECT_EQ(provider.asked, 2);
    DestroySoundSystem();
    SetSoundOutputProvider(nullptr);
}

// A machine without a sound device runs on the silent output, and says it is not heard; a device
// that plays is.
TEST(SoundSystem, WithoutADeviceTheMixIsNotHeard)
{
    class NoDevices : public AudioOutputProvider
    {
    public:
        uint32_t CountDevices() override { return 0; }
        std::unique_ptr<AudioOutput> OpenDevice() override { return nullptr; }
    } none;
    {
        // The inner block destroys the first system before the second is created on another
        // provider; there is only one global system.
        SoundSystemScope scope(none);
        ASSERT_TRUE(IsSoundSystemReady());
        EXPECT_FALSE(IsSoundHeard());
    }
    LoopbackProvider device;
    SoundSystemScope scope(device);
    EXPECT_TRUE(IsSoundHeard());
}

TEST(SoundSystem, GroupVolumesAreClampedAndTheTreeIsWired)
{
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    ASSERT_TRUE(IsSoundSystemReady());
    // Values outside 0 to 1 are clamped to the nearer end, and a value inside comes back exactly,
    // so a plain equality test is enough.
    const struct
    {
        float set, read;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
    for (const auto& c : cases)
    {
        SetSoundGroupVolume(kSoundGroupSound, c.set);
        EXPECT_EQ(GetSoundGroupVolume(kSoundGroupSound), c.read) << c.set;
    }
    // The arguments go to master, sound, music and ambience in that order, and are clamped like
    // single volumes: 2.0 becomes 1.0 and -1.0 becomes 0.0.
    InitialiseSoundVolumes(2.0f, 0.5f, -1.0f, 0.25f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 1.0f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.5f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.0f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.25f);
    // Groups are given by number, so a renumbering shows up here. Music and Ambience hang directly
    // under group 0, while Menu, Interface and GameWorld sit under Sound and follow its volume,
    // pause and stop.
    const struct
    {
        int32_t group;
        const char* name;
        int32_t parent;
    } tree[] = {{1, "Sound", 0}, {2, "Music", 0},     {3, "Ambience", 0},
                {4, "Menu", 1},  {5, "Interface", 1}, {6, "GameWorld", 1}};
    for (const auto& t : tree)
    {
        EXPECT_EQ(GetSoundGroup(t.group)->GetName(), t.name);
        EXPECT_EQ(GetSoundGroup(t.group)->GetParent(), GetSoundGroup(t.parent)) << t.name;
    }
}

TEST(SoundSystem, TheMixFollowsTheGroups)
{
    TempFile file("groups.bank", Bank({Tone(100, 2, 440.0f, 0.5f)}));
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    LoadWaveBank1D(String(file.Path().c_str()));
    WaitForBanks();
    RecordingContainer container;
    // A wave of the 1-D bank is handed over during the call once the bank is loaded, so the
    // container already holds it on the next line.
    ASSERT_TRUE(GetBankWave(kSoundBankWave1D, 0, &container, SharedPtr<PlayRequest>(new PlayRequest)));
    AudioSound* wave = container.waves.at(0);

    const AudioChannel interface = PlayIn(wave, kSoundGroupInterface);
    // Later levels are compared with this one, so the test does not depend on how loud the tone is
    // after encoding.
    const float full = provider.RenderRms();
    ASSERT_GT(full, 0.1f);
    SetSoundGroupVolume(kSoundGroupSound, 0.5f);
    SetSoundGroupVolume(kSoundGroupInterface, 0.5f);
    // The volumes of a group and its parent multiply: 0.5 for Interface times 0.5 for Sound leaves
    // 0.25 of the full level.
    EXPECT_NEAR(provider.RenderRms() / full, 0.25f, 0.01f);
    SetSoundGroupMute(kSoundGroupMaster, true);
    EXPECT_LT(provider.RenderRms(), 1e-4f);
    SetSoundGroupMute(kSoundGroupMaster, false);
    // Stopped so that the next measurement hears only the GameWorld channel.
    GetAudioSystem()->Stop(interface);

    SetSoundGroupVolume(kSoundGroupSound, 1.0f);
    const AudioChannel world = PlayIn(wave, kSoundGroupGameWorld);
    SetSoundGroupPaused(kSoundGroupGameWorld, true);
    EXPECT_LT(provider.RenderRms(), 1e-4f);
    // Menu is a sibling of GameWorld under Sound, so it must be heard while GameWorld stays
    // paused.
    PlayIn(wave, kSoundGroupMenu);
    EXPECT_GT(provider.RenderRms(), 0.1f);
    bool playing = false;
    // Only the result code is tested: the paused channel's handle must still be known to the
    // system.
    EXPECT_EQ(GetAudioSystem()->IsPlaying(world, &playing), kAudioOk);
    // Stopping the parent reaches both children, the paused GameWorld channel as well as the Menu
    // one, so the count drops to zero.
    StopSoundGroup(kSoundGroupSound);
    EXPECT_EQ(GetAudioSystem()->GetNumPlayingChannels(), 0u);
}

TEST(SoundSystem, ASecondRequestOnAStreamFailsTheFirstAndLeavesTheOtherStreamAlone)
{
    TempFile file("music.bank",
                  Bank({Tone(10, 2, 220.0f, 0.5f), Tone(10, 2, 330.0f, 0.5f), Tone(10, 2, 440.0f, 0.5f)}));
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    LoadMusicBank(String(file.Path().c_str()));
    WaitForBanks();
    RecordingContainer first, second, other;
    // The loader waits behind a held job, so no seek ends before every request is in.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    // The job captures its own copy of the shared future, so it does not depend on the local
    // variable while it waits.
    GetAudioSystem()->GetLoader().Post([held] { held.wait(); });
    EXPECT_FALSE(GetBankWave(kSoundBankMusicA, 0, &first, SharedPtr<PlayRequest>(new PlayRequest)));
    EXPECT_FALSE(GetBankWave(kSoundBankMusicB, 1, &other, SharedPtr<PlayRequest>(new PlayRequest)));
    EXPECT_FALSE(GetBankWave(kSoundBankMusicA, 2, &second, SharedPtr<PlayRequest>(new PlayRequest)));
    // The second request on stream A fails the first within the call itself, before the loader has
    // done any work; the request on stream B is untouched.
    EXPECT_EQ(first.failures, 1);
    EXPECT_EQ(other.failures, 0);
    release.set_value();
    // Both remaining requests must be answered before the loop ends. UpdateSound is what passes
    // finished seeks on to the containers.
    while (second.waves.empty() || other.waves.empty())
    {
        UpdateSound(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(first.waves.empty());
    EXPECT_EQ(second.failures + other.failures, 0);
    // Out of range fails at once; a wave the stream holds now comes at once.
    RecordingContainer late;
    // The bank has sub-sounds 0 to 2, so 3 is out of range. Stream A was last moved to 2, so that
    // one needs no seek. Bank 7 does not exist, which makes the second of the two failures.
    EXPECT_FALSE(GetBankWave(kSoundBankMusicA, 3, &late, SharedPtr<PlayRequest>(new PlayRequest)));
    EXPECT_TRUE(GetBankWave(kSoundBankMusicA, 2, &late, SharedPtr<PlayRequest>(new PlayRequest)));
    EXPECT_FALSE(GetBankWave(7, 0, &late, SharedPtr<PlayRequest>(new PlayRequest)));
    EXPECT_EQ(late.failures, 2);
    EXPECT_EQ(late.waves.size(), 1u);
}

TEST(SoundSystem, AStreamedWaveThatWillNotDecodeFailsEveryRequestForIt)
{
    // Sub-sound 1 is not Ogg Vorbis; a stream finds out only when it seeks to it.
    const std::vector<uint8_t> good = EncodeVorbis(Tone(10, 2, 220.0f, 0.5f), 0.5f, 1);
    // The bank itself is well formed, so it opens; the 64 filler bytes are only rejected when a
    // stream tries to decode them.
    TempFile file("damaged.bank", WriteWaveBank({good, std::vector<uint8_t>(64, 0x55)}));
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    LoadMusicBank(String(file.Path().c_str()));
    WaitForBanks();
    RecordingContainer container;
    // The second round shows that an earlier failure neither swallows a repeated request nor makes
    // the wave count as held by the stream.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(GetBankWave(kSoundBankMusicA, 1, &container, SharedPtr<PlayRequest>(new PlayRequest)));
        // Round 1 starts with one failure and waits for the second. A wave also ends the wait, so
        // an unexpected success fails the checks below instead of looping for ever.
        while (container.failures == attempt && container.waves.empty())
        {
            UpdateSound(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(container.failures, 2);
    EXPECT_TRUE(container.waves.empty());
}

TEST(SoundSystem, LoadingEndsWhenAllFourBanksReportAndAMissingBankIsLoggedOnce)
{
    TempFile wave1D("1d.bank", Bank({Tone(5, 2, 440.0f, 0.5f)}));
    TempFile wave3D("3d.bank", Bank({Tone(5, 1, 440.0f, 0.5f)}));
    TempFile music("m.bank", Bank({Tone(5, 2, 440.0f, 0.5f)}));
    for (const bool missing3D : {false, true})
    {
        LoopbackProvider provider;
        SoundSystemScope scope(provider);
        // The music streams and the 1-D bank open; the 3-D bank waits behind a held job.
        LoadMusicBank(String(music.Path().c_str()));
        LoadWaveBank1D(String(wave1D.Path().c_str()));
        std::promise<void> release;
        std::shared_future<void> held = release.get_future().share();
        GetAudioSystem()->GetLoader().Post([held] { held.wait(); });
        LoadWaveBank3D(String(missing3D ? "/nonexistent/vellmoor_3d.bank" : wave3D.Path().c_str()));
        EXPECT_TRUE(AreSoundBanksLoading());
        // A container of its own, so that nothing recorded while waiting enters the failure count
        // checked at the end.
        RecordingContainer early;
        // The 1-D bank was queued after the music, so once it answers, the music streams have been
        // dealt with too. No poll is needed for a bank to become usable.
        while (!GetBankWave(kSoundBankWave1D, 0, &early, SharedPtr<PlayRequest>(new PlayRequest)))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Three of four have reported, and the walk drops them whatever their place in the list.
        for (int poll = 0; poll < 5; ++poll)
        {
            PollSoundBanks();
        }
        EXPECT_TRUE(AreSoundBanksLoading()) << missing3D;
        release.set_value();
        testing::internal::CaptureStderr();
        WaitForBanks();
        const std::string log = testing::internal::GetCapturedStderr();
        // The whole captured text is compared, so a repeated message would fail the test, as would
        // any output when the bank is present.
        EXPECT_EQ(log, missing3D ? "Sound bank \"/nonexistent/vellmoor_3d.bank\" not opened: cannot be read\n" : "");
        RecordingContainer container;
        // A missing bank costs only its own requests: this one fails and is counted once, while
        // the 1-D bank still plays.
        EXPECT_EQ(GetBankWave(kSoundBankWave3D, 0, &container, SharedPtr<PlayRequest>(new PlayRequest)), !missing3D);
        EXPECT_TRUE(GetBankWave(kSoundBankWave1D, 0, &container, SharedPtr<PlayRequest>(new PlayRequest)));
        EXPECT_EQ(container.failures, missing3D ? 1 : 0);
        EXPECT_EQ(ReleaseWaveBank1D(), 0);
        // After the release the same wave that was just handed out can no longer be had.
        EXPECT_FALSE(GetBankWave(kSoundBankWave1D, 0, &container, SharedPtr<PlayRequest>(new PlayRequest)));
    }
}

TEST(SoundSystem, TheListenerStandsAtTheCameraLessTheOffsetButNotBelowTheFloor)
{
    AudioProperties record;
    record.m_audioOffsetY = 25.0f;
    AudioProperties::Set(&record);
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    const Vector3 forward(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
    const struct
    {
        // With an offset of 25, a camera at 30 puts the listener at 5. A floor of 12 lifts that to
        // 12, but leaves 40 - 25 = 15 alone.
        bool floor;
        float camera, listener;
    } cases[] = {{false, 30.0f, 5.0f}, {true, 30.0f, 12.0f}, {true, 40.0f, 15.0f}};
    for (const auto& c : cases)
    {
        // The floor is never taken away again within the test, so the case without one has to come
        // first.
        if (c.floor)
        {
            SetSoundListenerOverride(12.0f);
        }
        SetSoundListener(Vector3(3.0f, c.camera, 4.0f), forward, up);
        EXPECT_FLOAT_EQ(GetAudioSystem()->GetListenerPosition().y, c.listener) << c.camera;
        EXPECT_FLOAT_EQ(GetAudioSystem()->GetListenerPosition().x, 3.0f);
    }
    // The record is a local variable, so it is withdrawn before the function ends; this also keeps
    // its values out of later tests.
    AudioProperties::Set(nullptr);
}

TEST(SoundSystem, TheUsersVolumesReachSoundMusicAndAmbienceUnderTheRecordsCaps)
{
    AudioProperties record;
    record.m_soundVolume = 0.8f;
    record.m_musicVolume = 0.5f;
    record.m_ambienceVolume = 0.3f;
    AudioProperties::Set(&record);
    LoopbackProvider provider;
    SoundSystemScope scope(provider);
    // The record's volumes are upper limits and not factors: sound stays at 0.6 under 0.8 (a
    // product would give 0.48), music is cut from 0.7 to 0.5, and ambience stays at 0.2 under 0.3.
    ApplyUserSoundVolumes(0.6f, 0.7f, 0.2f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.6f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.5f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.2f);
    EXPECT_FLOAT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 1.0f);
    AudioProperties::Set(nullptr);
}
