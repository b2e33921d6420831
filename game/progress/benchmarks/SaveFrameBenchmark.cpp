// The main-thread time of the frame that writes "auto.sav" (temporary file, flush, rename, folder
// flush) over the real back ends, in a private home under TMPDIR (or /tmp): 50 saves, each the
// SavePlayerProgress call and the manager's next update. Reports the 95th percentile and the longest.

#include "Core/FileSystem.h"
#include "Core/Timer.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/CloudStorage.h"
#include "online/LocalDiskStorage.h"
#include "progress/SaveManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr int kSaves = 50;

// The indicator's clock moves 2 s a frame, so each save ends at its next frame.
class LongStepTimer final : public Timer
{
protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + 2.0f; }
};

void BM_SaveFrame(benchmark::State& bench)
{
    TemporaryFolder home;
    StartedPlatform<TemporaryFolder> platform(home);
    SaveManager::CreateInstance(nullptr, GameSettings(1280, 720), OwnedPtr<SaveStorage>(new CloudStorage()),
                                OwnedPtr<SaveStorage>(new LocalDiskStorage()),
                                OwnedPtr<Timer>(new LongStepTimer()));
    SaveManager& saves = *SaveManager::Instance();
    saves.LoadPlayerProgress();
    saves.Update(0.0f);
    std::vector<double> frames;
    for (auto _ : bench)
    {
        for (int save = 0; save < kSaves; ++save)
        {
            saves.GetPlayerProgress()->SetWinningStreakProgress(save);
            const auto start = std::chrono::steady_clock::now();
            const bool enabled = saves.SavePlayerProgress();
            saves.Update(0.0f);
            const auto end = std::chrono::steady_clock::now();
            frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            if (!enabled || saves.IsSaving())
            {
                bench.SkipWithError("the save did not end at its frame");
                break;
            }
        }
    }
    SaveManager::DestroyInstance();
    std::sort(frames.begin(), frames.end());
    if (!frames.empty())
    {
        bench.counters["p95_ms"] = frames[frames.size() * 95 / 100];
        bench.counters["longest_ms"] = frames.back();
        bench.counters["saves"] = static_cast<double>(frames.size());
    }
}
BENCHMARK(BM_SaveFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
