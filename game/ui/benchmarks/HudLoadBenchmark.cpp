// Loading the built HUD movie as a match start does, in its stages: reading the file, reading the
// movie from the bytes, and the definition and first frame the game makes of it. Needs the built
// movies; no display.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/MovieFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const std::string kHudPath = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/gameUI/gameUI.gfx";
constexpr size_t kReadLimit = size_t(128) << 20;

void BM_HudFileRead(benchmark::State& state)
{
    GFxFileOpener opener;
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        if (!opener.ReadFile(kHudPath.c_str(), kReadLimit, bytes))
        {
            state.SkipWithError("the HUD movie is not built");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_HudMovieRead(benchmark::State& state)
{
    GFxFileOpener opener;
    std::vector<uint8_t> bytes;
    if (!opener.ReadFile(kHudPath.c_str(), kReadLimit, bytes))
    {
        state.SkipWithError("the HUD movie is not built");
        return;
    }
    for (auto _ : state)
    {
        MovieData data;
        std::string error;
        if (!ReadMovieFile(bytes.data(), bytes.size(), data, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(data.assets.data());
    }
}

void BM_HudMovieLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        GFxLoader loader;
        SharedPtr<GFxMovieDef> definition = loader.CreateMovie(kHudPath.c_str(), 0);
        if (!definition)
        {
            state.SkipWithError("the HUD movie is not built");
            return;
        }
        // Argument 1: also the first view, the script run and its first frame.
        if (state.range(0) != 0)
        {
            SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
            benchmark::DoNotOptimize(view.Get());
        }
        benchmark::DoNotOptimize(definition.Get());
    }
}

// The first load of the process, as a match start has it (fresh memory, nothing reused), first of all.
BENCHMARK(BM_HudMovieLoad)->Name("BM_HudMovieFirstLoad")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudMovieRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudMovieLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
