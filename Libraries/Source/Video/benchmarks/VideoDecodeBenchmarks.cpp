// Decoding one 1280 x 720 frame and uploading its three planes, as the player does once a frame.
// With a display the planes go to OpenGL textures; without one only the decoding is measured.
#include "ClipEncoder.h"

#include "Core/Linux/PerformanceCounter.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Video/Linux/TheoraVideoPlayer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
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

void DecodeAndUploadFrame(benchmark::State& state)
{
    ClipSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.framesPerSecondNumerator = 30;
    settings.keyFrameInterval = 30;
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
        state.SetLabel(onScreen ? "decode and upload" : "decode only (no display)");
    }
    SetPerformanceCounterReader(nullptr);
    device->ReleaseResourceManagers();
    delete device;
    StaticBufferPool::Destroy();
    if (onScreen)
    {
        SDL_Quit();
    }
}
BENCHMARK(DecodeAndUploadFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
