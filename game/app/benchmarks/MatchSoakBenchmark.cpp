// Soak of the window's match: the whole Game on the display's device at 1280 x 720. First ten
// cycles of starting the development match (level 24, four computer seats, fixed steps), playing
// ten seconds of it and leaving to the front end; then one long match in fixed steps (seed 7 goes
// round to the 200-turn limit; another starts when one ends). After each cycle and each minute of
// play the live OpenGL objects (counted at the back end) and the resident memory are reported on
// standard error; the counters give their largest change against the first sample.
// VELLMOOR_SOAK_MINUTES sets the minutes of play (default 30, game time at the fixed step),
// VELLMOOR_SOAK_CYCLES the start-and-leave cycles (default 10) and VELLMOOR_SOAK_SIZE the window
// (default 1280x720): on the software rasteriser of a busy machine a smaller one lets the whole
// half hour of play finish sooner; what leaks does not depend on the size. VELLMOOR_SOAK_MATCH
// gives the long play's level, seats and first seed as LEVEL:SEATS:SEED (default 24:2,1,2,0:7,
// each seat a computer level), for matches that end in a results screen rather than the turn limit.
// VELLMOOR_SOAK_FIXED=0 plays at the game's own pace, as in the window, leaving the results after
// 150 updates; the minutes are then of 1800 updates, not of game time.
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
#include "match/MatchController.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "../tests/RootPackageGame.h"
#include "ForwardingGlBackend.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kCycles = 10;
constexpr uint32_t kCycleUpdates = 300;
constexpr uint32_t kUpdatesPerMinute = 1800;
constexpr uint32_t kUpdatesOnResults = 150;

struct LiveObjects
{
    int64_t layouts = 0;
    int64_t shaders = 0;
    int64_t textures = 0;
    int64_t surfaces = 0;
    int64_t buffers = 0;
    bool operator==(const LiveObjects&) const = default;
};

// Creations and destructions are counted; every call goes on to the real back end.
class CountingGlBackend final : public ForwardingGlBackend
{
public:
    using ForwardingGlBackend::ForwardingGlBackend;

    LiveObjects counts;

