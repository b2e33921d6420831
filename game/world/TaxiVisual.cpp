/*
 * Carries soldiers by air from one tile to another as a state machine that Update drives by dt.
 * Flying phases move the airship along m_direction until StopAt halts it and starts that stop's
 * clip; PlayStop runs the clip and fires its callback, and FinishAnimation turns the inner node's
 * movement into airship position before the next leg. SetPosition keeps m_position and the node in
 * step, and m_position stays valid without a node. The trails hang below the container's parent
 * and not below the airship, so they can fade after it has gone.
 */
#include "world/TaxiVisual.h"

#include "Core/Format.h"
#include "Core/MathsFunctions.h"
#include "Core/Matrix4x4.h"
#include "Core/Quaternion.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleSystem.h"
#include "Render/Material.h"
#include "Render/SceneNode.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/FactionNames.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "world/ClipPlayer.h"
#include "world/LevelScene.h"
#include "world/SceneMatchView.h"
#include "world/SceneInstancing.h"
#include "world/SceneNames.h"
#include "world/TileNode.h"
#include "world/WorldEffects.h"
#include "world/WorldMaterials.h"

#include <cmath>

namespace
{
// Cruise height above the highest tile.
constexpr float kCruiseHeight = 20.0f;
// The shipped record's speed, for a match without the record (tests, tools).
constexpr float kFallbackSpeed = 120.0f;
// Entry n here goes with entry n of kSpawnNames. GetTaxiTrailCount returns at most 4, the length
// of both tables, so a higher count needs longer tables.
const char* const kTrailNames[] = {"taxi_trail_effect_1", "taxi_trail_effect_2", "taxi_trail_effect_3",
                                   "taxi_trail_effect_4"};
const char* const kSpawnNames[] = {"particle_SPAWN1", "particle_SPAWN2", "particle_SPAWN3", "particle_SPAWN4"};

Vector3 Horizontal(const Vector3& v)
{
    return Vector3(v.x, 0.0f, v.z);
}

// A zero vector has no direction and would mean a division by zero, so it gives the default vector
// instead.
Vector3 SafeNormalised(const Vector3& v)
{
    return v.Length() > 0.0f ? v.Normalised() : Vector3();
}

// Returns a temporary: a pointer from its Text() is valid only until the end of the full
// expression, so callers use it up within the same statement.
String Prefixed(int32_t faction, const char* suffix)
{
    String name = GetFactionName(faction);
    name.Append(suffix);
    return name;
}

// Radians, with 0 facing -x: a target towards +z gives acos(0) = 90 degrees, towards +x acos(-1) =
// 180. Since acos covers only half a turn, a negative z is mirrored, so -z gives 360 - 90 = 270.
float HeadingOf(const Vector3& from, const Vector3& to)
{
    const Vector3 d = SafeNormalised(to - from);
    float c = -d.x;
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    float degrees = std::acos(c) * (360.0f / kTwoPi);
    if (d.z < 0.0f)
    {
        degrees = 360.0f - degrees;
    }
    return degrees * (kTwoPi / 360.0f);
}
} // namespace

bool IsHalfClipReached(float clipTime, float endTime, bool alreadyFired)
{
    return !alreadyFired && clipTime >= endTime * 0.5f;
}

uint32_t GetTaxiTrailCount(int32_t faction)
{
    static const uint32_t kCounts[] = {4, 3, 3, 2};
    return faction >= 0 && faction < 4 ? kCounts[faction] : 0;
}

