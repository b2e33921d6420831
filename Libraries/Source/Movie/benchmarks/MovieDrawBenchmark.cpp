// Drawing a HUD-sized movie (200 clips, 60 text fields) at 1280 x 720 on OpenGL: the frame time
// from the clear to the finished frame (a one-pixel read-back waits for the rasteriser). Reports
// the 50th and 95th percentile, beside the same frame without the movie, with a timer text
// that changes every frame as a HUD's clock does, and the movie alone over a clear already
// finished (as a HUD is drawn over a scene). Needs a display (Xvfb with Mesa's llvmpipe; LP_NUM_THREADS sets
// its threads).
#include "Movie/GFxFont.h"
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieRenderer.h"

#include "Core/Colour.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <time.h>

namespace
{
class MemoryOpener : public GFxFileOpener
{
public:
    std::vector<uint8_t> hud;
    std::vector<uint8_t> fonts;
    bool ReadFile(const char* path, size_t, std::vector<uint8_t>& bytes) override
    {
        bytes = std::string(path) == "fonts.gfx" ? fonts : hud;
        return true;
    }
};

MovieData HudMovie()
{
    MovieData data;
    data.stageWidth = 1280;
    data.stageHeight = 720;
    data.frameRate = 30.0f;
    data.frameCount = 1;
    MovieAsset panel;
    panel.name = "panel";
    panel.rectangle = {0, 0, 120, 40, 20, 28, 36, 210};
    data.assets.push_back(panel);
    MovieAsset atlas;
    atlas.kind = kMovieAssetAtlasPage;
    atlas.name = "page";
    atlas.atlas.width = 64;
    atlas.atlas.height = 64;
    atlas.atlas.texels.assign(64 * 64 * 4, 200);
    data.assets.push_back(atlas);
    MovieAsset icon;
    icon.kind = kMovieAssetImage;
    icon.name = "icon";
    icon.image = {0, 0, 0, 32, 32, 0, 0, 1, 1};
    data.assets.push_back(icon);
    // 20 panels, each with 8 clips and 3 text fields: 200 clips with the panels, and 60 texts.
    std::string script = R"lua(
movie.symbol("Icon", { shapes = { { asset = "icon", width = 24, height = 24, slice = 6 } } })
movie.symbol("Badge", { shapes = { "panel" } })
movie.symbol("Panel", { shapes = { "panel" }, children = {
    { name = "icon", symbol = "Icon", x = 4, y = 4 },
    { name = "badge", symbol = "Badge", x = 60, y = 0, scale = 0.3 },
    { name = "a", symbol = "Badge", x = 80, y = 2, scale = 0.1 },
    { name = "b", symbol = "Badge", x = 90, y = 2, scale = 0.1 },
    { name = "c", symbol = "Icon", x = 100, y = 2 },
    { name = "d", symbol = "Icon", x = 104, y = 20, alpha = 0.5 },
    { name = "e", symbol = "Badge", x = 0, y = 36, scale = 0.05 },
    { name = "f", symbol = "Badge", x = 10, y = 36, scale = 0.05 },
    { name = "credits", text = "$1250 credits", size = 14, x = 30, y = 4 },
    { name = "soldiers", text = "$Soldiers 12/40", size = 14, x = 30, y = 20 },
    { name = "name", text = "$Player name", size = 16, x = 4, y = 44, width = 120, align = "center" },
} })
local children = {}
for index = 1, 20 do
    children[index] = { name = "panel" .. index, symbol = "Panel", x = (index - 1) % 10 * 126, y = (index > 10) and 620 or 0 }
end
movie.root({ children = children })
)lua";
    data.script = script;
    return data;
}

