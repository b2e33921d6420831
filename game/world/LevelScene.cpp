#include "world/LevelScene.h"

#include "Audio/MusicPlayer.h"
#include "Core/Timer.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRendererInterface.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/BatchRenderer.h"
#include "Render/Camera.h"
#include "Render/CollisionWorld.h"
#include "Render/DebugLineHelper.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/Light.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/SceneRenderer.h"
#include "Render/ScreenQuad.h"
#include "Render/ShadowCamera.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/GeneralProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "Render/DebugText.h"
#include "world/BoardText.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/SceneInstancing.h"
#include "world/SceneMatchView.h"
#include "world/SceneNames.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldLog.h"
#include "world/WorldMaterials.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstdio>

namespace
{
// The camera looks down and ahead at this fixed angle until the camera rig exists.
const Vector3 kViewDirection = Vector3(0.0f, -0.8f, 0.6f);

constexpr float kRowSpacing = 23.3f;
constexpr float kColumnSpacing = 27.0f;
constexpr float kOddRowShift = 13.5f;
constexpr float kFramesPerSecond = 24.0f;
constexpr int32_t kFramesPerCycle = 2400;
constexpr float kHalfPi = 1.5707964f;

// The scene's timers advance with the match's frame time, so a pause (frame time 0) holds them.
class FrameClockTimer : public Timer
{
public:
    explicit FrameClockTimer(const MatchClock* clock) : m_clock(clock) {}

protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + (m_clock != nullptr ? m_clock->GetFrameSeconds() : 0.0f); }

private:
    const MatchClock* m_clock;
};

struct GeneralValues
{
    float cycle = 0.0f;
    LightPhaseFrames frames{0.0f, 0.0f, 0.0f, 0.0f};
    float fogTop = 0.0f;
    float fogBottom = 0.0f;
    float acceleration = 0.0f;
};

// Without loaded records (tests of other folders) every value reads 0.
GeneralValues ReadGeneralValues()
{
    GeneralValues values;
    if (g_generalProperties != nullptr)
    {
        values.cycle = GetGeneralDayNightCycleDuration();
        values.frames = {GetGeneralLightsOnStartFrame(), GetGeneralLightsOnEndFrame(),
                         GetGeneralLightsOffStartFrame(), GetGeneralLightsOffEndFrame()};
        values.fogTop = GetGeneralFogPlaneTop();
        values.fogBottom = GetGeneralFogPlaneBottom();
        values.acceleration = GetGeneralCameraMaxAcceleration();
    }
    return values;
}

bool IsTileLightOn(const TileNode& node, LevelSceneLightKind kind)
{
    switch (kind)
    {
    case kHarvesterLights:
        return node.IsHarvesterNight();
    case kCannonBarrackLights:
        return node.IsCannonBarrackNight();
    default:
        return node.IsWalkerNight();
    }
}

void SetTileLight(TileNode& node, LevelSceneLightKind kind, bool on)
{
    if (kind == kHarvesterLights)
    {
        on ? node.SetHarvesterNight() : node.ClearHarvesterNight();
    }
    else if (kind == kCannonBarrackLights)
    {
        on ? node.SetCannonBarrackNight() : node.ClearCannonBarrackNight();
    }
    else if (on)
    {
        node.SetWalkerNight();
    }
    else
    {
        node.ClearWalkerNight();
    }
}

int32_t RandomIndex(std::minstd_rand& random, uint32_t count)
{
    return static_cast<int32_t>(std::uniform_int_distribution<uint32_t>(0, count - 1)(random));
}

float RandomBetween(std::minstd_rand& random, float a, float b)
{
    if (!(b > a))
    {
        return a;
    }
    return std::uniform_real_distribution<float>(a, b)(random);
}

template <class T> T* FindLight(SceneNode* root, const char* name, SceneNode* (*find)(SceneNode*, HashedName))
{
    SceneNode* node = root != nullptr ? find(root, HashedName(name)) : nullptr;
    if (node == nullptr)
    {
        LogMissingOnce("Light", name);
    }
    return static_cast<T*>(node);
}
} // namespace

int32_t ResolveVisualTheme(int32_t debugOverride, int32_t levelTheme)
{
    return debugOverride >= 1 && debugOverride <= 3 ? debugOverride - 1 : levelTheme;
}

String MakeThemedName(const char* pattern, int32_t theme)
{
    String name;
    for (const char* c = pattern; *c != '\0'; ++c)
    {
        if (c[0] == '{' && c[1] == '0' && c[2] == '}')
        {
            name.Append(GetVisualThemeSuffix(theme).Text());
            c += 2;
        }
        else
        {
            const char one[2] = {*c, '\0'};
            name.Append(one);
        }
    }
    return name;
}

float WrapStartTime(float startTime, float cycleSeconds)
{
    float s = startTime;
    if (cycleSeconds > 0.0f)
    {
        while (s > cycleSeconds)
        {
            s -= cycleSeconds;
        }
    }
    return s;
}

float TimeOfDayFromClipTime(float clipSeconds)
{
    const int32_t frame = static_cast<int32_t>(clipSeconds * kFramesPerSecond) % kFramesPerCycle;
    return static_cast<float>(frame) / static_cast<float>(kFramesPerCycle);
}

int32_t ComputeLightPhase(float e, const LightPhaseFrames& f, int32_t current, float& fraction)
{
    fraction = 0.0f;
    if (f.onStart <= e && e <= f.onEnd)
    {
        fraction = f.onEnd > f.onStart ? (e - f.onStart) / (f.onEnd - f.onStart) : 1.0f;
        return 1;
    }
    if (f.offStart <= e && e <= f.offEnd)
    {
        fraction = f.offEnd > f.offStart ? (e - f.offStart) / (f.offEnd - f.offStart) : 1.0f;
        return 3;
    }
    if (e < f.onStart || e > f.offEnd)
    {
        return 4;
    }
    if (f.onEnd < e && e < f.offStart)
    {
        return 2;
    }
    return current;
}