Quaternion RotationOfMatrix(const Matrix4x4& matrix)
{
    // The rows without their scale.
    float m[9];
    for (int r = 0; r < 3; ++r)
    {
        const Vector3 row(matrix[4 * r], matrix[4 * r + 1], matrix[4 * r + 2]);
        // The formulas below hold for rows of unit length only. A zero row stays zero and is not
        // divided by its length.
        const float length = row.Length();
        const float k = length > 0.0f ? 1.0f / length : 0.0f;
        m[3 * r] = row.x * k;
        m[3 * r + 1] = row.y * k;
        m[3 * r + 2] = row.z * k;
    }
    // Named by their place in the 4x4 matrix, so m4 opens the second row, and m3 and m7 are left
    // out.
    const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[3], m5 = m[4], m6 = m[5], m8 = m[6], m9 = m[7],
                m10 = m[8];
    const float trace = m0 + m5 + m10;
    // Here s is four times w, and a positive trace keeps it above 2, well away from a division by
    // zero. The identity has trace 3, so s = 4, w = 1 and the rest is 0.
    if (trace > 0.0f)
    {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        return Quaternion(s / 4.0f, (m6 - m9) / s, (m8 - m2) / s, (m1 - m4) / s);
    }
    // Near a half-turn w goes to 0 and cannot serve as divisor, so the largest diagonal entry
    // picks x, y or z. A half-turn about y has the diagonal -1, 1, -1: the trace is -1, the y
    // branch is taken, s = 2 * sqrt(4) = 4 and y = 1.
    if (m0 > m5 && m0 > m10)
    {
        const float s = 2.0f * std::sqrt(1.0f + m0 - m5 - m10);
        return Quaternion((m6 - m9) / s, s / 4.0f, (m1 + m4) / s, (m8 + m2) / s);
    }
    if (m5 > m10)
    {
        const float s = 2.0f * std::sqrt(1.0f + m5 - m0 - m10);
        return Quaternion((m8 - m2) / s, (m1 + m4) / s, s / 4.0f, (m6 + m9) / s);
    }
    const float s = 2.0f * std::sqrt(1.0f + m10 - m0 - m5);
    return Quaternion((m1 - m4) / s, (m8 + m2) / s, (m6 + m9) / s, s / 4.0f);
}

// Both tiles are kept by reference and read again by GetCruisePoint during the flight, so they
// must outlive this object.
TaxiVisual::TaxiVisual(SceneMatchView* match, SceneNode* container, const ResourceScope* scope,
                       const Tile& source, const Tile& target, int32_t faction, const Callback& pickUp,
                       const Callback& dropOff)
    : m_owner(match), m_tileContainer(container), m_scope(scope), m_sourceTile(source), m_targetTile(target),
      m_faction(faction), m_nodeName("taxi_TRANSFORM"), m_pickUp(pickUp), m_dropOff(dropOff)
{
    m_airshipNode =
        InstantiateVisualSceneNode(scope, container, Prefixed(faction, "_taxi").Text(), "taxi_TRANSFORM");
    const Vector3 s = GetCruisePoint(true);
    const Vector3 e = GetCruisePoint(false);
    m_direction = SafeNormalised(Horizontal(e - s));
    // Starting 100 units before the cruise point and stopping 23 before it leaves 77 units of
    // approach, about 0.64 s at 120 units per second.
    SetPosition(s - m_direction * kTaxiStartDistance);
    const float speed = g_taxiProperties != nullptr ? GetTaxiSpeed() : 0.0f;
    // A missing record and a speed of zero or less both end in the fallback. The speed must stay
    // above zero, as StopAt divides by it.
    m_speed = speed > 0.0f ? speed : kFallbackSpeed;

    m_flyClip = new ClipPlayer(scope, m_airshipNode, HashedName(Prefixed(faction, "_taxi_fly_anim").Text()), 1.0f,
                               1.0f, true, false);
    const HashedName pickUpClip(Prefixed(faction, "_taxi_pickup_anim").Text());
    m_pickUpClip = new ClipPlayer(scope, m_airshipNode, pickUpClip, 1.0f, 1.0f, false, false);
    // A second player for the same clip, so the drop-off keeps its own time and starts unplayed
    // after the pick-up has run.
    m_dropOffClip = new ClipPlayer(scope, m_airshipNode, pickUpClip, 1.0f, 1.0f, false, false);

    // Where the pick-up clip leaves the inner node, measured once and undone.
    if (SceneNode* anim = m_airshipNode != nullptr ? FindSceneNodeByName(m_airshipNode, HashedName("taxi_ANIM"))
                                                   : nullptr)
    {
        // Update(0) poses the node at the set time without moving on. Afterwards the clip is
        // rewound and the translation restored by hand, as the clip's first pose need not be the
        // rest pose.
        const Vector3 rest = anim->GetTranslation();
        m_pickUpClip->SetTime(m_pickUpClip->GetEndTime());
        m_pickUpClip->Update(0.0f);
        m_pickUpOffset = anim->GetTranslation();
        m_pickUpClip->SetTime(0.0f);
        m_pickUpClip->Update(0.0f);
        anim->SetTranslation(rest);
        anim->Invalidate();
    }
    const float heading =
        HeadingOf(LevelScene::GetTileLayoutPosition(source), LevelScene::GetTileLayoutPosition(target));
    const Quaternion rotation = Quaternion::FromAxisAngle(heading, Vector3(0.0f, 1.0f, 0.0f));
    if (m_airshipNode != nullptr)
    {
        m_airshipNode->SetRotation(rotation);
        m_airshipNode->Invalidate();
    }
    // Update moves by m_direction and m_speed, and m_direction changes after the pick-up, so the
    // approach velocity is stored here for GetVelocity.
    m_approachVelocity = m_direction * m_speed;
    const Vector3 stop = s - m_direction * kTaxiStopDistance;
    // The offset was measured in the airship's own frame, so it is turned by the heading before it
    // is added to the stop. This is a forecast: Update takes the real direction from the position
    // reached after the clip.
    const Vector3 afterPickUp = stop + TransformPoint(m_pickUpOffset, Matrix4x4::FromQuaternion(rotation));
    m_flightVelocity = SafeNormalised(e - afterPickUp) * m_speed;
}

