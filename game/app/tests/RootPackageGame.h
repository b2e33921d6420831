// Test support: the services the scene set-up reaches, on the null graphics back end, and a Game
// that loads the root package the content build writes.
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
#include "model/GeneralProperties.h"
#include "model/HarvesterProperties.h"
#include "model/LevelRecords.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"
#include "world/WorldRecords.h"
#include "world/tests/RootPackageTypes.h"

#include <string>

class RootPackageServices
{
public:
    static std::string PackagePath()
    {
        return std::string(VELLMOOR_BINARY_DIR) + "/data/KZRGame.OstrinResourcePC_Linux";
    }

    RootPackageServices()
    {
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
        settings.width = 320;
        settings.height = 240;
        settings.windowed = true;
        device = CreateRenderDevice(settings, CreateNullGlBackend());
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
        AudioProperties::Set(nullptr);
        g_levelsInfo = nullptr;
        g_campaignInfo = nullptr;
        g_tutorialInfo = nullptr;
        g_generalProperties = nullptr;
        g_sessionProperties = nullptr;
        g_tileProperties = nullptr;
        g_harvesterProperties = nullptr;
        g_taxiProperties = nullptr;
        g_barrackProperties = nullptr;
        g_cannonProperties = nullptr;
        g_soldierProperties = nullptr;
        g_scoreBoardTitleProperties = nullptr;
    }

    RootPackageServices(const RootPackageServices&) = delete;
    RootPackageServices& operator=(const RootPackageServices&) = delete;

    // Pumps the file system until the game's scene is ready.
    static bool PumpUntilSceneReady(const Game& game)
    {
        return PumpFileSystemUntil([&] { return game.IsSceneReady(); });
    }

    RenderDevice* device = nullptr;
};
