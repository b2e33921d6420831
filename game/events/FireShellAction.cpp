/*
 * Plays one cannon shot as a set of small state machines stepped once per frame. Begin checks the
 * rules, works out the turret angle and picks clip and sounds; Update then drives turret, barrel,
 * shell flight and impact. The turret reaching its goal starts the phase timer, and the barrel,
 * the firing moment and the turret's return are read from that one timer. The impact posts a
 * damage child, and the action's effect ends only when that child is finished and the turret is
 * home.
 */
#include "events/FireShellAction.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "Core/Format.h"
#include "Core/HashedName.h"
#include "Core/MathsFunctions.h"
#include "Core/Quaternion.h"
#include "Input/GameInput.h"
#include "events/ActionCommands.h"
#include "events/ActionContext.h"
#include "ui/CameraControl.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/Eliminations.h"
#include "events/MatchContext.h"
#include "model/ActionTargets.h"
#include "model/CannonProperties.h"
#include "model/FactionNames.h"
#include "model/GeneralProperties.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/ShellVisual.h"
#include "world/TileNode.h"

#include <cmath>

namespace
{
constexpr float kDegreesToRadians = kTwoPi / 360.0f;
constexpr float kRadiansToDegrees = 360.0f / kTwoPi;
// The tile clip kind of a shell's impact on the target.
constexpr int32_t kDropImpactClip = 22;

float FrameTime(float frame)
{
    // Turns a clip frame into seconds: frame 15 at 30 frames per second is 0.5. A rate of zero or
    // less gives 0, so the waits built on it end at once instead of dividing by zero.
    const float fps = GetGeneralAnimationFps();
    return fps > 0.0f ? frame / fps : 0.0f;
}

uint32_t Decrease(uint32_t count, uint32_t by)
{
    // The counts are unsigned, so the result stops at 0: taking 3 from 2 gives 0 rather than
    // wrapping round to a huge number.
    return count > by ? count - by : 0;
}

int32_t OwnerFaction(const GameAction& action, const Tile& tile)
{
    // A tile without an owner, or with an owner id that finds no player, counts as neutral.
    const Player* owner = tile.HasOwner() ? PlayerOf(action, tile.GetOwner()) : nullptr;
    return owner != nullptr ? ClampFactionIndex(owner->GetFaction()) : kFactionNeutral;
}
} // namespace

String GetCannonFireClipName(int32_t faction, const char* building, bool withBarrack, float degrees)
{
    String name = GetFactionName(faction);
    name.Append("_");
    name.Append(building);
    name.Append("_fire_anim");
    int32_t from = 0, to = 0;
    if (faction == kFactionPirates)
    {
        // The front sector wraps through 0, hence the "or". An angle of 350 or 10 gives 20 to -20,
        // 90 gives -20 to -160, 180 gives 160 to 200 and 270 gives 20 to 160.
        if (degrees <= 20.0f || degrees > 340.0f)
        {
            from = 20, to = -20;
        }
        else if (degrees <= 160.0f)
        {
            from = -20, to = -160;
        }
        else if (degrees <= 200.0f)
        {
            from = 160, to = 200;
        }
        else
        {
            from = 20, to = 160;
        }
    }
    else if (faction == kFactionKangaroo && withBarrack)
    {
        // Upper bounds belong to their sector: 60 is still the front and 180 still the second
        // sector, while exactly 300 falls into the last one.
        if (degrees <= 60.0f || degrees > 300.0f)
        {
            from = -60, to = 60;
        }
        else if (degrees <= 180.0f)
        {
            from = -60, to = -180;
        }
        else
        {
            from = 60, to = 180;
        }
    }
    else
    {
        // Other factions, and a Kangaroo building without a barrack, have one clip for all angles,
        // so the name gets no suffix.
        return name;
    }
    Format suffix("_{0}_{1}");
    name.Append(suffix.Arg(from).Arg(to).Text());
    return name;
}

