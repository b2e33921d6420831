// The post effect over a 1280 x 720 picture on OpenGL, 600 frames: the GPU time of each pass (the
// "PostFX" event holds the composite; the bright pass and the two blurs get events of their own here)
// and the wall time of the whole effect, from a finished frame to the next (a one-pixel read-back
// waits for the rasteriser). Reports the 50th and 95th percentiles. Needs a display (Xvfb with
// Mesa's llvmpipe; LP_NUM_THREADS sets its threads; VELLMOOR_BENCH_FRAMES another number of frames).
#include "Core/Colour.h"
#include "Core/ResourceManager.h"
#include "Render/GpuBuffers.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The effect with the passes before the composite bracketed too.
class TimedPostFX : public PostFX
{
public:
    // Each Begin override opens its event before the base class starts the pass, and the matching
    // End override closes it, so the events stay paired. Their names must match the list of passes
    // in BM_PostFXFrame, which looks the times up by name.
    explicit TimedPostFX(RenderDevice& device) : PostFX(device) {}
    void BeginBrightPass(float threshold) override
    {
        GetRenderDevice().BeginPerformanceEvent("BrightPass");
        PostFX::BeginBrightPass(threshold);
    }
    void EndBrightPass() override { GetRenderDevice().EndPerformanceEvent(); }
    void BeginBlur(float stepX, float stepY, float intensity) override
    {
        // Only the step tells the two blurs apart: a vertical step of exactly zero is filed as the
        // horizontal pass, anything else as the vertical one.
        GetRenderDevice().BeginPerformanceEvent(stepY == 0.0f ? "BlurAcross" : "BlurDown");
        PostFX::BeginBlur(stepX, stepY, intensity);
    }
    void EndBlur() override { GetRenderDevice().EndPerformanceEvent(); }
};

// A picture with bright spots for the bloom: a lit disc and squares over a gradient.
std::vector<uint8_t> Picture(int width, int height)
{
    std::vector<uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* texel = &texels[(static_cast<std::size_t>(y) * width + x) * 4];
            // At 1280 x 720 the disc is centred on (960, 240) with a radius of 90 pixels. It is
            // tested first, so it covers any square beneath it.
            const int dx = x - width * 3 / 4;
            const int dy = y - height / 3;
            const bool sun = dx * dx + dy * dy < 90 * 90;
            // Integer division numbers the 160-pixel tiles, and every third diagonal is lit: the
            // tiles starting at x = 0 and x = 480 in the top row, but not the one at 160.
            const bool square = (x / 160 + y / 160) % 3 == 0;
            texel[0] = sun ? 255 : (square ? 220 : static_cast<uint8_t>(30 + y * 40 / height));
            texel[1] = sun ? 240 : (square ? 60 : static_cast<uint8_t>(40 + y * 40 / height));
            texel[2] = sun ? 200 : (square ? 40 : 70);
            texel[3] = 255;
        }
    }
    return texels;
}

// Makes a texture of a single level from tightly packed RGBA bytes, so texels must hold width *
// height * 4 of them. The caller owns the result and deletes it while the device still exists.
Texture* Upload(RenderDevice& device, const std::vector<uint8_t>& texels, int width, int height)
{
    TextureLevel level{static_cast<uint32_t>(width), static_cast<uint32_t>(height), texels.data()};
    GlBackend& backend = device.GetBackend();
    return new Texture(NewRandomId(), &backend, backend.CreateTexture(TexelFormat::Rgba8, &level, 1), level.width,
                       level.height, true);
}

// Sorts its own copy, so the caller's samples keep their order. For 600 samples the 50th
// percentile is index 300 and the 95th is index 570; the clamp keeps percent = 100 from reading
// one past the end.
double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

void BM_PostFXFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = kWidth;
    settings.height = kHeight;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    device->CreateResourceManagers();
    {
        // The inner block destroys the effect before the resource managers and the device are
        // released below.
        TimedPostFX effect(*device);
        std::vector<uint8_t> grain(64 * 64 * 4);
        for (std::size_t i = 0; i < grain.size(); ++i)
        {
            // Keeps bits 24 to 31 of the product, a repeatable scatter of bytes: index 1 gives
            // 0x9E, or 158.
            grain[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        }
        std::vector<uint8_t> shade(64 * 64 * 4, 128);
        Texture* scene = Upload(*device, Picture(kWidth, kHeight), kWidth, kHeight);
        Texture* noise = Upload(*device, grain, 64, 64);
        Texture* vignette = Upload(*device, shade, 64, 64);
        effect.SetTextures(noise, vignette);
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.Bind(*device);

        GlBackend& backend = device->GetBackend();
        const char* const passes[] = {"BrightPass", "BlurAcross", "BlurDown", "PostFX"};
        std::map<std::string, std::vector<double>> passTimes;
        std::vector<double> frameTimes;
        uint8_t pixel[4];
        for (auto _ : state)
        {
            // Drains work still queued from the previous iteration, so that it is not charged to
            // this frame.
            backend.ReadPixels({0, 0, 1, 1}, pixel);
            const auto start = std::chrono::steady_clock::now();
            effect.Render(scene, 1.2f, 0.08f, 0.1f, Vector3(0.55f, 0.5f, 0.45f), Vector3(0.45f, 0.5f, 0.55f));
            // Render may return before the drawing is finished; the read-back blocks until it is,
            // and only then is the clock read.
            backend.ReadPixels({0, 0, 1, 1}, pixel);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            // The benchmark is registered with UseManualTime, so this value, in seconds, is the
            // only time the library sees. The uploads, the first read-back and the queries below
            // stay out of it.
            state.SetIterationTime(elapsed.count());
            frameTimes.push_back(elapsed.count() * 1000.0);
            for (const char* pass : passes)
            {
                // Event times are nanoseconds: 2,500,000 is stored as 2.5 ms. They are collected
                // once per frame, after the read-back, so each list gets one entry per iteration.
                passTimes[pass].push_back(static_cast<double>(backend.TakeEventTime(pass)) / 1.0e6);
            }
        }
        state.counters["effect_p50_ms"] = Percentile(frameTimes, 50);
        state.counters["effect_p95_ms"] = Percentile(frameTimes, 95);
        for (const char* pass : passes)
        {
            state.counters[std::string(pass) + "_p50_ms"] = Percentile(passTimes[pass], 50);
            state.counters[std::string(pass) + "_p95_ms"] = Percentile(passTimes[pass], 95);
        }
        delete scene;
        delete noise;
        delete vignette;
    }
    device->ReleaseResourceManagers();
    delete device;
    StaticBufferPool::Destroy();
    SDL_Quit();
}
} // namespace

int main(int argc, char** argv)
{
    const char* frames = std::getenv("VELLMOOR_BENCH_FRAMES");
    // atoi gives 0 for text that is not a number, so an unset, malformed, zero or negative setting
    // falls back to 600.
    const int count = frames != nullptr && std::atoi(frames) > 0 ? std::atoi(frames) : 600;
    // Registered at run time because the frame count comes from the environment. Fixing the
    // iterations stops the library from choosing its own number.
    benchmark::RegisterBenchmark("BM_PostFXFrame", BM_PostFXFrame)
        ->Iterations(count)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
