// The window's frames of a computer match: the whole Game on the display's device at 1280 x 720
// drawing the development match, level 24 with four computer seats, at its real pace. Each drawn
// main-loop pass (update, draw, present, and a read of one pixel so the driver has finished) is
// timed; p50 and p95 are reported in milliseconds, after the first second of the match. Beside the
// wall time, the process's processor time per frame (every thread, the rasteriser's too), which other
// work on a shared machine moves far less, and the device's own time of each scene pass.
// The frame's account goes to standard error: each stage of a drawn frame (match and game updates,
// the calls before, inside and between the scene passes, the interface after them, present, the
// pixel read) with its wall time, this thread's processor time and, where timed, the device's.
// VELLMOOR_MATCH_FRAMES sets the frames counted (default 300), VELLMOOR_MATCH_MINUTES the time
// allowed for loading and the frames (default 5). Under callgrind with
// --instr-atstart=no only the counted frames are instrumented, so their instructions per thread are
// the frames' alone. VELLMOOR_DEVICE_TIMERS: 0 times nothing on the device (what the timers cost), 1 the scene passes
// (the default, the figures above), 2 also the work between them as groups of their own, 3 each draw
// between them on its own and present after a wait for the last draw.
// VELLMOOR_DRAW_EXPERIMENT splits the cost of a draw into what each draw costs and what its vertices
// cost: "split" draws every indexed draw as two halves (the same vertices in twice the draws),
// "twice" draws it twice. The account counts each stage's triangles and its repeats (draws of the
// same vertices and indices as the draw before).
// VELLMOOR_SHADER_FLOOR measures the frame against its floor in the same run: "required" draws every
// other counted frame with each pixel shader cut to the texture reads it makes, "none" with pixel
// shaders of one constant colour; the game's frames and the floor's get p50 and p95 of their own
// (game_ and floor_), and their ratios.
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
#include "ForwardingGlBackend.h"
#include "ShaderFloor.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The colour and the depth, as the main loop clears after presenting.
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr size_t kDefaultFrames = 300;
const char* const kPasses[] = {"ShadowMap", "DepthBatch", "LightBatch", "PostFX"};

double ProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1.0e3 + static_cast<double>(now.tv_nsec) * 1.0e-6;
}

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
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

struct Instant
{
    std::chrono::steady_clock::time_point wall;
    double thread = 0.0;
    static Instant Now() { return {std::chrono::steady_clock::now(), ThreadMilliseconds()}; }
};

// Per stage name, in the order first seen: wall, thread processor and device milliseconds.
class FrameAccount
{
public:
    void Add(const std::string& stage, const Instant& from, const Instant& to, double deviceMs = -1.0,
             double draws = 0.0, double triangles = 0.0, double repeats = 0.0)
    {
        Times& times = Find(stage);
        times.draws.push_back(draws);
        times.triangles.push_back(triangles);
        times.repeats.push_back(repeats);
        times.wall.push_back(std::chrono::duration<double, std::milli>(to.wall - from.wall).count());
        times.thread.push_back(to.thread - from.thread);
        if (deviceMs >= 0.0)
        {
            times.device.push_back(deviceMs);
        }
    }
    // The device time of the stage's last frame; 0 when not timed.
    double LastDevice(const std::string& stage) const
    {
        auto found = m_times.find(stage);
        return found != m_times.end() && !found->second.device.empty() ? found->second.device.back() : 0.0;
    }

