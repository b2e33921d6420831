#pragma once
// The 3-D presentation of a running match: the board's tile nodes in the shared scene, the lighting
// scene with its day-night clip, the camera rig, and the frame's update and drawing.
//
// Grid axes: the board's columns run along x (23.3 apart, odd columns 13.5 further along -z) and
// its rows along -z (27 apart); a grid slot is the board's tile index.

#include "Core/BoundingBox.h"
#include "Core/Colour.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector2.h"
#include "Core/Vector3.h"
#include "world/Birds.h"
#include "world/BoardFraming.h"
#include "world/BoardVisuals.h"
#include "world/CameraShake.h"
#include "world/ClipPlayer.h"
#include "world/LevelSceneHost.h"
#include "world/LevelSceneHud.h"
#include "world/LevelSceneOverlay.h"
#include "world/LevelSceneServices.h"
#include "world/SelectionVisuals.h"

#include <cstdint>
#include <memory>
#include <random>

class AmbientLightNode;
class CameraData;
class CameraNode;
class CollisionWorld;
class DebugLineHelper;
class MatchSession;
class MeshInstanceNode;
class DirectionalLightNode;
class GameSettings;
class ParticleRendererInterface;
class ParticleScene;
class PostProcessSettings;
class RenderDevice;
class RenderTarget;
class ResourceScope;
class Scene;
class SceneNode;
class SceneRenderer;
class ScreenQuad;
class TileNode;
class SceneMatchView;
class Tile;
class Timer;
class TransformNode;
class UiSystem;
class Vegetation;

// The debug override 0 keeps the level's theme; 1 to 3 force themes 0 to 2.
int32_t ResolveVisualTheme(int32_t debugOverride, int32_t levelTheme);
// The name with "{0}" replaced by the theme's suffix.
String MakeThemedName(const char* pattern, int32_t theme);

// Day-night arithmetic: the clip is measured at 24 frames a second, 2400 frames a cycle.
// The start time less whole cycles while it exceeds one (a time equal to a cycle stays).
float WrapStartTime(float startTime, float cycleSeconds);
// (int(clip time x 24) mod 2400) / 2400.
float TimeOfDayFromClipTime(float clipSeconds);

// Light phases: 0 not known, 1 switching on, 2 on, 3 switching off, 4 off.
struct LightPhaseFrames
{
    float onStart;
    float onEnd;
    float offStart;
    float offEnd;
};
// The phase for frame e of the cycle, and the switching fraction (0 outside phases 1 and 3);
// keeps the current phase where no rule applies.
int32_t ComputeLightPhase(float frame, const LightPhaseFrames& frames, int32_t current, float& fraction);

// One step of the camera pan towards the target velocity, limited by acceleration x dt.
void StepPanVelocity(float targetX, float targetZ, float acceleration, float dt, float& velocityX,
                     float& velocityZ);
// The position kept a tile's width inside the bounds; on a narrow board the lower bound wins.
Vector3 ClampCameraToBounds(const Vector3& position, const BoundingBox& bounds);
// The box of the tile positions, grown by half a tile on x and z; the zero box without tiles.
BoundingBox ComputeSceneBounds(const Vector<Vector3>& tilePositions);

// Where the copy of a w x h scene target starts in normalised device coordinates: half a texel
// left and up, so texel centres land on pixel centres.
Vector2 GetCopyQuadPosition(uint32_t width, uint32_t height);

// One leaves spawn point's clock: the shared delay grows by twice the frame time per frame (once in
// BeginLeavesFrame); a point whose time is up fires only when the delay has passed the minimum.
struct LeavesTiming
{
    float intervalMin;
    float intervalMax;
    float minDelay;
};
// True when the point fires its leaves effect this frame.
bool StepLeavesPoint(float& elapsed, float& interval, float& sharedDelay, float dt,
                     const LeavesTiming& timing, std::minstd_rand& random);

enum LevelSceneLightKind : uint32_t
{
    kHarvesterLights = 0,
    kCannonBarrackLights = 1,
    kWalkerLights = 2,
};

class LevelScene : public LevelSceneServices, public CameraShake, public BoardVisuals
{
public:
    LevelScene(SceneMatchView* match, UiSystem* ui);
    ~LevelScene() override;
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    void SetUpScene(int32_t visualTheme, float dayNightCycleOffset, const GameSettings* settings);
    void Update();
    // Draws nothing while rendering is disabled; without a particle renderer the particles are left
    // out.
    void Render(SceneRenderer* renderer, ParticleRendererInterface* particles, RenderDevice* device);
    // After the world: turn timer, frame rate, debug lines of text, HUD movie, notifications.
    void DrawOverlay(SceneRenderer* renderer, RenderDevice* device);

