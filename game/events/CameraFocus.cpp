#include "events/CameraFocus.h"

#include "events/BoardEvents.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

SharedPtr<GameEvent> CreateCameraFocusOnPosition(LevelScene* scene, const Vector3& position)
{
    if (scene == nullptr)
    {
        return SharedPtr<GameEvent>(new CameraMoveEvent(Vector3(), Vector3()));
    }
    return SharedPtr<GameEvent>(new CameraMoveEvent(scene->GetCameraPosition(), scene->GetCameraViewPoint(position)));
}

SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player)
{
    TileNode* node = scene != nullptr ? scene->GetTileNodeSlot(scene->ChooseFocusTile(player)) : nullptr;
    if (node == nullptr)
    {
        return CreateCameraFocusOnPosition(scene, scene != nullptr ? scene->GetCameraViewPoint(Vector3()) : Vector3());
    }
    return CreateCameraFocusOnPosition(scene, node->GetWorldPosition());
}