    void Print(std::FILE* out) const
    {
        std::fprintf(out, "%-28s %6s %6s %7s %9s %9s %9s %9s %9s\n", "stage", "draws", "repeat", "tris", "wall p50",
                     "p95", "thread", "device", "p95");
        double wall = 0.0;
        double thread = 0.0;
        for (const std::string& name : m_order)
        {
            const Times& times = m_times.at(name);
            const double wallP50 = Percentile(times.wall, 50);
            const double threadP50 = Percentile(times.thread, 50);
            wall += wallP50;
            thread += threadP50;
            std::fprintf(out, "%-28s %6.0f %6.0f %7.0f %9.2f %9.2f %9.2f", name.c_str(), Percentile(times.draws, 50),
                         Percentile(times.repeats, 50), Percentile(times.triangles, 50), wallP50,
                         Percentile(times.wall, 95), threadP50);
            if (!times.device.empty())
            {
                std::fprintf(out, " %9.2f %9.2f", Percentile(times.device, 50), Percentile(times.device, 95));
            }
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "%-28s %6s %6s %7s %9.2f %9s %9.2f\n", "sum of p50", "", "", "", wall, "", thread);
    }

private:
    struct Times
    {
        std::vector<double> wall;
        std::vector<double> thread;
        std::vector<double> device;
        std::vector<double> draws;
        std::vector<double> triangles;
        std::vector<double> repeats;
    };
    Times& Find(const std::string& stage)
    {
        auto found = m_times.find(stage);
        if (found == m_times.end())
        {
            m_order.push_back(stage);
            found = m_times.emplace(stage, Times{}).first;
        }
        return found->second;
    }
    std::vector<std::string> m_order;
    std::map<std::string, Times> m_times;
};

// Splits the draw at the scene passes' groups: the stretch before the first, each pass, each stretch
// after one. With device timers 2 the stretches are timed on the device as groups of their own.
class StageTimingGlBackend final : public ForwardingGlBackend
{
public:
    enum class Experiment
    {
        None,
        Split,
        Twice,
    };
    StageTimingGlBackend(GlBackend* inner, int deviceTimers, Experiment experiment, ShaderFloor floor)
        : ForwardingGlBackend(inner), m_deviceTimers(deviceTimers), m_experiment(experiment), m_floor(floor)
    {
    }

