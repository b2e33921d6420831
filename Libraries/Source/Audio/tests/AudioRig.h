#pragma once
// A sound system on the loopback device with a small audio record and its three banks made in
// code, and a clock the test moves for every timer. Each wave is a tone whose wave volume tells
// it apart: a channel's volume is the wave's volume times the requested one.

#include "Audio/AudioProperties.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioTestKit.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/Random.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AudioTestKit
{
// Every Timer reads this clock while it lives; only Advance moves it.
class FakeClock
{
public:
    FakeClock()
    {
        Now() = 1;
        SetPerformanceCounterReader(&Read);
    }
    ~FakeClock() { SetPerformanceCounterReader(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(double seconds)
    {
        Now() += static_cast<int64_t>(seconds * double(GetPerformanceFrequency()));
    }

private:
    static int64_t& Now()
    {
        static int64_t now = 1;
        return now;
    }
    static int64_t Read() { return Now(); }
};

class AudioRig
{
public:
    AudioRig() { Core::srand(7); }
    ~AudioRig()
    {
        DestroySoundSystem();
        SetSoundOutputProvider(nullptr);
        AudioProperties::Set(nullptr);
        ClearSoundChannelLimits();
    }
    AudioRig(const AudioRig&) = delete;
    AudioRig& operator=(const AudioRig&) = delete;

    // Waves get volumes 0.2, 0.4, 0.6, ... in list order and last `hundredths` of a second.
    SoundDescription1D* Add1D(const char* name, int32_t waves = 1, int32_t limit = 0, int32_t hundredths = 50)
    {
        auto* d = new SoundDescription1D;
        Describe(*d, name, waves, limit, hundredths, m_waves1D);
        d->SetUp();
        m_sounds1D.emplace_back(d);
        m_record.m_sounds1D.PushBack(d);
        return d;
    }
    SoundDescription3D* Add3D(const char* name, float range = 40.0f, float threshold = 0.25f,
                              int32_t limit = 0)
    {
        auto* d = new SoundDescription3D;
        Describe(*d, name, 1, limit, 50, m_waves3D);
        d->SetRange(range);
        d->SetThreshold(threshold);
        d->SetUp();
        m_sounds3D.emplace_back(d);
        m_record.m_sounds3D.PushBack(d);
        return d;
    }
    MusicTrack* AddTrack(const char* name, int32_t hundredths = 100)
    {
        auto* t = new MusicTrack;
        t->SetName(String(name));
        t->SetBankIndex(static_cast<int32_t>(m_music.size()));
        t->SetUp();
        m_music.push_back(
            Tone(static_cast<uint32_t>(hundredths), 2, 200.0f + 20.0f * float(m_music.size()), 0.5f));
        m_tracks.emplace_back(t);
        m_record.m_music.PushBack(t);
        return t;
    }

    // Writes the banks, installs the record and starts the system with the banks open.
    void Start()
    {
        AudioProperties::Set(&m_record);
        AudioProperties::Apply();
        SetSoundOutputProvider(&m_provider);
        CreateSoundSystem();
        const std::string stem = std::to_string(reinterpret_cast<uintptr_t>(this));
        m_files.emplace_back(new TempFile(stem + "_1d.bank", Bank(Padded(m_waves1D, 2))));
        m_files.emplace_back(new TempFile(stem + "_3d.bank", Bank(Padded(m_waves3D, 1))));
        m_files.emplace_back(new TempFile(stem + "_music.bank", Bank(Padded(m_music, 2))));
        LoadWaveBank1D(String(m_files[0]->Path().c_str()));
        LoadWaveBank3D(String(m_files[1]->Path().c_str()));
        LoadMusicBank(String(m_files[2]->Path().c_str()));
        while (AreSoundBanksLoading())
        {
            PollSoundBanks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Updates until every wave asked for has been handed over (streams seek on the loader).
    void Deliver()
    {
        UpdateSound(0.0f);
        while (GetNumPendingWaves() != 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            UpdateSound(0.0f);
        }
    }
    // Plays the mix on for the time and runs the end callbacks of what finished.
    void Render(float seconds)
    {
        std::vector<float> mix(4800 * 2);
        for (uint32_t frames = static_cast<uint32_t>(seconds * 48000.0f); frames > 0;)
        {
            const uint32_t n = frames < 4800 ? frames : 4800;
            m_provider.Output()->Render(mix.data(), n);
            frames -= n;
        }
        UpdateSound(0.0f);
    }
    float ChannelVolume(const SoundContainer& container, uint32_t id) const
    {
        float volume = -1.0f;
        GetAudioSystem()->GetVolume(container.GetChannel(id), &volume);
        return volume;
    }
    LoopbackProvider& Provider() { return m_provider; }
    AudioProperties& Record() { return m_record; }

private:
    template <typename D>
    void Describe(D& d, const char* name, int32_t waves, int32_t limit, int32_t hundredths,
                  std::vector<AudioPcm>& bank)
    {
        d.SetName(String(name));
        d.SetChannelLimit(limit);
        // 3-D waves are mono.
        const uint32_t channels = &bank == &m_waves3D ? 1 : 2;
        for (int32_t i = 0; i < waves; ++i)
        {
            auto* w = new SoundWave;
            w->SetName(String(name));
            w->SetVolume(0.2f * float(i + 1));
            w->SetBankIndex(static_cast<int32_t>(bank.size()));
            w->SetUp();
            bank.push_back(
                Tone(static_cast<uint32_t>(hundredths), channels, 300.0f + 30.0f * float(bank.size()), 0.5f));
            m_waveRecords.emplace_back(w);
            d.m_waves.PushBack(w);
        }
    }
    // A bank holds at least one wave.
    static std::vector<AudioPcm> Padded(const std::vector<AudioPcm>& waves, uint32_t channels)
    {
        return waves.empty() ? std::vector<AudioPcm>{Tone(1, channels, 440.0f, 0.1f)} : waves;
    }

    LoopbackProvider m_provider;
    AudioProperties m_record;
    std::vector<std::unique_ptr<SoundWave>> m_waveRecords;
    std::vector<std::unique_ptr<SoundDescription1D>> m_sounds1D;
    std::vector<std::unique_ptr<SoundDescription3D>> m_sounds3D;
    std::vector<std::unique_ptr<MusicTrack>> m_tracks;
    std::vector<AudioPcm> m_waves1D;
    std::vector<AudioPcm> m_waves3D;
    std::vector<AudioPcm> m_music;
    std::vector<std::unique_ptr<TempFile>> m_files;
};
} // namespace AudioTestKit