float ComputeTurretAngle(float directionX, float directionZ)
{
    const float length = std::sqrt(directionX * directionX + directionZ * directionZ);
    // Cannon and target at the same spot give no direction; 0 avoids a division by zero.
    if (length <= 0.0f)
    {
        return 0.0f;
    }
    float x = -directionX / length;
    // Rounding can push the quotient just past 1, where acos would answer NaN and the turret would
    // never reach its goal.
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    float degrees = std::acos(x) * kRadiansToDegrees;
    // acos covers only 0 to 180 degrees, so the sign of z picks the half. Direction (0, 1) gives
    // 90, while (0, -1) also gives 90 at first and becomes 270.
    if (directionZ / length < 0.0f)
    {
        degrees = 360.0f - degrees;
    }
    return degrees * kDegreesToRadians;
}

FireShellAction::FireShellAction(FireShellCommand& event) : GameAction(true), m_event(event) {}

FireShellAction::~FireShellAction() = default;

bool FireShellAction::IsAllowed(const MatchSession& session) const
{
    const Tile* source = TileOf(*this, m_event.GetSourceTileId());
    const Tile* target = TileOf(*this, m_event.GetTargetTileId());
    // The null tests come first because the source is dereferenced further down this condition.
    // The negative id is refused before the cast, which would turn it into a large unsigned
    // number.
    if (source == nullptr || target == nullptr || m_event.GetPlayerId() < 0 ||
        static_cast<uint32_t>(m_event.GetPlayerId()) != session.GetCurrentPlayer() ||
        !CanPerformAction(session, *source, kActionShoot))
    {
        return false;
    }
    // The set of tiles in cannon range is built for this one question and owned here; no set at
    // all refuses the shot.
    OwnedPtr<ActionTargetSet> targets(GetActionTargets(session, *source, kRangeCannon));
    return targets.Get() != nullptr && targets.Get()->Contains(target->GetIndex());
}

void FireShellAction::Begin()
{
    // A child skips the lock, since an ancestor holds it. Any other action that fails to get it
    // returns with nothing changed and not begun, so Begin can be called again later.
    if (!HasParent() && !AcquireLock())
    {
        return;
    }
    MatchSession* session = FindSessionOf(*this);
    if (session == nullptr || !session->HasBoard() || !IsAllowed(*session))
    {
        // Finish also gives the lock back, so a refused shot does not hold up the actions behind
        // it. m_allowed stays false.
        Finish();
        return;
    }
    m_allowed = true;
    m_currentAngle = 0.0f;
    ListenersOf(*this).OnShellFired(m_event.GetSourceTileId(), m_event.GetTargetTileId());
    const Tile& source = *TileOf(*this, m_event.GetSourceTileId());
    const Tile& target = *TileOf(*this, m_event.GetTargetTileId());
    LevelScene* scene = SceneOf(*this);
    TileNode* sourceNode = TileNodeOf(*this, &source);
    TileNode* targetNode = TileNodeOf(*this, &target);
    // Board column and row stand in for world x and z when there is no scene, so the angle can
    // still be computed.
    Vector3 from = Vector3(static_cast<float>(source.GetPosition().column), 0.0f,
                           static_cast<float>(source.GetPosition().row));
    Vector3 to = Vector3(static_cast<float>(target.GetPosition().column), 0.0f,
                         static_cast<float>(target.GetPosition().row));
    if (scene != nullptr)
    {
        from = scene->GetTileWorldPosition(source);
        to = scene->GetTileWorldPosition(target);
    }
    m_targetAngle = ComputeTurretAngle(to.x - from.x, to.z - from.z);
    // Taken before the Pirates correction below, so the clip sector follows the true direction and
    // not the displaced angle.
    const float degrees = m_targetAngle * kRadiansToDegrees;
    const int32_t faction = OwnerFaction(*this, source);
    if (faction == kFactionPirates)
    {
        const float displacement = GetCannonPiratesSpecialCaseOrientationDisplacement() * kDegreesToRadians;
        // Both side sectors are turned towards the front. With a displacement of 10 degrees, 90
        // becomes 80 and 270 becomes 280; front and rear sectors stay as they are.
        if (degrees > 20.0f && degrees <= 160.0f)
        {
            m_targetAngle -= displacement;
        }
        else if (degrees > 200.0f && degrees <= 340.0f)
        {
            m_targetAngle += displacement;
        }
    }
    const char* building = sourceNode != nullptr ? sourceNode->GetBuildingName() : "cannon";
    m_firingClipName = GetCannonFireClipName(faction, building,
                                             sourceNode != nullptr && sourceNode->HasBarrackModel(), degrees);
    m_firingClip.Reset(new ClipPlayer(ResourceScopeOf(*this),
                                      sourceNode != nullptr ? sourceNode->FindBuildingTransform() : nullptr,
                                      HashedName(m_firingClipName.Text()), 1.0f, 1.0f, false, false));
    m_sounds.Setup(faction, false);
    m_buildingPosition = from;
    String move = GetFactionName(faction);
    move.Append("_cannon_move");
    String fire = GetFactionName(faction);
    fire.Append(faction == kFactionPirates ? "_cannon_fire_front" : "_cannon_fire");
    // The order of the two pushes must match CannonSoundKind, whose values index this list: move
    // first, then fire.
    m_cannonSounds.PushBack(
        SharedPtr<SoundContainer3D>(new SoundContainer3D(FindSound3D(HashedName(move.Text())))));
    m_cannonSounds.PushBack(
        SharedPtr<SoundContainer3D>(new SoundContainer3D(FindSound3D(HashedName(fire.Text())))));
    if (sourceNode != nullptr)
    {
        sourceNode->SetHighlightsEnabled(false);
    }
    if (targetNode != nullptr)
    {
        targetNode->SetHighlightsEnabled(false);
    }
    if (scene != nullptr && IsCurrentPlayerLocalHuman(*this))
    {
        // The camera glides to look between the cannon and its target, keeping its height.
        m_glide = true;
        m_glideStart = scene->GetCameraPosition();
        m_glideTarget = (from + to) * 0.5f;
        m_glideTarget.y = m_glideStart.y;
        m_glideTime = 0.0f;
    }
    m_turretPhase = 0;
    m_barrelPhase = 0;
    m_phaseTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    MarkBegun();
}