    // The services above the world; the null forms until the owner of the match sets them.
    void SetHudHooks(LevelSceneHudHooks* hud) { m_hud = hud != nullptr ? hud : &m_nullHud; }
    void SetDisplay(LevelSceneDisplay* display) { m_display = display != nullptr ? display : &m_nullDisplay; }
    void SetOverlayHud(LevelSceneHud* hud) { m_overlayHud = hud != nullptr ? hud : &NullLevelSceneHud::Instance(); }

    static HashedName MakeTileLocationName(uint32_t row, uint32_t column);
    // In the tile container's space: (row, column) are the grid's outer and inner coordinates.
    static Vector3 GetTileLayoutPosition(uint32_t row, uint32_t column);
    static Vector3 GetTileLayoutPosition(const Tile& tile);

    Scene* GetScene() const override { return m_scene; }
    SharedPtr<ParticleScene> GetParticleScene() const override { return m_particles; }
    const ResourceScope* GetResourceScope() const override;
    CollisionWorld* GetCollisionWorld() const override { return m_collisionWorld; }
    Vegetation* GetVegetation() const override { return m_vegetation; }
    MatchSession* GetMatchSession() const override;
    float GetFrameSeconds() const override { return GetFrameTime(); }
    SceneNode* GetLevelMapNode() const { return m_levelMap; }
    SceneNode* GetCameraTransformNode() const { return m_cameraTransform; }
    CameraNode* GetCameraNode() const { return m_cameraNode; }
    // The cloud effect's node; none in a theme without one.
    SceneNode* GetCloudDeck() const { return m_clouds; }
    PostProcessSettings* GetPostProcessSettings() const { return m_postProcess; }
    // Set-up finds the record in the level's package; a level without one draws without curves.
    void SetPostProcessSettings(PostProcessSettings* settings) { m_postProcess = settings; }
    ClipPlayer* GetDayNightClip() const { return m_dayNight.Get(); }
    ClipPlayer* GetCameraViewClip() const { return m_cameraView.Get(); }
    float GetWrappedStartTime() const { return m_wrappedStartTime; }
    const BoundingBox& GetSceneBounds() const { return m_sceneBounds; }

    // Time of day in [0, 1) from the day-night clip; 0 without one.
    float GetTimeOfDay() const;
    void UpdateLighting(float timeOfDay);
    void UpdateLightPhase();
    int32_t GetLightPhase() const { return m_lightPhase; }
    void SwitchLightsOn(float fraction);
    void SwitchLightsOff(float fraction);
    void SwitchHarvesterLightsOn(float fraction) { SwitchKindOn(kHarvesterLights, fraction); }
    void SwitchCannonBarrackLightsOn(float fraction) { SwitchKindOn(kCannonBarrackLights, fraction); }
    void SwitchWalkerLightsOn(float fraction) { SwitchKindOn(kWalkerLights, fraction); }
    void SwitchHarvesterLightsOff(float fraction) { SwitchKindOff(kHarvesterLights, fraction); }
    void SwitchCannonBarrackLightsOff(float fraction) { SwitchKindOff(kCannonBarrackLights, fraction); }
    void SwitchWalkerLightsOff(float fraction) { SwitchKindOff(kWalkerLights, fraction); }
    void AddHarvesterLight(uint32_t tile) override { AddLight(kHarvesterLights, tile); }
    void AddCannonBarrackLight(uint32_t tile) override { AddLight(kCannonBarrackLights, tile); }
    void AddWalkerLight(uint32_t tile) override { AddLight(kWalkerLights, tile); }
    void RemoveHarvesterLight(uint32_t tile) override { RemoveLight(kHarvesterLights, tile); }
    void RemoveCannonBarrackLight(uint32_t tile) override { RemoveLight(kCannonBarrackLights, tile); }
    void RemoveWalkerLight(uint32_t tile) override { RemoveLight(kWalkerLights, tile); }
    const Vector<uint32_t>& GetLightList(LevelSceneLightKind kind) const { return m_lightLists[kind]; }

    void UpdateCameraShake();
    void UpdateCameraPan();
    void SetCameraPanVelocity(float x, float z)
    {
        m_panTargetX = x;
        m_panTargetZ = z;
    }
    uint32_t GetCameraControlMask() const { return 3; }
    float GetShakeStrength() const { return m_shakeStrength; }