void StepPanVelocity(float targetX, float targetZ, float acceleration, float dt, float& velocityX,
                     float& velocityZ)
{
    const float dx = targetX - velocityX;
    const float dz = targetZ - velocityZ;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.000011920929f)
    {
        float step = acceleration * dt;
        step = step < length ? step : length;
        velocityX += dx * step / length;
        velocityZ += dz * step / length;
    }
}

Vector3 ClampCameraToBounds(const Vector3& position, const BoundingBox& bounds)
{
    Vector3 p = position;
    const Vector3& lo = bounds.GetMin();
    const Vector3& hi = bounds.GetMax();
    // Upper bound first, lower bound last: on a board narrower than two tiles the lower one wins.
    p.x = p.x > hi.x - kRowSpacing ? hi.x - kRowSpacing : p.x;
    p.x = p.x < lo.x + kRowSpacing ? lo.x + kRowSpacing : p.x;
    p.z = p.z > hi.z - kColumnSpacing ? hi.z - kColumnSpacing : p.z;
    p.z = p.z < lo.z + kColumnSpacing ? lo.z + kColumnSpacing : p.z;
    return p;
}

BoundingBox ComputeSceneBounds(const Vector<Vector3>& tilePositions)
{
    if (tilePositions.Size() == 0)
    {
        return BoundingBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    }
    Vector3 lo = tilePositions.At(0);
    Vector3 hi = lo;
    for (uint32_t i = 0; i < tilePositions.Size(); ++i)
    {
        const Vector3& p = tilePositions.At(i);
        lo.x = std::fmin(lo.x, p.x - kRowSpacing * 0.5f);
        lo.y = std::fmin(lo.y, p.y);
        lo.z = std::fmin(lo.z, p.z - kOddRowShift);
        hi.x = std::fmax(hi.x, p.x + kRowSpacing * 0.5f);
        hi.y = std::fmax(hi.y, p.y);
        hi.z = std::fmax(hi.z, p.z + kOddRowShift);
    }
    return BoundingBox(lo, hi);
}

Vector2 GetCopyQuadPosition(uint32_t width, uint32_t height)
{
    const float a = 0.5f / static_cast<float>(width);
    const float b = 0.5f / static_cast<float>(height);
    return Vector2(-1.0f - 2.0f * a, 1.0f + 2.0f * b);
}

bool StepLeavesPoint(float& elapsed, float& interval, float& sharedDelay, float dt,
                     const LeavesTiming& timing, std::minstd_rand& random)
{
    if (interval == -1.0f)
    {
        interval = RandomBetween(random, 0.0f, timing.intervalMax - timing.intervalMin);
    }
    elapsed += dt;
    if (!(elapsed > interval))
    {
        return false;
    }
    const bool fires = sharedDelay > timing.minDelay;
    // A point whose time is up while the delay is still short loses its turn all the same.
    sharedDelay = 0.0f;
    elapsed = 0.0f;
    interval = RandomBetween(random, timing.intervalMin, timing.intervalMax);
    return fires;
}

LevelScene::LevelScene(SceneMatchView* match, UiSystem* ui)
    : m_match(match), m_ui(ui), m_shakeFadeTimer(new FrameClockTimer(match)),
      m_delayedHudTimer(new FrameClockTimer(match)), m_errorDialogTimer(new FrameClockTimer(match)),
      m_particles(new ParticleScene()), m_collisionWorld(new CollisionWorld())
{
    m_sceneBounds = BoundingBox();
}

LevelScene::~LevelScene()
{
    delete m_screenQuad;
    delete m_errorDialogTimer;
    delete m_delayedHudTimer;
    delete m_shakeFadeTimer;
    m_debugLines.reset();
    // Clip players bind to scene nodes, so they go before the scene.
    m_introCamera.Reset();
    m_shake.Reset();
    m_cameraView.Reset();
    m_dayNight.Reset();
    m_tileNodes = Vector<SharedPtr<TileNode>>();
    delete m_scene;
    delete m_collisionWorld;
}

HashedName LevelScene::MakeTileLocationName(uint32_t row, uint32_t column)
{
    char name[64];
    std::snprintf(name, sizeof(name), "TN_TileLocation_%u_%u", row, column);
    return HashedName(name);
}

Vector3 LevelScene::GetTileLayoutPosition(uint32_t row, uint32_t column)
{
    float z = -(static_cast<float>(column) * kColumnSpacing);
    if ((row & 1u) != 0)
    {
        z -= kOddRowShift;
    }
    return Vector3(static_cast<float>(row) * kRowSpacing, 0.0f, z);
}

Vector3 LevelScene::GetTileLayoutPosition(const Tile& tile)
{
    return GetTileLayoutPosition(tile.GetPosition().column, tile.GetPosition().row);
}

const ResourceScope* LevelScene::GetResourceScope() const
{
    return m_match != nullptr ? m_match->GetResourceScope() : nullptr;
}

MatchSession* LevelScene::GetMatchSession() const
{
    return m_match != nullptr ? m_match->GetMatchSession() : nullptr;
}

float LevelScene::GetFrameTime() const
{
    return m_match != nullptr ? m_match->GetFrameSeconds() : 0.0f;
}

