// One frame of 20,000 soft, alpha-blended particles over a 1280 x 720 picture on OpenGL: through the
// low-resolution pass (particle quality 0: a quarter of the width and height; 1: half) and at full
// resolution (quality 2, the baseline). The wall time of the particle frame, from a finished frame to
// the next (a one-pixel read-back waits for the rasteriser), as the 50th and 95th percentiles.
// Needs a display (Xvfb with Mesa's llvmpipe; LP_NUM_THREADS sets its threads).
#include "Core/Colour.h"
#include "Core/Delegate.h"
#include "Core/ResourceManager.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Render/Camera.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// The window, the depth target and the camera's aspect ratio all use this size, so they stay in
// step.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint32_t kParticles = 20000;

// One vector per attribute, with index i describing the same puff in each of them.
struct Smoke
{
    Smoke()
    {
        // A loose column of puffs, deeper and larger towards the top, most of the screen covered.
        for (uint32_t i = 0; i < kParticles; ++i)
        {
            const float t = float(i) / float(kParticles);
            // Each puff is turned about 137.5 degrees from the one before, so neighbours in the
            // list land on different sides of the column.
            const float angle = float(i) * 2.399963f;
            // 7919 shares no factor with 1000, so every run of 1000 puffs meets each remainder
            // once, in a scrambled but repeatable order. Puff 1 gets 919, hence a radius of about
            // 11.6. The square root favours larger radii, where there is more area to fill.
            const float radius = 2.0f + 10.0f * std::sqrt(float((i * 7919u) % 1000u) / 1000.0f);
            x.push_back(std::cos(angle) * radius * (1.0f + t));
            y.push_back(-10.0f + 22.0f * t);
            // Depths stay between 18 and 62, inside the camera's near and far planes of 1 and 200.
            z.push_back(30.0f + 20.0f * t + std::sin(angle) * radius);
            sizes.push_back(2.0f + 3.0f * t);
            rotations.push_back(angle);
            colours.push_back(Colour::ToArgb(Colour(0.5f + 0.4f * t, 0.5f + 0.4f * t, 0.52f + 0.4f * t, 0.25f)));
        }
    }
    // The view only points into the vectors, so it is valid while this object lives and its
    // vectors do not grow.
    ParticleRenderView View() const
    {
        return {x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), kParticles};
    }
    std::vector<float> x, y, z, sizes, rotations;
    std::vector<uint32_t> colours;
};

// Keeps references to the smoke and the camera, so both must outlive the callback.
class Draw : public Delegate<void(ParticleRendererInterface&)>
{
public:
    Draw(const Smoke& smoke, Texture* texture, const CameraData& camera)
        : m_smoke(smoke), m_texture(texture), m_camera(camera)
    {
    }
    void Invoke(ParticleRendererInterface& renderer) override
    {
        renderer.DrawSoft(m_smoke.View(), m_texture, 3, m_camera, 1.0f, 4.0f);
    }

private:
    const Smoke& m_smoke;
    Texture* m_texture;
    const CameraData& m_camera;
};

// Takes the values by copy because sorting reorders them. With 60 frames, the 50th percentile
// reads index 30 and the 95th index 57; the minimum keeps 100 percent on the last element.
double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