// A finished flight has already removed its airship in Update. The clip players are owned through
// raw pointers, which is why copying is disabled.
TaxiVisual::~TaxiVisual()
{
    if (!m_finished)
    {
        RemoveAirship();
    }
    delete m_dropOffClip;
    delete m_pickUpClip;
    delete m_flyClip;
}

// The trails are only stopped and forgotten here, so their last particles can fade, while the
// airship leaves the container at once.
void TaxiVisual::RemoveAirship()
{
    for (const TaxiTrail& trail : m_trails)
    {
        auto* effect = static_cast<EffectNodeBase*>(FindTrail(trail));
        if (effect != nullptr && effect->GetParticleSystem() != nullptr)
        {
            effect->GetParticleSystem()->Stop();
        }
    }
    m_trails.Resize(0);
    if (m_airshipNode != nullptr && m_tileContainer != nullptr)
    {
        const Vector<SceneNode*>& nodes = m_tileContainer->GetTransformNodes();
        SceneNode* const* found = FindByNameHash(nodes.Begin(), nodes.End(), m_nodeName);
        if (found != nodes.End())
        {
            m_tileContainer->RemoveTransformNode(static_cast<uint32_t>(found - nodes.Begin()));
        }
    }
    m_airshipNode = nullptr;
}

// Does not reset the position, the fired flags or m_finished, so one object serves a single trip.
void TaxiVisual::Start()
{
    m_flyClip->Start();
    m_phase = kTaxiFlyingToSource;
}

// The first tile found is taken as it is, so heights of -5 and -2 give -2 and not the initial 0.
// Tiles without a node are passed over, and without scene or board the result is 0.
float TaxiVisual::HighestTileHeight() const
{
    LevelScene* scene = m_owner != nullptr ? m_owner->GetLevelScene() : nullptr;
    const MatchSession* session = m_owner != nullptr ? m_owner->GetMatchSession() : nullptr;
    const Board* board = session != nullptr ? session->GetBoard() : nullptr;
    if (scene == nullptr || board == nullptr)
    {
        return 0.0f;
    }
    bool any = false;
    float highest = 0.0f;
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        if (!scene->HasTileNode(i))
        {
            continue;
        }
        const SceneNode* tile = scene->GetTileNodeSlot(i)->FindTileTransform();
        if (tile != nullptr)
        {
            const float y = tile->GetWorldMatrix().GetTranslation().y;
            highest = any && highest > y ? highest : y;
            any = true;
        }
    }
    return highest;
}

