#pragma once
// Camera moves that bring a tile or a player's land into view.

#include "Core/SharedPtr.h"
#include "Core/Vector3.h"

#include <cstdint>

class GameEvent;
class LevelScene;
class Tile;

// A move from where the camera rig is to the target's ground point along the view direction, at
// the rig's current height. Without a scene the move starts and ends at the origin.
SharedPtr<GameEvent> CreateCameraMoveTo(LevelScene* scene, const Vector3& target);
// The same for the tile's node; a tile without a node is taken at its grid position.
SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, const Tile& tile);
// The same for the tile the level scene chooses for the player.
SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player);
