/*
 * Flies one cannon shell from barrel to target, with its trail and sounds. The constructor works
 * out path, barrel pitch and clock and leaves the timer halted; StartTrail sets it running. From
 * then on Update turns the timer's time into a path parameter and that into a point, and moves
 * shell, trail and scream there. The clock depends on where the arc's apex lies, so the path has
 * to be built before it. At the end of the flight Update sets m_arrived and clears shell and trail
 * itself; the destructor does so only for a flight cut short.
 */
#include "world/ShellVisual.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "Particles/EffectNode.h"
#include "Particles/ParticleSystem.h"
#include "Render/SceneNode.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/SceneMatchView.h"
#include "world/SceneInstancing.h"
#include "world/SceneNames.h"
#include "world/TileNode.h"
#include "world/WorldEffects.h"

#include <cmath>

namespace
{
constexpr float kShellApexHeight = 40.0f;
constexpr float kShellLayerHeight = 6.0f;


LevelScene* SceneOf(SceneMatchView* owner)
{
    return owner != nullptr ? owner->GetLevelScene() : nullptr;
}

// The whole && chain is tested before the ?:, so a missing owner, session or board, or an index
// past the last tile, gives null and callers need only one check.
const Tile* BoardTile(SceneMatchView* owner, uint32_t index)
{
    const MatchSession* session = owner != nullptr ? owner->GetMatchSession() : nullptr;
    const Board* board = session != nullptr ? session->GetBoard() : nullptr;
    return board != nullptr && index < board->GetNumTiles() ? board->GetTile(index) : nullptr;
}

Vector3 LayoutPosition(SceneMatchView* owner, uint32_t index)
{
    const Tile* tile = BoardTile(owner, index);
    return tile != nullptr ? LevelScene::GetTileLayoutPosition(*tile) : Vector3();
}

Vector3 NodeTranslation(const SceneNode* node)
{
    return node != nullptr ? node->GetWorldMatrix().GetTranslation() : Vector3();
}

void Place(SceneNode* node, const Vector3& position)
{
    if (node != nullptr)
    {
        node->SetTranslation(position);
        node->Invalidate();
    }
}
} // namespace

ShellTimeLaw::ShellTimeLaw(float apex) : apexParameter(apex)
{
    const float u = apexSpeed;
    // Solves apex = u * t + 0.5 * a * t * t for t: run backwards from the apex, the climb starts
    // at u and gains speed. For an apex of 0.5, sqrt(0.09 + 0.35) = 0.6633, less 0.3, over 0.35
    // gives 1.038 s, and the launch speed is 0.6633 per second.
    ascentDuration = (std::sqrt(u * u + 2.0f * ascentDeceleration * apexParameter) - u) / ascentDeceleration;
    launchSpeed = ascentDuration * ascentDeceleration + u;
    // The same solution for the remaining 1 - apex. With the apex at 1 the root is 0.3 again and
    // the descent takes no time.
    descentDuration =
        (std::sqrt(u * u + 2.0f * descentAcceleration * (1.0f - apexParameter)) - u) / descentAcceleration;
}

// Both halves meet at the apex with equal value and speed: for an apex of 0.5, 0.6633 * 1.038 -
// 0.175 * 1.038 * 1.038 = 0.5. The result runs from 0 at launch to 1 at GetDuration and would go
// on past 1, so Update limits tau first.
float ShellTimeLaw::GetParameter(float tau) const
{
    if (tau <= ascentDuration)
    {
        return launchSpeed * tau - 0.5f * ascentDeceleration * tau * tau;
    }
    const float after = tau - ascentDuration;
    return apexParameter + apexSpeed * after + 0.5f * descentAcceleration * after * after;
}

// A gap anywhere from the scene down to the building ends in null, which the constructor takes as
// a cannon without that part.
SceneNode* ShellVisual::FindTileNodePart(uint32_t tile, const char* name) const
{
    LevelScene* scene = SceneOf(m_owner);
    TileNode* node = scene != nullptr ? scene->GetTileNodeSlot(tile) : nullptr;
    SceneNode* building = node != nullptr ? node->FindBuildingTransform() : nullptr;
    return building != nullptr ? FindSceneNodeByName(building, HashedName(name)) : nullptr;
}