void LevelScene::BuildTileGrid()
{
    m_tileNodesMade = true;
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr || !session->HasBoard())
    {
        return;
    }
    const Board& board = *session->GetBoard();
    m_tileNodes = Vector<SharedPtr<TileNode>>();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        m_tileNodes.PushBack(SharedPtr<TileNode>());
    }
    // Before set-up (a scene only the actions reach) the nodes hang below a container of their own.
    if (m_tileContainer == nullptr)
    {
        m_detachedContainer.reset(new TransformNode(HashedName("TN_TileContainer")));
        m_tileContainer = m_detachedContainer.get();
    }
    for (uint32_t column = 0; column < board.GetNumColumns(); ++column)
    {
        for (uint32_t row = 0; row < board.GetNumRows(); ++row)
        {
            Tile* tile = board.GetTileAt(TilePosition{column, row});
            if (tile->GetState() != kTileStanding)
            {
                continue;
            }
            TransformNode* location = m_tileContainer->AddTransformNode(MakeTileLocationName(column, row));
            location->SetTranslation(GetTileLayoutPosition(column, row));
            location->Invalidate();
            m_tileNodes.At(tile->GetIndex()) = SharedPtr<TileNode>(new TileNode(*this, tile, location));
        }
    }
    if (!m_setUp && m_detachedContainer)
    {
        for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
        {
            if (TileNode* node = m_tileNodes.At(i).Get())
            {
                node->RebuildTile();
            }
        }
        m_tileContainer->UpdateWorld(Matrix4x4(), true);
    }
}

TileNode* LevelScene::GetTileNodeSlot(uint32_t tileIndex)
{
    if (!m_tileNodesMade)
    {
        BuildTileGrid();
    }
    return tileIndex < m_tileNodes.Size() ? m_tileNodes.At(tileIndex).Get() : nullptr;
}

bool LevelScene::HasTileNode(uint32_t tileIndex)
{
    return GetTileNodeSlot(tileIndex) != nullptr;
}

Vector3 LevelScene::GetCameraPosition() const
{
    return m_cameraTransform != nullptr ? m_cameraTransform->GetTranslation() : m_cameraPosition;
}

void LevelScene::SetCameraPosition(const Vector3& position)
{
    m_cameraPosition = position;
    if (m_cameraTransform != nullptr)
    {
        m_cameraTransform->SetTranslation(position);
        m_cameraTransform->Invalidate();
    }
}

Vector3 LevelScene::GetCameraDirection() const
{
    if (m_cameraNode == nullptr)
    {
        return kViewDirection;
    }
    // A camera looks along its node's z axis.
    const Matrix4x4& world = m_cameraNode->GetWorldMatrix();
    Vector3 forward(world[8], world[9], world[10]);
    const float length = forward.Length();
    return length > 0.0f ? forward * (1.0f / length) : kViewDirection;
}

Vector3 LevelScene::GetCameraViewPoint(const Vector3& position) const
{
    return GetCameraMoveTarget(*this, position);
}

// ---- Set-up ----

void LevelScene::SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings)
{
    static_cast<void>(settings);
    const ResourceScope* scope = m_match != nullptr ? m_match->GetResourceScope() : nullptr;
    m_visualTheme = ResolveVisualTheme(m_display->GetThemeOverride(), visualTheme);
    m_dayNightCycleOffset = dayNightCycleOffset;

    m_postProcess = FindPostProcessSettings(scope, m_visualTheme);
    SetUpLighting(scope, dayNightCycleOffset);

    CreateTileLayerMaterials(scope);
    CreateEmissiveTextureMaterials(scope);
    CreateWorldMaterials(scope);

    TransformNode* root = m_scene->GetRootNode();
    m_introCamera.Reset(
        new ClipPlayer(scope, root, HashedName("camera_startgame"), 1.0f, 1.0f, false, false));
    m_introCamera->Start();

    m_vegetation = FindVegetation(scope, m_visualTheme);

    m_levelMap = root->AddTransformNode(HashedName("TN_LevelMap"));
    m_tileContainer = m_levelMap->AddTransformNode(HashedName("TN_TileContainer"));

    const String clouds = MakeThemedName("Clouds{0}", m_visualTheme);
    EffectNode* cloudDeck =
        AddEffectNode(root, HashedName("cloud_deck"), scope,
                      ParticleConfigurationName{HashText("Clouds"), HashText(clouds.Text())}, m_particles);
    if (cloudDeck->GetParticleSystem() == nullptr)
    {
        // An effect without a system leaves the tree at once.
        LogMissingOnce("Particle system", clouds.Text());
        cloudDeck->Remove();
    }
    else
    {
        m_clouds = cloudDeck;
        m_clouds->SetTranslation(Vector3(-25.0f, 0.0f, 0.0f));
        m_clouds->Invalidate();
    }

    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    const Board* board = session != nullptr && session->HasBoard() ? session->GetBoard() : nullptr;
    if (board != nullptr)
    {
        const float rows = static_cast<float>(board->GetNumColumns());
        const float columns = static_cast<float>(board->GetNumRows());
        m_tileContainer->SetTranslation(
            Vector3(-(rows * 0.5f) * kRowSpacing, 0.0f, (columns * 0.5f) * kColumnSpacing));
        m_tileContainer->Invalidate();
    }
    BuildTileGrid();

    m_arrow = m_display->GetArrowResources();
    m_arrowModel = nullptr;
    if (m_arrow.geometry.IsLoaded())
    {
        m_arrowModel = CreateArrowModel(*m_tileContainer, m_arrow.geometry, m_arrow.material, m_arrow.material);
    }

    m_hud->InitialiseHud();

    if (session != nullptr)
    {
        // Every player starts with its structures, soldiers and carriers ready; the headless runner
        // sets up this scene too, so both begin from the same board.
        for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
        {
            if (const Player* player = session->GetPlayer(i))
            {
                if (i < 5)
                {
                    m_selection[i].SetUp(*this, *player, *m_tileContainer, scope);
                    m_selection[i].DoNothing();
                }
                if (board != nullptr)
                {
                    session->RefreshTilesForTurn(static_cast<uint32_t>(player->GetIndex()));
                }
            }
        }
    }

    if (session != nullptr && session->GetNumPlayers() > 0 &&
        Session::IsLocalPlayer(*session, session->GetCurrentPlayer()))
    {
        SetDelayedHudValue(1, 2);
    }

    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            node->RebuildTile();
        }
    }
    m_scene->UpdateTransforms();

    const GeneralValues general = ReadGeneralValues();
    const float onEnd = general.frames.onEnd / static_cast<float>(kFramesPerCycle) * general.cycle;
    const float offStart = general.frames.offStart / static_cast<float>(kFramesPerCycle) * general.cycle;
    if (onEnd <= m_wrappedStartTime && m_wrappedStartTime < offStart)
    {
        SwitchHarvesterLightsOn(1.0f);
        SwitchCannonBarrackLightsOn(1.0f);
        SwitchWalkerLightsOn(1.0f);
    }

    UpdateSceneBounds();
    // Looping effects are already under way when the first frame is drawn.
    for (int i = 0; i < 3; ++i)
    {
        UpdateParticles(0.033333335f);
    }
    m_debugLines.reset();
    // The lines' geometry and material live in the render library's managers; a scene made without
    // them (the model-level tests) has no debug lines.
    if (scope != nullptr && GetGeometryManager() != nullptr && GetMaterialManager() != nullptr)
    {
        m_debugLines = std::make_unique<DebugLineHelper>(m_scene, scope, m_display->GetRenderDevice(),
                                                         "Graphics/Textures/ColourPalette444.jpg");
    }
    m_setUp = true;
}

