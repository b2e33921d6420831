// The renderer's test scene drawn at 1280 x 720 on OpenGL for 600 frames: median and 95th
// percentile of each pass (GPU timer queries of the performance events) and of the whole frame
// (wall clock, submission to present). Run under a display; LP_NUM_THREADS sets Mesa's software
// rasteriser threads; VELLMOOR_BENCH_FRAMES another number of frames (a few, under callgrind).

#include "../tests/TestScene.h"

#include "Core/Colour.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 600;
// Names of the performance events to query; they must match those raised while drawing. The sample
// lists and counters are sized and labelled from this array.
const char* const kPasses[] = {"ShadowMap", "DepthBatch", "LightBatch"};

// Picks the nearest rank from a sorted copy: for 600 samples, 0.5 gives index 300 and 0.95 gives
// index 569. The list must not be empty, or size() - 1 wraps round; main ensures at least one
// frame.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void SceneFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = kWidth;
    settings.height = kHeight;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    // The block below ends the lives of the scene and then the renderer, both built on the device,
    // before the managers and the device go.
    device->CreateResourceManagers();
    {
        std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*device));
        // The two benchmark arguments select the variant: range(0) is the shadow quality and
        // range(1) the lighting mode, as listed in main.
        renderer->SetShadowQuality(static_cast<int32_t>(state.range(0)));
        renderer->SetLightingMode(static_cast<int32_t>(state.range(1)));
        TestScene scene(*device, float(kWidth) / float(kHeight));
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});

        std::vector<double> frames;
        std::vector<double> passes[std::size(kPasses)];
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            // Binding again each frame makes sure that the clear hits the back buffer, whatever
            // target the last submission left bound.
            back.Bind(*device);
            device->Clear(Colour(0.55f, 0.7f, 0.85f, 1.0f), 3);
            scene.GetScene().Submit(*renderer);
            device->Present();
            for (std::size_t i = 0; i < std::size(kPasses); ++i)
            {
                // Converts nanoseconds to milliseconds, one entry per pass and frame.
                passes[i].push_back(static_cast<double>(device->GetBackend().TakeEventTime(kPasses[i])) *
                                    1.0e-6);
            }
            // The clock is read after the pass times have been fetched, so any wait for those
            // queries is part of the frame time.
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["frame_p50_ms"] = Percentile(frames, 0.5);
        state.counters["frame_p95_ms"] = Percentile(frames, 0.95);
        for (std::size_t i = 0; i < std::size(kPasses); ++i)
        {
            state.counters[std::string(kPasses[i]) + "_p50_ms"] = Percentile(passes[i], 0.5);
            state.counters[std::string(kPasses[i]) + "_p95_ms"] = Percentile(passes[i], 0.95);
        }
    }
    device->ReleaseResourceManagers();
    delete device;
    // Each argument set runs this whole function, so the shared buffers and SDL are shut down here
    // and the next set starts afresh.
    StaticBufferPool::Destroy();
    SDL_Quit();
}
} // namespace

int main(int argc, char** argv)
{
    const char* frames = std::getenv("VELLMOOR_BENCH_FRAMES");
    // Values that atoi turns into 0 or less, such as plain text, select the default.
    const int count = frames != nullptr && std::atoi(frames) > 0 ? std::atoi(frames) : kFrames;
    // Arguments: shadow quality, lighting mode.
    benchmark::RegisterBenchmark("SceneFrame", SceneFrame)
        ->Args({1, 1})
        ->Args({2, 1})
        ->Args({0, 0})
        ->Iterations(count)
        ->Unit(benchmark::kMillisecond);
    // The count applies to each argument set, so the default run draws 3 * 600 = 1,800 frames.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
