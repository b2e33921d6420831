// Flushing a frame's debug text of 6,000 vertices (1,000 glyphs): collecting and drawing on the null
// back end (what the text itself spends), and on OpenGL at 1280 x 720, waited for (run under a
// display; LP_NUM_THREADS sets Mesa's software rasteriser threads).

#include "Core/Colour.h"
#include "Render/DebugText.h"
#include "Render/NullGlBackend.h"
#include "Render/RenderDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// 20 lines of 50 characters: 1,000 glyphs, 6,000 vertices.
void CollectPage()
{
    const String line("The quick brown fox jumps over the lazy dog 012345");
    for (int i = 0; i < 20; ++i)
    {
        DrawDebugText(line, Colour(1, 1, 1, 1), 0.75f, Vector2(0.05f, 0.05f + 0.045f * float(i)), 0, 0, Vector2(), 0, 0);
    }
}

void CollectAndFlush(benchmark::State& state, RenderDevice* device)
{
    CreateDebugText(*device, false, 1);
    for (auto _ : state)
    {
        CollectPage();
        if (GetDebugText()->GetVertices().Size() != 6000)
        {
            state.SkipWithError("not 6,000 vertices");
            break;
        }
        FlushDebugText();
        // Waits for the rasteriser by reading one pixel back (nothing on the null back end).
        uint8_t pixel[4];
        device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
    }
    state.SetItemsProcessed(state.iterations() * 6000);
    DestroyDebugText();
}

void FlushTextNull(benchmark::State& state)
{
    RenderDeviceSettings settings;
    settings.width = 1280;
    settings.height = 720;
    RenderDevice* device = CreateRenderDevice(settings, new NullGlBackend());
    CollectAndFlush(state, device);
    delete device;
}
BENCHMARK(FlushTextNull)->Unit(benchmark::kMicrosecond);

void FlushTextOpenGl1280x720(benchmark::State& state)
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
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    CollectAndFlush(state, device);
    delete device;
}
BENCHMARK(FlushTextOpenGl1280x720)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
