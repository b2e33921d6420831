// The cost of the state words on the null back end (what the device itself spends), and clearing
// and presenting a 1280 x 720 back buffer and resolving a four-sample target of that size on OpenGL
// (run under a display; LP_NUM_THREADS sets Mesa's software rasteriser threads).

#include "Core/Colour.h"
#include "Render/NullGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
RenderDevice* MakeNullDevice()
{
    RenderDeviceSettings settings;
    return CreateRenderDevice(settings, new NullGlBackend());
}

void RenderStateWordUnchanged(benchmark::State& state)
{
    RenderDevice* device = MakeNullDevice();
    device->SetRenderStateWord(0x18B);
    for (auto _ : state)
    {
        device->SetRenderStateWord(0x18B);
    }
    delete device;
}
BENCHMARK(RenderStateWordUnchanged);

// Every field changes on every call.
void RenderStateWordChanged(benchmark::State& state)
{
    RenderDevice* device = MakeNullDevice();
    const uint32_t words[2] = {0x000, 0x5EB};
    uint32_t i = 0;
    for (auto _ : state)
    {
        device->SetRenderStateWord(words[i++ & 1]);
    }
    delete device;
}
BENCHMARK(RenderStateWordChanged);

void SamplerWordUnchanged(benchmark::State& state)
{
    RenderDevice* device = MakeNullDevice();
    for (auto _ : state)
    {
        device->SetSamplerState(2, 0x8015, nullptr);
    }
    delete device;
}
BENCHMARK(SamplerWordUnchanged);

void SamplerWordChanged(benchmark::State& state)
{
    RenderDevice* device = MakeNullDevice();
    const uint32_t words[2] = {0x8015, 0x1B6AA};
    uint32_t i = 0;
    for (auto _ : state)
    {
        device->SetSamplerState(2, words[i++ & 1], nullptr);
    }
    delete device;
}
BENCHMARK(SamplerWordChanged);

class OpenGlDevice : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State& state) override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0')
        {
            state.SkipWithError("no display");
            return;
        }
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = 1280;
        settings.height = 720;
        device = CreateRenderDevice(settings, CreateOpenGlBackend());
    }
    void TearDown(benchmark::State&) override
    {
        delete device;
        device = nullptr;
    }

    // Waits for the rasteriser by reading one pixel back.
    void Finish()
    {
        uint8_t pixel[4];
        device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }

    RenderDevice* device = nullptr;
};

BENCHMARK_DEFINE_F(OpenGlDevice, Clear1280x720)(benchmark::State& state)
{
    if (device == nullptr)
    {
        return;
    }
    uint32_t frame = 0;
    for (auto _ : state)
    {
        device->Clear(Colour(0.1f, (frame++ & 1) ? 0.2f : 0.3f, 0.4f, 1.0f), 3);
        Finish();
    }
}
BENCHMARK_REGISTER_F(OpenGlDevice, Clear1280x720)->Unit(benchmark::kMicrosecond);

// The copy of the back buffer into the window and the swap.
BENCHMARK_DEFINE_F(OpenGlDevice, Present1280x720)(benchmark::State& state)
{
    if (device == nullptr)
    {
        return;
    }
    device->Clear(Colour(0.1f, 0.2f, 0.4f, 1.0f), 3);
    for (auto _ : state)
    {
        device->Present();
        Finish();
    }
}
BENCHMARK_REGISTER_F(OpenGlDevice, Present1280x720)->Unit(benchmark::kMicrosecond);

BENCHMARK_DEFINE_F(OpenGlDevice, ClearAndPresent1280x720)(benchmark::State& state)
{
    if (device == nullptr)
    {
        return;
    }
    uint32_t frame = 0;
    for (auto _ : state)
    {
        device->Clear(Colour(0.1f, (frame++ & 1) ? 0.2f : 0.3f, 0.4f, 1.0f), 3);
        device->Present();
        Finish();
    }
}
BENCHMARK_REGISTER_F(OpenGlDevice, ClearAndPresent1280x720)->Unit(benchmark::kMicrosecond);

// Unbinding a four-sample 1280 x 720 target: the resolve into its texture. Drawing the samples is
// outside the timing.
BENCHMARK_DEFINE_F(OpenGlDevice, Resolve4Samples1280x720)(benchmark::State& state)
{
    if (device == nullptr)
    {
        return;
    }
    device->CreateResourceManagers();
    ResourceHandle handle = device->GetRenderTargetPool()->Acquire(1, 1280, 720, kTargetFormatRgba8, 2, 1);
    auto* target = handle.Get<RenderTargetTexture>();
    uint32_t frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        target->Bind(*device);
        device->Clear(Colour(0.1f, (frame++ & 1) ? 0.2f : 0.3f, 0.4f, 1.0f), 3);
        // A multisampled target cannot be read back: the back buffer's read waits for the clear.
        device->GetBackBufferTarget().Bind(*device);
        Finish();
        target->Bind(*device);
        state.ResumeTiming();
        target->Unbind(*device);
        device->GetBackBufferTarget().Bind(*device);
        Finish();
    }
    device->GetRenderTargetPool()->Release(handle);
    device->ReleaseResourceManagers();
}
BENCHMARK_REGISTER_F(OpenGlDevice, Resolve4Samples1280x720)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