    // Each pixel shader is compiled twice, as the game's and as the floor's, and each program linked
    // twice; the floor's stand in for the game's while the floor is drawn.
    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override
    {
        const GlHandle shader = ForwardingGlBackend::CompileShader(stage, source, log);
        if (shader != 0 && stage == ShaderStage::Pixel && m_floor != ShaderFloor::Off)
        {
            const std::string floor = ShaderFloorSource::Rewrite(source, m_floor);
            ++m_pixelShaders;
            m_cutShaders += floor != source ? 1 : 0;
            String floorLog;
            const GlHandle floorShader = ForwardingGlBackend::CompileShader(stage, floor.c_str(), floorLog);
            if (floorShader == 0)
            {
                std::fprintf(stderr, "floor shader refused: %s\n%s\n", floorLog.Text(), floor.c_str());
            }
            m_floorShaders[shader] = floorShader != 0 ? floorShader : shader;
        }
        return shader;
    }
    GlHandle LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log) override
    {
        const GlHandle program = ForwardingGlBackend::LinkProgram(vertexShader, pixelShader, log);
        auto floorShader = m_floorShaders.find(pixelShader);
        if (program != 0 && floorShader != m_floorShaders.end())
        {
            String floorLog;
            const GlHandle floor = ForwardingGlBackend::LinkProgram(vertexShader, floorShader->second, floorLog);
            m_floorPrograms[program] = floor != 0 ? floor : program;
        }
        return program;
    }
    void UseProgram(GlHandle program) override
    {
        m_requestedProgram = program;
        auto floor = m_floorPrograms.find(program);
        ForwardingGlBackend::UseProgram(m_drawingFloor && floor != m_floorPrograms.end() ? floor->second : program);
    }
    // How many of the pixel shaders the floor cut; the rest make no more than their reads already.
    void PrintFloor(std::FILE* out) const
    {
        if (m_floor != ShaderFloor::Off)
        {
            std::fprintf(out, "floor: %d of %d pixel shaders cut\n", m_cutShaders, m_pixelShaders);
        }
    }
    // Whether the next frames draw with the floor's pixel shaders.
    void DrawFloor(bool floor)
    {
        if (floor != m_drawingFloor)
        {
            m_drawingFloor = floor;
            UseProgram(m_requestedProgram);
        }
    }

    void BeginDraw()
    {
        m_segments.clear();
        m_inPass = false;
        m_drawInStretch = 0;
        Open("before first pass", false);
    }
    void EndDraw() { Close(); }
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer, uint32_t startIndex,
                     uint32_t triangleCount) override
    {
        Count(triangleCount);
        const uint32_t draw[4] = {vertexBuffer, vertexOffset, indexBuffer, startIndex};
        if (m_open && std::equal(draw, draw + 4, m_lastDraw))
        {
            m_segments.back().repeats += 1.0;
        }
        std::copy(draw, draw + 4, m_lastDraw);
        if (m_experiment == Experiment::Split && triangleCount >= 2)
        {
            const uint32_t half = triangleCount / 2;
            ForwardingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, half);
            ForwardingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex + half * 3,
                                             triangleCount - half);
            return;
        }
        if (m_experiment == Experiment::Twice)
        {
            ForwardingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, triangleCount);
        }
        ForwardingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, triangleCount);
    }
    void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) override
    {
        Count(triangleCount);
        ForwardingGlBackend::DrawFromMemory(vertices, stride, triangleCount);
    }
    // After the frame's pixels are read: every segment into the account, with the device's times.
    void Account(FrameAccount& account)
    {
        for (const Segment& segment : m_segments)
        {
            double device = -1.0;
            if (segment.timed)
            {
                device = static_cast<double>(ForwardingGlBackend::TakeEventTime(segment.name.c_str())) * 1.0e-6;
            }
            account.Add("draw: " + segment.name, segment.from, segment.to, device, segment.draws, segment.triangles,
                        segment.repeats);
        }
    }

    void BeginEvent(const char* name) override
    {
        Close();
        m_inPass = true;
        Open(name, m_deviceTimers >= 1);
    }
    void EndEvent() override
    {
        const std::string last = m_segments.empty() ? std::string() : m_segments.back().name;
        Close();
        m_inPass = false;
        m_drawInStretch = 0;
        Open("after " + last, false);
    }
    void SetViewport(const Rect& rect) override
    {
        m_viewport = rect;
        ForwardingGlBackend::SetViewport(rect);
    }
    // With timers 3 present first waits for the frame's last draw, so the blit and swap stand alone.
    PresentResult Present() override
    {
        m_presentWait = {};
        if (m_deviceTimers >= 3)
        {
            m_presentWait.first = Instant::Now();
            uint8_t pixel[4];
            ForwardingGlBackend::ReadPixels({0, 0, 1, 1}, pixel);
            m_presentWait.second = Instant::Now();
        }
        return ForwardingGlBackend::Present();
    }
    // The wait before the blit and swap, when timers 3 split it off; false otherwise.
    bool PresentWait(Instant& from, Instant& to) const
    {
        from = m_presentWait.first;
        to = m_presentWait.second;
        return m_deviceTimers >= 3;
    }

