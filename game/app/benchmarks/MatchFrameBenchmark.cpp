// The window's frames of a computer match: the whole Game on the display's device at 1280 x 720
// drawing the development match, level 24 with four computer seats, at its real pace. Each drawn
// main-loop pass (update, draw, present, and a read of one pixel so the driver has finished) is
// timed; p50 and p95 are reported in milliseconds, after the first second of the match. Beside the
// wall time, the process's processor time per frame (every thread, the rasteriser's too), which other
// work on a shared machine moves far less, and the device's own time of each scene pass.
#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Particles/ParticleModule.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/SceneRenderer.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "ui/UiSystem.h"

#include "../tests/RootPackageGame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The colour and the depth, as the main loop clears after presenting.
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr size_t kFrames = 300;
const char* const kPasses[] = {"ShadowMap", "DepthBatch", "LightBatch", "PostFX"};

double ProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1.0e3 + static_cast<double>(now.tv_nsec) * 1.0e-6;
}

double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, as the game's own print at a match's end: the ceiling of percent % of the count.
    const size_t rank = (values.size() * static_cast<size_t>(percent) + 99) / 100;
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void BM_MatchFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    RootPackageServices services(CreateOpenGlBackend(), kWidth, kHeight);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    std::vector<double> frameTimes;
    std::vector<double> processorTimes;
    std::vector<double> passTimes[std::size(kPasses)];
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr,
                  BackBufferSize{static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)});
        if (!RootPackageServices::PumpUntilSceneReady(game))
        {
            state.SkipWithError("the root package did not load");
            return;
        }
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {2, 1, 2, 0};
        options.seed = 7;
        DevelopmentMatch match(options, game, out, stderr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        auto step = [&]() -> bool
        {
            match.Update();
            game.Update();
            game.Draw();
            const bool drawn = game.IsFrameRendered();
            if (drawn)
            {
                services.device->Present();
                uint8_t pixel[4];
                services.device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
                services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
            }
            FileSystem::Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return drawn;
        };
        while ((game.GetState() != kGameStateInMatch || match.GetMatchUpdates() < 30) &&
               !game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
        {
            step();
        }
        for (auto _ : state)
        {
            while (frameTimes.size() < kFrames && !game.IsQuitRequested() &&
                   std::chrono::steady_clock::now() < deadline)
            {
                const auto start = std::chrono::steady_clock::now();
                const double processorStart = ProcessorMilliseconds();
                if (step())
                {
                    frameTimes.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
                    processorTimes.push_back(ProcessorMilliseconds() - processorStart);
                    for (size_t i = 0; i < std::size(kPasses); ++i)
                    {
                        passTimes[i].push_back(
                            static_cast<double>(services.device->GetBackend().TakeEventTime(kPasses[i])) *
                            1.0e-6);
                    }
                }
            }
        }
    }
    if (out != nullptr)
    {
        std::fclose(out);
    }
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
    state.counters["frames"] = static_cast<double>(frameTimes.size());
    state.counters["p50_ms"] = Percentile(frameTimes, 50);
    state.counters["p95_ms"] = Percentile(frameTimes, 95);
    state.counters["cpu_p50_ms"] = Percentile(processorTimes, 50);
    state.counters["cpu_p95_ms"] = Percentile(processorTimes, 95);
    for (size_t i = 0; i < std::size(kPasses); ++i)
    {
        state.counters[std::string(kPasses[i]) + "_p50_ms"] = Percentile(passTimes[i], 50);
        state.counters[std::string(kPasses[i]) + "_p95_ms"] = Percentile(passTimes[i], 95);
    }
}
BENCHMARK(BM_MatchFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