void LevelScene::SetUpLighting(const ResourceScope* scope, float startTime)
{
    delete m_scene;
    m_scene = new Scene(HashedName("LevelScene"), GetSceneObjectFactory());
    TransformNode* root = m_scene->GetRootNode();

    const String lighting = MakeThemedName("lighting{0}", m_visualTheme);
    InstantiateVisualScene(scope, root, lighting.Text());
    InstantiateVisualScene(scope, root, "camera_out");
    SetUpBirds();

    const GeneralValues general = ReadGeneralValues();
    m_dayNight.Reset(new ClipPlayer(scope, root, HashedName(lighting.Text()), 1.0f, 1.0f, true, false));
    m_wrappedStartTime = WrapStartTime(startTime, general.cycle);
    const float length = m_dayNight->GetEndTime();
    if (general.cycle > 0.0f)
    {
        m_dayNight->SetRate(length / general.cycle);
        m_dayNight->SetTime(m_wrappedStartTime / general.cycle * length);
    }
    m_dayNight->Start();

    m_cameraTransform = FindSceneNodeByName(root, HashedName("camera_TRANSFORM"));
    if (m_cameraTransform == nullptr)
    {
        // Without the rig the camera still has a place to pan and shake.
        LogMissingOnce("Model node", "camera_TRANSFORM");
        m_cameraTransform = root->AddTransformNode(HashedName("camera_TRANSFORM"));
    }
    m_cameraNode = static_cast<CameraNode*>(FindPerspectiveCameraByName(root, HashedName("Camera")));
    SceneNode* shadowCamera = FindOrthographicCameraByName(root, HashedName("ShadowCamera"));
    if (shadowCamera == nullptr)
    {
        shadowCamera = FindPerspectiveCameraByName(root, HashedName("ShadowCamera"));
    }
    m_shadowCamera = shadowCamera != nullptr ? static_cast<CameraNode*>(shadowCamera)->GetCameraData() : nullptr;
    m_ambientLight = FindLight<AmbientLightNode>(root, "neutral_tile_ambientLight1", &FindAmbientLightByName);
    m_sunLight = FindLight<DirectionalLightNode>(root, "sun", &FindDirectionalLightByName);
    m_fillLight = FindLight<DirectionalLightNode>(root, "directionalLight2", &FindDirectionalLightByName);
    const String fog = MakeThemedName("Graphics/Textures/World/fog{0}.tga", m_visualTheme);
    m_fogTexture = FindTexture(scope, HashText(fog.Text()), 0);
    if (!m_fogTexture.IsLoaded())
    {
        LogMissingOnce("Texture", fog.Text());
    }
    m_scene->SetActiveCamera(m_cameraNode);
}

// ---- Frame update ----

void LevelScene::Update()
{
    ++m_updates;
    if (!m_setUp)
    {
        // Before set-up only the clips the actions started run.
        for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
        {
            if (TileNode* node = m_tileNodes.At(i).Get())
            {
                node->Update();
            }
        }
        if (m_detachedContainer)
        {
            m_tileContainer->UpdateWorld(Matrix4x4(), false);
        }
        return;
    }
    const float dt = GetFrameTime();

    // 1. Tile nodes.
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            node->Update();
        }
    }
    // 2. Intro camera.
    if (m_introCamera.Get() != nullptr && !m_introCamera->IsFinished())
    {
        m_introCamera->Update(dt);
    }
    // 3. Birds.
    UpdateBirds();
    // 4. Time of day.
    float t = 0.0f;
    if (m_postProcess != nullptr && m_postProcess->IsTimeLocked())
    {
        t = m_postProcess->GetLockedTime();
        m_dayNight->SetTime(m_dayNight->GetEndTime() * t);
        m_dayNight->Update(dt);
    }
    else
    {
        t = GetTimeOfDay();
        m_dayNight->Update(dt);
        UpdateLightPhase();
    }
    // 5. Lights, fog and clouds.
    UpdateLighting(t);
    // 6. Camera view clip.
    if (m_cameraView.Get() != nullptr && !m_cameraView->IsFinished())
    {
        m_cameraView->Update(dt);
    }
    // 7, 8, 9.
    UpdateCameraShake();
    UpdateCameraPan();
    UpdateDelayedHudValue();
    // 10. Debug lines. 11. Transforms.
    if (m_debugLines != nullptr)
    {
        m_debugLines->Update();
    }
    m_scene->UpdateTransforms();
    // 12. Particles. 13. Leaves. 14. Bounds.
    UpdateParticles(dt);
    UpdateLeaves();
    UpdateSceneBounds();
    // 15. Player-left dialog.
    m_errorDialogTimer->Tick();
    if (m_errorDialogTimer->GetTime() > 5.0f)
    {
        m_hud->HideErrorDialog();
        m_errorDialogTimer->SetTime(0.0f);
        m_errorDialogTimer->SetRunning(false);
    }
    // 16. End-turn button. 17. HUD.
    UpdateEndTurnButton();
    m_hud->UpdateHud();
}