    // Mode 1 starts (or continues) a 2 s hold keeping the value; mode 0 outside a hold passes the
    // value on at once, inside one only keeps it.
    void SetDelayedHudValue(int32_t mode, int32_t value);
    void CancelDelayedHudValue();
    void UpdateDelayedHudValue();
    bool IsDelayedHudHeld() const { return m_delayedHudHold != 0; }
    void UpdateLeaves();
    void UpdateSceneBounds();
    bool IsEndTurnWanted() const { return m_endTurnWanted; }
    // Leaves falls so far (the trees of neutral tiles whose time came with the delay passed).
    uint32_t GetLeavesFalls() const { return m_leavesFalls; }

    void SetRenderEnabled(bool enabled) { m_renderEnabled = enabled; }
    bool IsRenderEnabled() const { return m_renderEnabled; }
    bool GetFrameCounting() const { return m_overlay.GetFrameCounting(); }
    void SetFrameCounting(bool on) { m_overlay.SetFrameCounting(on); }
    void ResetFrameCount() { m_overlay.ResetFrameCount(); }
    uint32_t GetRenderedFrameCount() const { return m_overlay.GetRenderedFrameCount(); }
    void SetAiFrameCounting(bool on) { m_overlay.SetAiFrameCounting(on); }
    void ResetAiFrameCount() { m_overlay.ResetAiFrameCount(); }
    uint32_t GetAiFrameCount() const { return m_overlay.GetAiFrameCount(); }
    bool GetShowRemainingTiles() const { return m_overlay.GetShowRemainingTiles(); }
    void SetShowRemainingTiles(bool on) { m_overlay.SetShowRemainingTiles(on); }
    LevelSceneOverlay& GetOverlay() { return m_overlay; }
    bool GetCollisionDebugDraw() const { return m_collisionDebugDraw; }
    void SetCollisionDebugDraw(bool on) { m_collisionDebugDraw = on; }
    DebugLineHelper* GetDebugLineHelper() const { return m_debugLines.get(); }
    bool ArePostEffectsOn() const { return m_postEffectsOn; }
    int32_t GetAntialiasingValue() const { return m_antialiasing; }
    // The user's settings as set-up reads them (the tests and the settings screen set them again).
    void SetGraphicsSettings(bool postEffects, int32_t antialiasing, int32_t shadows, int32_t lighting,
                             int32_t particles);

    // The tile node's position; a tile without a node lies at its place below the tile container.
    Vector3 GetTileWorldPosition(const Tile& tile) const;

    // With no camera clip loaded the intro flight is over at once.
    bool IsIntroCameraFinished() const;
    void FinishIntroCamera();
    bool IsReady() const { return m_ready; }

    void ShowPlayerLeftNotice(uint64_t networkId);
    uint32_t GetPlayerLeftNotices() const { return m_playerLeftNotices; }
    uint64_t GetLastPlayerLeftId() const { return m_lastPlayerLeftId; }

    // Clears the session's visuals flag and the build menu's interactive flag.
    void RefreshPlayerVisuals() override;
    void ToggleCameraView();

    // Tile nodes, made for every tile of the board that is not collapsed the first time one is asked
    // for. Null for a tile without a node (off the board, collapsed, or removed).
    TileNode* GetTileNodeSlot(uint32_t tileIndex);
    bool HasTileNode(uint32_t tileIndex);
    SceneNode* GetTileContainerNode() const { return m_tileContainer; }
    void RemoveTile(uint32_t tileIndex) override;

    // The rig's translation: the point on the sea the camera looks over (a position of its own
    // before set-up finds the rig).
    Vector3 GetCameraPosition() const;
    void SetCameraPosition(const Vector3& position);
    // The forward axis of the camera; a fixed downward view until the camera rig exists.
    Vector3 GetCameraDirection() const;
    // Where the rig stands to show the position: the position's ground point along the view
    // direction, at the rig's current height.
    Vector3 GetCameraViewPoint(const Vector3& position) const;
    // The tile node a turn change shows for the player: the one nearest the middle of the player's
    // largest region; none for a player without tiles.
    SharedPtr<TileNode> FindPlayerFocusTileNode(int32_t player);
    SharedPtr<TileNode> FindNearestTileNode(const Vector<Tile*>& tiles, const Vector3& centre);
    // The tiles' box as the scene bounds are built; the zero box without tile nodes.
    BoundingBox GetTileBounds(const Vector<Tile*>& tiles);
    // The greatest height of the tile nodes' "TN_Tile"; 0 without tile nodes.
    float GetHighestTileHeight();
    // Replaces a running shake; a shake whose clip is not loaded ends at once.
    void PlayCameraShake(const char* clipName, bool loop, float strength) override;
    bool IsCameraShakePlaying() const override;
    void FadeOutCameraShake(float seconds) override;
    uint32_t GetCameraShakesPlayed() const { return m_shakesPlayed; }

