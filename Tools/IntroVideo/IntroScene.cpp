/*
 * Brings up the game's services, a window, the package and a match, then draws the level one
 * picture at a time. Open fills Parts step by step, and the destructor of Parts undoes however
 * much of that was reached. DrawNextFrame turns its frame number into seconds and sets the board,
 * the daylight and the camera for that moment before the scene updates and renders. The process's
 * performance counter is replaced by a frame count, so timers advance with the pictures and not
 * with the time spent drawing them. That count and the services are shared by the whole process,
 * so one scene may be open at a time.
 */
#include "IntroVideo/IntroScene.h"

#include "Audio/AudioProperties.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/PackageLoader.h"
#include "Core/Quaternion.h"
#include "Core/Random.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Input/InputControllerConfiguration.h"
#include "IntroVideo/IntroFlight.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Particles/ParticleSystemConfiguration.h"
#include "Render/AnimationManager.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/Geometry.h"
#include "Render/GlBackend.h"
#include "Render/GpuBuffers.h"
#include "Render/Material.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "model/GameProperties.h"
#include "model/LevelRecords.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/LevelSceneHost.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldRecords.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <numbers>

namespace
{
// The game's own view: the camera's offset from the rig's point (the models' "Camera" node).
constexpr double kRestOffsetY = 461.6;
// With the height above, this gives a resting distance of about 540.8, which PlaceCamera
// multiplies by the pose's distance.
constexpr double kRestOffsetZ = 281.7;
constexpr float kSeaWidening = 4.0f;

// Every timer of the process reads this counter while the intro is drawn: whole frames from 0.
std::atomic<int64_t> g_frames{0};
// Open sets this from the counter's frequency. At a frequency of 1000000000 and 30 frames a second
// it is 33333333.
std::atomic<int64_t> g_countsPerFrame{1};

// Stands still between pictures: the value changes when DrawNextFrame adds a frame, however long
// the drawing or loading takes.
int64_t ReadFrameCounter()
{
    return g_frames.load() * g_countsPerFrame.load();
}

// Hands the level scene its target, effect and device. The pointers are borrowed from Parts, which
// owns what they point at and outlives the scene's use of them.
class IntroDisplay : public LevelSceneDisplay
{
public:
    RenderTarget* GetSceneTarget() override { return target; }
    PostEffect* GetPostEffect() override { return effect; }
    RenderDevice* GetRenderDevice() override { return device; }

    RenderTarget* target = nullptr;
    PostEffect* effect = nullptr;
    RenderDevice* device = nullptr;
};

// Receives the package loader's callback; Open polls the flag while it waits.
struct PackageDone
{
    bool loaded = false;
    void OnLoaded() { loaded = true; }
};

// Board distance in the grid's own steps, near enough for choosing who holds what.
uint32_t GridDistance(const Tile& a, const Tile& b)
{
    // Made signed before subtracting, as a smaller column or row minus a larger one would wrap if
    // unsigned. The larger of the two differences counts: 2 columns and 1 row apart is a distance
    // of 2.
    const auto dc = static_cast<int32_t>(a.GetPosition().column) - static_cast<int32_t>(b.GetPosition().column);
    const auto dr = static_cast<int32_t>(a.GetPosition().row) - static_cast<int32_t>(b.GetPosition().row);
    return static_cast<uint32_t>(std::max(std::abs(dc), std::abs(dr)));
}
} // namespace

// All the state behind IntroScene. Several members are raw pointers that the destructor deletes
// itself, in an order that the members' own destructors would not give.
struct IntroScene::Parts
{
    IntroSceneSettings settings;
    bool servicesMade = false;
    RenderDevice* device = nullptr;
    ParticleRenderer* particles = nullptr;
    bool particlesMade = false;
    ResourceScope* scope = nullptr;
    std::unique_ptr<MatchController> controller;
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<PostFX> effect;
    ResourceHandle sceneTarget;
    IntroDisplay display;
    std::unique_ptr<LevelScene> scene;
    Vector3 centre;
    Vector3 halfExtent;
    uint32_t frame = 0;
    // The tile the script harvests down and sinks, and the layers it starts with.
    uint32_t sinkTile = 0;
    // Zero means that no tile was found, and PlayBoardScript then leaves the board alone.
    uint32_t sinkLayers = 0;
    bool sunk = false;