void LevelScene::UpdateParticles(float dt)
{
    m_particles->Update(dt);
}

float LevelScene::GetTimeOfDay() const
{
    return m_dayNight.Get() != nullptr ? TimeOfDayFromClipTime(m_dayNight->GetTime()) : 0.0f;
}

void LevelScene::UpdateLighting(float timeOfDay)
{
    const PostProcessSettings* settings = m_postProcess;
    if (settings == nullptr)
    {
        return;
    }
    const GeneralValues general = ReadGeneralValues();
    Vector3 fog(1.0f, 1.0f, 1.0f);
    settings->GetFogColour(timeOfDay, fog);
    m_display->SetFogColour(fog);
    m_fogColour = fog;
    m_fogTop = general.fogTop;
    m_fogBottom = general.fogBottom;
    if (m_clouds != nullptr)
    {
        Colour cloud;
        if (settings->GetCloudColour(timeOfDay, cloud))
        {
            static_cast<EffectNode*>(m_clouds)->GetParticleSystem()->SetColour(cloud);
        }
    }

    auto apply = [timeOfDay](LightNode* light, const LightCurve* curve)
    {
        Vector3 colour;
        float intensity = 0.0f;
        if (light != nullptr && curve != nullptr && curve->Evaluate(timeOfDay, colour, intensity))
        {
            light->SetColour(colour);
            light->SetIntensity(intensity);
        }
    };
    apply(m_sunLight, settings->GetSunLight());
    apply(m_fillLight, settings->GetFillLight());
    apply(m_ambientLight, settings->GetAmbientLight());
}

void LevelScene::UpdateLightPhase()
{
    const GeneralValues general = ReadGeneralValues();
    const float e =
        static_cast<float>(static_cast<int32_t>(m_dayNight->GetTime() * kFramesPerSecond) % kFramesPerCycle);
    float fraction = 0.0f;
    const int32_t phase = ComputeLightPhase(e, general.frames, m_lightPhase, fraction);
    ApplyLightPhaseChange(m_lightPhase, phase);
    m_lightPhase = phase;
    if (phase == 1)
    {
        SwitchLightsOn(fraction);
    }
    else if (phase == 3)
    {
        SwitchLightsOff(fraction);
    }
}

void LevelScene::ApplyLightPhaseChange(int32_t oldPhase, int32_t newPhase)
{
    MusicPlayer* music = m_match != nullptr ? m_match->GetMusicPlayer() : nullptr;
    if (oldPhase == newPhase || music == nullptr)
    {
        return;
    }
    const bool nightFromStart = oldPhase == 0 && (newPhase == 1 || newPhase == 2);
    const bool dayFromStart = oldPhase == 0 && (newPhase == 3 || newPhase == 4);
    if (nightFromStart || (newPhase == 1 && (oldPhase == 3 || oldPhase == 4)))
    {
        music->SetNight();
    }
    else if (dayFromStart || (newPhase == 3 && (oldPhase == 1 || oldPhase == 2)))
    {
        music->SetDay();
    }
}

void LevelScene::SwitchLightsOn(float fraction)
{
    const float x = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    const float p = x * kHalfPi;
    SwitchHarvesterLightsOn(std::sin(p));
    SwitchCannonBarrackLightsOn(std::sin(p + 0.3926991f));
    SwitchWalkerLightsOn(std::sin(p + 0.7853982f));
}

void LevelScene::SwitchLightsOff(float fraction)
{
    const float x = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    const float p = x * kHalfPi;
    SwitchHarvesterLightsOff(std::sin(p));
    SwitchCannonBarrackLightsOff(std::sin(p + 0.3926991f));
    SwitchWalkerLightsOff(std::sin(p + 0.7853982f));
}

TileNode* LevelScene::FindStandingNode(uint32_t tile)
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr || !session->HasBoard() || tile >= session->GetBoard()->GetNumTiles() ||
        session->GetBoard()->GetTile(tile)->GetState() != kTileStanding)
    {
        return nullptr;
    }
    return GetTileNodeSlot(tile);
}

void LevelScene::SwitchKindOn(LevelSceneLightKind kind, float fraction)
{
    const Vector<uint32_t>& list = m_lightLists[kind];
    const uint32_t n = list.Size();
    if (!(fraction > 0.0f) || n == 0)
    {
        return;
    }
    uint32_t k = static_cast<uint32_t>(std::ceil(fraction * static_cast<float>(n)));
    k = k < n ? k : n;
    Vector<TileNode*> candidates;
    for (uint32_t i = 0; i < n; ++i)
    {
        TileNode* node = FindStandingNode(list.At(i));
        if (node != nullptr && !IsTileLightOn(*node, kind))
        {
            candidates.PushBack(node);
        }
    }
    if (candidates.Size() == 0)
    {
        return;
    }
    const uint32_t alreadyOn = n - candidates.Size();
    for (uint32_t i = alreadyOn; i < k && candidates.Size() > 0; ++i)
    {
        const int32_t pick = RandomIndex(m_random, candidates.Size());
        SetTileLight(*candidates.At(static_cast<uint32_t>(pick)), kind, true);
        candidates.Erase(candidates.Begin() + pick);
    }
}

