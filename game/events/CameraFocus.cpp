/*
 * Builds camera moves: both focus overloads work out a ground point and leave the event itself to
 * CreateCameraMoveTo. The event is returned and not posted here, so the caller has to queue it.
 */
#include "events/CameraFocus.h"

#include "events/BoardEvents.h"
#include "model/Tile.h"
#include "world/CameraMaths.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

SharedPtr<GameEvent> CreateCameraMoveTo(LevelScene* scene, const Vector3& target)
{
    if (scene == nullptr)
    {
        return SharedPtr<GameEvent>(new CameraMoveEvent(Vector3(), Vector3()));
    }
    return SharedPtr<GameEvent>(new CameraMoveEvent(scene->GetCameraPosition(), GetCameraMoveTarget(*scene, target)));
}

SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, const Tile& tile)
{
    TileNode* node = scene != nullptr ? scene->GetTileNodeSlot(tile.GetIndex()) : nullptr;
    if (node == nullptr)
    {
        // The scene may be null here as well as the node, so it is tested again before its grid
        // position is asked for; CreateCameraMoveTo ignores the target without a scene.
        return CreateCameraMoveTo(scene, scene != nullptr ? scene->GetTileWorldPosition(tile) : Vector3());
    }
    return CreateCameraMoveTo(scene, node->GetWorldPosition());
}

SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player)
{
    const SharedPtr<TileNode> node = scene != nullptr ? scene->FindPlayerFocusTileNode(player) : SharedPtr<TileNode>();
    if (!node)
    {
        return CreateCameraMoveTo(scene, Vector3());
    }
    return CreateCameraMoveTo(scene, node->GetWorldPosition());
}