void FireShellAction::Update()
{
    MatchSession& session = SessionOf(*this);
    const float frameSeconds = ClockOf(*this)->GetFrameSeconds();
    if (m_glide)
    {
        m_glideTime += frameSeconds;
        LevelScene* scene = SceneOf(*this);
        if (m_glideTime <= 0.5f && scene != nullptr)
        {
            // The glide lasts half a second, so the time is doubled to run from 0 to 1: at 0.25
            // seconds the easing gets 0.5.
            const float t = EaseInOut(0.0f, 1.0f, 2.0f * m_glideTime, 3.0f);
            scene->SetCameraPosition(m_glideStart + (m_glideTarget - m_glideStart) * t);
        }
    }
    // No scrolling against the glide while it runs.
    ScrollCameraDuring(*this, m_glide && m_glideTime <= 0.5f ? kCameraViewSwitch
                                                             : kCameraScroll | kCameraViewSwitch);
    // Ticked before the phases are stepped, so turret, barrel and firing moment read the same time
    // within a frame.
    if (m_phaseTimer.Get()->IsRunning())
    {
        m_phaseTimer.Get()->Tick();
    }
    UpdateTurret(frameSeconds);
    // UpdateTurret may have finished the action; nothing more may be played after that.
    if (IsDone())
    {
        return;
    }
    UpdateBarrel();
    if (!m_firingClip->IsFinished())
    {
        m_firingClip->Update(frameSeconds);
    }
    // The timer must be running as well, because a firing frame of 0 would otherwise fire while
    // the turret is still turning.
    if (m_fired == 0 && m_phaseTimer.Get()->IsRunning() &&
        m_phaseTimer.Get()->GetTime() >= FrameTime(GetCannonFireBeginFrame()))
    {
        Fire(session);
    }
    if (m_fired != 0 && !m_arrived)
    {
        // The shell exists here, since Fire makes it before setting m_fired. It may take its first
        // step in the frame of the shot.
        m_shell->Update();
        if (m_shell->HasArrived())
        {
            m_arrived = true;
        }
    }
    // The second flag keeps the impact to a single time. UpdateTurret has already run in this
    // frame, so it sees the impact in the next one at the earliest.
    if (m_arrived && m_impactHandled == 0)
    {
        Impact(session);
    }
    m_sounds.UpdateRumble(frameSeconds);
}

