#include "events/CameraFocus.h"

#include "events/BoardEvents.h"

SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player)
{
    (void)scene;
    (void)player;
    return SharedPtr<GameEvent>(new CameraMoveEvent(Vector3(), Vector3()));
}
