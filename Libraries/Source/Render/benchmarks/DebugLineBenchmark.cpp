// DebugLineHelper::Update with 2,500 pending lines (three chunks), over the geometry back end that
// keeps nothing: the walk, the vertex writing and the chunk flushes, not the GPU.
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Camera.h"
#include "Render/DebugLineHelper.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/Scene.h"
#include "Render/Texture.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_Update2500Lines(benchmark::State& state)
{
    CreateGeometryAndTextureManagers();
    CreateMaterialManager();
    ResourceScope* package = ResourceScope::Create(HashText("Game"));
    {
        Scene scene(HashedName("Level"), GetSceneObjectFactory());
        DebugLineHelper lines(&scene, package, nullptr, "Graphics/Textures/ColourPalette444.jpg");
        for (auto _ : state)
        {
            state.PauseTiming();
            for (int i = 0; i < 2500; ++i)
            {
                const float x = static_cast<float>(i);
                lines.AddLine({x, 0, 0}, {x, 10, 5}, {x / 2500.0f, 0.5f, 1.0f}, 0.0f);
            }
            state.ResumeTiming();
            lines.Update();
        }
        if (lines.GetChunks().Size() != 3)
        {
            state.SkipWithError("expected three chunks");
        }
    }
    package->Destroy();
    delete package;
    DestroyMaterialManager();
    DestroyGeometryAndTextureManagers();
}
BENCHMARK(BM_Update2500Lines);
}

BENCHMARK_MAIN();