bool FireShellAction::IsFiringClipOver() const
{
    return m_firingClip.Get() == nullptr || m_firingClip->IsFinished();
}

void FireShellAction::UpdateTurret(float frameSeconds)
{
    // The setting is in degrees per second: 90 with a frame of 0.02 seconds gives a step of 1.8
    // degrees, kept in radians.
    const float step = GetCannonTurretAngleDelta() * frameSeconds * kDegreesToRadians;
    TileNode* node = TileNodeOf(*this, TileOf(*this, m_event.GetSourceTileId()));
    switch (m_turretPhase)
    {
    case 0:
        m_turretPhase = 1;
        PlayTurretSound();
        break;
    case 1:
    {
        float goal = m_targetAngle;
        // Takes the shorter way round. A target of 90 degrees is reached by counting up, one of
        // 270 by counting down to -90.
        if (m_targetAngle <= 180.0f * kDegreesToRadians)
        {
            m_currentAngle = std::fmin(m_currentAngle + step, goal);
        }
        else
        {
            goal = m_targetAngle - kTwoPi;
            m_currentAngle = std::fmax(m_currentAngle - step, goal);
        }
        if (node != nullptr)
        {
            node->RotateTurret(m_currentAngle);
        }
        // An exact comparison works because fmin and fmax return the goal itself once a step would
        // pass it.
        if (m_currentAngle == goal)
        {
            m_turretPhase = 2;
            FadeTurretSound();
            // Clip and phase timer start together, which is what lets clip frames be compared with
            // the timer's seconds.
            m_firingClip->Start();
            m_phaseTimer.Get()->SetRunning(true);
        }
        break;
    }
    case 2:
        if (m_phaseTimer.Get()->GetTime() >= FrameTime(GetCannonTurretReturnBeginFrame()))
        {
            m_turretPhase = 3;
            PlayTurretSound();
        }
        break;
    default:
        // The sign tells which way the turret went, so it goes back the same way, and the clamp
        // makes it land on exactly 0. This phase then repeats each frame until the action
        // finishes.
        if (m_currentAngle > 0.0f)
        {
            m_currentAngle = std::fmax(m_currentAngle - step, 0.0f);
        }
        else if (m_currentAngle < 0.0f)
        {
            m_currentAngle = std::fmin(m_currentAngle + step, 0.0f);
        }
        if (m_currentAngle != 0.0f)
        {
            if (node != nullptr)
            {
                node->RotateTurret(m_currentAngle);
            }
            break;
        }
        FadeTurretSound();
        // The action ends at the earliest one frame after its effect: the shell lands late, when
        // everything else may be over already.
        if (IsEffectFinished() && IsFiringClipOver() && m_fired != 0 && m_arrived && m_impactHandled != 0 &&
            GetScheduler()->IsActionGone(m_damageId) && m_barrelPhase == 4)
        {
            if (IsCurrentPlayerLocalHuman(*this))
            {
                VibrationOf(*this).StopVibration();
            }
            CameraShakeOf(*this).FadeOutCameraShake(0.3f);
            Finish();
            break;
        }
        // While the shell is in flight or its damage still plays, the turret is held at home and
        // FinishEffect is tried again each frame.
        if (!IsEffectFinished())
        {
            if (node != nullptr)
            {
                node->RotateTurret(0.0f);
            }
            FinishEffect();
        }
        break;
    }
}

SoundContainer3D* FireShellAction::GetCannonSound(uint32_t kind) const
{
    // The list is empty until Begin fills it, so an early question gets null.
    return kind < m_cannonSounds.Size() ? m_cannonSounds.At(kind).Get() : nullptr;
}

void FireShellAction::PlayTurretSound()
{
    if (GetCannonSound(kCannonSoundMove) != nullptr)
    {
        m_turretChannel =
            PlaySoundAt(m_cannonSounds.At(kCannonSoundMove), m_buildingPosition, false, true, 1.0f, 0.0f);
        m_turretSoundPlaying = true;
    }
}