    // Runs after a failed Open too, so the device, the particles and the services are each tested
    // before they are taken down. What uses a thing goes before the thing itself: the scene before
    // its controller, effect and renderer, the target's handle before the device, and the device
    // before the managers. The real performance counter comes back last.
    ~Parts()
    {
        scene.reset();
        controller.reset();
        effect.reset();
        renderer.reset();
        delete particles;
        if (particlesMade)
        {
            ShutdownParticles();
        }
        sceneTarget = ResourceHandle();
        delete scope;
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
            StaticBufferPool::Destroy();
        }
        if (servicesMade)
        {
            DestroyCollisionShapeManager();
            DestroyAnimationManager();
            DestroySceneManager();
            DestroyMaterialManager();
            DestroyGeometryAndTextureManagers();
            SerialisableManager::Destroy();
            StringTableManager::Destroy();
            FileSystem::Destroy();
            AudioProperties::Set(nullptr);
            SetPerformanceCounterReader(nullptr);
        }
    }

    // Holdings around each player's start: the neutral land within two steps of exactly one start
    // goes to that player, with a harvester, a cannon and walkers on some of it, so the board shows
    // a match under way. Chosen by position alone: the same every run.
    void DressBoard(MatchSession& session)
    {
        Board& board = *session.GetBoard();
        // One slot a player, filled with the first standing tile in index order that the player
        // owns. A player without such a tile keeps a null slot and gains no land.
        std::vector<const Tile*> starts(session.GetNumPlayers(), nullptr);
        for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
        {
            const Tile* tile = board.GetTile(t);
            if (tile != nullptr && tile->GetState() == kTileStanding && tile->HasOwner() &&
                static_cast<size_t>(tile->GetOwner()) < starts.size() && starts[tile->GetOwner()] == nullptr)
            {
                starts[static_cast<size_t>(tile->GetOwner())] = tile;
            }
        }
        std::vector<uint32_t> held(starts.size(), 0);
        for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
        {
            Tile* tile = board.GetTile(t);
            if (tile == nullptr || tile->GetState() != kTileStanding || tile->HasOwner())
            {
                continue;
            }
            // Distances are measured to the starts and not to land handed out in this loop, so the
            // holdings do not grow as it runs. A tile within reach of two starts has near at 2 and
            // stays neutral, as does one within reach of none.
            int32_t owner = -1;
            uint32_t near = 0;
            for (size_t p = 0; p < starts.size(); ++p)
            {
                if (starts[p] != nullptr && GridDistance(*tile, *starts[p]) <= 2)
                {
                    owner = static_cast<int32_t>(p);
                    ++near;
                }
            }
            if (near != 1)
            {
                continue;
            }
            tile->SetOwner(owner);
            // Counts the tiles given to this owner so far, and that number picks what stands on
            // the tile. Tiles 0, 3 and 6 get a harvester, tiles 1 and 7 two soldiers, tile 10 one
            // soldier, tile 4 the cannon, and tiles 2 and 5 stay bare. The cannon's test must come
            // before the soldiers' one, because 4 % 3 is 1 as well.
            const uint32_t n = held[static_cast<size_t>(owner)]++;
            if (n % 3 == 0 && !tile->HasHarvester())
            {
                tile->AddHarvester();
                tile->SetHarvesterActive(true);
            }
            else if (n == 4 && !tile->HasCannon())
            {
                tile->AddCannon();
                tile->SetCannonActive(true);
                tile->SetNumTotalShells(2);
            }
            else if (n % 3 == 1)
            {
                tile->SetNumTotalSoldiers(1 + n % 2);
            }
        }
        for (const Tile* start : starts)
        {
            if (start != nullptr && !start->HasBarrack())
            {
                // The starts are kept as pointers to const, so the tile is fetched again by its
                // index to be changed. A garrison already above two soldiers is kept.
                Tile* tile = board.GetTile(start->GetIndex());
                tile->AddBarrack();
                tile->SetBarrackActive(true);
                tile->SetNumTotalSoldiers(std::max(2u, tile->GetNumTotalSoldiers()));
            }
        }
    }

    // The neutral tile of two layers or more nearest the camera's point when the tile sinks, so that it
    // sinks in the middle of the picture.
    void ChooseSinkTile()
    {
        const IntroCameraPose pose = GetIntroCameraPose(kIntroSinkSeconds);
        // The pose gives fractions of the half extents: a focusX of -0.3 with a half extent of 200
        // lies 60 below the centre's x.
        const Vector3 focus(centre.x + static_cast<float>(pose.focusX) * halfExtent.x, 0.0f,
                            centre.z + static_cast<float>(pose.focusZ) * halfExtent.z);
        Board& board = *controller->GetMatchSession()->GetBoard();
        float best = 0.0f;
        bool found = false;
        for (uint32_t t = 0; t < board.GetNumTiles(); ++t)
        {
            const Tile* tile = board.GetTile(t);
            TileNode* node = scene->GetTileNodeSlot(t);
            if (tile == nullptr || node == nullptr || tile->GetState() != kTileStanding || tile->HasOwner() ||
                tile->GetNumLayers() < 2)
            {
                continue;
            }
            const Vector3 at = node->GetWorldPosition();
            const float dx = at.x - focus.x;
            const float dz = at.z - focus.z;
            // The squared distance over the ground orders the tiles as the distance itself would,
            // so no root is taken. Equal scores keep the lower index.
            const float score = dx * dx + dz * dz;
            if (!found || score < best)
            {
                best = score;
                sinkTile = t;
                found = true;
            }
        }
        sinkLayers = found ? board.GetTile(sinkTile)->GetNumLayers() : 0;
    }

    // The script's harvest: a layer taken every 0.6 s before the sink, then the tile breaks.
    void PlayBoardScript(double seconds)
    {
        if (sinkLayers == 0 || sunk)
        {
            return;
        }
        Tile& tile = *controller->GetMatchSession()->GetBoard()->GetTile(sinkTile);
        TileNode* node = scene->GetTileNodeSlot(sinkTile);
        if (seconds >= kIntroSinkSeconds)
        {
            // The model's state and the node are both changed here, since the script acts on the
            // tile directly. The flag then keeps later frames from breaking it again.
            tile.SetState(kTileCollapsing);
            node->BreakTile(0, 10);
            sunk = true;
            return;
        }
        const double before = kIntroSinkSeconds - seconds;
        // With 3 layers the harvest begins 1.8 s before the sink, at 17.2 s. At 17.5 s, before is
        // 1.5, so floor(0.3 / 0.6) + 1 takes 1 layer and 2 are left. At 18 s two are taken and 1
        // is left. At 18.5 s the sum gives 3, but one layer is always kept for the tile to break
        // with.
        const auto taken = static_cast<uint32_t>(std::max(0.0, std::floor((0.6 * sinkLayers - before) / 0.6) + 1.0));
        const uint32_t layers = std::max(1u, sinkLayers - std::min(sinkLayers, taken));
        // The node is rebuilt when the number of layers changes, not on each frame in between.
        if (seconds >= kIntroSinkSeconds - 0.6 * sinkLayers && layers != tile.GetNumLayers())
        {
            tile.SetNumLayers(layers);
            node->RebuildTile();
        }
    }

    // The rig stands at the point looked at and turns about the vertical, which swings the camera
    // round that point. The camera's own offset then needs just a height and a distance back.
    void PlaceCamera(double seconds)
    {
        const IntroCameraPose pose = GetIntroCameraPose(seconds);
        const Vector3 focus(centre.x + static_cast<float>(pose.focusX) * halfExtent.x, 0.0f,
                            centre.z + static_cast<float>(pose.focusZ) * halfExtent.z);
        scene->SetCameraPosition(focus);
        SceneNode* rig = scene->GetCameraTransformNode();
        rig->SetRotation(Quaternion::FromAxisAngle(static_cast<float>(pose.yaw), Vector3(0.0f, 1.0f, 0.0f)));
        rig->Invalidate();
        SceneNode* camera = scene->GetCameraNode();
        const double length = std::sqrt(kRestOffsetY * kRestOffsetY + kRestOffsetZ * kRestOffsetZ) * pose.distance;
        // At 40 s the distance is 1 and the pitch 60 degrees, which puts the camera about 468 up
        // and 270 back, close to the resting offset.
        camera->SetTranslation(Vector3(0.0f, static_cast<float>(length * std::sin(pose.pitch)),
                                       static_cast<float>(length * std::cos(pose.pitch))));
        // Half a turn to face the board, then the pitch down, as the rig's camera is built.
        camera->SetRotation(
            Quaternion::Multiply(Quaternion::FromAxisAngle(static_cast<float>(std::numbers::pi), Vector3(0.0f, 1.0f, 0.0f)),
                                 Quaternion::FromAxisAngle(static_cast<float>(pose.pitch), Vector3(1.0f, 0.0f, 0.0f))));
        camera->Invalidate();
    }
};