// The height is worked out anew on each call, so a cruise point follows tiles that rise or sink
// during the flight.
Vector3 TaxiVisual::GetCruisePoint(bool source) const
{
    Vector3 point = LevelScene::GetTileLayoutPosition(source ? m_sourceTile : m_targetTile);
    point.y = HighestTileHeight() + kCruiseHeight;
    return point;
}

void TaxiVisual::SetPosition(const Vector3& position)
{
    m_position = position;
    if (m_airshipNode != nullptr)
    {
        m_airshipNode->SetTranslation(position);
        m_airshipNode->Invalidate();
    }
}

Vector3 TaxiVisual::GetWorldPosition() const
{
    const SceneNode* parent = m_tileContainer;
    return parent != nullptr ? TransformPoint(m_position, parent->GetWorldMatrix()) : m_position;
}

// The approach has its own stored velocity because m_direction is replaced after the pick-up. Both
// later legs share the new direction.
Vector3 TaxiVisual::GetVelocity() const
{
    switch (m_phase)
    {
    case kTaxiFlyingToSource:
        return m_approachVelocity;
    case kTaxiFlyingWithSoldiers:
    case kTaxiFlyingAway:
        return m_direction * m_speed;
    default:
        return Vector3();
    }
}

// While flying there is no stop, so the first leg reports the pick-up clip ahead, the second the
// pick-up clip just played, and the last phases the drop-off clip.
float TaxiVisual::GetPhaseTime() const
{
    const ClipPlayer* clip = m_phase <= kTaxiPickingUp || m_phase == kTaxiFlyingWithSoldiers ? m_pickUpClip
                                                                                            : m_dropOffClip;
    const float time = clip->GetTime();
    return time < clip->GetEndTime() ? time : clip->GetEndTime();
}

float TaxiVisual::GetPhaseDuration(int32_t phase) const
{
    return (phase == kTaxiSettingDown ? m_dropOffClip : m_pickUpClip)->GetEndTime();
}

// The inner node's rest translation must be read before the clip poses it, because FinishAnimation
// measures the clip's movement from it. The stop takes the cruise point's height and lies 23 units
// before it along the horizontal direction.
void TaxiVisual::StopAt(const Vector3& cruisePoint, ClipPlayer& clip, Vector3& stopPoint)
{
    SceneNode* anim =
        m_airshipNode != nullptr ? FindSceneNodeByName(m_airshipNode, HashedName("taxi_ANIM")) : nullptr;
    m_animRestTranslation = anim != nullptr ? anim->GetTranslation() : Vector3();
    const Vector3 u = SafeNormalised(Horizontal(m_direction));
    const Vector3 q = cruisePoint - u * kTaxiStopDistance;
    const Vector3 previous = m_position;
    stopPoint = q;
    SetPosition(q);
    clip.Start();
    clip.SetTime((q - previous).Length() / m_speed);
    clip.Update(0.0f);
}

// Moves the airship to where the clip has carried the inner node, then puts the inner node back;
// without the second step the movement would count twice. An unrotated, unscaled airship at (10,
// 20, 0) whose inner node moved by (0, 3, 8) ends at (10, 23, 8).
void TaxiVisual::FinishAnimation()
{
    SceneNode* anim =
        m_airshipNode != nullptr ? FindSceneNodeByName(m_airshipNode, HashedName("taxi_ANIM")) : nullptr;
    if (anim == nullptr)
    {
        return;
    }
    const Vector3 offset = anim->GetTranslation() - m_animRestTranslation;
    SetPosition(TransformPoint(offset, m_airshipNode->GetTransformMatrix()));
    anim->SetTranslation(m_animRestTranslation);
    anim->Invalidate();
}

