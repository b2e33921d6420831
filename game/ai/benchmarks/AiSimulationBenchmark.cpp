// The cost of the planner's inner steps on the largest board: copying a state and applying an
// action, and answering the analysis questions of a freshly changed state.
#include "ai/AiAction.h"
#include "ai/AiTileSetAnalysis.h"

#include "LargeBoard.h"

#include <benchmark/benchmark.h>

namespace
{
void CopyAndEndTurn(benchmark::State& bench)
{
    const AiWorldState start = MakeLargeState();
    for (auto _ : bench)
    {
        AiWorldState copy(start);
        copy.ResetAnalysis();
        benchmark::DoNotOptimize(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, copy));
    }
}
BENCHMARK(CopyAndEndTurn);

// Roughly the sets one position evaluation reads for every player in play.
void AnalyseChangedState(benchmark::State& bench)
{
    const AiWorldState start = MakeLargeState();
    for (auto _ : bench)
    {
        AiWorldState copy(start);
        copy.ResetAnalysis();
        AiTileSetAnalysis& analysis = copy.GetAnalysis();
        const PlayerList& players = analysis.GetPlayerList();
        for (uint32_t p = players.First(); p != PlayerList::kEnd; p = players.Next(p))
        {
            analysis.GetHarvestYield(p);
            analysis.GetPlayerSet(kTilesReachingNonDyingBy, p);
            analysis.GetPlayerSet(kTilesOnRegionBorderOf, p);
            analysis.GetPlayerSet(kTilesUnderDestructionThreatFor, p);
            analysis.GetPlayerSet(kTilesUnderCannonThreatFor, p);
            analysis.GetProjectedState(p);
        }
        benchmark::DoNotOptimize(analysis.GetBoardSet(kTilesRetakableByActivePlayer).Count());
    }
}
BENCHMARK(AnalyseChangedState);
} // namespace

BENCHMARK_MAIN();