IntroScene::IntroScene() : m_parts(std::make_unique<Parts>()) {}

// Defaulted here, where Parts is a complete type, because the unique_ptr has to be able to delete
// it.
IntroScene::~IntroScene() = default;

// After a false return, what was already made stays in Parts until the IntroScene is destroyed.
// The frame rate must be above zero, as the counter's frequency is divided by it.
bool IntroScene::Open(const IntroSceneSettings& settings, std::string& error)
{
    Parts& p = *m_parts;
    p.settings = settings;
    // Before any timer exists, so that every one of them runs on whole frames from the start.
    g_frames.store(0);
    g_countsPerFrame.store(std::llround(static_cast<double>(GetPerformanceFrequency()) / settings.framesPerSecond));
    SetPerformanceCounterReader(ReadFrameCounter);

    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    CreateGeometryAndTextureManagers();
    CreateMaterialManager();
    CreateAnimationManager();
    CreateSceneManager();
    CreateCollisionShapeManager();
    // Set once all the managers exist, as the destructor takes them down together under this one
    // flag.
    p.servicesMade = true;
    // Every record type of the root package, in the game's order.
    RegisterGamePropertyTypes();
    RegisterAudioTypes();
    RegisterInputControllerConfiguration();
    RegisterWorldRecordTypes();
    RegisterParticleTypes();

    RenderDeviceSettings deviceSettings;
    deviceSettings.applicationName = "Vellmoor intro";
    deviceSettings.width = settings.width;
    deviceSettings.height = settings.height;
    deviceSettings.windowed = true;
    p.device = CreateRenderDevice(deviceSettings, CreateOpenGlBackend());
    if (p.device == nullptr || p.device->GetWindow() == nullptr)
    {
        error = "no OpenGL window opens (is there a display?)";
        return false;
    }
    p.device->CreateResourceManagers();
    InitialiseParticles(*p.device);
    p.particlesMade = true;
    CreateParticleRenderer(p.particles, *p.device, *p.device->GetGeometryGroup());

    p.scope = ResourceScope::Create(HashText("Game"));
    PackageDone done;
    LoadPackage(p.scope, settings.package.c_str(), MakeDelegate(&done, &PackageDone::OnLoaded), p.device);
    // A real clock is needed here: the performance counter now counts pictures and stands still
    // during the load, so a deadline measured with it would never come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done.loaded && std::chrono::steady_clock::now() < deadline)
    {
        FileSystem::Update();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!done.loaded)
    {
        error = "the package '" + settings.package + "' did not load";
        return false;
    }
    LoadGameProperties(p.scope);
    // The range is tested before the list is indexed, and a level in range may still be a null
    // entry.
    if (settings.level < 0 || static_cast<size_t>(settings.level) >= GetLevels().Size() ||
        GetLevels()[static_cast<uint32_t>(settings.level)] == nullptr)
    {
        error = "the package holds no level " + std::to_string(settings.level);
        return false;
    }

    p.controller = std::make_unique<MatchController>(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
    p.controller->SetResourceScope(p.scope);
    MatchSession* session = BuildMatchFromLevel(p.controller->GetGameMode(), *GetLevels()[static_cast<uint32_t>(settings.level)]);
    if (session == nullptr || session->GetBoard() == nullptr)
    {
        // The controller has not been given the session yet, so it is freed here. Deleting a null
        // session does nothing.
        delete session;
        error = "level " + std::to_string(settings.level) + " gives no board";
        return false;
    }
    p.DressBoard(*session);
    p.controller->SetMatchSession(session);

    p.renderer.reset(CreateSceneRenderer(*p.device));
    p.effect.reset(CreatePostFX(*p.device));
    p.effect->SetTextures(
        FindTexture(p.scope, HashText("Graphics/Textures/PostEffects/noise.tga"), 0).Get<Texture>(),
        FindTexture(p.scope, HashText("Graphics/Textures/PostEffects/vignette.tga"), 0).Get<Texture>());
    // Parts keeps the handle, since the display below holds just a plain pointer taken from it.
    p.sceneTarget = p.device->GetRenderTargetPool()->Acquire(HashText("SceneTarget"), settings.width,
                                                             settings.height, kTargetFormatRgba8, 0, 1);
    p.display.target = p.sceneTarget.Get<RenderTargetTexture>();
    p.display.effect = p.effect.get();
    p.display.device = p.device;

    // The scene's plants, tile turns, birds and effects draw from this stream.
    Core::srand(1);
    p.scene = std::make_unique<LevelScene>(p.controller.get(), nullptr);
    p.scene->SetDisplay(&p.display);
    p.scene->SetUpScene(0, 0.0f, nullptr);
    PostProcessSettings* post = p.scene->GetPostProcessSettings();
    // PlaceCamera and DrawNextFrame use these three without testing them, so a package that lacks
    // one is refused here.
    if (post == nullptr || p.scene->GetCameraNode() == nullptr || p.scene->GetCameraTransformNode() == nullptr)
    {
        error = "the package lacks the day's look or the camera rig";
        return false;
    }
    // Locked so that the time of day is the one DrawNextFrame sets for each picture. It starts at
    // 0.955.
    post->SetTimeLocked(true);
    post->SetLockedTime(static_cast<float>(GetIntroTimeOfDay(0.0)));
    // Post effects, no multisampling, soft shadows, per-pixel light, every particle.
    p.scene->SetGraphicsSettings(true, 0, 2, 1, 0);
    p.scene->FinishIntroCamera();
    // The game's sea reaches just past what its own view shows; the fly-over looks further out.
    if (SceneNode* sea = FindSceneNodeByName(p.scene->GetScene()->GetRootNode(), HashedName("sea_TRANSFORM")))
    {
        // Widened along the ground only; the height keeps its scale. A level with no node of this
        // name goes on with its sea as it is.
        sea->SetScale(Vector3(kSeaWidening, 1.0f, kSeaWidening));
        sea->Invalidate();
    }
    const BoundingBox& bounds = p.scene->GetSceneBounds();
    p.centre = (bounds.GetMin() + bounds.GetMax()) * 0.5f;
    p.halfExtent = bounds.GetSize() * 0.5f;
    p.ChooseSinkTile();
    return true;
}

bool IntroScene::DrawNextFrame(std::vector<uint8_t>& rgba)
{
    Parts& p = *m_parts;
    // Null until Open has got as far as building the scene.
    if (p.scene == nullptr)
    {
        return false;
    }
    // Worked out afresh from the frame number, so no rounding adds up over the video. At 30 frames
    // a second, frame 570 is 19 s, the moment the tile sinks.
    const double seconds = static_cast<double>(p.frame) / p.settings.framesPerSecond;
    // The first frame is drawn at once; each later one a frame's time on.
    if (p.frame > 0)
    {
        // Stepped before the controller's timer ticks, so that the tick sees one frame's time.
        g_frames.fetch_add(1);
    }
    p.controller->TickFrameTimer();
    // The script, the light and the camera come before the update and the render, so the picture
    // shows this moment and not the one before it.
    p.PlayBoardScript(seconds);
    p.scene->GetPostProcessSettings()->SetLockedTime(static_cast<float>(GetIntroTimeOfDay(seconds)));
    p.PlaceCamera(seconds);
    p.scene->Update();
    p.device->BeginScene();
    p.scene->Render(p.renderer.get(), p.particles, p.device);
    p.device->EndScene();
    if (p.device->Present() != PresentResult::Ok)
    {
        return false;
    }
    // Four bytes a pixel, 3686400 for 1280 x 720. The first factor is widened so that the product
    // is worked out in size_t.
    rgba.resize(size_t(p.settings.width) * p.settings.height * 4);
    p.device->GetBackend().ReadPixels(
        {0, 0, static_cast<int>(p.settings.width), static_cast<int>(p.settings.height)}, rgba.data());
    ++p.frame;
    return true;
}
