// UpdateSound with every voice busy, and the time the boot waits for three banks to open.
#include "../tests/AudioTestKit.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace AudioTestKit;

namespace
{
// Stores the wave that GetBankWave hands over and plays nothing itself, so the benchmark can start
// the voices on the audio system directly. The benchmark reads wave right after GetBankWave, with
// no UpdateSound between, so it relies on the wave arriving inside that call.
class Keeper : public SoundContainer
{
public:
    Keeper() : SoundContainer(kSoundGroupGameWorld) {}
    void PlayWave(AudioSound* w, const SharedPtr<PlayRequest>&) override { wave = w; }
    AudioSound* wave = nullptr;
};

void WaitForBanks()
{
    // The result is noticed only between sleeps, so a measured open can read up to about one
    // sleep, 200 microseconds or a little more, too long.
    while (AreSoundBanksLoading())
    {
        PollSoundBanks();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// 32 looping voices on the loopback device, half of them 3-D, all in the GameWorld group.
void UpdateSoundWith32Voices(benchmark::State& state)
{
    TempFile wave1D("bench1d.bank", Bank({Tone(100, 2, 440.0f, 0.3f)}));
    TempFile wave3D("bench3d.bank", Bank({Tone(100, 1, 330.0f, 0.3f)}));
    LoopbackProvider provider;
    SetSoundOutputProvider(&provider);
    CreateSoundSystem();
    LoadWaveBank1D(String(wave1D.Path().c_str()));
    LoadWaveBank3D(String(wave3D.Path().c_str()));
    WaitForBanks();
    Keeper flat, spatial;
    GetBankWave(kSoundBankWave1D, 0, &flat, SharedPtr<PlayRequest>(new PlayRequest));
    GetBankWave(kSoundBankWave3D, 0, &spatial, SharedPtr<PlayRequest>(new PlayRequest));
    // Even numbers take the stereo wave and odd ones the mono wave, which gives 16 voices of each
    // kind.
    for (int i = 0; i < 32; ++i)
    {
        AudioChannel channel = 0;
        GetAudioSystem()->PlaySound(i % 2 == 0 ? flat.wave : spatial.wave,
                                    GetSoundGroup(kSoundGroupGameWorld), false, &channel);
        GetAudioSystem()->Set3DAttributes(channel, Vector3(float(i), 0.0f, 5.0f), Vector3());
    }
    // Only UpdateSound is timed. Nothing asks the loopback provider to render here, so mixing is
    // not part of the result.
    for (auto _ : state)
    {
        UpdateSound(1.0f / 60.0f);
    }
    // Read before the system is destroyed. A value below 32 means the loop did not measure the
    // full load.
    state.counters["voices"] = GetAudioSystem()->GetNumPlayingChannels();
    DestroySoundSystem();
    SetSoundOutputProvider(nullptr);
}
BENCHMARK(UpdateSoundWith32Voices)->Unit(benchmark::kMicrosecond);

// A 1-D bank of 40 one-second stereo waves, a 3-D bank of 20 mono ones and a music bank of three
// one-minute tracks, from the load calls until the loading list is empty.
void ThreeBanksOpen(benchmark::State& state)
{
    // The banks are encoded and written once, before the loop, so that cost stays out of the
    // timing.
    std::vector<AudioPcm> waves1D(40, Tone(100, 2, 440.0f, 0.3f));
    std::vector<AudioPcm> waves3D(20, Tone(100, 1, 330.0f, 0.3f));
    std::vector<AudioPcm> tracks(3, Tone(6000, 2, 220.0f, 0.3f));
    TempFile wave1D("open1d.bank", Bank(waves1D));
    TempFile wave3D("open3d.bank", Bank(waves3D));
    TempFile music("openmusic.bank", Bank(tracks));
    LoopbackProvider provider;
    SetSoundOutputProvider(&provider);
    for (auto _ : state)
    {
        // Each pass needs a fresh system so that the banks are really opened again; creating and
        // destroying it is kept off the clock.
        state.PauseTiming();
        CreateSoundSystem();
        state.ResumeTiming();
        LoadWaveBank1D(String(wave1D.Path().c_str()));
        LoadWaveBank3D(String(wave3D.Path().c_str()));
        LoadMusicBank(String(music.Path().c_str()));
        WaitForBanks();
        state.PauseTiming();
        DestroySoundSystem();
        state.ResumeTiming();
    }
    SetSoundOutputProvider(nullptr);
}
// Real time is what counts, because the waiting thread mostly sleeps and its processor time would
// hide the wait.
BENCHMARK(ThreeBanksOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three banks the content build writes, as the boot opens them.
void ShippedBanksOpen(benchmark::State& state)
{
    const std::string folder = std::string(VELLMOOR_BINARY_DIR) + "/data/Audio/";
    const String wave1D((folder + "sounds_1d.bank").c_str());
    const String wave3D((folder + "sounds_3d.bank").c_str());
    const String music((folder + "music.bank").c_str());
    // The music bank stands for all three. The return comes before the provider is set, so there
    // is nothing to undo.
    if (!std::ifstream(music.Text()).good())
    {
        state.SkipWithError("the content is not built");
        return;
    }
    LoopbackProvider provider;
    SetSoundOutputProvider(&provider);
    for (auto _ : state)
    {
        state.PauseTiming();
        CreateSoundSystem();
        state.ResumeTiming();
        LoadWaveBank1D(wave1D);
        LoadWaveBank3D(wave3D);
        LoadMusicBank(music);
        WaitForBanks();
        state.PauseTiming();
        DestroySoundSystem();
        state.ResumeTiming();
    }
    SetSoundOutputProvider(nullptr);
}
BENCHMARK(ShippedBanksOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