void LevelScene::SwitchKindOff(LevelSceneLightKind kind, float fraction)
{
    const Vector<uint32_t>& list = m_lightLists[kind];
    const uint32_t n = list.Size();
    if (!(fraction > 0.0f) || n == 0)
    {
        return;
    }
    uint32_t k = static_cast<uint32_t>(std::ceil(fraction * static_cast<float>(n)));
    k = k < n ? k : n;
    Vector<TileNode*> candidates;
    for (uint32_t i = 0; i < n; ++i)
    {
        TileNode* node = FindStandingNode(list.At(i));
        if (node != nullptr && IsTileLightOn(*node, kind))
        {
            candidates.PushBack(node);
        }
    }
    if (candidates.Size() == 0)
    {
        return;
    }
    // Picks stay candidates: a tile drawn twice is switched off once, and later frames draw again.
    const uint32_t alreadyOff = n - candidates.Size();
    for (uint32_t i = alreadyOff; i < k; ++i)
    {
        const int32_t pick = RandomIndex(m_random, candidates.Size());
        SetTileLight(*candidates.At(static_cast<uint32_t>(pick)), kind, false);
    }
}

void LevelScene::AddLight(LevelSceneLightKind kind, uint32_t tile)
{
    Vector<uint32_t>& list = m_lightLists[kind];
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list.At(i) == tile)
        {
            return;
        }
    }
    list.PushBack(tile);
    if (m_lightPhase == 1 || m_lightPhase == 2)
    {
        if (TileNode* node = GetTileNodeSlot(tile))
        {
            SetTileLight(*node, kind, true);
        }
    }
}

void LevelScene::RemoveLight(LevelSceneLightKind kind, uint32_t tile)
{
    Vector<uint32_t>& list = m_lightLists[kind];
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list.At(i) == tile)
        {
            list.Erase(list.Begin() + i);
            return;
        }
    }
}

void LevelScene::PlayCameraShake(const char* clipName, bool loop, float strength)
{
    m_shake.Reset(new ClipPlayer(m_match != nullptr ? m_match->GetResourceScope() : nullptr,
                                 m_cameraTransform, HashedName(clipName), 1.0f, 1.0f, loop, false));
    m_shake->Start();
    m_shakeFadeTimer->SetRunning(false);
    m_shakeFadeTimer->SetTime(0.0f);
    m_shakeStrength = strength;
    ++m_shakesPlayed;
}

bool LevelScene::IsCameraShakePlaying() const
{
    return m_shake.Get() != nullptr && !m_shake->IsFinished();
}

void LevelScene::FadeOutCameraShake(float seconds)
{
    m_shakeFadeDuration = seconds;
    m_shakeFadeStart = m_shakeStrength;
    m_shakeFadeTimer->SetRunning(true);
    m_shakeFadeTimer->SetTime(0.0f);
}

void LevelScene::UpdateCameraShake()
{
    if (!IsCameraShakePlaying())
    {
        return;
    }
    m_shakeFadeTimer->Tick();
    if (m_shakeFadeTimer->IsRunning())
    {
        const float elapsed = m_shakeFadeTimer->GetTime();
        if (elapsed >= m_shakeFadeDuration)
        {
            m_shake.Reset();
            m_shakeFadeTimer->SetRunning(false);
        }
        else
        {
            m_shakeStrength = m_shakeFadeStart - elapsed * (m_shakeFadeStart / m_shakeFadeDuration);
        }
    }
    if (!IsCameraShakePlaying())
    {
        return;
    }
    m_shake->Update(GetFrameTime());
    SceneNode* shake = m_cameraTransform != nullptr
                           ? FindSceneNodeByName(m_cameraTransform, HashedName("camera_SHAKE"))
                           : nullptr;
    if (shake == nullptr)
    {
        LogMissingOnce("Model node", "camera_SHAKE");
        return;
    }
    const Vector3& t = shake->GetTranslation();
    shake->SetTranslation(Vector3(t.x * m_shakeStrength, t.y * m_shakeStrength, t.z * m_shakeStrength));
    shake->Invalidate();
}

void LevelScene::UpdateCameraPan()
{
    const float dt = GetFrameTime();
    StepPanVelocity(m_panTargetX, m_panTargetZ, ReadGeneralValues().acceleration, dt, m_panVelocityX,
                    m_panVelocityZ);
    m_panTargetX = 0.0f;
    m_panTargetZ = 0.0f;
    const Vector3& now = m_cameraTransform->GetTranslation();
    const Vector3 moved(now.x + dt * m_panVelocityX, now.y, now.z + dt * m_panVelocityZ);
    m_cameraTransform->SetTranslation(ClampCameraToBounds(moved, m_sceneBounds));
    m_cameraTransform->Invalidate();
}

void LevelScene::SetDelayedHudValue(int32_t mode, int32_t value)
{
    if (mode == 1)
    {
        m_delayedHudHold = 1;
        m_delayedHudValue = value;
        m_delayedHudTimer->SetTime(0.0f);
        m_delayedHudTimer->SetRunning(true);
    }
    else if (m_delayedHudHold == 1)
    {
        m_delayedHudValue = value;
    }
    else
    {
        m_hud->TakeDelayedHudValue(value);
    }
}

void LevelScene::CancelDelayedHudValue()
{
    m_delayedHudHold = 0;
    m_delayedHudTimer->SetRunning(false);
    m_delayedHudTimer->SetTime(0.0f);
}

void LevelScene::UpdateDelayedHudValue()
{
    if (m_delayedHudHold != 1)
    {
        return;
    }
    if (m_delayedHudTimer->GetTime() >= 2.0f)
    {
        m_delayedHudHold = 0;
        m_hud->TakeDelayedHudValue(m_delayedHudValue);
        m_delayedHudTimer->SetRunning(false);
        m_delayedHudTimer->SetTime(0.0f);
    }
    m_delayedHudTimer->Tick();
}