void BM_ParticleFrame(benchmark::State& state)
{
    // Checked before anything is created, so returning here leaves nothing to tear down.
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    const int quality = static_cast<int>(state.range(0));
    SetParticleQuality(quality);
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = kWidth;
    settings.height = kHeight;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    device->CreateResourceManagers();
    InitialiseParticles(*device);
    {
        // This block ends before the shutdown calls below, so the renderer, texture and handles
        // are destroyed while the device still exists.
        ParticleRenderer renderer(*device, *device->GetGeometryGroup());
        GlBackend& backend = device->GetBackend();
        // A white puff, alpha falling off from the middle.
        constexpr uint32_t kEdge = 64;
        // All bytes start at 255, and the loop then rewrites only the fourth of each texel, its
        // alpha.
        std::vector<uint8_t> texels(kEdge * kEdge * 4, 255);
        for (uint32_t i = 0; i < kEdge * kEdge; ++i)
        {
            // Measured at texel centres and scaled to -1..1: column 0 gives about -0.984.
            const float dx = (float(i % kEdge) + 0.5f) / kEdge * 2.0f - 1.0f;
            const float dy = (float(i / kEdge) + 0.5f) / kEdge * 2.0f - 1.0f;
            // Without the limit the squared falloff would rise again beyond the circle: a corner
            // has r of about 1.39 and would get alpha 39 instead of 0.
            const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            texels[i * 4 + 3] = static_cast<uint8_t>((1.0f - r) * (1.0f - r) * 255.0f);
        }
        const TextureLevel level{kEdge, kEdge, texels.data()};
        Texture puff(NewRandomId(), &backend, backend.CreateTexture(TexelFormat::Rgba8, &level, 1), kEdge, kEdge, true);

        // The world pass's depth: a far backdrop everywhere.
        ResourceHandle depthTarget =
            device->GetRenderTargetPool()->Acquire(NewRandomId(), kWidth, kHeight, kTargetFormatR32F, 0, 0);
        RenderTarget& depth = *depthTarget.Get<RenderTarget>();
        depth.Bind(*device);
        // The target has a single float channel, so only the red value, 0.995, is kept.
        device->Clear(Colour(0.995f, 0.0f, 0.0f, 0.0f), 1);
        depth.Unbind(*device);
        const ResourceHandle depthTexture = depthTarget.Get<RenderTargetTexture>()->GetTexture();

        PerspectiveCameraData camera;
        camera.SetView(Matrix4x4());
        camera.SetFieldOfView(0.9f);
        camera.SetAspectRatio(float(kWidth) / float(kHeight));
        camera.SetNear(1.0f);
        camera.SetFar(200.0f);
        const Smoke smoke;
        // Declared after the smoke and the camera, so it is destroyed before them.
        const ParticleDrawCallback draw(new Draw(smoke, &puff, camera));
        const ParticleDrawCallback none;
        BackBufferTarget& back = device->GetBackBufferTarget();

        std::vector<double> frameTimes;
        uint8_t pixel[4];
        for (auto _ : state)
        {
            back.Bind(*device);
            device->Clear(Colour(0.4f, 0.55f, 0.75f, 1.0f), 3);
            // Finishes the clear and earlier work before the clock starts, so that they do not
            // count towards this frame.
            backend.ReadPixels({0, 0, 1, 1}, pixel);
            const auto start = std::chrono::steady_clock::now();
            // The same draw goes into a different callback slot: the third draws at full
            // resolution, the second through the low-resolution pass. The empty callback fills the
            // slots not measured.
            if (quality == 2)
            {
                renderer.RenderFrame(back, none, none, draw, depthTexture);
            }
            else
            {
                renderer.RenderFrame(back, none, draw, none, depthTexture);
            }
            // Must come before the clock is read, or the time would cover little more than
            // submitting the commands.
            backend.ReadPixels({0, 0, 1, 1}, pixel);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            // The benchmark library expects seconds here, while the list for the percentiles holds
            // milliseconds.
            state.SetIterationTime(elapsed.count());
            frameTimes.push_back(elapsed.count() * 1000.0);
        }
        state.counters["frame_p50_ms"] = Percentile(frameTimes, 50);
        state.counters["frame_p95_ms"] = Percentile(frameTimes, 95);
        // The pool is reached through the device, so the target goes back before the device is
        // deleted.
        device->GetRenderTargetPool()->Release(depthTarget);
    }
    // Undoes the setup in reverse: particles were initialised after the resource managers, so they
    // shut down first.
    ShutdownParticles();
    device->ReleaseResourceManagers();
    delete device;
    StaticBufferPool::Destroy();
    SDL_Quit();
    // The quality setting outlives this function, so it is put back to 0.
    SetParticleQuality(0);
}
// Each quality runs exactly 60 frames on a device of its own, and the reported time is the one set
// by hand in the loop.
BENCHMARK(BM_ParticleFrame)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2)->Iterations(60)->UseManualTime()->Unit(
    benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