std::vector<uint8_t> ReadFace()
{
    std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_DrawHudMovie(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    RenderDeviceSettings settings;
    settings.applicationName = "Vellmoor";
    settings.width = kWidth;
    settings.height = kHeight;
    RenderDevice* device = CreateRenderDevice(settings, CreateOpenGlBackend());
    device->CreateResourceManagers();
    {
        MovieRenderer renderer(*device);
        GFxLoader loader;
        SharedPtr<MemoryOpener> opener(new MemoryOpener());
        MovieData fonts;
        fonts.stageWidth = fonts.stageHeight = 16;
        fonts.frameRate = 30.0f;
        fonts.frameCount = 1;
        fonts.script = "movie.root({})";
        MovieAsset face;
        face.kind = kMovieAssetFont;
        face.name = "Lato Regular";
        face.font = ReadFace();
        fonts.assets.push_back(face);
        opener->fonts = WriteMovieFile(fonts);
        opener->hud = WriteMovieFile(HudMovie());
        loader.SetState(GFxState_FileOpener, opener);
        loader.SetState(GFxState_RenderConfig, SharedPtr<GFxState>(new GFxRenderConfig(&renderer, 16)));
        SharedPtr<GFxFontLib> library(new GFxFontLib());
        SharedPtr<GFxMovieDef> faces = loader.CreateMovie("fonts.gfx", 0);
        library->AddFontsFrom(faces.Get());
        loader.SetState(GFxState_FontLib, library);
        SharedPtr<GFxMovieView> view = loader.CreateMovie("hud.gfx", 32)->CreateInstance(true);
        GViewport viewport;
        viewport.bufferWidth = viewport.width = viewport.scissorWidth = kWidth;
        viewport.bufferHeight = viewport.height = viewport.scissorHeight = kHeight;
        view->SetViewport(viewport);
        view->SetBackgroundAlpha(0.0f);
        view->Advance(0.0f);

        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});
        back.Bind(*device);
        std::vector<double> times;
        uint8_t pixel[4];
        uint32_t frame = 0;
        char timer[32];
        double cpuMilliseconds = 0.0;
        const auto cpuNow = []
        {
            timespec now{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
        };
        const bool clearFirst = state.range(0) == 3;
        for (auto _ : state)
        {
            if (clearFirst)
            {
                // The clear finished before the clock starts: the movie's own drawing alone.
                device->Clear(Colour(0.2f, 0.3f, 0.4f, 1.0f), 3);
                device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
            }
            const double cpuStart = cpuNow();
            const auto start = std::chrono::steady_clock::now();
            if (!clearFirst)
            {
                device->Clear(Colour(0.2f, 0.3f, 0.4f, 1.0f), 3);
            }
            if (state.range(0) == 2)
            {
                // Hundredths of a second at 30 frames a second: a new text each frame.
                ++frame;
                std::snprintf(timer, sizeof timer, "%u:%02u.%02u", frame / 1800, frame / 30 % 60, frame % 30 * 100 / 30);
                view->SetVariable("panel1.credits.text", GFxValue(timer));
            }
            if (state.range(0) != 0)
            {
                view->Display();
            }
            device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            cpuMilliseconds += cpuNow() - cpuStart;
            state.SetIterationTime(elapsed.count());
            times.push_back(elapsed.count() * 1000.0);
        }
        std::sort(times.begin(), times.end());
        if (!times.empty())
        {
            // Every thread's processor time (the rasteriser's included) a timed frame: steadier
            // than the frame time on a busy machine.
            state.counters["cpu_ms"] = cpuMilliseconds / static_cast<double>(times.size());
            state.counters["p50_ms"] = times[times.size() / 2];
            state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
            state.counters["batches"] = renderer.GetLastBatchCount();
        }
    }
    device->ReleaseResourceManagers();
    delete device;
    SDL_Quit();
}
// Argument 0: the clear and the read-back alone, the floor under the movie's own cost; 1 the movie;
// 2 the movie with its timer; 3 the movie alone over a clear already finished.
BENCHMARK(BM_DrawHudMovie)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace

BENCHMARK_MAIN();