// Once per turn of the turret: the home position is held for several frames.
void FireShellAction::FadeTurretSound()
{
    if (m_turretSoundPlaying)
    {
        FadeOutSound(m_cannonSounds.At(kCannonSoundMove), m_turretChannel, 0.3f);
        m_turretSoundPlaying = false;
    }
}

void FireShellAction::FinishEffect()
{
    // The effect ends only after the impact: a turret home before the shell lands must not let the
    // next command run ahead of the impact's rule effects.
    if (m_impactHandled == 0 || !GetScheduler()->IsActionFinished(m_damageId))
    {
        // Nothing has been changed yet, so the next frame can simply ask again.
        return;
    }
    m_sounds.StopRumble();
    // Eliminations are checked before later entries may run and before MarkEffectFinished gives
    // the lock back, so the next command does not overtake them.
    CheckEliminations(SessionOf(*this), EventQueueOf(*this), this);
    LetLaterEntriesRun();
    MarkEffectFinished();
    ListenersOf(*this).OnShellImpact(m_event.GetSourceTileId(), m_event.GetTargetTileId());
}

void FireShellAction::UpdateBarrel()
{
    if (!m_phaseTimer.Get()->IsRunning())
    {
        return;
    }
    const float time = m_phaseTimer.Get()->GetTime();
    const float aimBegin = FrameTime(GetCannonBarrelAimBeginFrame());
    const float aimEnd = FrameTime(GetCannonBarrelAimEndFrame());
    const float returnBegin = FrameTime(GetCannonBarrelReturnBeginFrame());
    const float returnEnd = FrameTime(GetCannonBarrelReturnEndFrame());
    auto clamp01 = [](float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); };
    // At most one phase passes per call, even when the timer has jumped past several limits; going
    // from 0 to 4 takes at least four frames.
    switch (m_barrelPhase)
    {
    case 0:
        if (time >= aimBegin)
        {
            m_barrelPhase = 1;
            MakeShellVisual();
            if (GetCannonSound(kCannonSoundFire) != nullptr)
            {
                PlaySoundAt(m_cannonSounds.At(kCannonSoundFire), m_buildingPosition, false, false, 1.0f,
                            0.0f);
            }
        }
        break;
    case 1:
        // An empty aim window is tested first, which keeps the division from a zero length. With a
        // window from 1.0 to 2.0 seconds, 1.5 gives 0.5 and the phase ends at 2.0.
        if (aimEnd <= aimBegin || clamp01((time - aimBegin) / (aimEnd - aimBegin)) >= 1.0f)
        {
            m_barrelPhase = 2;
        }
        break;
    case 2:
        if (time >= returnBegin)
        {
            m_barrelPhase = 3;
        }
        break;
    case 3:
        // The same fraction counted down from 1 to 0; an empty return window again ends the phase
        // at once.
        if (returnEnd <= returnBegin ||
            1.0f - clamp01((time - returnBegin) / (returnEnd - returnBegin)) <= 0.0f)
        {
            m_barrelPhase = 4;
        }
        break;
    default:
        break;
    }
}

void FireShellAction::MakeShellVisual()
{
    // Both the barrel's aim and Fire call this, in either order, so the second call must leave the
    // existing shell alone.
    if (m_shell.Get() != nullptr)
    {
        return;
    }
    LevelScene* scene = SceneOf(*this);
    // The flight gets a timer of its own, apart from the one that paces turret and barrel.
    m_shell = OwnedPtr<ShellVisual>(new ShellVisual(
        GetContext(), scene != nullptr ? scene->GetTileContainerNode() : nullptr, ResourceScopeOf(*this),
        static_cast<uint32_t>(m_event.GetSourceTileId()), static_cast<uint32_t>(m_event.GetTargetTileId()),
        CreateActionTimer(ClockOf(*this))));
    if (TileNode* node = TileNodeOf(*this, TileOf(*this, m_event.GetSourceTileId())))
    {
        // The barrel pitches about the model's z axis.
        node->RotateBarrel(Quaternion::FromAxisAngle(m_shell->GetBarrelPitch(), Vector3(0.0f, 0.0f, 1.0f)));
    }
}

