// The longest single Advance of a view whose frame script is hostile (the sandbox tests' table),
// under the game's own limits: what one such frame costs the game. Each case makes its view and
// long strings outside the timing, then times the Advance that runs the frame script;
// longest_advance_ms is the longest of the repetitions.
#include "Movie/GFxLoader.h"
#include "Movie/GFxMovieView.h"
#include "Movie/ScriptHost.h"

#include "../tests/HostileScripts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace
{
class MemoryOpener : public GFxFileOpener
{
public:
    explicit MemoryOpener(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool ReadFile(const char*, size_t, std::vector<uint8_t>& bytes) override
    {
        bytes = m_bytes;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

double ThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class CountingLog : public GFxLog
{
public:
    void LogMessage(const char* line) override
    {
        ++lines;
        last = line;
    }
    int lines = 0;
    std::string last;
};

void HostileAdvance(benchmark::State& state, const MovieTest::HostileScript* hostile)
{
    MovieData data;
    data.stageWidth = 1280;
    data.stageHeight = 720;
    data.frameRate = 30.0f;
    data.frameCount = 2;
    data.script = MovieTest::HostileMovieScript(*hostile);
    const std::vector<uint8_t> file = WriteMovieFile(data);
    double longest = 0.0;
    double longestProcessor = 0.0;
    int lines = 0;
    for (auto _ : state)
    {
        GFxLoader loader;
        loader.SetState(GFxState_FileOpener, SharedPtr<GFxState>(new MemoryOpener(file)));
        SharedPtr<CountingLog> log(new CountingLog());
        loader.SetState(GFxState_Log, log);
        // Making 8 MB strings may take longer than a call's deadline (page faults): the setup runs
        // on a clock that stands still, the hostile frame on the processor clock the game uses.
        auto running = std::make_shared<bool>(false);
        auto clock = [running]() { return *running ? ThreadSeconds() : 0.0; };
        loader.SetState(GFxState_ScriptDeadline, SharedPtr<GFxState>(new GFxScriptDeadline(kMovieScriptDeadline, clock)));
        SharedPtr<GFxMovieView> view = loader.CreateMovie("hostile.gfx", 32)->CreateInstance(true);
        for (int call = 1; call <= hostile->setupCalls; ++call)
        {
            view->Invoke(("Setup" + std::to_string(call)).c_str(), nullptr, nullptr, 0);
        }
        view->Invoke("_root.gotoAndStop", nullptr, "%d", 2);
        const int setupLines = log->lines;
        if (setupLines != 0)
        {
            state.SkipWithError(("the setup failed: " + log->last).c_str());
            break;
        }
        *running = true;
        const double processorStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        view->Advance(0.0f, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        longestProcessor = std::max(longestProcessor, ThreadSeconds() - processorStart);
        lines = log->lines - setupLines;
    }
    state.counters["longest_advance_ms"] = longest * 1000.0;
    // The same on the thread's processor clock, which a loaded machine does not stretch.
    state.counters["longest_advance_cpu_ms"] = longestProcessor * 1000.0;
    state.counters["log_lines"] = lines;
}

const bool kRegistered = []()
{
    for (const MovieTest::HostileScript& hostile : MovieTest::kHostileScripts)
    {
        benchmark::RegisterBenchmark((std::string("Hostile/") + hostile.name).c_str(), HostileAdvance, &hostile)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
} // namespace

BENCHMARK_MAIN();
