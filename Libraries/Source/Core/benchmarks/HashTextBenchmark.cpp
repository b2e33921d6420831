// HashText over names of the kinds the program hashes at their point of use.
#include "Core/HashedName.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Times HashText over a fixed mix of names and over single names of 4 to 256 characters, then the
// building of a HashedName with its value read back.
const char* const kNames[] = {
    "Game",
    "ShadowCamera",
    "GeneralProperties",
    "turn_income",
    "frmLargeCustomDialog",
    "textures/tiles/tile_grass_collapse_02.dds",
    "models/structures/barrack/barrack_faction3_idle.anim",
    "SearchableKey17",
};

void HashTypicalNames(benchmark::State& state)
{
    // Summed before the timed loop, so strlen costs nothing in the result; one iteration hashes
    // all eight names, which is why items and bytes are both multiplied by the iteration count.
    std::size_t bytes = 0;
    for (const char* name : kNames)
    {
        bytes += std::strlen(name);
    }
    for (auto _ : state)
    {
        for (const char* name : kNames)
        {
            benchmark::DoNotOptimize(HashText(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof(kNames) / sizeof(kNames[0])));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(HashTypicalNames);

void HashNameOfLength(benchmark::State& state)
{
    // Holds the longest argument, 256, and its terminator; a larger Arg needs a larger array.
    char name[257];
    std::size_t length = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i != length; ++i)
    {
        name[i] = static_cast<char>('a' + i % 26);
    }
    name[length] = '\0';
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(HashText(name));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}
BENCHMARK(HashNameOfLength)->Arg(4)->Arg(16)->Arg(64)->Arg(256);

void ConstructHashedName(benchmark::State& state)
{
    for (auto _ : state)
    {
        // DoNotOptimize keeps the otherwise unused value alive.
        benchmark::DoNotOptimize(HashedName("GeneralProperties").Value());
    }
}
BENCHMARK(ConstructHashedName);
} // namespace

BENCHMARK_MAIN();
