#pragma once
// One fired cannon shell: it stands at the barrel's spawn point until the shot fires, then flies a
// ShellFlightPath to the top of the target tile, dragging a trail, with its scream shortly before
// the impact. The shot action owns it and applies the impact once HasArrived is true.

#include "Core/HashedName.h"
#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/SharedPtr.h"
#include "Core/Vector3.h"
#include "Render/SceneNode.h"
#include "world/SelectionVisuals.h"

#include <cstdint>

class SceneMatchView;
class ResourceScope;
class SoundContainer3D;
class SoundContainer;

// The shell's clock: slow to the top of the arc at apexSpeed, faster again down to the target.
// Every flight lasts between 1.6823 s (top at the target) and 2.0761 s (top half-way).
struct ShellTimeLaw
{
    float apexParameter = 0.5f;
    float apexSpeed = 0.3f;
    float ascentDeceleration = 0.35f;
    float descentAcceleration = 0.35f;
    float launchSpeed = 0.0f;
    float ascentDuration = 0.0f;
    float descentDuration = 0.0f;

    explicit ShellTimeLaw(float apex);
    float GetDuration() const { return ascentDuration + descentDuration; }
    // The path parameter after tau seconds of flight (tau within the duration).
    float GetParameter(float tau) const;
};

// Flight seconds left at or below which the scream starts.
constexpr double kShellScreamLead = 0.84;

class ShellVisual
{
public:
    // The timer runs on the match's frame time; the scope holds the shell model and the trail.
    ShellVisual(SceneMatchView* owner, SceneNode* tileContainer, const ResourceScope* scope, uint32_t sourceTile,
                uint32_t targetTile, PausableTimer* timer);
    // An action that ends early takes the shell and its trail with it.
    ~ShellVisual();
    ShellVisual(const ShellVisual&) = delete;
    ShellVisual& operator=(const ShellVisual&) = delete;

    // Radians: minus the elevation from the barrel's base to the arc above the barrel's tip.
    float GetBarrelPitch() const { return m_barrelPitch; }
    void StartTrail();
    void Update();
    bool HasArrived() const { return m_arrived; }

    const ShellFlightPath& GetPath() const { return *m_path; }
    const ShellTimeLaw& GetTimeLaw() const { return m_law; }
    // Where the last update put the shell (the barrel's spawn point before).
    const Vector3& GetPosition() const { return m_position; }
    bool IsFlightSoundStarted() const { return m_flightSoundStarted; }
    SceneNode* GetShellNode() const { return m_shellNode; }
    // The trail while the scene still has it: the scene removes an effect node once its particles
    // are gone.
    SceneNode* GetTrailNode() const;

private:
    void RemoveShellNode();
    void StopTrail();
    SceneNode* FindTileNodePart(uint32_t tile, const char* name) const;

    SceneMatchView* m_owner;
    SceneNode* m_tileContainer;
    const ResourceScope* m_scope;
    uint32_t m_sourceTile;
    OwnedPtr<ShellFlightPath> m_path;
    OwnedPtr<PausableTimer> m_timer;
    SceneNode* m_shellNode = nullptr;
    bool m_arrived = false;
    bool m_trailStarted = false;
    SceneNodeRef m_trailNode;
    HashedName m_nodeName;
    float m_barrelPitch = 0.0f;
    SharedPtr<SoundContainer3D> m_flightSound;
    uint32_t m_flightChannel = 0;
    bool m_flightSoundStarted = false;
    ShellTimeLaw m_law;
    Vector3 m_position;
};
