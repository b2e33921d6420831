// Loading the built root package (records, string tables, and the models with their materials and
// textures) through the package loader, the render sections over the null device, as the match
// runner does. Real and CPU time per load.
#include "Audio/AudioProperties.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Render/NullRenderServices.h"
#include "model/GameProperties.h"
#include "world/tests/RootPackageTypes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
struct Completion
{
    void OnLoaded() { done = true; }
    bool done = false;
};

void BM_LoadRootPackage(benchmark::State& state)
{
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    RegisterRootPackageTypes();
    auto render = std::make_unique<NullRenderServices>();
    const std::string package = std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
    for (auto _ : state)
    {
        ResourceScope* scope = ResourceScope::Create(HashText("Game"));
        Completion completion;
        LoadPackage(scope, package.c_str(), MakeDelegate(&completion, &Completion::OnLoaded), render->GetDevice());
        while (!completion.done)
        {
            FileSystem::Update();
        }
        state.PauseTiming(); // unloading is not loading
        delete scope;
        state.ResumeTiming();
    }
    render.reset();
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
}
} // namespace

BENCHMARK(BM_LoadRootPackage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();
