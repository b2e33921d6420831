// The level scene's day and night: the lighting set-up, the day-night clip's phases and the
// structures' lights switched on and off over the night.

#include "world/LevelScene.h"
#include "world/LevelSceneGeneral.h"

#include "Audio/MusicPlayer.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/Light.h"
#include "Render/PostFX.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/ShadowCamera.h"
#include "Render/Texture.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/SceneInstancing.h"
#include "world/SceneMatchView.h"
#include "world/TileNode.h"
#include "world/WorldLog.h"
#include "world/WorldMaterials.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr float kHalfPi = 1.5707964f;

bool IsTileLightOn(const TileNode& node, LevelSceneLightKind kind)
{
    switch (kind)
    {
    case kHarvesterLights:
        return node.IsHarvesterNight();
    case kCannonBarrackLights:
        return node.IsCannonBarrackNight();
    // Kinds other than the two above count as walker lights; SetTileLight splits them the same
    // way, and the two must stay in step.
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

// The count must be at least 1: for 0 the unsigned count - 1 wraps to the largest value. The
// switching methods return before this when they have no candidates.
int32_t RandomIndex(std::minstd_rand& random, uint32_t count)
{
    return static_cast<int32_t>(std::uniform_int_distribution<uint32_t>(0, count - 1)(random));
}

// The cast is unchecked, so the find function passed in has to look for nodes of type T. A missing
// light is logged and comes back as null, which UpdateLighting skips.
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

// Takes off whole cycles: with a cycle of 100, a start of 250 becomes 50, while exactly 100 stays
// 100. A cycle of 0, as read without records, leaves the time alone, since subtracting 0 would
// never end the loop.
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

// Counts in whole frames, so the result moves in steps of 1/2400 and stays below 1. A clip time of
// 25 seconds is frame 600 and gives 0.25; 100 seconds is frame 2400, which wraps to 0.
float TimeOfDayFromClipTime(float clipSeconds)
{
    const int32_t frame = static_cast<int32_t>(clipSeconds * kFramesPerSecond) % kFramesPerCycle;
    return static_cast<float>(frame) / static_cast<float>(kFramesPerCycle);
}

// Phase 1 is lights going on, 2 night, 3 lights going off and 4 day. With the frames 1000, 1200,
// 2000 and 2200, e = 1050 gives phase 1 at fraction 0.25, 1500 gives 2, 2100 gives 3 at 0.5, and
// 300 gives 4. The ends belong to the switching phases, so 1200 is still phase 1, with fraction 1,
// and the last lights get their turn.
int32_t ComputeLightPhase(float e, const LightPhaseFrames& f, int32_t current, float& fraction)
{
    fraction = 0.0f;
    if (f.onStart <= e && e <= f.onEnd)
    {
        // A window of no length counts as complete, which avoids dividing by zero.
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
    // With ordinary numbers one of the tests above has matched; only a NaN among the values gets
    // here and keeps the phase as it was.
    return current;
}

void LevelScene::SetUpLighting(const ResourceScope* scope, float startTime)
{
    // The camera and light pointers found in the former scene do not outlive it, so they are all
    // looked up again below.
    delete m_scene;
    m_scene = new Scene(HashedName("LevelScene"), GetSceneObjectFactory());
    TransformNode* root = m_scene->GetRootNode();

    const String lighting = MakeThemedName("lighting{0}", m_visualTheme);
    // Both visual scenes have to be in the tree before the lookups by name further down can find
    // the camera rig and the lights.
    InstantiateVisualScene(scope, root, lighting.Text());
    InstantiateVisualScene(scope, root, "camera_out");
    SetUpBirds();

    const GeneralValues general = ReadGeneralValues();
    m_dayNight.Reset(new ClipPlayer(scope, root, HashedName(lighting.Text()), 1.0f, 1.0f, true, false));
    m_wrappedStartTime = WrapStartTime(startTime, general.cycle);
    const float length = m_dayNight->GetEndTime();
    if (general.cycle > 0.0f)
    {
        // Stretches one pass of the clip over the whole cycle. A 100-second clip and a 400-second
        // cycle give a rate of 0.25, and a start time of 100 seconds lands at clip time 25.
        // Without a cycle there is nothing to divide by and both steps are skipped.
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
    // The camera's rest in the rig, taken before the opening flight's clip moves it.
    m_hasCameraRest = false;
    m_framing = BoardFraming();
    if (m_cameraNode != nullptr)
    {
        Matrix4x4 fromRig = m_cameraNode->GetTransformMatrix();
        SceneNode* parent = m_cameraNode->GetParent();
        // Gathers the transforms between the camera and the rig, leaving out the rig's own, so the
        // result is the camera's place relative to the rig however far that has panned.
        while (parent != nullptr && parent != m_cameraTransform)
        {
            fromRig = Matrix4x4::Multiply(fromRig, parent->GetTransformMatrix());
            parent = parent->GetParent();
        }
        m_cameraFromRig = fromRig;
        // The walk ends at null when the camera does not hang under the rig; the matrix is then
        // not relative to it and is marked as no rest.
        m_hasCameraRest = parent == m_cameraTransform;
    }
    SceneNode* shadowCamera = FindOrthographicCameraByName(root, HashedName("ShadowCamera"));
    // The shadow camera may be of either kind; the orthographic one is preferred, and with neither
    // the shadow camera data stays null.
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
        // When the settings give no cloud colour for this time, the clouds keep the one they had.
        if (settings->GetCloudColour(timeOfDay, cloud))
        {
            static_cast<EffectNode*>(m_clouds)->GetParticleSystem()->SetColour(cloud);
        }
    }

    auto apply = [timeOfDay](LightNode* light, const LightCurve* curve)
    {
        Vector3 colour;
        float intensity = 0.0f;
        // A missing light or curve, or a curve that gives no value, leaves the light's colour and
        // intensity unchanged.
        if (light != nullptr && curve != nullptr && curve->Evaluate(timeOfDay, colour, intensity))
        {
            light->SetColour(colour);
            light->SetIntensity(intensity);
        }
    };
    apply(m_sunLight, settings->GetSunLight());
    apply(m_fillLight, settings->GetFillLight());
    apply(m_ambientLight, settings->GetAmbientLight());
    // The tops glow by night so owners and layers read while the land around them goes dark; the
    // layer materials are shared, so only a change of step touches them.
    float glow = 0.0f;
    settings->GetTileGlow(timeOfDay, glow);
    const int32_t step = GetTileGlowStep(glow);
    if (step != m_tileGlowStep)
    {
        SetTileLayerGlow(GetResourceScope(), m_visualTheme, step);
        m_tileGlowStep = step;
    }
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
    // Only the two switching phases touch the lights; through 2 and 4 they stay as the switching
    // left them.
    if (phase == 1)
    {
        SwitchLightsOn(fraction);
    }
    else if (phase == 3)
    {
        SwitchLightsOff(fraction);
    }
}

// Changes the music as a switching phase begins: 4 to 1 sets night, 2 to 3 sets day. The steps
// from 1 to 2 and from 3 to 4 change nothing, as the music was already set.
void LevelScene::ApplyLightPhaseChange(int32_t oldPhase, int32_t newPhase)
{
    MusicPlayer* music = m_match != nullptr ? m_match->GetMusicPlayer() : nullptr;
    if (oldPhase == newPhase || music == nullptr)
    {
        return;
    }
    // The phase calculation yields 1 to 4, so an old phase of 0 means none was worked out before;
    // the music is then set even when the scene starts in the middle of the night or day.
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

// Turns the progress into a share of lights for each kind along a sine, shifted by an eighth and a
// quarter of pi so that walkers lead and harvesters come last. At fraction 0 the shares are 0,
// 0.38 and 0.71; at 0.5 they are 0.71, 0.92 and 1. The shifted curves sink again after their peak,
// but a smaller share never undoes a switch.
void LevelScene::SwitchLightsOn(float fraction)
{
    const float x = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    const float p = x * kHalfPi;
    SwitchHarvesterLightsOn(std::sin(p));
    SwitchCannonBarrackLightsOn(std::sin(p + 0.3926991f));
    SwitchWalkerLightsOn(std::sin(p + 0.7853982f));
}

// Uses the same curves as SwitchLightsOn, so walkers also lead in going dark and harvesters follow
// last.
void LevelScene::SwitchLightsOff(float fraction)
{
    const float x = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    const float p = x * kHalfPi;
    SwitchHarvesterLightsOff(std::sin(p));
    SwitchCannonBarrackLightsOff(std::sin(p + 0.3926991f));
    SwitchWalkerLightsOff(std::sin(p + 0.7853982f));
}

// Null covers a missing session or board, an index off the board and a tile that is not standing;
// the node slot can be empty as well, so callers must test the result.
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

// Fills candidates with the standing tiles whose light is in the given state and returns how many
// of the whole list should have been switched by now. Rounding up means even a tiny share asks for
// one: 10 tiles at 0.25 give 3.
uint32_t LevelScene::CollectSwitchCandidates(LevelSceneLightKind kind, float fraction, bool lightOn,
                                             Vector<TileNode*>& candidates)
{
    const Vector<uint32_t>& list = m_lightLists[kind];
    const uint32_t n = list.Size();
    if (!(fraction > 0.0f) || n == 0)
    {
        return 0;
    }
    const uint32_t k = static_cast<uint32_t>(std::ceil(fraction * static_cast<float>(n)));
    for (uint32_t i = 0; i < n; ++i)
    {
        TileNode* node = FindStandingNode(list.At(i));
        if (node != nullptr && IsTileLightOn(*node, kind) == lightOn)
        {
            candidates.PushBack(node);
        }
    }
    return k < n ? k : n;
}

void LevelScene::SwitchKindOn(LevelSceneLightKind kind, float fraction)
{
    Vector<TileNode*> candidates;
    const uint32_t k = CollectSwitchCandidates(kind, fraction, false, candidates);
    if (candidates.Size() == 0)
    {
        return;
    }
    // What is not a candidate counts as done, including listed tiles without a standing node. With
    // 10 listed, 6 candidates and k = 7, the count starts at 4 and three more are lit. When k is
    // no higher than that count, nothing happens.
    const uint32_t alreadyOn = m_lightLists[kind].Size() - candidates.Size();
    for (uint32_t i = alreadyOn; i < k && candidates.Size() > 0; ++i)
    {
        const int32_t pick = RandomIndex(m_random, candidates.Size());
        SetTileLight(*candidates.At(static_cast<uint32_t>(pick)), kind, true);
        // A lit tile leaves the candidates, so each pass lights a different one.
        candidates.Erase(candidates.Begin() + pick);
    }
}

void LevelScene::SwitchKindOff(LevelSceneLightKind kind, float fraction)
{
    Vector<TileNode*> candidates;
    const uint32_t k = CollectSwitchCandidates(kind, fraction, true, candidates);
    // Also keeps the random draw below from being asked to pick out of nothing.
    if (candidates.Size() == 0)
    {
        return;
    }
    // Picks stay candidates: a tile drawn twice is switched off once, and later frames draw again.
    const uint32_t alreadyOff = m_lightLists[kind].Size() - candidates.Size();
    // With 10 listed, 5 still lit and k = 7, two draws are made; if both hit the same tile, one
    // light goes out now and the next frame's count makes up for it.
    for (uint32_t i = alreadyOff; i < k; ++i)
    {
        const int32_t pick = RandomIndex(m_random, candidates.Size());
        SetTileLight(*candidates.At(static_cast<uint32_t>(pick)), kind, false);
    }
}

// A tile is listed once per kind, which keeps the shares right, and adding it again does nothing.
// During phases 1 and 2 the new light goes on at once, since phase 2 has no switching that would
// reach it; in the other phases its state is left alone.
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

// Takes the tile off the list but does not change its light. One match is enough because AddLight
// keeps duplicates out, and returning straight after the erase avoids going on with shifted
// indices.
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
