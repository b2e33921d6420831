// Setting up the level scene of a 121-tile four-player board from the built models package (the
// lighting scene, the camera rig, the clips and the tile grid), on a device without a display.
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/WideString.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/AnimationManager.h"
#include "Render/Geometry.h"
#include "Render/GlBackend.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/tests/GamePropertiesFixture.h"
#include "world/LevelScene.h"
#include "world/Vegetation.h"
#include "world/tests/RootPackageTypes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Starts from the running executable's own place, found through Linux's /proc, so the benchmark
// can be started from any working directory. read_symlink throws if the link cannot be read.
std::string PackagePath()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
           "/../data/Models.OstrinResourcePC_Linux";
}

// The delegate keeps a pointer to this object, so it has to stay alive until the load has reported
// back.
struct Completion
{
    void OnLoaded() { done = true; }
    bool done = false;
};

// Loading the package and building the match happen once, before the timed loop; the measured time
// is that of the scene alone.
void BM_SetUpFourPlayerLevel(benchmark::State& state)
{
    // The managers and the package's types have to be in place before LoadPackage runs. The end of
    // the function takes the managers down in the reverse order.
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    RegisterRootPackageTypes();
    CreateGeometryAndTextureManagers();
    CreateMaterialManager();
    CreateSceneManager();
    CreateAnimationManager();
    RenderDevice* device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
    device->CreateResourceManagers();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    Completion completion;
    LoadPackage(scope, PackagePath().c_str(), MakeDelegate(&completion, &Completion::OnLoaded), device);
    // Loading finishes through a callback, so this loop keeps updating the file system until
    // OnLoaded sets the flag.
    while (!completion.done)
    {
        FileSystem::Update();
    }
    {
        // The inner block makes the controller and the properties go out of scope before the
        // resource scope and the device are deleted below.
        ScopedGameProperties properties;
        MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
        controller.SetResourceScope(scope);
        auto* session = new MatchSession(controller.GetGameMode(), 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            session->AddPlayer(i, WideString(u"p"), static_cast<Faction>(i), kPlayerComputer, false, i == 0, 0);
        }
        auto* board = new Board(11, 11, nullptr);
        for (uint32_t t = 0; t < board->GetNumTiles(); ++t)
        {
            board->GetTile(t)->SetState(kTileStanding);
            board->GetTile(t)->SetNumLayers(3);
            // Gives a few scattered tiles an owner: of the 121 tiles, 0, 30, 60, 90 and 120 go to
            // players 0, 1, 2, 3 and 0.
            if (t % 30 == 0)
            {
                board->GetTile(t)->SetOwner(static_cast<int32_t>((t / 30) % 4));
            }
        }
        // The session gets its board before the controller gets the session, so the controller is
        // never handed one without a board.
        session->SetBoard(board);
        controller.SetMatchSession(session);
        for (auto _ : state)
        {
            // The unique_ptr ends with the loop body, so tearing the scene down is part of the
            // measured time as well.
            auto scene = std::make_unique<LevelScene>(&controller, nullptr);
            scene->SetUpScene(0, 300.0f, nullptr);
            benchmark::DoNotOptimize(scene->GetScene());
        }
    }
    // The loaded resources go first, while the device and the managers they were made with still
    // exist.
    delete scope;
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

BENCHMARK(BM_SetUpFourPlayerLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