private:
    struct Segment
    {
        std::string name;
        bool timed = false;
        bool deviceGroup = false;
        Instant from;
        Instant to;
        double draws = 0.0;
        double triangles = 0.0;
        double repeats = 0.0;
    };
    void Count(uint32_t triangles)
    {
        if (!m_open)
        {
            return;
        }
        // With timers 3 each draw between the passes is a stage of its own, to split the waits there.
        if (m_deviceTimers >= 3 && !m_inPass)
        {
            const std::string stretch = m_segments.back().name.substr(0, m_segments.back().name.find(':'));
            Close();
            Open(stretch + ": draw " + std::to_string(++m_drawInStretch) + " " + std::to_string(m_viewport.width) + "x" +
                     std::to_string(m_viewport.height),
                 false);
        }
        m_segments.back().draws += 1.0;
        m_segments.back().triangles += triangles;
    }
    void Open(const std::string& name, bool pass)
    {
        Segment segment;
        segment.name = name;
        segment.deviceGroup = pass || m_deviceTimers >= 2;
        segment.timed = segment.deviceGroup;
        segment.from = Instant::Now();
        m_segments.push_back(segment);
        m_open = true;
        if (segment.deviceGroup)
        {
            // The back end keeps the name's query; the segment's string lives until the next draw.
            ForwardingGlBackend::BeginEvent(m_segments.back().name.c_str());
        }
    }
    void Close()
    {
        if (!m_open)
        {
            return;
        }
        m_open = false;
        Segment& segment = m_segments.back();
        if (segment.deviceGroup)
        {
            ForwardingGlBackend::EndEvent();
        }
        segment.to = Instant::Now();
    }
    int m_deviceTimers;
    Experiment m_experiment;
    ShaderFloor m_floor;
    bool m_drawingFloor = false;
    int m_pixelShaders = 0;
    int m_cutShaders = 0;
    GlHandle m_requestedProgram = 0;
    std::map<GlHandle, GlHandle> m_floorShaders;
    std::map<GlHandle, GlHandle> m_floorPrograms;
    uint32_t m_lastDraw[4] = {};
    bool m_open = false;
    bool m_inPass = false;
    int m_drawInStretch = 0;
    std::pair<Instant, Instant> m_presentWait;
    Rect m_viewport{};
    std::vector<Segment> m_segments;
};

