#pragma once
// Small banks made in code, a loopback device whose mix the tests read, and the measures on it.

#include "Audio/Linux/AudioOutput.h"
#include "Audio/Linux/OpenAlOutput.h"
#include "Audio/Linux/VorbisCodec.h"
#include "Audio/WaveBankFormat.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace AudioTestKit
{
// A sine of the frequency at the amplitude, on every channel, at 48 kHz.
inline AudioPcm Tone(uint32_t seconds100ths, uint32_t channels, float frequency, float amplitude)
{
    AudioPcm pcm;
    pcm.sampleRate = 48000;
    pcm.channels = channels;
    const uint32_t frames = 480 * seconds100ths;
    for (uint32_t f = 0; f < frames; ++f)
    {
        const float v = amplitude * std::sin(6.28318530718f * frequency * float(f) / 48000.0f);
        for (uint32_t c = 0; c < channels; ++c)
        {
            pcm.samples.push_back(static_cast<int16_t>(v * 32767.0f));
        }
    }
    return pcm;
}

inline std::vector<uint8_t> Bank(const std::vector<AudioPcm>& waves)
{
    std::vector<std::vector<uint8_t>> encoded;
    for (size_t i = 0; i < waves.size(); ++i)
    {
        encoded.push_back(EncodeVorbis(waves[i], 0.5f, static_cast<int32_t>(i + 1)));
    }
    return WriteWaveBank(encoded);
}

// A file in the temporary folder, removed with the object.
class TempFile
{
public:
    TempFile(const std::string& stem, const std::vector<uint8_t>& bytes)
        : m_path("/tmp/vellmoor_audio_" + std::to_string(getpid()) + "_" + stem)
    {
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Hands out one loopback output and keeps a pointer to render its mix.
class LoopbackProvider : public AudioOutputProvider
{
public:
    uint32_t CountDevices() override { return 1; }
    std::unique_ptr<AudioOutput> OpenDevice() override
    {
        std::unique_ptr<LoopbackOutput> output = CreateLoopbackOutput();
        m_output = output.get();
        return output;
    }
    // Root mean square of both channels over the frames after skipping some (gain ramps).
    float RenderRms(uint32_t skip = 4800, uint32_t frames = 9600)
    {
        std::vector<float> mix((skip + frames) * 2);
        m_output->Render(mix.data(), skip + frames);
        double sum = 0.0;
        for (size_t i = size_t(skip) * 2; i < mix.size(); ++i)
        {
            sum += double(mix[i]) * mix[i];
        }
        return static_cast<float>(std::sqrt(sum / (double(frames) * 2)));
    }
    // Root mean square of the left and of the right channel, measured as RenderRms does.
    std::pair<float, float> RenderLeftRight(uint32_t skip = 4800, uint32_t frames = 9600)
    {
        std::vector<float> mix((skip + frames) * 2);
        m_output->Render(mix.data(), skip + frames);
        double sums[2] = {0.0, 0.0};
        for (size_t i = size_t(skip) * 2; i < mix.size(); ++i)
        {
            sums[i % 2] += double(mix[i]) * mix[i];
        }
        return {static_cast<float>(std::sqrt(sums[0] / frames)), static_cast<float>(std::sqrt(sums[1] / frames))};
    }
    LoopbackOutput* Output() const { return m_output; }

private:
    LoopbackOutput* m_output = nullptr;
};
} // namespace AudioTestKit
