// The depth sort of one emitter of 20,000 particles scattered in front of the camera (the 11-bit
// variant), the buffers already grown as in a steady frame.
#include "Particles/ParticleDepthSort.h"
#include "Particles/ParticleEmitter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
void SortTwentyThousand(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::vector<float> x(n), y(n), z(n), sizes(n, 1.0f), rotations(n, 0.0f);
    std::vector<uint32_t> colours(n, 0xFFFFFFFFu);
    std::srand(20000);
    for (uint32_t i = 0; i < n; ++i)
    {
        x[i] = float(std::rand() % 20001) * 0.01f - 100.0f;
        y[i] = float(std::rand() % 20001) * 0.01f - 100.0f;
        z[i] = float(std::rand() % 20001) * 0.01f + 1.0f;
    }
    const ParticleRenderView view{x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), n};
    const Matrix4x4 camera =
        Matrix4x4::LookAt(Vector3(10.0f, 40.0f, -60.0f), Vector3(0.0f, 0.0f, 100.0f), Vector3(0.0f, 1.0f, 0.0f));
    Vector<ParticleSortEntry> entries;
    for (auto _ : state)
    {
        DepthSortParticles(view, camera, entries);
        benchmark::DoNotOptimize(entries.Begin());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(SortTwentyThousand)->Arg(1000)->Arg(15000)->Arg(20000);
} // namespace

BENCHMARK_MAIN();
