// The level scene's frame update: tiles, particles, camera shake and pan, the delayed HUD value,
// falling leaves, the scene bounds and the end-turn button.

#include "world/LevelScene.h"
#include "world/LevelSceneGeneral.h"

#include "Core/Timer.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleScene.h"
#include "Particles/ParticleSystem.h"
#include "Render/Camera.h"
#include "Render/DebugLineHelper.h"
#include "Render/Light.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "world/CameraMaths.h"
#include "world/ClipPlayer.h"
#include "world/SceneMatchView.h"
#include "world/TileNode.h"
#include "world/Vegetation.h"
#include "world/WorldLog.h"
#include "world/WorldRecords.h"

#include <cmath>
#include <cstdio>

namespace
{
float RandomBetween(std::minstd_rand& random, float a, float b)
{
    // An empty or reversed range, or a NaN bound, gives back a without drawing from the generator;
    // the distribution itself requires a not to exceed b.
    if (!(b > a))
    {
        return a;
    }
    return std::uniform_real_distribution<float>(a, b)(random);
}
} // namespace

// Moves the velocity straight towards the target by at most acceleration * dt, so it lands on the
// target and never swings past it. From (0, 0) to target (3, 4) with acceleration 10 and dt 0.1,
// length is 5 and step is 1, which gives (0.6, 0.8).
void StepPanVelocity(float targetX, float targetZ, float acceleration, float dt, float& velocityX,
                     float& velocityZ)
{
    const float dx = targetX - velocityX;
    const float dz = targetZ - velocityZ;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A velocity already at its target has length 0, which would be divided by below.
    if (length > 0.000011920929f)
    {
        float step = acceleration * dt;
        step = step < length ? step : length;
        velocityX += dx * step / length;
        velocityZ += dz * step / length;
    }
}

// Keeps x and z one tile spacing inside the bounds and leaves the height alone. With x bounds of 0
// and 100, an x of 90 comes back as 76.7 and an x of 5 as 23.3.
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

