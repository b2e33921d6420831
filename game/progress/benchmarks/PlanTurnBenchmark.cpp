// Cost of planning a scripted opponent turn on the tutorial board with the most land.

#include "model/LevelMapSource.h"
#include "model/tests/ModelTestSupport.h"
#include "progress/tests/TutorialMapLoader.h"
#include "progress/TutorialBoard.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Goes to both SetCurrentPlayer and PlanTurn, so the turn is planned for the player whose turn it
// is.
constexpr int kPlanner = 1;

// The source tree the build was configured from, as its cache records it.
std::filesystem::path SourceTree()
{
    std::ifstream cache(std::filesystem::path(VELLMOOR_BINARY_DIR) / "CMakeCache.txt");
    // The cache stores entries as name:type=value, so what follows this prefix is the path itself.
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
    {
        if (line.compare(0, key.size(), key) == 0)
        {
            return line.substr(key.size());
        }
    }
    // Reached when the cache cannot be opened or lacks the entry. The empty path makes the map
    // folder relative to the working directory.
    return {};
}

// The shipped tutorial map with the most land, parsed.
bool LoadLargestTutorialMap(LevelMapSource& largest)
{
    const std::filesystem::path folder = SourceTree() / "content" / "maps" / "tutorial";
    // Below any real count, so even a map without land is accepted, and a value still at -1 means
    // that no map parsed.
    int mostLand = -1;
    // Tested first because directory_iterator throws on a folder that does not exist.
    if (!std::filesystem::is_directory(folder))
    {
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        LevelMapSource map;
        String error;
        // The extension is tested first, so Parse never sees other files.
        if (entry.path().extension() != ".map" || !map.Parse(source.data(), source.size(), error))
        {
            continue;
        }
        int land = 0;
        for (const LevelMapSourceTile& tile : map.m_tiles)
        {
            land += tile.numLayers > 0 ? 1 : 0;
        }
        // On a tie the first map met stays, and the order of a directory listing is unspecified.
        if (land > mostLand)
        {
            mostLand = land;
            largest = map;
        }
    }
    return mostLand >= 0;
}

// Loading and laying the map happen before the timed loop, so only PlanTurn and the destruction of
// its result are measured.
void PlanOnTheLargestBoard(benchmark::State& state)
{
    LevelMapSource map;
    if (!LoadLargestTutorialMap(map))
    {
        state.SkipWithError("no tutorial maps");
        return;
    }
    RulesConfig rules;
    TestMatch match(static_cast<uint32_t>(map.m_numColumns), static_cast<uint32_t>(map.m_numRows));
    match.Session().AddPlayer(1, WideString(u"cpu"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
    match.Session().SetCurrentPlayer(kPlanner);
    tutorial_test::LayMap(map, match);
    const uint32_t flags = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
    {
        Vector<ScriptedAction> turn = PlanTurn(match.Session(), kPlanner, flags);
        // Uses the result, so the compiler cannot drop the planning as dead code.
        benchmark::DoNotOptimize(turn.Size());
    }
    // Counts tiles as items: 1000 iterations on a 100-tile board report 100000, which makes the
    // rate tiles per second.
    state.SetItemsProcessed(state.iterations() * match.GetBoard().GetNumTiles());
}
} // namespace

BENCHMARK(PlanOnTheLargestBoard)->Arg(7)->Arg(12);
BENCHMARK_MAIN();