void BM_MatchFrame(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs a display");
        return;
    }
    const char* framesSetting = std::getenv("VELLMOOR_MATCH_FRAMES");
    const size_t frames = framesSetting != nullptr ? static_cast<size_t>(std::max(1, std::atoi(framesSetting))) : kDefaultFrames;
    const char* timersSetting = std::getenv("VELLMOOR_DEVICE_TIMERS");
    const int deviceTimers = timersSetting != nullptr ? std::clamp(std::atoi(timersSetting), 0, 3) : 1;
    const char* experimentSetting = std::getenv("VELLMOOR_DRAW_EXPERIMENT");
    const std::string experimentName = experimentSetting != nullptr ? experimentSetting : "";
    const auto experiment = experimentName == "split"   ? StageTimingGlBackend::Experiment::Split
                            : experimentName == "twice" ? StageTimingGlBackend::Experiment::Twice
                                                        : StageTimingGlBackend::Experiment::None;
    const char* floorSetting = std::getenv("VELLMOOR_SHADER_FLOOR");
    const std::string floorName = floorSetting != nullptr ? floorSetting : "";
    const ShaderFloor floor = floorName == "required" ? ShaderFloor::Required
                              : floorName == "none"   ? ShaderFloor::None
                                                      : ShaderFloor::Off;
    auto* timing = new StageTimingGlBackend(CreateOpenGlBackend(), deviceTimers, experiment, floor);
    RootPackageServices services(timing, kWidth, kHeight);
    FrameAccount account;
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    UiSystem ui;
    std::FILE* out = std::tmpfile();
    std::vector<double> frameTimes;
    std::vector<double> processorTimes;
    // With a floor: the counted frames drawn as the game draws them, and those drawn at the floor.
    std::vector<double> gameTimes;
    std::vector<double> floorTimes;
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
        const char* minutesSetting = std::getenv("VELLMOOR_MATCH_MINUTES");
        const int minutes = minutesSetting != nullptr ? std::max(1, std::atoi(minutesSetting)) : 5;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
        // Timing stages only once the frames are counted: the account holds the counted frames alone.
        bool counting = false;
        auto step = [&]() -> bool
        {
            const Instant start = Instant::Now();
            match.Update();
            const Instant matchUpdated = Instant::Now();
            game.Update();
            const Instant gameUpdated = Instant::Now();
            timing->BeginDraw();
            game.Draw();
            timing->EndDraw();
            const Instant drawn = Instant::Now();
            const bool rendered = game.IsFrameRendered();
            if (rendered)
            {
                services.device->Present();
                const Instant presented = Instant::Now();
                uint8_t pixel[4];
                services.device->GetBackend().ReadPixels({0, 0, 1, 1}, pixel);
                const Instant read = Instant::Now();
                services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
                FileSystem::Update();
                const Instant cleared = Instant::Now();
                if (counting)
                {
                    account.Add("match update", start, matchUpdated);
                    account.Add("game update", matchUpdated, gameUpdated);
                    timing->Account(account);
                    Instant waitFrom;
                    Instant waitTo;
                    if (timing->PresentWait(waitFrom, waitTo))
                    {
                        account.Add("present: last draw finished", drawn, waitTo);
                        account.Add("present: blit and swap", waitTo, presented);
                    }
                    else
                    {
                        account.Add("present", drawn, presented);
                    }
                    account.Add("pixel read", presented, read);
                    account.Add("clear, files", read, cleared);
                }
            }
            else
            {
                FileSystem::Update();
            }
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return rendered;
        };
        while ((game.GetState() != kGameStateInMatch || match.GetMatchUpdates() < 30) &&
               !game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
        {
            step();
        }
        counting = true;
        CALLGRIND_START_INSTRUMENTATION;
        for (auto _ : state)
        {
            while (frameTimes.size() < frames && !game.IsQuitRequested() &&
                   std::chrono::steady_clock::now() < deadline)
            {
                // Alternating frame by frame, so both see the same stretch of the match.
                const bool drawFloor = floor != ShaderFloor::Off && frameTimes.size() % 2 == 1;
                timing->DrawFloor(drawFloor);
                const auto start = std::chrono::steady_clock::now();
                const double processorStart = ProcessorMilliseconds();
                if (step())
                {
                    frameTimes.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
                    (drawFloor ? floorTimes : gameTimes).push_back(frameTimes.back());
                    processorTimes.push_back(ProcessorMilliseconds() - processorStart);
                    for (size_t i = 0; i < std::size(kPasses); ++i)
                    {
                        passTimes[i].push_back(account.LastDevice(std::string("draw: ") + kPasses[i]));
                    }
                }
            }
        }
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    if (out != nullptr)
    {
        std::fclose(out);
    }
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
    account.Print(stderr);
    timing->PrintFloor(stderr);
    state.counters["frames"] = static_cast<double>(frameTimes.size());
    state.counters["p50_ms"] = Percentile(frameTimes, 50);
    state.counters["p95_ms"] = Percentile(frameTimes, 95);
    state.counters["cpu_p50_ms"] = Percentile(processorTimes, 50);
    state.counters["cpu_p95_ms"] = Percentile(processorTimes, 95);
    if (floor != ShaderFloor::Off)
    {
        const double gameP50 = Percentile(gameTimes, 50);
        const double gameP95 = Percentile(gameTimes, 95);
        const double floorP50 = Percentile(floorTimes, 50);
        const double floorP95 = Percentile(floorTimes, 95);
        state.counters["game_p50_ms"] = gameP50;
        state.counters["game_p95_ms"] = gameP95;
        state.counters["floor_p50_ms"] = floorP50;
        state.counters["floor_p95_ms"] = floorP95;
        state.counters["ratio_p50"] = floorP50 > 0.0 ? gameP50 / floorP50 : 0.0;
        state.counters["ratio_p95"] = floorP95 > 0.0 ? gameP95 / floorP95 : 0.0;
    }
    for (size_t i = 0; i < std::size(kPasses); ++i)
    {
        state.counters[std::string(kPasses[i]) + "_p50_ms"] = Percentile(passTimes[i], 50);
        state.counters[std::string(kPasses[i]) + "_p95_ms"] = Percentile(passTimes[i], 95);
    }
}
BENCHMARK(BM_MatchFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