bool TaxiVisual::PlayStop(ClipPlayer& clip, const Callback& callback, bool& fired, float dt, float& e)
{
    // Taken before the clip advances, so dt is counted once. With an end of 2.0, a time of 1.95
    // and a dt of 0.08, e is -0.03: the frame runs 0.03 s past the clip, which the caller flies
    // on, 3.6 units at 120 per second.
    e = clip.GetEndTime() - (clip.GetTime() + dt);
    clip.Update(dt);
    if (IsHalfClipReached(clip.GetTime(), clip.GetEndTime(), fired))
    {
        // Set before the call and also without a callback, so the stop cannot fire again. The
        // check comes before the return, so a frame that ends the clip still fires before the
        // phase changes.
        fired = true;
        if (callback.Get() != nullptr)
        {
            callback->Invoke();
        }
    }
    return clip.IsFinished();
}

void TaxiVisual::Update(float dt)
{
    // Leaves before the lights too, so a change of light phase shows only once time runs again.
    if (dt == 0.0f)
    {
        return;
    }
    LevelScene* scene = m_owner != nullptr ? m_owner->GetLevelScene() : nullptr;
    if (!m_finished)
    {
        m_flyClip->Update(dt);
        const Vector3 p = m_position;
        float e = 0.0f;
        switch (m_phase)
        {
        case kTaxiFlyingToSource:
        case kTaxiFlyingWithSoldiers:
        {
            const bool toSource = m_phase == kTaxiFlyingToSource;
            const Vector3 target = GetCruisePoint(toSource);
            const Vector3 next = p + m_direction * (m_speed * dt);
            const Vector3 along = SafeNormalised(Horizontal(m_direction));
            // A signed distance along the flight, so a long frame cannot jump over the stop. If
            // the next position lay 50 units past the cruise point, the product would be -50 and
            // still trigger the stop, where a plain distance of 50 would not.
            if (Vector3::Dot(Horizontal(target - next), along) <= kTaxiStopDistance)
            {
                StopAt(target, toSource ? *m_pickUpClip : *m_dropOffClip, toSource ? m_pickUpPoint : m_dropOffPoint);
                m_phase = toSource ? kTaxiPickingUp : kTaxiSettingDown;
            }
            else
            {
                SetPosition(next);
            }
            break;
        }
        case kTaxiPickingUp:
            if (PlayStop(*m_pickUpClip, m_pickUp, m_pickUpFired, dt, e))
            {
                m_phase = kTaxiFlyingWithSoldiers;
                // FinishAnimation has to come first: the new direction is taken from the position
                // the clip left the airship at. As that can differ in height from the cruise
                // point, the direction may climb or sink.
                FinishAnimation();
                m_direction = SafeNormalised(GetCruisePoint(false) - m_position);
                if (e < 0.0f)
                {
                    SetPosition(m_position + m_direction * (m_speed * -e));
                }
            }
            break;
        case kTaxiSettingDown:
            if (PlayStop(*m_dropOffClip, m_dropOff, m_dropOffFired, dt, e))
            {
                // The direction is not recomputed, so the airship flies on along the line of the
                // leg before.
                FinishAnimation();
                if (e < 0.0f)
                {
                    SetPosition(m_position + m_direction * (m_speed * -e));
                }
                m_phase = kTaxiFlyingAway;
            }
            break;
        case kTaxiFlyingAway:
            // Tests the position from before this frame's move, so the airship goes in the update
            // after the one that carried it to 350 units or more.
            if ((GetCruisePoint(false) - p).Length() >= kTaxiLeaveDistance)
            {
                m_finished = true;
                m_phase = kTaxiDone;
                RemoveAirship();
            }
            else
            {
                SetPosition(p + m_direction * (m_speed * dt));
            }
            break;
        default:
            break;
        }
        // Skipped once done: RemoveAirship has emptied m_trails, and the code below would take
        // that for trails not spawned yet and add new ones.
        if (m_phase != kTaxiDone)
        {
            if (scene != nullptr && m_airshipNode != nullptr && scene->AreBirdModifiersHeld())
            {
                scene->HitBirds(m_airshipNode);
            }
            if (m_firstUpdate)
            {
                // The trails appear one update after the airship.
                m_firstUpdate = false;
            }
            else
            {
                if (m_trails.IsEmpty())
                {
                    SpawnTrails();
                }
                PlaceTrails();
            }
        }
    }
    // Runs in finished flights as well. Without a scene the phase is 0, which leaves the lights as
    // they are.
    UpdateLights(scene != nullptr ? scene->GetLightPhase() : 0);
}

