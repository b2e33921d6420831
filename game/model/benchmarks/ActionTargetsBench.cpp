// Cost of the action target searches on a board larger than any shipped level.

#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/tests/GamePropertiesFixture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Builds the whole match before the timed loop, so only the search selected by rangeType is
// measured.
void SearchFromTheMiddle(benchmark::State& state, uint32_t rangeType)
{
    ScopedGameProperties properties;
    properties.soldier.m_freeRoamingRange = 3;
    properties.cannon.m_minimumRange = 2;
    properties.cannon.m_maximumRange = 4;
    // The benchmark argument is the side length: 10 gives 100 tiles and 20 gives 400.
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    MatchSession session(kGameModeLocal, 2);
    session.AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
    session.AddPlayer(1, WideString(u"b"), kFactionPirates, kPlayerLocalHuman, false, false, 1);
    Board* board = new Board(side, side, nullptr);
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        Tile& tile = *board->GetTile(i);
        tile.SetState(kTileStanding);
        tile.SetNumLayers(1);
        // Ownership alternates in runs of three indices: tiles 0 to 2 go to player 0, 3 to 5 to
        // player 1, 6 to 8 to player 0 again.
        tile.SetOwner(static_cast<int32_t>((i / 3) % 2));
    }
    session.SetBoard(board);
    // Half-way index: tile 50 of 100 or 200 of 400, both owned by player 0 (50 / 3 = 16 and 200 /
    // 3 = 66 are even).
    const Tile& source = *board->GetTile(board->GetNumTiles() / 2);
    for (auto _ : state)
    {
        // The set is freed at the end of each pass, so the time includes its allocation and
        // release.
        std::unique_ptr<ActionTargetSet> targets(GetActionTargets(session, source, rangeType));
        benchmark::DoNotOptimize(targets.get());
    }
    // Counts board tiles as items, which makes the throughput of the two board sizes comparable.
    state.SetItemsProcessed(state.iterations() * board->GetNumTiles());
}

void BM_Movement(benchmark::State& state)
{
    SearchFromTheMiddle(state, kRangeSoldierMovement);
}

void BM_Cannon(benchmark::State& state)
{
    SearchFromTheMiddle(state, kRangeCannon);
}

void BM_HarvestChain(benchmark::State& state)
{
    SearchFromTheMiddle(state, kRangeHarvestChain);
}
} // namespace

BENCHMARK(BM_Movement)->Arg(10)->Arg(20);
BENCHMARK(BM_Cannon)->Arg(10)->Arg(20);
BENCHMARK(BM_HarvestChain)->Arg(10)->Arg(20);
BENCHMARK_MAIN();
