#pragma once
// Camera moves that bring a tile or a player's land into view.

#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

#include <cstdint>

class GameEvent;
class LevelScene;

// A move from where the camera is to the point from which it looks at the position along its current
// view direction, at its current height. Without a scene the move starts and ends at the origin.
SharedPtr<GameEvent> CreateCameraFocusOnPosition(LevelScene* scene, const Vector3& position);
// The same for the tile the level scene chooses for the player.
SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player);