void FireShellAction::Fire(MatchSession& session)
{
    (void)session;
    // A barrel that aims after the firing moment still has its shell.
    MakeShellVisual();
    m_shell->StartTrail();
    Tile* cannon = TileOf(*this, m_event.GetSourceTileId());
    // The cannon may have gone with its tile since the action started; the shot still flies.
    if (cannon != nullptr && cannon->HasCannon())
    {
        // A shot leaves both counts: 2 active of 5 in total become 1 of 4. The HUD is told the
        // stored results afterwards.
        cannon->SetNumActiveShells(Decrease(cannon->GetNumActiveShells(), 1));
        cannon->SetNumTotalShells(Decrease(cannon->GetNumTotalShells(), 1));
        HudControl& hud = HudOf(*this);
        hud.SetTileActiveShells(cannon->GetIndex(), cannon->GetNumActiveShells());
        hud.SetTileTotalShells(cannon->GetIndex(), cannon->GetNumTotalShells());
        if (TileNode* node = TileNodeOf(*this, cannon))
        {
            node->SpawnCannonFireEffect(OwnerFaction(*this, *cannon));
        }
    }
    if (IsCurrentPlayerLocalHuman(*this))
    {
        PlayVibration(*this, "vibration_effect_cannon_fire");
    }
    CameraShakeOf(*this).PlayCameraShakeUnlessPlaying("camshake_canon_fire", false);
    m_fired = 1;
}

void FireShellAction::Impact(MatchSession& session)
{
    session.RecordCollapsedTiles();
    Tile& target = *TileOf(*this, m_event.GetTargetTileId());
    // On its last layer the target collapses, so the rumble starts instead of the short vibration
    // and lasts until FinishEffect stops it.
    if (target.GetNumLayers() > 1)
    {
        if (IsCurrentPlayerLocalHuman(*this))
        {
            PlayVibration(*this, "vibration_effect_cannon_impact");
        }
    }
    else
    {
        m_sounds.StartRumble();
    }
    // The id is kept because FinishEffect and the end of the turret's return both wait for this
    // child.
    m_damageId = PostChild(SharedPtr<GameEvent>(
        new TileDamageEvent(static_cast<int32_t>(target.GetIndex()), true, 0.0f, kDropImpactClip)));
    TileNode* node = TileNodeOf(*this, &target);
    int32_t hitFaction = kFactionNeutral;
    if (target.HasOwner())
    {
        // A negative setting counts as 0; cast directly it would become a huge number and wipe out
        // the garrison.
        const uint32_t killed = GetCannonSoldiersKilledPerShell() > 0
                                    ? static_cast<uint32_t>(GetCannonSoldiersKilledPerShell())
                                    : 0;
        // On the shooter's own tile the loss comes off the total, and the active count is only
        // capped by it. With 10 in total, 4 active and 3 killed, that leaves 7 and 4; on another
        // player's tile it leaves 7 and 1.
        if (target.GetOwner() == m_event.GetPlayerId())
        {
            const uint32_t total = Decrease(target.GetNumTotalSoldiers(), killed);
            const uint32_t active = target.GetNumActiveSoldiers();
            target.SetNumTotalSoldiers(total);
            target.SetNumActiveSoldiers(active < total ? active : total);
        }
        else
        {
            target.SetNumActiveSoldiers(Decrease(target.GetNumActiveSoldiers(), killed));
            target.SetNumTotalSoldiers(Decrease(target.GetNumTotalSoldiers(), killed));
        }
        HudControl& hud = HudOf(*this);
        hud.SetTileActiveSoldiers(target.GetIndex(), target.GetNumActiveSoldiers());
        hud.SetTileTotalSoldiers(target.GetIndex(), target.GetNumTotalSoldiers());
        if (node != nullptr)
        {
            node->SyncWalkerModel();
        }
        hitFaction = OwnerFaction(*this, target);
    }
    if (node != nullptr)
    {
        node->SpawnCannonHitEffect(hitFaction);
    }
    CameraShakeOf(*this).PlayCameraShakeUnlessPlaying("camshake_canon_impact", false);
    // From here on FinishEffect may end the effect, once the damage child is finished.
    m_impactHandled = 1;
}
