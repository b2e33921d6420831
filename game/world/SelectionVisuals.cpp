/*
 * Shows a player's tile choice in the scene and computes the arc of a flight between two points.
 * The selection visual records each request first and then applies it to the scene if the nodes
 * exist, so its getters also work without a scene. SetUp supplies the owner, player and container
 * that the other calls depend on, and Detach takes them away again. The arrow model and its
 * geometry belong to the level scene and are reached through the owner each time. The flight path
 * is separate: its constructor solves the parabola once and GetPoint evaluates it.
 */
#include "world/SelectionVisuals.h"

#include "Core/HashedName.h"
#include "Core/Matrix4x4.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/SceneNode.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/MoveArrow.h"
#include "world/SceneInstancing.h"
#include "world/SelectionArrow.h"
#include "world/TileNode.h"

#include <cmath>

namespace
{
// A layer of a tile is 6 high; the indicator floats just above the top one.
constexpr float kLayerHeight = 6.0f;
constexpr float kIndicatorLift = 0.1f;
// The arrow's ends stand this far above the tiles' origins.
constexpr float kArrowLift = 15.0f;
// The order the models are placed in under the indicator node.
constexpr uint32_t kPlacementOrder[kIndicatorKinds] = {5, 0, 1, 2, 4, 3, 6};

// The static_cast checks nothing itself, so the typed list index is tested first; other nodes and
// null give null.
MeshInstanceNode* AsMesh(SceneNode* node)
{
    return node != nullptr && node->GetTypedListIndex() == 1 ? static_cast<MeshInstanceNode*>(node) : nullptr;
}
} // namespace

void PlayerSelectionVisual::SetUp(LevelScene& owner, const Player& player, SceneNode& parent,
                                  const ResourceScope* scope)
{
    m_owner = &owner;
    m_player = &player;
    m_parent = &parent;
    m_scope = scope;
    // Set before the names are built: FindIndicatorMesh rebuilds them from this flag and must
    // arrive at the same text.
    m_localHuman = player.IsLocalHuman();
    m_indicatorNode = parent.AddTransformNode(HashedName("TN_PlayerFocussedTileIndicator"));
    for (uint32_t kind : kPlacementOrder)
    {
        const String name = GetIndicatorName(kind, m_localHuman);
        InstantiateVisualSceneNode(scope, m_indicatorNode, name.Text(), name.Text());
    }
    if (player.HasFocussedTile())
    {
        MoveIndicatorToFocus(player.GetFocussedTile()->GetNumLayers(), 0.0f);
    }
    // Has to follow the instantiation, because the meshes are looked up by name below the
    // indicator node.
    for (uint32_t kind = 0; kind < kIndicatorKinds; ++kind)
    {
        SetIndicatorVisible(kind, false);
    }
    SetArrowVisible(false);
}

// Recorded values such as the marker height and arrow tiles survive; later calls keep recording
// and leave the scene alone.
void PlayerSelectionVisual::Detach()
{
    m_owner = nullptr;
    m_player = nullptr;
    m_parent = nullptr;
    m_indicatorNode = nullptr;
}

void PlayerSelectionVisual::SetArrowVisible(bool visible)
{
    m_arrowVisible = visible;
    if (MeshInstanceNode* arrow = m_owner != nullptr ? m_owner->GetArrowModelNode() : nullptr)
    {
        arrow->SetVisibility(visible);
    }
}

void PlayerSelectionVisual::MoveIndicatorToFocus(uint32_t layers, float extraHeight)
{
    // Three layers and no extra height give 18.1; an extra 0.5 gives 21.1.
    m_markerHeight = (static_cast<float>(layers) + extraHeight) * kLayerHeight + kIndicatorLift;
    ++m_markerMoves;
    if (m_indicatorNode == nullptr || m_player == nullptr || !m_player->HasFocussedTile())
    {
        return;
    }
    Vector3 position = LevelScene::GetTileLayoutPosition(*m_player->GetFocussedTile());
    // Only x and z come from the tile's layout position; the height is replaced.
    position.y = m_markerHeight;
    m_indicatorNode->SetTranslation(position);
    m_indicatorNode->Invalidate();
}

void PlayerSelectionVisual::ShowArrow(uint32_t fromTile, uint32_t toTile)
{
    m_arrowShown = true;
    m_arrowFrom = fromTile;
    m_arrowTo = toTile;
    if (m_owner == nullptr || m_parent == nullptr)
    {
        return;
    }
    TileNode* source = m_owner->GetTileNodeSlot(fromTile);
    TileNode* target = m_owner->GetTileNodeSlot(toTile);
    SceneNode* sourceTop = source != nullptr ? source->FindTileTransform() : nullptr;
    SceneNode* targetTop = target != nullptr ? target->FindTileTransform() : nullptr;
    // Without both tile tops the geometry keeps the shape it had, though the new tile numbers are
    // already recorded.
    if (sourceTop == nullptr || targetTop == nullptr)
    {
        return;
    }
    // The tops are known in world space but the vertices are written in the container's space, so
    // both ends go through the inverse of its world matrix. The lift is added afterwards, along
    // the container's own y axis.
    const Matrix4x4 toContainer = m_parent->GetWorldMatrix().Inverse();
    Vector3 from = TransformPoint(sourceTop->GetWorldMatrix().GetTranslation(), toContainer);
    Vector3 to = TransformPoint(targetTop->GetWorldMatrix().GetTranslation(), toContainer);
    from.y += kArrowLift;
    to.y += kArrowLift;
    WriteArrowVertices(m_owner->GetArrowResources().geometry, from, to);
}