// Grows the box around the tile centres by half a row in x and by the odd-row shift in z; the
// height gets no margin. One tile at the origin gives x from -11.65 to 11.65 and z from -13.5 to
// 13.5.
BoundingBox ComputeSceneBounds(const Vector<Vector3>& tilePositions)
{
    // Without tiles there is no first position to start the box from, so it collapses to the
    // origin.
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

// Advances one tree's timer and returns true when its leaves fall. The delay is shared by all
// trees and zeroed by whichever comes due, which spaces the falls out: with minDelay 2 and a delay
// of 3, the first due tree fires, and a second one due in the same frame finds 0 and does not.
bool StepLeavesPoint(float& elapsed, float& interval, float& sharedDelay, float dt,
                     const LeavesTiming& timing, std::minstd_rand& random)
{
    // An interval of -1 marks a tree that has not drawn one yet. The first wait starts from 0 so
    // that trees do not all hold back for the minimum: with limits 10 and 30 it lies between 0 and
    // 20, later ones between 10 and 30.
    if (interval == -1.0f)
    {
        interval = RandomBetween(random, 0.0f, timing.intervalMax - timing.intervalMin);
    }
    elapsed += dt;
    if (!(elapsed > interval))
    {
        return false;
    }
    // Must be read before the shared delay is zeroed, or no tree would ever fire.
    const bool fires = sharedDelay > timing.minDelay;
    // A point whose time is up while the delay is still short loses its turn all the same.
    sharedDelay = 0.0f;
    elapsed = 0.0f;
    interval = RandomBetween(random, timing.intervalMin, timing.intervalMax);
    return fires;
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
        // The return below skips the scene's own transform update, so a detached container has its
        // world transforms brought up to date here.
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
        // The locked time is a fraction of the clip: 0.25 puts a 100-second clip at 25 seconds. It
        // is set again every frame, so the step by dt below does not add up. The light phase is
        // not updated on this path, so the structures' lights and the music stay as they were.
        m_dayNight->SetTime(m_dayNight->GetEndTime() * t);
        m_dayNight->Update(dt);
    }
    else
    {
        t = GetTimeOfDay();
        // The clip moves on after t was read, so the lighting uses the time before this step while
        // UpdateLightPhase reads the time after it.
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
    // Runs once the tiles, shake and pan have moved their nodes. UpdateSceneBounds reads world
    // matrices and so has to follow it, which means the camera pan is clamped to the bounds of the
    // previous frame.
    m_scene->UpdateTransforms();
    // 12. Particles. 13. Leaves. 14. Bounds.
    UpdateParticles(dt);
    UpdateLeaves();
    UpdateSceneBounds();
    // 15. Player-left dialog.
    m_errorDialogTimer->Tick();
    // Zeroing the timer makes this test fail again, so the dialog is hidden once and not in every
    // later frame.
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

// Replaces any shake still playing. A fade left over from the earlier shake is stopped and zeroed
// too, otherwise it would weaken the new clip and cut it off.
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

// Remembers the strength at the moment of the call so that UpdateCameraShake can ramp down from
// there. A call during a fade starts a new one from the strength reached so far.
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
        // Tested before the division below, so a fade of 0 seconds ends the shake at once and
        // never divides by zero.
        if (elapsed >= m_shakeFadeDuration)
        {
            m_shake.Reset();
            m_shakeFadeTimer->SetRunning(false);
        }
        else
        {
            // Falls in a straight line to 0: from strength 0.8 over 2 seconds, 0.5 seconds in
            // gives 0.8 - 0.5 * 0.4 = 0.6.
            m_shakeStrength = m_shakeFadeStart - elapsed * (m_shakeFadeStart / m_shakeFadeDuration);
        }
    }
    // Asked again because the fade may just have released the clip that is used next.
    if (!IsCameraShakePlaying())
    {
        return;
    }
    // The clip goes first, so the strength scales the translation as it stands after this frame's
    // step. The scaling is done in place, so on a value not written afresh it would build up from
    // frame to frame.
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
    // A pan target lasts one frame. Whoever pans must set it again each frame; otherwise the
    // velocity eases back to 0 at the same acceleration.
    m_panTargetX = 0.0f;
    m_panTargetZ = 0.0f;
    const Vector3& now = m_cameraTransform->GetTranslation();
    const Vector3 moved(now.x + dt * m_panVelocityX, now.y, now.z + dt * m_panVelocityZ);
    m_cameraTransform->SetTranslation(m_framing.framed ? ClampToFraming(moved, m_framing)
                                                       : ClampCameraToBounds(moved, m_sceneBounds));
    m_cameraTransform->Invalidate();
}

// Mode 1 starts the two-second hold, or restarts it with a new value. During a hold the other
// modes swap the value without touching the clock; outside one they go straight to the HUD. Mode 1
// with 5, then mode 0 with 7 a second later, hands the HUD only 7 when the hold ends.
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

// Drops the held value without handing it to the HUD.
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
    // The timer is read before it ticks, so the value goes out in the frame after the one that
    // brought it to 2 seconds.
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
    // The shared delay runs at twice the frame time, so a minimum of 4 is passed after a little
    // over 2 seconds. It also grows in frames that return early below.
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
    // Node i belongs to board tile i; the loop stops at the shorter of the two lists.
    for (uint32_t i = 0; i < m_tileNodes.Size() && i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        TileNode* node = m_tileNodes.At(i).Get();
        // Trees on owned or fallen tiles are skipped with their timers standing still, so they
        // carry on from the same point if the tile qualifies again.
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
    // The list is kept between frames: its storage is not made afresh in every one.
    m_boundsPoints.Resize(0);
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (TileNode* node = m_tileNodes.At(i).Get())
        {
            // Where the tile stands, not where its model's animation has taken it.
            const SceneNode* tile = node->FindTileTransform();
            m_boundsPoints.PushBack(tile != nullptr ? tile->GetWorldMatrix().GetTranslation()
                                                    : node->GetWorldPosition());
        }
    }
    m_sceneBounds = ComputeSceneBounds(m_boundsPoints);
}

// The button is wanted only with a session that has players. A local human must be idle, a
// computer player needs a match that is not online and the HUD's computer-turn flag; both also
// need the end turn allowed and sub-state 0. For other players it stays unwanted.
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
        // Only the wish is stored here, so a value that flips every frame never reaches the
        // button.
        m_endTurnWanted = wanted;
        return;
    }
    m_hud->RefreshEndTurnButton(wanted);
}
