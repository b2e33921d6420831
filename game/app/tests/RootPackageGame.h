// Test support: the services the scene set-up reaches, on the null graphics back end (or one the
// test gives), and a Game that loads the root package the content build writes.
#pragma once

#include "Audio/AudioProperties.h"
#include "Core/FileSystem.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "Render/AnimationManager.h"
#include "Render/CollisionShape.h"
#include "Render/Geometry.h"
#include "Render/GlBackend.h"
#include "Render/Material.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "app/Game.h"
#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/GameProperties.h"
#include "model/tests/GamePropertiesFixture.h"
#include "model/GeneralProperties.h"
#include "model/HarvesterProperties.h"
#include "model/LevelRecords.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"
#include "world/WorldRecords.h"
#include "world/tests/RootPackageTypes.h"

#include <filesystem>
#include <fstream>
#include <string>

class RootPackageServices
{
public:
    static std::string PackagePath()
    {
        return std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
    }

    // A back end of the test's (the null one when none), taken over, with a window of that size. A
    // player name goes into the private home's profile, so that a drawn name is not the login's,
    // with the language's code ("fr") when one is given.
    explicit RootPackageServices(GlBackend* backend = nullptr, uint32_t width = 320, uint32_t height = 240,
                                 const char* playerName = nullptr, const char* language = nullptr)
    {
        // The user's files of a game that runs go to a private home.
        SetTestHomes(m_environment, m_home);
        if (playerName != nullptr)
        {
            WriteProfile(playerName, language);
        }
        StartPlatform();
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateAnimationManager();
        CreateSceneManager();
        CreateCollisionShapeManager();
        RegisterRootPackageTypes();
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = width;
        settings.height = height;
        settings.windowed = true;
        device = CreateRenderDevice(settings, backend != nullptr ? backend : CreateNullGlBackend());
        device->CreateResourceManagers();
    }

    ~RootPackageServices()
    {
        device->ReleaseResourceManagers();
        delete device;
        DestroyCollisionShapeManager();
        DestroySceneManager();
        DestroyAnimationManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        StopPlatform();
        AudioProperties::Set(nullptr);
        ForgetLoadedGameProperties();
    }

    RootPackageServices(const RootPackageServices&) = delete;
    RootPackageServices& operator=(const RootPackageServices&) = delete;

    // Pumps the file system until the game's scene is ready.
    static bool PumpUntilSceneReady(const Game& game)
    {
        return PumpFileSystemUntil([&] { return game.IsSceneReady(); });
    }

    RenderDevice* device = nullptr;

private:
    void WriteProfile(const char* playerName, const char* language) const
    {
        const std::filesystem::path folder = std::filesystem::path(m_home / "config") / "vellmoor";
        std::filesystem::create_directories(folder);
        std::ofstream profile(folder / "profile");
        profile << "user_id=00000000000000a1\nname=" << playerName << "\n";
        if (language != nullptr)
        {
            profile << "language=" << language << "\n";
        }
    }

    TemporaryFolder m_home;
    ScopedEnvironment m_environment;
};
