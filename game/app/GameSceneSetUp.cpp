// What the Game builds once the root package is in, before the first menu: records, camera
// settings, fog, post effects, string tables, the online services, the scene, particles, the move
// arrow and the picking shapes.

#include "app/Game.h"

#include "Audio/AudioProperties.h"
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/Vector.h"
#include "Movie/GFxMovieView.h"
#include "Movie/GFxValue.h"
#include "Particles/ParticleRenderer.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/Geometry.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"
#include "Render/Window.h"
#include "events/GameCommandFactory.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "menus/QueueHudController.h"
#include "model/GameProperties.h"
#include "model/GeneralProperties.h"
#include "progress/GameSettings.h"
#include "progress/PlayerProgress.h"
#include "ui/UiSystem.h"
#include "world/MoveArrow.h"
#include "world/WorldRecords.h"

#include <cstdio>

namespace
{
uint64_t Name(const char* text)
{
    return HashedName(text).Value();
}

Texture* FindRootTexture(const ResourceScope* scope, const char* name)
{
    return FindTexture(scope, Name(name), 0).Get<Texture>();
}

// A tile's picking shapes are 2.0 narrower and shallower than the tile (31.0 × 27.0 on the layout's
// 23.3 × 27.0 steps), so neighbouring tiles' shapes never touch.
constexpr float kTileHalfWidth = 14.5f;
constexpr float kTileQuarterWidth = 7.25f;
constexpr float kTileHalfDepth = 12.5f;
// Deep enough that a tile sinking into the sea is still picked by its sides.
constexpr float kPillarBottom = -200.0f;
constexpr float kUnitBoxSize = 7.5f;

void AddHexagon(Vector<Vector3>& vertices, float y)
{
    vertices.PushBack(Vector3(-kTileHalfWidth, y, 0.0f));
    vertices.PushBack(Vector3(-kTileQuarterWidth, y, kTileHalfDepth));
    vertices.PushBack(Vector3(kTileQuarterWidth, y, kTileHalfDepth));
    vertices.PushBack(Vector3(kTileHalfWidth, y, 0.0f));
    vertices.PushBack(Vector3(kTileQuarterWidth, y, -kTileHalfDepth));
    vertices.PushBack(Vector3(-kTileQuarterWidth, y, -kTileHalfDepth));
}

void AddIndices(Vector<uint32_t>& indices, std::initializer_list<uint32_t> list)
{
    for (uint32_t index : list)
    {
        indices.PushBack(index);
    }
}

void CreateToppingShape(CollisionShapeGroup& group)
{
    Vector<Vector3> vertices;
    AddHexagon(vertices, 0.0f);
    Vector<uint32_t> indices;
    AddIndices(indices, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
    group.CreateShape(Name("TileToppingCollisionShape"), vertices, indices, nullptr);
}

// Sides only: a ray from above meets the topping, never a lid of the pillar.
void CreatePillarShape(CollisionShapeGroup& group)
{
    Vector<Vector3> vertices;
    AddHexagon(vertices, 0.0f);
    AddHexagon(vertices, kPillarBottom);
    Vector<uint32_t> indices;
    AddIndices(indices, {0, 6, 11, 0, 5, 11, 4, 5, 11, 4, 10, 11, 4, 9, 10, 3, 4, 9,
                         3, 8, 9, 2, 3, 8, 2, 7, 8, 1, 2, 7, 0, 1, 7, 0, 6, 7});
    group.CreateShape(Name("TilePillarCollisionShape"), vertices, indices, nullptr);
}

// Standing on y = 0, centred on x and z.
void CreateBoxShape(CollisionShapeGroup& group, const char* name, float w, float h, float d)
{
    Vector<Vector3> vertices;
    vertices.PushBack(Vector3(-w / 2, h, -d / 2));
    vertices.PushBack(Vector3(w / 2, h, -d / 2));
    vertices.PushBack(Vector3(-w / 2, 0.0f, -d / 2));
    vertices.PushBack(Vector3(w / 2, 0.0f, -d / 2));
    vertices.PushBack(Vector3(-w / 2, h, d / 2));
    vertices.PushBack(Vector3(w / 2, h, d / 2));
    vertices.PushBack(Vector3(-w / 2, 0.0f, d / 2));
    vertices.PushBack(Vector3(w / 2, 0.0f, d / 2));
    Vector<uint32_t> indices;
    AddIndices(indices, {0, 2, 3, 0, 1, 3, 1, 3, 5, 3, 5, 7, 5, 6, 7, 4, 5, 6,
                         0, 4, 6, 0, 2, 6, 0, 4, 5, 0, 1, 5, 2, 3, 6, 3, 6, 7});
    group.CreateShape(Name(name), vertices, indices, nullptr);
}
} // namespace

void Game::LoadPackage(const String& packageFileName)
{
    // What was set up from the old scope is not ready again until the new package is in; the
    // particle renderer draws with a geometry group of that scope, so it goes before it.
    m_sceneReady = false;
    m_particleRenderer = OwnedPtr<ParticleRenderer>();
    delete m_rootScope;
    m_rootScope = ResourceScope::Create(Name("Game"));
    ::LoadPackage(m_rootScope, packageFileName.Text(), MakeDelegate(this, &Game::OnPackageLoaded), m_device);
}

void Game::OnPackageLoaded()
{
    // The bare form (tests) loads nothing: its records are set by hand.
    if (m_rootScope != nullptr)
    {
        SetUpScene();
    }
    m_sceneReady = true;
}

// The loading screen came before the tables: its shown texts are set again through the translator,
// and the loading word, kept unseen until now, shows. Clips of later frames translate as placed.
void Game::TranslateLoadingScreen()
{
    if (m_loadingMovie.Get() == nullptr || !m_uiSystem->GiveTranslator(*m_loadingMovie))
    {
        return;
    }
    static const char* const kFields[][2] = {{"_root.txtLoading.text", "Loading_Text"},
                                             {"_root.disclaimer.txtHeading.text", "Loading_WarningHeading"},
                                             {"_root.disclaimer.txtBody.text", "Loading_WarningBody"}};
    for (const auto& field : kFields)
    {
        m_loadingMovie->SetVariable(field[0], GFxValue(field[1]));
    }
    m_loadingMovie->SetVariable("_root.txtLoading._alpha", GFxValue(100.0));
}

void Game::SetUpScene()
{
    ResourceScope* scope = m_rootScope;
    // 1. The graphics library keeps its own resident set: there is nothing to evict before the
    // scene's resources are made.
    // 2.
    LoadGameProperties(scope);
    // 3.
    SetUpParticleRenderer(scope);
    // 4. An object of another class under the name is not taken.
    m_cameraSettings = nullptr;
    ReflectedObject* camera =
        GetSerialisableObject(FindSerialisableObject(scope, Name("CameraSettings"), Name("CameraSettings")));
    if (camera != nullptr && camera->GetClassDescriptor().Is(CameraSettings::GetTypeDescriptor()))
    {
        m_cameraSettings = static_cast<CameraSettings*>(camera);
    }
    // 5.
    m_fogColour = GetGeneralFogColour();
    FogSettings fog;
    fog.colour = m_fogColour;
    fog.texture = FindTexture(scope, Name("Graphics/Textures/World/fog.tga"), 0);
    fog.falloffV = 0.0f;
    fog.rangeStart = GetGeneralFogPlaneTop();
    fog.rangeEnd = GetGeneralFogPlaneBottom();
    if (m_sceneRenderer != nullptr)
    {
        m_sceneRenderer->SetFog(fog);
        // 6.
        m_sceneRenderer->SetShadowBias(GetGeneralShadowBias());
    }
    // 7. A texture not found leaves the post effect the device's default.
    Texture* noise = FindRootTexture(scope, "Graphics/Textures/PostEffects/noise.tga");
    Texture* vignette = FindRootTexture(scope, "Graphics/Textures/PostEffects/vignette.tga");
    if (m_device != nullptr)
    {
        m_postFX = OwnedPtr<PostFX>();
        m_postFX = OwnedPtr<PostFX>(CreatePostFX(*m_device));
        m_postFX->SetTextures(noise, vignette);
    }
    // 8.
    if (m_uiSystem != nullptr)
    {
        m_uiSystem->LoadStringTables(scope);
        TranslateLoadingScreen();
    }
    // 9.
    m_ownedOnlineSystem = OwnedPtr<OnlineSystem>(new OnlineSystem());
    m_onlineSystem = m_ownedOnlineSystem.Get();
    OnlineQueue::CreateInstance(*m_onlineSystem, *this);
    // The game has no on-screen log: the queue's lines go to standard error with the game's others.
    if (OnlineQueue* queue = OnlineQueue::Instance())
    {
        queue->SetLogSink([](const char* line, float, float, float) { std::fprintf(stderr, "vellmoor: queue: %s\n", line); });
    }
    QueueHudController::Create(m_uiSystem, m_device != nullptr ? m_device->GetWindow() : nullptr, m_gameInput,
                               m_device);
    // 10.
    SceneManager* scenes = GetSceneManager();
    if (scenes != nullptr)
    {
        auto* group = static_cast<SceneGroup*>(scenes->CreateGroup(scope->GetId(), Name("KZRScope")));
        m_scene = group->CreateScene(HashedName("KZRScene"), GetSceneObjectFactory(), &GetParticleSystemFactory());
    }
    // 11.
    AudioProperties::Request(scope);
    // 12.
    RegisterCommandTypes();
    // 13.
    if (m_device != nullptr)
    {
        m_arrowGeometry = CreateArrowGeometry(scope, *m_device);
    }
    m_arrowMaterials = CreateArrowMaterials(scope);
    m_redArrowMaterials = CreateRedArrowMaterials(scope);
    // 14.
    SetUpCollisionShapes();
    // 15.
    PlayerProgress::RegisterProperties();
    GameSettings::RegisterProperties();
}

void Game::SetUpParticleRenderer(ResourceScope* scope)
{
    GeometryManager* geometry = GetGeometryManager();
    if (geometry == nullptr || m_device == nullptr || scope == nullptr)
    {
        return;
    }
    const uint64_t groupId = Name("ParticleGeometryGroup");
    if (!geometry->Contains(scope->GetId(), groupId))
    {
        geometry->GetOrCreateScopeTable(scope->GetId())->AddGroup(groupId, new GeometryGroup(m_device));
    }
    auto* group = static_cast<GeometryGroup*>(geometry->GetGroup(scope->GetId(), groupId));
    m_particleRenderer = OwnedPtr<ParticleRenderer>();
    ParticleRenderer* renderer = nullptr;
    CreateParticleRenderer(renderer, *m_device, *group);
    m_particleRenderer = OwnedPtr<ParticleRenderer>(renderer);
}

void Game::SetUpCollisionShapes()
{
    CollisionShapeManager* manager = GetCollisionShapeManager();
    if (manager == nullptr || m_rootScope == nullptr)
    {
        return;
    }
    auto* group = new CollisionShapeGroup();
    manager->GetOrCreateScopeTable(m_rootScope->GetId())->AddGroup(0, group);
    CreateToppingShape(*group);
    CreatePillarShape(*group);
    CreateBoxShape(*group, "WalkerCollisionShape", kUnitBoxSize, kUnitBoxSize, kUnitBoxSize);
    CreateBoxShape(*group, "CannonBarrackCollisionShape", kUnitBoxSize, kUnitBoxSize, kUnitBoxSize);
}

void Game::SetMultisample(int32_t type)
{
    if (type == m_multisampleType)
    {
        return;
    }
    m_multisampleType = type;
    if (m_sceneRenderer != nullptr)
    {
        m_sceneRenderer->ReleaseDepthTargets();
    }
    ReleaseRenderTargets();
    CreateRenderTargets();
}
