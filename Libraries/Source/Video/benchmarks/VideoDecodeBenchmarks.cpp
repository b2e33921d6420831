// Decoding one 1280 x 720 frame and uploading its three planes, as the player does once a frame.
// With a display the planes go to OpenGL textures; without one only the decoding is measured.
// The second run adds a second of stereo sound to the clip: each frame then also pays for a
// thirtieth of a second of sound decoded and queued on the (silent) stream voice.
#include "ClipEncoder.h"

#include "Audio/SoundSystem.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Video/Linux/TheoraVideoPlayer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <memory>

namespace
{
int64_t g_benchmarkFrame = 0;
// Thirty frames a second, one frame further at each reading.
int64_t ReadBenchmarkCounter()
{
    return g_benchmarkFrame * GetPerformanceFrequency() / 30;
}

// A moving picture with smooth areas and fine detail, every frame changed everywhere, at the
// encoder's highest quality.
void PaintBusyFrame(uint32_t frame, ClipFrame& picture)
{
    for (uint32_t row = 0; row < picture.height; ++row)
    {
        for (uint32_t column = 0; column < picture.width; ++column)
        {
            // Soft diagonal bands drifting across, and a fine checker panel that moves with them.
            const uint32_t x = column + frame * 7;
            const uint32_t y = row + frame * 3;
            const bool panel = (x / 160 + y / 120) % 3 == 0;
            const uint32_t band = (x + y) % 440;
            const uint32_t value = band < 220 ? band : 440 - band;
            picture.y[row * picture.width + column] =
                static_cast<uint8_t>(16 + (panel && ((column / 4 + row / 4) % 2 == 0) ? 219 - value : value));
        }
    }
    for (uint32_t i = 0; i < picture.cr.size(); ++i)
    {
        const uint32_t column = i % picture.ChromaWidth();
        const uint32_t row = i / picture.ChromaWidth();
        picture.cr[i] = static_cast<uint8_t>(64 + (column + frame * 2) % 128);
        picture.cb[i] = static_cast<uint8_t>(64 + (row + frame) % 128);
    }
}

// Two tones over a little noise, closer to music than a pure tone is.
std::vector<int16_t> MakeBusySound(uint32_t frames, uint32_t rate)
{
    std::vector<int16_t> left = MakeTone(frames, rate, 1, 440.0f, 0.3f);
    std::vector<int16_t> right = MakeTone(frames, rate, 1, 1234.0f, 0.3f);
    std::vector<int16_t> samples;
    uint32_t noise = 12345;
    for (uint32_t f = 0; f < frames; ++f)
    {
        noise = noise * 1103515245u + 12345u;
        const int32_t hiss = static_cast<int32_t>((noise >> 16) & 0x7FF) - 1024;
        samples.push_back(static_cast<int16_t>(left[f] + right[f] / 2 + hiss));
        samples.push_back(static_cast<int16_t>(right[f] + left[f] / 2 - hiss));
    }
    return samples;
}

void DecodeAndUploadFrame(benchmark::State& state)
{
    const bool withSound = state.range(0) != 0;
    ClipSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.framesPerSecondNumerator = 30;
    settings.keyFrameInterval = 30;
    if (withSound)
    {
        settings.soundRate = 44100;
        settings.soundChannels = 2;
        settings.sound = MakeBusySound(44100, 44100);
        CreateSoundSystem(SoundOutput::Silent);
    }
    const std::vector<uint8_t> clip = EncodeClip(settings, 30, PaintBusyFrame);

    const char* display = std::getenv("DISPLAY");
    const bool onScreen = display != nullptr && display[0] != '\0';
    RenderDeviceSettings deviceSettings;
    deviceSettings.applicationName = "Vellmoor";
    deviceSettings.width = 1280;
    deviceSettings.height = 720;
    RenderDevice* device = CreateRenderDevice(deviceSettings, onScreen ? CreateOpenGlBackend() : CreateNullGlBackend());
    device->CreateResourceManagers();
    SetPerformanceCounterReader(ReadBenchmarkCounter);
    {
        TheoraVideoPlayer player(*device);
        for (auto _ : state)
        {
            if (!player.IsPlaying())
            {
                state.PauseTiming();
                player.OpenMemory(clip.data(), clip.size());
                g_benchmarkFrame = 0;
                player.Play();
                state.ResumeTiming();
            }
            player.Advance();
            ++g_benchmarkFrame;
        }
        state.SetLabel(std::string(onScreen ? "decode and upload" : "decode only (no display)") +
                       (withSound ? ", with sound" : ""));
    }
    SetPerformanceCounterReader(nullptr);
    device->ReleaseResourceManagers();
    delete device;
    StaticBufferPool::Destroy();
    if (onScreen)
    {
        SDL_Quit();
    }
    DestroySoundSystem();
}
BENCHMARK(DecodeAndUploadFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