    // Birds along the routes of "bird_locators" below the scene's root.
    void SetUpBirds();
    void UpdateBirds();
    // The bird parts under the pointer (pixels of a back buffer of that size) burst.
    void PickBird(float x, float y, uint32_t width, uint32_t height);
    // The bird parts the node's box touches burst.
    void HitBirds(SceneNode* node);
    bool AreBirdModifiersHeld() const { return m_hud->AreBirdModifiersHeld(); }
    BirdFlock& GetBirds() { return m_birds; }

    // Player indices 0 to 4.
    // The move arrow all players share; null without the game's arrow geometry.
    MeshInstanceNode* GetArrowModelNode() const { return m_arrowModel; }
    const ArrowResources& GetArrowResources() const { return m_arrow; }
    PlayerSelectionVisual& GetPlayerSelectionVisual(uint32_t player)
    {
        return m_selection[player < 5 ? player : 4];
    }
    SelectionMarker& GetSelectionMarker(uint32_t player) override { return GetPlayerSelectionVisual(player); }
    // The build menu takes input exactly while the current player sits at this machine; then its
    // availability is recomputed and the HUD's action frame redrawn.
    void RefreshActionMenu() override;
    // The program's notification queue: a message is showing or waiting.
    static bool IsNotificationActive() { return GetNotificationQueue().IsActive(); }
    static void QueueNotification(const WideString& text) { GetNotificationQueue().Queue(text); }
    // Range displays of an action's targets from the source tile (modes 1 to 7).
    void ShowActionTargets(uint32_t sourceTile, int32_t mode, int32_t player) override;
    // Every tile of the session's action targets and out-of-range list back to the build menu's
    // highlight.
    void RefreshTargetHighlights() override;
    // Every tile of the session's out-of-range list shows "out_of_range".
    void RefreshOutOfRangeTiles();

    // User settings as the settings screen reads and writes them.
    bool GetAntialiasing() const { return m_antialiasing == 2; }
    void SetAntialiasing(int32_t setting) { m_antialiasing = setting == 1 ? 2 : 0; }
    int32_t GetShadowSetting() const { return m_shadowSetting; }
    void SetShadowSetting(int32_t setting) { m_shadowSetting = setting; }
    int32_t GetParticleSetting() const { return m_particleSetting; }
    void SetParticleSetting(int32_t setting) { m_particleSetting = setting; }
    int32_t GetLightingSetting() const { return m_lightingSetting; }
    void SetLightingSetting(int32_t setting) { m_lightingSetting = setting; }
    bool IsPostEffectsEnabled() const { return m_postEffectsOn; }
    void SetPostEffects(int32_t setting) { m_postEffectsOn = setting == 1; }

    int32_t GetVisualTheme() const override { return m_visualTheme; }
    float GetDayNightCycleOffset() const { return m_dayNightCycleOffset; }
    // The board as text (the headless runner's board) with the debug text, while the game has no scene renderer.
    void DrawBoardText();
    // The match's nodes go before its controller does.
    void DeleteSceneNodes() {}
    void SetCameraAspect(float aspect);
    float GetCameraAspect() const { return m_cameraAspect; }
    // The lens and the rig's place and limits that show the whole board between the HUD's parts at
    // an aspect; made at set-up from the board's outline and again when the aspect changes. The rig
    // keeps within its limits whoever moves it (pan, focus, glides).
    void FrameBoard(float aspect);
    const BoardFraming& GetBoardFraming() const { return m_framing; }
    // Every standing tile's top corners (raised for what stands on it) and foot corners.
    Vector<Vector3> GetBoardOutline();
    UiSystem* GetUiSystem() const { return m_ui; }
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    float GetFrameTime() const;
    void SetUpLighting(const ResourceScope* scope, float startTime);
    void BuildTileGrid();
    void RenderScene(SceneRenderer& renderer, RenderTarget& target, ParticleRendererInterface* particles,
                     RenderDevice& device);
    void ApplyLightPhaseChange(int32_t oldPhase, int32_t newPhase);
    // The standing tiles of the kind whose light is in the given state; answers how many of the
    // kind the fraction asks for.
    uint32_t CollectSwitchCandidates(LevelSceneLightKind kind, float fraction, bool lightOn,
                                     Vector<TileNode*>& candidates);
    void SwitchKindOn(LevelSceneLightKind kind, float fraction);
    void SwitchKindOff(LevelSceneLightKind kind, float fraction);
    void AddLight(LevelSceneLightKind kind, uint32_t tile);
    void RemoveLight(LevelSceneLightKind kind, uint32_t tile);
    TileNode* FindStandingNode(uint32_t tile);
    void UpdateEndTurnButton();
    void UpdateParticles(float dt);