void PlayerSelectionVisual::SetArrowMode(int32_t mode)
{
    m_arrowMode = mode;
    MeshInstanceNode* arrow = m_owner != nullptr ? m_owner->GetArrowModelNode() : nullptr;
    if (arrow == nullptr)
    {
        return;
    }
    const ArrowResources& resources = m_owner->GetArrowResources();
    // Every mode other than 1 selects the plain material.
    const ResourceHandle& material = mode == 1 ? resources.redMaterial : resources.material;
    for (MeshPart* const* part = arrow->PartsBegin(); part != arrow->PartsEnd(); ++part)
    {
        (*part)->SetMaterial(material);
    }
}

MeshInstanceNode* PlayerSelectionVisual::FindIndicatorMesh(uint32_t kind) const
{
    if (m_indicatorNode == nullptr || kind >= kIndicatorKinds)
    {
        return nullptr;
    }
    // The same name is used twice: first for the cloned node under the indicator node, then for
    // the mesh below that clone.
    const HashedName name(GetIndicatorName(kind, m_localHuman).Text());
    SceneNode* holder = m_indicatorNode->FindChild(name);
    return holder != nullptr ? AsMesh(holder->FindChild(name)) : nullptr;
}

void PlayerSelectionVisual::SetIndicatorVisible(uint32_t kind, bool visible)
{
    if (MeshInstanceNode* mesh = FindIndicatorMesh(kind))
    {
        mesh->SetVisibility(visible);
    }
}

bool PlayerSelectionVisual::IsIndicatorVisible(uint32_t kind) const
{
    const MeshInstanceNode* mesh = FindIndicatorMesh(kind);
    return mesh != nullptr && mesh->GetVisibility();
}

ShellFlightPath::ShellFlightPath(const Vector3& from, const Vector3& to, float apexHeight)
    : m_start(from), m_end(to), m_direction(0.0f, 0.0f, 0.0f)
{
    // Storing the lower point first keeps the height difference non-negative for the formula
    // below. Points at equal height are not swapped.
    m_reversed = to.y < from.y;
    if (m_reversed)
    {
        m_start = to;
        m_end = from;
    }
    const float dx = m_end.x - m_start.x;
    const float dz = m_end.z - m_start.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f)
    {
        m_direction = Vector3(dx / length, 0.0f, dz / length);
    }
    m_length = length;
    m_scale = length;
    if (length > 0.0f)
    {
        const float h = std::fabs(m_start.y - m_end.y);
        const float p = apexHeight;
        const float s = std::sqrt(p * h + p * p);
        // Solves a L^2 + b L = h with the top at h + p. For L = 10, h = 3 and p = 1, s is 2, a is
        // -0.09 and b is 1.2, so the top is 4 high at distance 6.67. Subtracting s instead would
        // also fit the equations, but would put the top at distance 20, beyond the end point.
        m_coefficients.a = (-h - 2.0f * p - 2.0f * s) / (length * length);
        m_coefficients.b = h / length - m_coefficients.a * length;
        m_coefficients.c = 0.0f;
    }
}

Vector3 ShellFlightPath::GetPoint(float t) const
{
    // Undoes the swap made in the constructor, so t = 0 still gives the caller's "from".
    const float u = m_reversed ? 1.0f - t : t;
    if (m_scale <= 0.0f)
    {
        // Both points on one vertical: no arc, the straight segment between them.
        return m_start + (m_end - m_start) * u;
    }
    const float f = u * m_scale;
    const float along = u * m_length;
    const ParabolaCoefficients& k = m_coefficients;
    // The direction has no y part, so the height comes from the parabola alone, measured from the
    // lower point.
    return Vector3(m_start.x + m_direction.x * along,
                   m_start.y + m_direction.y * along + (k.a * f * f + k.b * f + k.c),
                   m_start.z + m_direction.z * along);
}

float ShellFlightPath::GetApexParameter() const
{
    // Covers a vertical path and a flat one with a = 0, where the division below has no meaning.
    if (m_scale <= 0.0f || m_coefficients.a == 0.0f)
    {
        return 0.5f;
    }
    // The vertex -b / (2a) divided by the length: 1.2 / 0.18 / 10 is about 0.667. On a reversed
    // path GetPoint reaches the top at t = 1 minus this value, about 0.333.
    return (-m_coefficients.b / (2.0f * m_coefficients.a)) / m_scale;
}