ShellVisual::ShellVisual(SceneMatchView* owner, SceneNode* tileContainer, const ResourceScope* scope,
                         uint32_t sourceTile, uint32_t targetTile, PausableTimer* timer)
    : m_owner(owner), m_tileContainer(tileContainer), m_scope(scope), m_sourceTile(sourceTile),
      m_timer(timer), m_nodeName("shell_TRANSFORM"), m_law(0.5f)
{
    m_timer->SetRunning(false);
    m_flightSound =
        SharedPtr<SoundContainer3D>(new SoundContainer3D(FindSound3D(HashedName("cannonball_scream"))));

    // The barrel's spawn point; a cannon without its model fires from the top of its tile.
    const SceneNode* spawnBegin = FindTileNodePart(sourceTile, "shell_SPAWN_begin");
    const SceneNode* spawnEnd = FindTileNodePart(sourceTile, "shell_SPAWN_end");
    const Tile* source = BoardTile(owner, sourceTile);
    Vector3 p0 = LayoutPosition(owner, sourceTile);
    // Layers become height here: a tile with 3 layers gives 3 * 6 = 18.
    p0.y = source != nullptr ? static_cast<float>(source->GetNumLayers()) * kShellLayerHeight : 0.0f;
    if (spawnBegin != nullptr)
    {
        // Measured relative to the tile container, because the shell node is created below it and
        // is placed by its own translation.
        p0 = GetNodePositionInAncestor(const_cast<SceneNode*>(spawnBegin), HashedName("TN_TileContainer"));
    }
    const Tile* target = BoardTile(owner, targetTile);
    Vector3 p1 = LayoutPosition(owner, targetTile);
    p1.y = target != nullptr ? static_cast<float>(target->GetNumLayers()) * kShellLayerHeight : 0.0f;
    m_path = OwnedPtr<ShellFlightPath>(new ShellFlightPath(p0, p1, kShellApexHeight));

    // Barrel pitch: towards the arc's point above the barrel's tip.
    Vector3 a = LayoutPosition(owner, sourceTile);
    Vector3 b = LayoutPosition(owner, targetTile);
    // Flattened, so that heading and shot length are horizontal. A shot of zero length could be
    // neither normalised nor divided by, so the pitch then stays 0.
    a.y = 0.0f;
    b.y = 0.0f;
    const Vector3 shot = b - a;
    if (spawnBegin != nullptr && spawnEnd != nullptr && shot.Length() > 0.0f)
    {
        const Vector3 heading = shot.Normalised();
        const Vector3 pb = p0;
        const Vector3 pe =
            GetNodePositionInAncestor(const_cast<SceneNode*>(spawnEnd), HashedName("TN_TileContainer"));
        // Only the barrel's extent along the shot counts. A reach of 5 units in a shot of 50 gives
        // k = 0.1, and the pitch is taken from the barrel's base to the path's point at 0.1.
        const Vector3 reach = heading * Vector3::Dot(pe - pb, heading);
        const float k = reach.Length() / shot.Length();
        const Vector3 towards = m_path->GetPoint(k) - pb;
        if (towards.Length() > 0.0f)
        {
            float c = Vector3::Dot(towards.Normalised(), heading);
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // gives NaN. A point 45 degrees up gives c = 0.707 and a pitch of -0.785.
            c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
            m_barrelPitch = -std::acos(c);
        }
    }

    m_shellNode = InstantiateVisualSceneNode(scope, tileContainer, "neutral_shell", "shell_TRANSFORM");
    m_position = p0;
    Place(m_shellNode, p0);
    // Replaces the 0.5 from the initialiser list, which is there because ShellTimeLaw has no
    // default constructor and the apex is not known until the path exists.
    m_law = ShellTimeLaw(m_path->GetApexParameter());
}

ShellVisual::~ShellVisual()
{
    if (!m_arrived)
    {
        RemoveShellNode();
        StopTrail();
    }
}

