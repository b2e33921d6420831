#pragma once
// The carrier of a move by air: an airship of the player's faction flies in (phase 0), stops 23
// units before the source tile and plays its pick-up clip (1), flies to the target tile (2), plays
// the clip again to set the soldiers down (3) and flies on (4) until it is 350 units past the
// target's stop, where it leaves the scene (5). The pick-up and drop-off callbacks fire once each,
// half-way through their clip, however long the frames are.

#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"
#include "Render/SceneNode.h"

#include <cstdint>

class ClipPlayer;
class SceneMatchView;
class Quaternion;
class Matrix4x4;
class ResourceScope;
class Tile;

enum TaxiPhase : int32_t
{
    kTaxiFlyingToSource = 0,
    kTaxiPickingUp = 1,
    kTaxiFlyingWithSoldiers = 2,
    kTaxiSettingDown = 3,
    kTaxiFlyingAway = 4,
    kTaxiDone = 5,
};

// Units before a tile's cruise point where the airship stops; its start before the source; the
// distance past the target's cruise point at which it is gone.
constexpr float kTaxiStopDistance = 23.0f;
constexpr float kTaxiStartDistance = 100.0f;
constexpr float kTaxiLeaveDistance = 350.0f;

// A stop's callback is due in the first update whose clip time reaches half the clip, also when a
// long frame carries the clip past the half (or starts it there): once per stop.
bool IsHalfClipReached(float clipTime, float endTime, bool alreadyFired);

// The airship's trails by faction: Kangaroo 4, Empire 3, Pirates 3, Kartel 2, any other none.
uint32_t GetTaxiTrailCount(int32_t faction);

// The rotation of a world matrix for the trails (a standard conversion).
Quaternion RotationOfMatrix(const Matrix4x4& matrix);

// The effect node below the tile container's parent: the scene removes it once its particles are
// gone, so it is used only while it is still there.
struct TaxiTrail
{
    HashedName spawnNodeName;
    HashedName effectNodeName;
    SceneNodeRef effectNode;
};

class TaxiVisual
{
public:
    using Callback = SharedPtr<Delegate<void()>>;

    TaxiVisual(SceneMatchView* match, SceneNode* container, const ResourceScope* scope, const Tile& source,
               const Tile& target, int32_t faction, const Callback& pickUp, const Callback& dropOff);
    // An action that ends early takes the airship and its trails with it.
    ~TaxiVisual();
    TaxiVisual(const TaxiVisual&) = delete;
    TaxiVisual& operator=(const TaxiVisual&) = delete;

    void Start();
    // One frame of dt seconds; nothing at all while paused (dt 0).
    void Update(float dt);
    // The lights follow the level's light phase: 1 and 2 on, 3 and 4 off, 0 unchanged.
    void UpdateLights(int32_t lightPhase);

    int32_t GetPhase() const { return m_phase; }
    bool IsFinished() const { return m_finished; }
    // In the tile container's space.
    const Vector3& GetPosition() const { return m_position; }
    Vector3 GetWorldPosition() const;
    // Flying phases: the velocity of the leg; standing phases: none.
    Vector3 GetVelocity() const;
    const Vector3& GetApproachVelocity() const { return m_approachVelocity; }
    const Vector3& GetFlightVelocity() const { return m_flightVelocity; }
    const Vector3& GetDirection() const { return m_direction; }
    // Where the airship stood for the drop-off, in the tile container's space.
    const Vector3& GetSetDownPoint() const { return m_dropOffPoint; }
    const Vector3& GetPickUpPoint() const { return m_pickUpPoint; }
    // The stop's clip: its time (at most its end) and its length.
    float GetPhaseTime() const;
    float GetPhaseDuration(int32_t phase) const;
    // The cruise point of the source (true) or the target tile.
    Vector3 GetCruisePoint(bool source) const;
    const Vector<TaxiTrail>& GetTrails() const { return m_trails; }
    // This carrier's trail, while the scene still has it.
    SceneNode* GetTrailNode(uint32_t index) const;
    int32_t GetLightsOn() const { return m_lightsOn; }
    uint32_t GetLightSwitches() const { return m_lightSwitches; }

private:
    void StopAt(const Vector3& cruisePoint, ClipPlayer& clip, Vector3& stopPoint);
    void FinishAnimation();
    // Returns true when the stop's clip is over; e is the clip's time left after this frame.
    bool PlayStop(ClipPlayer& clip, const Callback& callback, bool& fired, float dt, float& e);
    void SpawnTrails();
    SceneNode* FindTrail(const TaxiTrail& trail) const;
    void PlaceTrails();
    void SetEmissive(int32_t on);
    void SetPosition(const Vector3& position);
    void RemoveAirship();
    float HighestTileHeight() const;

    int32_t m_phase = kTaxiFlyingToSource;
    SceneMatchView* m_owner;
    SceneNode* m_tileContainer;
    const ResourceScope* m_scope;
    const Tile& m_sourceTile;
    const Tile& m_targetTile;
    int32_t m_faction;
    SceneNode* m_airshipNode = nullptr;
    HashedName m_nodeName;
    bool m_finished = false;
    Callback m_pickUp;
    Callback m_dropOff;
    bool m_pickUpFired = false;
    bool m_dropOffFired = false;
    Vector3 m_direction;
    float m_speed = 0.0f;
    ClipPlayer* m_flyClip = nullptr;
    ClipPlayer* m_pickUpClip = nullptr;
    ClipPlayer* m_dropOffClip = nullptr;
    Vector3 m_animRestTranslation;
    Vector3 m_pickUpOffset;
    Vector3 m_pickUpPoint;
    Vector3 m_dropOffPoint;
    int32_t m_lightsOn = 0;
    uint32_t m_lightSwitches = 0;
    Vector3 m_approachVelocity;
    Vector3 m_flightVelocity;
    Vector<TaxiTrail> m_trails;
    bool m_firstUpdate = true;
    Vector3 m_position;
};
