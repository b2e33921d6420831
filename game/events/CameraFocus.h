#pragma once
// The camera move that brings a player's land into view at the start of a match.

#include "Core/SharedPtr.h"

#include <cstdint>

class GameEvent;
class LevelScene;

// An event whose action moves the camera from where it is to the player's tile. The camera rig
// is not built yet, so the move starts and ends where the camera is.
SharedPtr<GameEvent> CreateCameraFocusOnTile(LevelScene* scene, int32_t player);