// Without a parent node or with a faction that has no trails m_trails stays empty, and Update
// simply asks again next time.
void TaxiVisual::SpawnTrails()
{
    SceneNode* parent = m_tileContainer != nullptr ? m_tileContainer->GetParent() : nullptr;
    const uint32_t count = GetTaxiTrailCount(m_faction);
    if (parent == nullptr || count == 0)
    {
        return;
    }
    LevelScene* scene = m_owner != nullptr ? m_owner->GetLevelScene() : nullptr;
    const SharedPtr<ParticleScene> particles =
        scene != nullptr ? scene->GetParticleScene() : SharedPtr<ParticleScene>();
    const FactionEffectName name = MakeFactionName(String("Taxi_Trail_{0}"), ClampFactionIndex(m_faction));
    for (uint32_t n = 0; n < count; ++n)
    {
        TaxiTrail trail;
        trail.spawnNodeName = HashedName(kSpawnNames[n]);
        trail.effectNodeName = HashedName(kTrailNames[n]);
        trail.effectNode = SceneNodeRef(
            AddEffectNode(parent, trail.effectNodeName, m_scope,
                          ParticleConfigurationName{name.first.Value(), name.second.Value()}, particles));
        m_trails.PushBack(trail);
    }
}

SceneNode* TaxiVisual::FindTrail(const TaxiTrail& trail) const
{
    // Not by name: an earlier carrier's stopped trail of the same name may still be fading.
    SceneNode* parent = m_tileContainer != nullptr ? m_tileContainer->GetParent() : nullptr;
    return FindLiveChild(parent, trail.effectNode);
}

SceneNode* TaxiVisual::GetTrailNode(uint32_t index) const
{
    return index < m_trails.Size() ? FindTrail(m_trails.At(index)) : nullptr;
}

// A trail is left where it was when its spawn node or its effect node cannot be found, and the
// others still move.
void TaxiVisual::PlaceTrails()
{
    for (const TaxiTrail& trail : m_trails)
    {
        SceneNode* spawn =
            m_airshipNode != nullptr ? FindSceneNodeByName(m_airshipNode, trail.spawnNodeName) : nullptr;
        SceneNode* effect = FindTrail(trail);
        if (spawn == nullptr || effect == nullptr)
        {
            continue;
        }
        // World values go straight into the effect node's own transform, so the container's parent
        // is taken to be unmoved and unturned. The scale of the spawn node is dropped.
        const Matrix4x4& world = spawn->GetWorldMatrix();
        effect->SetTranslation(world.GetTranslation());
        effect->SetRotation(RotationOfMatrix(world));
        effect->Invalidate();
    }
}

void TaxiVisual::UpdateLights(int32_t lightPhase)
{
    if (lightPhase == 1 || lightPhase == 2)
    {
        SetEmissive(1);
    }
    else if (lightPhase == 3 || lightPhase == 4)
    {
        SetEmissive(0);
    }
}

// Called every update, so an unchanged state must return early, or the material would be looked up
// and applied each frame. m_lightsOn starts at 0, so a first call with 0 leaves the model's own
// material, and switches are counted even without an airship.
void TaxiVisual::SetEmissive(int32_t on)
{
    if (m_lightsOn == on)
    {
        return;
    }
    m_lightsOn = on;
    ++m_lightSwitches;
    String name = GetFactionName(m_faction);
    name.Append("_");
    name.Append(GetStructureName(7).Text());
    name.Append(on != 0 ? "_emissive_on" : "_emissive_off");
    if (m_airshipNode != nullptr)
    {
        ApplyEmissiveMaterial(m_airshipNode, FindMaterial(m_scope, HashedName(name.Text()).Value(),
                                                          HashedName("EmissiveTextures").Value()));
    }
}
