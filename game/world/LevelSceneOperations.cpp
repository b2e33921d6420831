// What the rest of the program asks of the level scene between frames: tiles leaving the board,
// where the camera should look for a player, and the range displays of an action's targets.

#include "Render/SceneNode.h"
#include "model/ActionTargetSet.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <memory>

namespace
{
// The tiles within a cannon's reach of the source stay in range of the damage display.
constexpr uint32_t kDamageRangeType = 2;

// Measures the footprint on the ground plane: the height in y is left out, so a region on raised
// tiles gains nothing from it. A box of size 4 by 9 by 3 gives 4 * 3 = 12.
float GetBoxArea(const BoundingBox& box)
{
    const Vector3 size = box.GetSize();
    return size.x * size.z;
}

// Removes at most one entry: a value listed twice keeps its second entry, and a value that is not
// listed leaves the list as it was.
void EraseFirst(Vector<uint32_t>& list, uint32_t value)
{
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        if (list.At(i) == value)
        {
            // The erase shifts the later entries and shortens the list, so the loop ends here
            // instead of going on with its index.
            list.Erase(list.Begin() + i);
            return;
        }
    }
}

// Falls back to the node's root where it has no tile transform, so the caller gets a world
// position either way.
Vector3 GetTileTranslation(const TileNode& node)
{
    const SceneNode* tile = node.FindTileTransform();
    return (tile != nullptr ? tile : node.GetRootNode())->GetWorldMatrix().GetTranslation();
}
} // namespace

void LevelScene::RemoveTile(uint32_t tileIndex)
{
    // The light lists are cleared before the node is looked up, so a tile without a node still
    // leaves them.
    for (Vector<uint32_t>& list : m_lightLists)
    {
        EraseFirst(list, tileIndex);
    }
    TileNode* node = GetTileNodeSlot(tileIndex);
    if (node == nullptr)
    {
        return;
    }
    // The position is copied while the node is still held: emptying the slot may release its last
    // reference, after which the raw pointer must not be used.
    const TilePosition position = node->GetTile()->GetPosition();
    // The node lets go of its clips and shapes before the scene nodes they point at go.
    m_tileNodes.At(tileIndex) = SharedPtr<TileNode>();
    if (m_tileContainer == nullptr)
    {
        return;
    }
    // The location is looked up by a name made from column and row, not by tile index, so its
    // place in this list need not match the tile's index.
    const Vector<SceneNode*>& locations = m_tileContainer->GetTransformNodes();
    SceneNode* const* location = FindByNameHash(locations.Begin(), locations.End(),
                                                 MakeTileLocationName(position.column, position.row));
    // The search reports a miss with the end pointer. On a hit, the distance from the start is the
    // index that the container removes by.
    if (location != locations.End())
    {
        m_tileContainer->RemoveTransformNode(static_cast<uint32_t>(location - locations.Begin()));
    }
}

// Returns 0 when there is no tile node. The flag lets the first height win whatever its sign:
// heights of -5 and -3 give -3, where a plain comparison with the starting 0 would give 0.
float LevelScene::GetHighestTileHeight()
{
    GetTileNodeSlot(0);
    bool any = false;
    float highest = 0.0f;
    for (uint32_t i = 0; i < m_tileNodes.Size(); ++i)
    {
        if (const TileNode* node = m_tileNodes.At(i).Get())
        {
            const float y = GetTileTranslation(*node).y;
            if (!any || y > highest)
            {
                highest = y;
                any = true;
            }
        }
    }
    return highest;
}

// The box spans the tiles' positions, not their models, so a single tile contributes just one
// point. Tiles without a node are left out, which can leave the list of positions empty.
BoundingBox LevelScene::GetTileBounds(const Vector<Tile*>& tiles)
{
    Vector<Vector3> positions;
    for (uint32_t i = 0; i < tiles.Size(); ++i)
    {
        if (const TileNode* node = GetTileNodeSlot(tiles.At(i)->GetIndex()))
        {
            positions.PushBack(node->GetWorldPosition());
        }
    }
    return ComputeSceneBounds(positions);
}

// Compares squared distances on the ground plane, which gives the same order as true distances
// without a square root. On a tie the earlier tile stays, and the result is empty when no listed
// tile has a node.
SharedPtr<TileNode> LevelScene::FindNearestTileNode(const Vector<Tile*>& tiles, const Vector3& centre)
{
    SharedPtr<TileNode> nearest;
    float best = 0.0f;
    for (uint32_t i = 0; i < tiles.Size(); ++i)
    {
        // This check must come before the direct access to m_tileNodes below, which is
        // dereferenced without another test.
        if (GetTileNodeSlot(tiles.At(i)->GetIndex()) == nullptr)
        {
            continue;
        }
        const SharedPtr<TileNode>& node = m_tileNodes.At(tiles.At(i)->GetIndex());
        const Vector3 at = GetTileTranslation(*node);
        const float dx = at.x - centre.x;
        const float dz = at.z - centre.z;
        const float distance = dx * dx + dz * dz;
        if (!nearest || distance < best)
        {
            nearest = node;
            best = distance;
        }
    }
    return nearest;
}