    GlHandle CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count, uint32_t stride) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateVertexLayout(mask, elements, count, stride);
        if (handle != 0)
        {
            ++counts.layouts;
        }
        return handle;
    }
    void DestroyVertexLayout(GlHandle layout) override
    {
        if (layout != 0)
        {
            --counts.layouts;
        }
        ForwardingGlBackend::DestroyVertexLayout(layout);
    }
    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override
    {
        const GlHandle handle = ForwardingGlBackend::CompileShader(stage, source, log);
        if (handle != 0)
        {
            ++counts.shaders;
        }
        return handle;
    }
    void DestroyShader(GlHandle shader) override
    {
        if (shader != 0)
        {
            --counts.shaders;
        }
        ForwardingGlBackend::DestroyShader(shader);
    }
    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateTexture(format, levels, levelCount);
        if (handle != 0)
        {
            ++counts.textures;
        }
        return handle;
    }
    void DestroyTexture(GlHandle texture) override
    {
        if (texture != 0)
        {
            --counts.textures;
        }
        ForwardingGlBackend::DestroyTexture(texture);
    }
    GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateTargetTexture(width, height, format);
        if (handle != 0)
        {
            ++counts.textures;
        }
        return handle;
    }
    GlHandle GetSurfaceLevel(GlHandle texture) override
    {
        const GlHandle handle = ForwardingGlBackend::GetSurfaceLevel(texture);
        if (handle != 0)
        {
            ++counts.surfaces;
        }
        return handle;
    }
    GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateRenderTarget(width, height, format, samples);
        if (handle != 0)
        {
            ++counts.surfaces;
        }
        return handle;
    }
    GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateDepthStencilSurface(width, height, samples);
        if (handle != 0)
        {
            ++counts.surfaces;
        }
        return handle;
    }
    void ReleaseSurface(GlHandle surface) override
    {
        if (surface != 0)
        {
            --counts.surfaces;
        }
        ForwardingGlBackend::ReleaseSurface(surface);
    }
    GlHandle CreateBuffer(bool indices, uint32_t size, bool dynamic) override
    {
        const GlHandle handle = ForwardingGlBackend::CreateBuffer(indices, size, dynamic);
        if (handle != 0)
        {
            ++counts.buffers;
        }
        return handle;
    }
    void DestroyBuffer(GlHandle buffer) override
    {
        if (buffer != 0)
        {
            --counts.buffers;
        }
        ForwardingGlBackend::DestroyBuffer(buffer);
    }
};

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_MatchSoak(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    // Movies and sound banks are found as the game finds them, from its data folder: without them
    // the interface would not be loaded and its memory not measured.
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    if (chdir(data.c_str()) != 0)
    {
        state.SkipWithError("no built data folder");
        return;
    }
    const char* minutesSetting = std::getenv("VELLMOOR_SOAK_MINUTES");
    const uint32_t minutes = minutesSetting != nullptr ? static_cast<uint32_t>(std::atoi(minutesSetting)) : 30;
    const char* cyclesSetting = std::getenv("VELLMOOR_SOAK_CYCLES");
    const uint32_t cycles = cyclesSetting != nullptr ? static_cast<uint32_t>(std::atoi(cyclesSetting)) : kCycles;
    uint32_t width = kWidth;
    uint32_t height = kHeight;
    if (const char* size = std::getenv("VELLMOOR_SOAK_SIZE"))
    {
        unsigned w = 0;
        unsigned h = 0;
        if (std::sscanf(size, "%ux%u", &w, &h) != 2 || w < 64 || h < 64 || w > 4096 || h > 4096)
        {
            state.SkipWithError("VELLMOOR_SOAK_SIZE takes WIDTHxHEIGHT, each 64 to 4096");
            return;
        }
        width = w;
        height = h;
    }
    uint32_t playLevel = 24;
    std::vector<int32_t> playSeats = {2, 1, 2, 0};
    uint32_t playSeed = 7;
    if (const char* match = std::getenv("VELLMOOR_SOAK_MATCH"))
    {
        int seats[4] = {};
        unsigned level = 0;
        unsigned seed = 0;
        const int read = std::sscanf(match, "%u:%d,%d,%d,%d:%u", &level, &seats[0], &seats[1], &seats[2], &seats[3], &seed);
        if (read != 6 || std::any_of(seats, seats + 4, [](int seat) { return seat < 0 || seat > 2; }))
        {
            state.SkipWithError("VELLMOOR_SOAK_MATCH takes LEVEL:A,B,C,D:SEED, four computer levels 0 to 2");
            return;
        }
        playLevel = level;
        playSeats.assign(seats, seats + 4);
        playSeed = seed;
    }
    std::fprintf(stderr, "soak: %u cycles, %u minutes of play at %ux%u\n", cycles, minutes, width, height);
    auto* counting = new CountingGlBackend(CreateOpenGlBackend());
    RootPackageServices services(counting, width, height);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    LiveObjects first;
    double firstResident = 0.0;
    bool haveFirst = false;
    double residentChange = 0.0;
    int64_t objectChange = 0;
    auto sample = [&](const char* what, uint32_t index)
    {
        const LiveObjects& now = counting->counts;
        const double resident = ResidentMegabytes();
        // Of the malloc heap, what is in use and what the allocator holds freed, in every arena.
        const struct mallinfo2 heap = mallinfo2();
        constexpr double kMegabyte = 1024.0 * 1024.0;
        std::fprintf(stderr,
                     "%s %u: layouts %lld shaders %lld textures %lld surfaces %lld buffers %lld, resident %.1f MB, "
                     "heap in use %.1f MB, held free %.1f MB\n",
                     what, index, static_cast<long long>(now.layouts), static_cast<long long>(now.shaders),
                     static_cast<long long>(now.textures), static_cast<long long>(now.surfaces),
                     static_cast<long long>(now.buffers), resident, static_cast<double>(heap.uordblks + heap.hblkhd) / kMegabyte,
                     static_cast<double>(heap.fordblks) / kMegabyte);
        if (!haveFirst)
        {
            first = now;
            firstResident = resident;
            haveFirst = true;
            return;
        }
        const int64_t change = std::abs(now.layouts - first.layouts) + std::abs(now.shaders - first.shaders) +
                               std::abs(now.textures - first.textures) + std::abs(now.surfaces - first.surfaces) +
                               std::abs(now.buffers - first.buffers);
        objectChange = std::max(objectChange, change);
        residentChange = std::max(residentChange, std::abs(resident - firstResident) / firstResident * 100.0);
    };
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr,
                  BackBufferSize{static_cast<int32_t>(width), static_cast<int32_t>(height)});
        if (!RootPackageServices::PumpUntilSceneReady(game))
        {
            state.SkipWithError("the root package did not load");
            return;
        }
        auto step = [&](DevelopmentMatch* match)
        {
            if (match != nullptr)
            {
                match->Update();
            }
            game.Update();
            game.Draw();
            if (game.IsFrameRendered())
            {
                services.device->Present();
                services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
            }
            FileSystem::Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        DevelopmentMatchOptions options;
        options.requested = true;
        options.level = 24;
        options.seats = {2, 1, 2, 0};
        const char* fixedSetting = std::getenv("VELLMOOR_SOAK_FIXED");
        options.fixedSteps = fixedSetting == nullptr || std::strcmp(fixedSetting, "0") != 0;
        for (auto _ : state)
        {
            for (uint32_t cycle = 1; cycle <= cycles && !game.IsQuitRequested(); ++cycle)
            {
                options.seed = cycle;
                {
                    DevelopmentMatch match(options, game, out, stderr);
                    while (match.GetMatchUpdates() < kCycleUpdates && !game.IsQuitRequested())
                    {
                        step(&match);
                    }
                    if (MatchController* controller = game.GetMatchController())
                    {
                        controller->Exit(kExitToMainMenu);
                    }
                }
                while (game.GetState() != kGameStateFrontEnd && !game.IsQuitRequested())
                {
                    step(nullptr);
                }
                sample("cycle", cycle);
            }
            uint32_t minute = 0;
            uint32_t played = 0;
            options.level = static_cast<int32_t>(playLevel);
            options.seats = playSeats;
            options.seed = playSeed;
            while (minute < minutes && !game.IsQuitRequested())
            {
                DevelopmentMatch match(options, game, out, stderr);
                uint32_t updates = 0;
                uint32_t onResults = 0;
                // Until this match is over and left (the game is back in the front end).
                while (minute < minutes && !game.IsQuitRequested() &&
                       !(match.HasStarted() && game.GetState() == kGameStateFrontEnd && match.GetMatchUpdates() > 0))
                {
                    step(&match);
                    if (game.GetState() == kGameStateInMatch && ++updates % kUpdatesPerMinute == 0)
                    {
                        sample("minute", ++minute);
                    }
                    // At the game's own pace the results wait for the player, who reads them and leaves.
                    const ScreenManager* screens = game.GetScreenManager();
                    const bool results = screens != nullptr && screens->IsActive() &&
                                         screens->GetCurrentScreen() == kScreenPostGameFinished;
                    onResults = results ? onResults + 1 : 0;
                    if (onResults == kUpdatesOnResults)
                    {
                        if (MatchController* controller = game.GetMatchController())
                        {
                            controller->Exit(kExitToMainMenu);
                        }
                    }
                }
                if (MatchController* controller = game.GetMatchController())
                {
                    controller->Exit(kExitToMainMenu);
                }
                while (game.GetState() != kGameStateFrontEnd && !game.IsQuitRequested())
                {
                    step(nullptr);
                }
                sample("left match", ++played);
                ++options.seed;
            }
        }
    }
    std::fclose(out);
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
    state.counters["gl_objects_change"] = static_cast<double>(objectChange);
    state.counters["resident_change_pct"] = residentChange;
}
BENCHMARK(BM_MatchSoak)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