void LevelScene::UpdateLeaves()
{
    const float dt = GetFrameTime();
    m_leavesDelay += dt + dt;
    if (g_tileProperties == nullptr)
    {
        return;
    }
    const LeavesTiming timing{GetTileSpawnLeavesIntervalMin(), GetTileSpawnLeavesIntervalMax(),
                              GetTileMinDelayBetweenSpawningLeaves()};
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr || !session->HasBoard())
    {
        return;
    }
    const Board& board = *session->GetBoard();
    for (uint32_t i = 0; i < m_tileNodes.Size() && i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        TileNode* node = m_tileNodes.At(i).Get();
        if (node == nullptr || tile.GetState() != kTileStanding || tile.HasOwner())
        {
            continue;
        }
        for (uint32_t p = 0; p < node->GetTreeCount(); ++p)
        {
            TreeEntry& tree = *node->GetTree(p);
            if (StepLeavesPoint(tree.elapsed, tree.interval, m_leavesDelay, dt, timing, m_random))
            {
                // The leaves effect itself belongs to the world effects; the scene counts the falls.
                ++m_leavesFalls;
            }
        }
    }
}

void LevelScene::UpdateSceneBounds()
{
    Vector<Vector3> positions;
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            // Where the tile stands, not where its model's animation has taken it.
            const SceneNode* tile = node->FindTileTransform();
            positions.PushBack(tile != nullptr ? tile->GetWorldMatrix().GetTranslation() : node->GetWorldPosition());
        }
    }
    m_sceneBounds = ComputeSceneBounds(positions);
}

void LevelScene::UpdateEndTurnButton()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    bool wanted = false;
    if (session != nullptr && session->GetNumPlayers() > 0)
    {
        const Player* player = session->GetPlayer(session->GetCurrentPlayer());
        const bool steady = m_hud->IsEndTurnAllowed() && m_hud->GetSubState() == 0;
        if (player->IsLocalHuman())
        {
            wanted = m_hud->IsCurrentPlayerIdle() && steady;
        }
        else if (player->IsComputer())
        {
            wanted = m_match->GetGameMode() != kGameModeOnline && m_hud->GetComputerTurnFlag() && steady;
        }
    }
    // A change reaches the button one frame later; a steady value is refreshed every frame.
    if (wanted != m_endTurnWanted)
    {
        m_endTurnWanted = wanted;
        return;
    }
    m_hud->RefreshEndTurnButton(wanted);
}

// ---- Rendering ----

void LevelScene::SetGraphicsSettings(bool postEffects, int32_t antialiasing, int32_t shadows,
                                     int32_t lighting, int32_t particles)
{
    m_postEffectsOn = postEffects;
    m_antialiasing = antialiasing == 1 ? 2 : 0;
    m_shadowSetting = shadows;
    m_lightingSetting = lighting;
    m_particleSetting = particles;
}

void LevelScene::Render(SceneRenderer* renderer, ParticleRendererInterface* particles, RenderDevice* device)
{
    if (!m_renderEnabled || !m_setUp || renderer == nullptr || device == nullptr)
    {
        return;
    }
    BackBufferTarget& back = device->GetBackBufferTarget();
    if (m_cameraNode != nullptr)
    {
        m_cameraNode->SetAspectRatio(static_cast<float>(back.GetWidth()) /
                                     static_cast<float>(back.GetHeight()));
    }
    renderer->SetLightingMode(m_lightingSetting);
    renderer->SetShadowQuality(m_shadowSetting);
    m_display->SetMultisampleType(m_antialiasing);
    SetParticleQuality(m_particleSetting);
    // The renderer is only at hand here, so the fog the update chose is handed over now.
    FogSettings fog;
    fog.colour = m_fogColour;
    fog.texture = m_fogTexture;
    fog.falloffV = 0.0f;
    fog.rangeStart = m_fogTop;
    fog.rangeEnd = m_fogBottom;
    renderer->SetFog(fog);

    RenderTarget* sceneTarget = m_display->GetSceneTarget();
    PostEffect* post = m_display->GetPostEffect();
    if (m_postEffectsOn && sceneTarget != nullptr && post != nullptr)
    {
        float t = GetTimeOfDay();
        if (m_postProcess != nullptr && m_postProcess->IsTimeLocked())
        {
            t = m_postProcess->GetLockedTime();
        }
        RenderScene(*renderer, *sceneTarget, particles, *device);
        back.Bind(*device);
        float bloom = 0.0f;
        float threshold = 0.0f;
        float noise = 0.0f;
        Vector3 colour1(0.5f, 0.5f, 0.5f);
        Vector3 colour2(0.5f, 0.5f, 0.5f);
        if (m_postProcess != nullptr)
        {
            m_postProcess->GetBloomIntensity(t, bloom);
            m_postProcess->GetBrightPassTreshold(t, threshold);
            m_postProcess->GetNoiseIntensity(t, noise);
            m_postProcess->GetSoftLightBlendColour1(t, colour1);
            m_postProcess->GetSoftLightBlendColour2(t, colour2);
        }
        auto* texture = static_cast<RenderTargetTexture*>(sceneTarget)->GetTexture().Get<Texture>();
        post->Render(texture, bloom, threshold, noise, colour1, colour2);
    }
    else
    {
        if (m_screenQuad == nullptr)
        {
            m_screenQuad = new ScreenQuad(*device);
        }
        if (m_antialiasing != 0 && sceneTarget != nullptr)
        {
            RenderScene(*renderer, *sceneTarget, particles, *device);
            back.Bind(*device);
            auto* texture = static_cast<RenderTargetTexture*>(sceneTarget)->GetTexture().Get<Texture>();
            m_screenQuad->DrawTexture(GetCopyQuadPosition(sceneTarget->GetWidth(), sceneTarget->GetHeight()),
                                      Vector2(2.0f, 2.0f), texture, 0);
        }
        else
        {
            back.Bind(*device);
            RenderScene(*renderer, back, particles, *device);
        }
    }
    DrawOverlay(renderer, device);
}

