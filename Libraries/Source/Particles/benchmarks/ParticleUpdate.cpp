// A frame of one emitter holding about 20,000 live particles: ageing, removal, spawning and the
// update function, with every over-life curve varying (the costliest variant) or all constant.
#include "Particles/tests/ParticleTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
void UpdateTwentyThousand(benchmark::State& state)
{
    const bool varying = state.range(0) != 0;
    ParticleRecords records;
    // 10,050 a second (166 a frame at 60 frames a second) living 2 s: about 20,000 alive once the first two seconds have run.
    ParticleEmitterConfiguration* c = records.Emitter(10050.0f);
    c->SetShouldLoop(true);
    c->SetParticleLifeTime(records.Fixed(2.0f));
    c->SetInitialDirectionSpreadAngle(records.Constant(0.8f));
    c->SetGravity(Vector3(0.0f, -1.0f, 0.0f));
    if (varying)
    {
        c->SetSpeedOverLife(records.Line(1.0f, 0.5f));
        c->SetRotationOverLife(records.Line(0.0f, 2.0f));
        c->SetSizeOverLife(records.Curve({{0, 0.2f}, {0.2f, 1.5f}, {0.5f, 1.2f}, {1, 1}}));
        c->SetColourOverLife(records.ColourOf(records.Line(1.0f, 0.5f), records.Line(1.0f, 0.2f),
                                              records.Line(0.5f, 1.0f), records.Line(1.0f, 0.0f)));
    }
    records.Bind(c);
    ParticleAnchor anchor;
    ParticleEmitter emitter(c);
    emitter.AddSpawner(&anchor);
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 150; ++frame)
    {
        emitter.Update(dt);
    }
    for (auto _ : state)
    {
        emitter.Update(dt);
        benchmark::DoNotOptimize(emitter.GetParticles().packedColour.Begin());
    }
    state.counters["particles"] = static_cast<double>(emitter.GetParticleCount());
    state.counters["variant"] = static_cast<double>(emitter.GetUpdateVariant());
}
} // namespace

BENCHMARK(UpdateTwentyThousand)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