// RemoveTransformNode takes an index, so the node is searched for by name and its distance from
// the list's start is used. The pointer is cleared on every way out, which makes later Place calls
// skip the shell.
void ShellVisual::RemoveShellNode()
{
    if (m_shellNode == nullptr || m_tileContainer == nullptr)
    {
        m_shellNode = nullptr;
        return;
    }
    const Vector<SceneNode*>& nodes = m_tileContainer->GetTransformNodes();
    SceneNode* const* begin = nodes.Begin();
    SceneNode* const* end = nodes.End();
    SceneNode* const* found = FindByNameHash(begin, end, m_nodeName);
    if (found != end)
    {
        m_tileContainer->RemoveTransformNode(static_cast<uint32_t>(found - begin));
    }
    m_shellNode = nullptr;
}

SceneNode* ShellVisual::GetTrailNode() const
{
    // Not by name: the previous shot's stopped trail may still be fading under the same name.
    return FindLiveChild(m_tileContainer, m_trailNode);
}

void ShellVisual::StopTrail()
{
    auto* trail = static_cast<EffectNodeBase*>(GetTrailNode());
    if (trail != nullptr && trail->GetParticleSystem() != nullptr)
    {
        trail->GetParticleSystem()->Stop();
    }
}

void ShellVisual::StartTrail()
{
    // Set before the early return, so the shell still flies and arrives when there is no scene to
    // hold a trail.
    m_timer->SetRunning(true);
    m_trailStarted = true;
    LevelScene* scene = SceneOf(m_owner);
    if (scene == nullptr || m_tileContainer == nullptr)
    {
        return;
    }
    const MatchSession* session = m_owner->GetMatchSession();
    const Tile* source = BoardTile(m_owner, m_sourceTile);
    int32_t faction = kFactionNeutral;
    if (session != nullptr && source != nullptr && source->HasOwner())
    {
        if (const Player* player = session->GetPlayer(static_cast<uint32_t>(source->GetOwner())))
        {
            faction = ClampFactionIndex(player->GetFaction());
        }
    }
    const FactionEffectName name = MakeFactionName(String("Canon_Trail_{0}"), faction);
    SceneNode* trail = AddEffectNode(m_tileContainer, HashedName("cannon_trail_effect"), m_scope,
                                     ParticleConfigurationName{name.first.Value(), name.second.Value()},
                                     scene->GetParticleScene());
    m_trailNode = SceneNodeRef(trail);
    Place(trail, m_position);
}

void ShellVisual::Update()
{
    // Nothing flies before the shot fires.
    if (m_arrived || !m_trailStarted)
    {
        return;
    }
    m_timer->Tick();
    const float duration = m_law.GetDuration();
    float tau = m_timer->GetTime();
    // A frame that overshoots is cut back to the duration, so the last point is the path's end
    // however long the frame was.
    if (tau >= duration)
    {
        m_arrived = true;
        tau = duration;
    }
    m_position = m_path->GetPoint(m_law.GetParameter(tau));
    Place(m_shellNode, m_position);
    Place(GetTrailNode(), m_position);

    // Reads the timer and not the limited tau, so the time left may be negative and still passes.
    // In a 2.0761 s flight the scream is due from about 1.236 s on, and a long frame across that
    // mark still starts it.
    if (!m_flightSoundStarted &&
        static_cast<double>(duration) - static_cast<double>(m_timer->GetTime()) <= kShellScreamLead)
    {
        m_flightSoundStarted = true;
        // A scream the sound data lacks is not played.
        if (m_flightSound->GetDescription() != nullptr)
        {
            m_flightChannel =
                PlaySoundAt(m_flightSound, NodeTranslation(m_shellNode), false, false, 1.0f, 0.0f);
        }
    }
    if (m_flightSound->IsPlaying())
    {
        m_flightSound->SetPosition(m_flightChannel, NodeTranslation(m_shellNode));
    }
    LevelScene* scene = SceneOf(m_owner);
    if (scene != nullptr && m_shellNode != nullptr && scene->AreBirdModifiersHeld())
    {
        scene->HitBirds(m_shellNode);
    }
    // Comes last because the scream and the birds above still need the shell node, which
    // RemoveShellNode clears. The next Update returns at once, so the impact is heard once.
    if (m_arrived)
    {
        RemoveShellNode();
        StopTrail();
        SharedPtr<SoundContainer3D> impact(new SoundContainer3D(FindSound3D(HashedName("cannon_impacts"))));
        PlaySound(impact, false, 1.0f, 0.0f);
    }
}
