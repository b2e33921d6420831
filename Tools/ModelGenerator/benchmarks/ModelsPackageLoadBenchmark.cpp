// Loading the built models package (every scene, mesh, material and texture) through the package
// loader onto a device without a display, as the game's start-up does.
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "world/tests/RootPackageTypes.h"
#include "Render/AnimationManager.h"
#include "Render/GlBackend.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/Texture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
// Beside the build's bin folder, where the content target writes it.
std::string PackagePath()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
           "/../data/Models.OstrinResourcePC_Linux";
}

struct Completion
{
    void OnLoaded() { done = true; }
    bool done = false;
};

void BM_LoadModelsPackage(benchmark::State& state)
{
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    CreateGeometryAndTextureManagers();
    CreateMaterialManager();
    CreateSceneManager();
    CreateAnimationManager();
    RegisterRootPackageTypes();
    RenderDevice* device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
    device->CreateResourceManagers();
    const std::string package = PackagePath();
    for (auto _ : state)
    {
        ResourceScope* scope = ResourceScope::Create(HashText("Game"));
        Completion completion;
        LoadPackage(scope, package.c_str(), MakeDelegate(&completion, &Completion::OnLoaded), device);
        while (!completion.done)
        {
            FileSystem::Update();
        }
        state.PauseTiming(); // unloading is not loading
        delete scope;
        state.ResumeTiming();
    }
    device->ReleaseResourceManagers();
    delete device;
    DestroyAnimationManager();
    DestroySceneManager();
    DestroyMaterialManager();
    DestroyGeometryAndTextureManagers();
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
}
} // namespace

BENCHMARK(BM_LoadModelsPackage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
