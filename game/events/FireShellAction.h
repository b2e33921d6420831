#pragma once
// Fires a shell from a cannon tile at a target tile: the turret turns, the barrel rises, one shell is
// spent at the firing moment, and at impact soldiers die and a damage child takes a layer off the
// target (or collapses it). The rules are asked again when the action starts; a refused shot is skipped.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "events/GameAction.h"
#include "events/HarvestSounds.h"
#include "world/ClipPlayer.h"

#include <cstdint>

class FireShellCommand;
class ShellVisual;
class MatchSession;
class SoundContainer3D;
class Tile;

enum CannonSoundKind : uint32_t
{
    kCannonSoundMove = 0,
    kCannonSoundFire = 1,
};

class FireShellAction : public GameAction
{
public:
    explicit FireShellAction(FireShellCommand& event);
    ~FireShellAction() override;
    void Begin() override;
    void Update() override;

    FireShellCommand& GetEvent() const { return m_event; }
    // Lent to the collapses and drops this action causes.
    HarvestSounds& GetHarvestSounds() { return m_sounds; }

    int32_t GetTurretPhase() const { return m_turretPhase; }
    int32_t GetBarrelPhase() const { return m_barrelPhase; }
    bool IsFired() const { return m_fired != 0; }
    bool IsImpactHandled() const { return m_impactHandled != 0; }
    // False when the rules refused the shot at its start.
    bool WasAllowed() const { return m_allowed; }
    float GetTargetAngle() const { return m_targetAngle; }
    float GetTurretAngle() const { return m_currentAngle; }
    const String& GetFiringClipName() const { return m_firingClipName; }
    // Null before Begin.
    SoundContainer3D* GetCannonSound(uint32_t kind) const;
    // The flying shell: made when the barrel starts to aim, null before.
    const ShellVisual* GetShellVisual() const { return m_shell.Get(); }

private:
    bool IsAllowed(const MatchSession& session) const;
    void UpdateTurret(float frameSeconds);
    void UpdateBarrel();
    void Fire(MatchSession& session);
    void Impact(MatchSession& session);
    void FinishEffect();
    void PlayTurretSound();
    void FadeTurretSound();
    bool IsFiringClipOver() const;
    void MakeShellVisual();

    FireShellCommand& m_event;
    int32_t m_turretPhase = 0;
    int32_t m_barrelPhase = 0;
    OwnedPtr<PausableTimer> m_phaseTimer;
    uint8_t m_fired = 0;
    uint8_t m_impactHandled = 0;
    uint32_t m_damageId = 0;
    float m_currentAngle = 0.0f;
    float m_targetAngle = 0.0f;
    ClipPlayerPtr m_firingClip;
    String m_firingClipName;
    Vector<SharedPtr<SoundContainer3D>> m_cannonSounds;
    uint32_t m_turretChannel = 0;
    bool m_turretSoundPlaying = false;
    Vector3 m_buildingPosition;
    HarvestSounds m_sounds;
    Vector3 m_glideStart;
    Vector3 m_glideTarget;
    float m_glideTime = 0.0f;
    bool m_glide = false;
    bool m_allowed = false;
    bool m_arrived = false;
    OwnedPtr<ShellVisual> m_shell;
};

// The firing clip of a faction's building ("cannonbarrack", "cannon" or "barrack") at the turret angle in
// degrees: Pirates and the Kangaroo cannon-and-barrack have a clip per sector of the angle.
String GetCannonFireClipName(int32_t faction, const char* building, bool withBarrack, float degrees);

// The turret's turn towards the target, in radians about the vertical axis, from the direction n
// (x, z) of the target seen from the cannon: acos(-n.x), mirrored when n.z < 0.
float ComputeTurretAngle(float directionX, float directionZ);