// Picks the player's largest region by tile count, with the larger footprint deciding a tie, then
// the tile nearest the middle of its box. With regions of 3, 5 and 5 tiles and footprints of 20,
// 12 and 16, the second replaces the first on count and the third replaces the second on
// footprint.
SharedPtr<TileNode> LevelScene::FindPlayerFocusTileNode(int32_t player)
{
    const MatchSession* session = GetMatchSession();
    if (session == nullptr || !session->HasBoard())
    {
        return SharedPtr<TileNode>();
    }
    const TileGroupList regions = session->GetBoard()->FindOwnedTileGroups(player);
    const TileGroup* chosen = nullptr;
    BoundingBox chosenBounds;
    for (uint32_t i = 0; i < regions.Size(); ++i)
    {
        const TileGroup& region = regions.At(i);
        const BoundingBox bounds = GetTileBounds(region);
        if (chosen == nullptr || region.Size() > chosen->Size() ||
            (region.Size() == chosen->Size() && GetBoxArea(bounds) > GetBoxArea(chosenBounds)))
        {
            // This points into the local list of regions, which must stay alive and unchanged
            // until the nearest tile has been found.
            chosen = &region;
            chosenBounds = bounds;
        }
    }
    if (chosen == nullptr)
    {
        return SharedPtr<TileNode>();
    }
    // The middle of the box can lie over a gap, for instance in a ring-shaped region, so the
    // nearest tile of the region is searched for instead of being read off the board.
    const Vector3 centre = (chosenBounds.GetMin() + chosenBounds.GetMax()) * 0.5f;
    return FindNearestTileNode(*chosen, centre);
}

// Modes 1 and 2 update the out-of-range display only, modes 3 to 6 mark the current action targets
// only, and mode 7 does both. Other modes change nothing.
void LevelScene::ShowActionTargets(uint32_t sourceTile, int32_t mode, int32_t player)
{
    MatchSession* session = GetMatchSession();
    // The order matters: the session and its board are confirmed before the tile index is checked
    // against the board. A negative player becomes a huge unsigned index for the validity check.
    if (session == nullptr || !session->HasBoard() || sourceTile >= session->GetBoard()->GetNumTiles() ||
        !session->IsValidPlayerIndex(static_cast<uint32_t>(player)))
    {
        return;
    }
    const Player& owner = *session->GetPlayer(static_cast<uint32_t>(player));
    const Tile& source = *session->GetBoard()->GetTile(sourceTile);
    if (mode == 1 || mode == 2)
    {
        session->ComputeOutOfRangeTilesForTargets(owner);
        RefreshOutOfRangeTiles();
        return;
    }
    if (mode < 3 || mode > 7)
    {
        return;
    }
    // This branch does not return: after the out-of-range tiles are refreshed, mode 7 goes on to
    // mark the targets below.
    if (mode == 7)
    {
        // The set belongs to this block and is only lent to the session for the computation; it is
        // destroyed when the block ends.
        std::unique_ptr<ActionTargetSet> damage(::GetActionTargets(*session, source, kDamageRangeType));
        session->ComputeOutOfRangeTiles(owner, damage.get());
        RefreshOutOfRangeTiles();
    }
    if (!session->HasActionTargets())
    {
        return;
    }
    auto& targets = const_cast<ActionTargetSet&>(*session->GetActionTargets());
    for (auto it = targets.begin(); it != targets.end(); ++it)
    {
        TileNode* node = GetTileNodeSlot(it.Key());
        if (node == nullptr)
        {
            continue;
        }
        switch (mode)
        {
        case 3:
            node->ShowCannonBuildRange(source);
            break;
        case 4:
            node->ShowHarvesterBuildRange(source);
            break;
        case 5:
            node->ShowSelfDestructDamage();
            break;
        case 6:
            node->ShowCannonRangeUnavailable();
            break;
        // Only mode 7 gets here, since the range check above has let through nothing but 3 to 7. A
        // new mode needs that check widened as well as a case of its own.
        default:
            node->ShowSelfDestructDamageOnTargets();
            break;
        }
    }
}

// Shows the list the session already holds and computes nothing, so ShowActionTargets has the
// session compute it first. Listed tiles without a node are skipped.
void LevelScene::RefreshOutOfRangeTiles()
{
    const MatchSession* session = GetMatchSession();
    if (session == nullptr || !session->HasOutOfRangeTiles())
    {
        return;
    }
    const Vector<uint32_t>& tiles = *session->GetOutOfRangeTiles();
    for (uint32_t i = 0; i < tiles.Size(); ++i)
    {
        if (TileNode* node = GetTileNodeSlot(tiles.At(i)))
        {
            node->DoNothing(0);
            node->ShowOutOfRange();
        }
    }
}

// Goes through the action targets and then the out-of-range tiles, each only if the session has
// them. A tile that is in both gets the call twice.
void LevelScene::RefreshTargetHighlights()
{
    const MatchSession* session = GetMatchSession();
    if (session == nullptr)
    {
        return;
    }
    if (session->HasActionTargets())
    {
        auto& targets = const_cast<ActionTargetSet&>(*session->GetActionTargets());
        for (auto it = targets.begin(); it != targets.end(); ++it)
        {
            if (TileNode* node = GetTileNodeSlot(it.Key()))
            {
                node->EnterSelectionMode();
            }
        }
    }
    if (session->HasOutOfRangeTiles())
    {
        const Vector<uint32_t>& tiles = *session->GetOutOfRangeTiles();
        for (uint32_t i = 0; i < tiles.Size(); ++i)
        {
            if (TileNode* node = GetTileNodeSlot(tiles.At(i)))
            {
                node->EnterSelectionMode();
            }
        }
    }
}