    SceneMatchView* m_match;
    UiSystem* m_ui;
    LevelSceneHudHooks m_nullHud;
    LevelSceneDisplay m_nullDisplay;
    LevelSceneHudHooks* m_hud = &m_nullHud;
    LevelSceneDisplay* m_display = &m_nullDisplay;
    LevelSceneHud* m_overlayHud = &NullLevelSceneHud::Instance();
    LevelSceneOverlay m_overlay;
    std::unique_ptr<DebugLineHelper> m_debugLines;
    bool m_collisionDebugDraw = false;

    ScreenQuad* m_screenQuad = nullptr;
    bool m_postEffectsOn = false;
    int32_t m_particleSetting = 0;
    int32_t m_shadowSetting = 0;
    int32_t m_lightingSetting = 0;
    int32_t m_antialiasing = 0;
    Scene* m_scene = nullptr;
    SceneNode* m_levelMap = nullptr;
    SceneNode* m_cameraTransform = nullptr;
    CameraNode* m_cameraNode = nullptr;
    CameraData* m_shadowCamera = nullptr;
    AmbientLightNode* m_ambientLight = nullptr;
    DirectionalLightNode* m_sunLight = nullptr;
    DirectionalLightNode* m_fillLight = nullptr;
    ClipPlayerPtr m_dayNight;
    ClipPlayerPtr m_cameraView;
    ClipPlayerPtr m_introCamera;
    float m_wrappedStartTime = 0.0f;
    PostProcessSettings* m_postProcess = nullptr;
    Vegetation* m_vegetation = nullptr;
    BoundingBox m_sceneBounds;
    Vector<Vector3> m_boundsPoints;
    Vector<uint32_t> m_lightLists[3];
    int32_t m_lightPhase = 0;
    Timer* m_shakeFadeTimer = nullptr;
    float m_shakeFadeStart = 0.0f;
    float m_shakeFadeDuration = 0.0f;
    float m_panTargetX = 0.0f;
    float m_panTargetZ = 0.0f;
    float m_panVelocityX = 0.0f;
    float m_panVelocityZ = 0.0f;
    int32_t m_delayedHudHold = 0;
    Timer* m_delayedHudTimer = nullptr;
    int32_t m_delayedHudValue = 0;
    Timer* m_errorDialogTimer = nullptr;
    float m_leavesDelay = 0.0f;
    uint32_t m_leavesFalls = 0;
    std::unique_ptr<TransformNode> m_detachedContainer;
    bool m_renderEnabled = true;
    bool m_endTurnWanted = false;
    bool m_setUp = false;
    SharedPtr<ParticleScene> m_particles;
    // The pick shapes of the tiles; the scene keeps the match's collision world.
    CollisionWorld* m_collisionWorld = nullptr;
    SceneNode* m_clouds = nullptr;
    Vector3 m_fogColour = Vector3(1.0f, 1.0f, 1.0f);
    float m_fogTop = 0.0f;
    float m_fogBottom = 0.0f;
    ResourceHandle m_fogTexture;
    ResourceHandle m_depthTexture;
    // Presentation randomness of its own, so the shared stream the match draws from is untouched.
    std::minstd_rand m_random{1};
    int32_t m_visualTheme = 0;
    // The tile tops' glow step last set on the layer materials; -1 until the first frame sets one.
    int32_t m_tileGlowStep = -1;
    float m_dayNightCycleOffset = 0.0f;
    bool m_ready = false;
    uint32_t m_playerLeftNotices = 0;
    uint64_t m_lastPlayerLeftId = 0;
    uint32_t m_updates = 0;
    Vector<SharedPtr<TileNode>> m_tileNodes;
    bool m_tileNodesMade = false;
    SceneNode* m_tileContainer = nullptr;
    Vector3 m_cameraPosition = Vector3(0.0f, 40.0f, -30.0f);
    ClipPlayerPtr m_shake;
    float m_shakeStrength = 1.0f;
    uint32_t m_shakesPlayed = 0;
    PlayerSelectionVisual m_selection[5];
    ArrowResources m_arrow;
    MeshInstanceNode* m_arrowModel = nullptr;
    BirdFlock m_birds;
    float m_cameraAspect = 16.0f / 9.0f;
    // The camera's place in the rig's space as the rig was made, before any clip moves it.
    Matrix4x4 m_cameraFromRig;
    bool m_hasCameraRest = false;
    BoardFraming m_framing;
};