void LevelScene::RenderScene(SceneRenderer& renderer, RenderTarget& target, ParticleRendererInterface* particles,
                             RenderDevice& device)
{
    if (m_collisionDebugDraw && m_debugLines != nullptr)
    {
        m_collisionWorld->DrawDebug(*m_debugLines);
    }
    CameraNode* camera = m_scene->GetActiveCamera();
    // The renderer outlives this scene: it holds the scene's shadow camera only while the scene draws.
    // Without one, the renderer's own shadow camera would replace the fitted view before its pass.
    if (m_shadowCamera != nullptr)
    {
        renderer.SetShadowCamera(m_shadowCamera);
    }
    OrthographicCameraData* shadow = dynamic_cast<OrthographicCameraData*>(renderer.GetShadowCamera());
    if (camera != nullptr && shadow != nullptr)
    {
        const Vector3 lo(m_sceneBounds.GetMin().x, -140.0f, m_sceneBounds.GetMin().z);
        const Vector3 hi(m_sceneBounds.GetMax().x, 50.0f, m_sceneBounds.GetMax().z);
        FitShadowCamera(*camera->GetCameraData(), &device, lo, hi, *shadow);
    }
    target.Bind(device);
    device.Clear(m_display->GetClearColour(), 3);
    m_depthTexture = m_scene->Submit(renderer);
    if (m_shadowCamera != nullptr)
    {
        renderer.SetShadowCamera(nullptr);
    }
    target.Unbind(device);
    if (particles != nullptr && camera != nullptr)
    {
        m_particles->Render(*particles, target, *camera->GetCameraData(), m_depthTexture);
    }
    m_overlay.CountRenderedFrame();
}

void LevelScene::DrawOverlay(SceneRenderer* renderer, RenderDevice* device)
{
    static_cast<void>(renderer);
    OverlayFrame frame;
    frame.device = device;
    MatchSession* session = GetMatchSession();
    if (m_match != nullptr)
    {
        frame.timeLimit = m_match->GetTimeLimit();
    }
    if (session != nullptr && session->HasDebugMenu())
    {
        m_display->DrawDebugMenu(*session);
    }
    if (session != nullptr)
    {
        frame.turnTimeLeft = session->GetTurnTimeLeft();
        frame.board = session->HasBoard() ? session->GetBoard() : nullptr;
    }
    else
    {
        frame.timeLimit = kTimeLimitUnlimited;
    }
    frame.frameSeconds = GetFrameTime();
    frame.aiTiming = m_display->GetAiTiming(frame.aiPlanningSeconds, frame.aiSearchDepth);
    frame.hudShown = m_ready;
    m_overlay.Draw(frame, *m_overlayHud);
}

Vector3 LevelScene::GetTileWorldPosition(const Tile& tile) const
{
    const uint32_t index = tile.GetIndex();
    if (index < m_tileNodes.Size() && m_tileNodes.At(index).Get() != nullptr)
    {
        return m_tileNodes.At(index)->GetWorldPosition();
    }
    const Vector3 layout = GetTileLayoutPosition(tile);
    const Vector3 origin =
        m_tileContainer != nullptr ? m_tileContainer->GetTranslation() : Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(origin.x + layout.x, origin.y + layout.y, origin.z + layout.z);
}

bool LevelScene::IsIntroCameraFinished() const
{
    return m_introCamera.Get() == nullptr || m_introCamera->IsFinished();
}

void LevelScene::FinishIntroCamera()
{
    if (m_introCamera.Get() != nullptr)
    {
        m_introCamera->SetTime(m_introCamera->GetEndTime());
        m_introCamera->Update(0.0f);
    }
    m_ready = true;
}

void LevelScene::ShowPlayerLeftNotice(uint64_t networkId)
{
    ++m_playerLeftNotices;
    m_lastPlayerLeftId = networkId;
    m_errorDialogTimer->SetTime(0.0f);
    m_errorDialogTimer->SetRunning(true);
}

void LevelScene::RefreshPlayerVisuals()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session != nullptr)
    {
        const uint32_t current = session->GetCurrentPlayer();
        const Player* player = session->IsValidPlayerIndex(current) ? session->GetPlayer(current) : nullptr;
        bool locked = session->GetBoard() == nullptr || IsMatchOver(*session) || player == nullptr ||
                      !player->IsLocalHuman();
        if (!locked)
        {
            Vector<Tile*> harvesters;
            player->CollectHarvesterTiles(*session->GetBoard(), harvesters);
            locked = !harvesters.IsEmpty();
        }
        if (locked)
        {
            session->GetBuildMenu().SetInteractive(false);
        }
        session->ClearVisualsFlag();
    }
}

void LevelScene::ToggleCameraView()
{
    MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr)
    {
        return;
    }
    const int32_t view = session->GetCameraView();
    if (view != 0 && view != 1)
    {
        return;
    }
    session->SetCameraView(view == 0 ? 1 : 0);
    if (m_cameraTransform != nullptr)
    {
        m_cameraView.Reset(new ClipPlayer(m_match->GetResourceScope(), m_cameraTransform,
                                          HashedName(view == 0 ? "camera_out" : "camera_in"), 1.0f, 1.0f,
                                          false, false));
        m_cameraView->Start();
    }
}

void LevelScene::DrawBoardText()
{
    const MatchSession* session = m_match != nullptr ? m_match->GetMatchSession() : nullptr;
    if (session == nullptr || session->GetBoard() == nullptr || GetDebugText() == nullptr)
    {
        return;
    }
    const std::string board = DescribeBoard(*session);
    const float size = 0.6f;
    const float lineHeight = GetDebugTextLineHeight(size);
    float y = 0.03f;
    size_t start = 0;
    while (start < board.size())
    {
        size_t end = board.find('\n', start);
        if (end == std::string::npos)
        {
            end = board.size();
        }
        if (end > start)
        {
            DrawDebugText(String(board.substr(start, end - start).c_str()), Colour(0.9f, 0.95f, 1.0f, 1.0f), size,
                          Vector2(0.03f, y), 0, 0, Vector2(), 0, 0);
        }
        y += lineHeight;
        start = end + 1;
    }
}
