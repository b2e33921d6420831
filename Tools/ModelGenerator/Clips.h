// The animation clips of the match world: tile collapses, drops and harvests, the buildings', walkers',
// carriers' and birds' motion, the camera's flights and shakes and the day's turn of the sun, written
// as packer animation sources. A clip drives nodes by name below the node the game plays it on, and
// each clip that starts from its model's pose starts from the pose the model generator gives that node.
#pragma once

#include "ModelGenerator/Generator.h"
#include "ModelGenerator/Parameters.h"

// The world units a carrier flies per second; the taxi record's "speed" holds the same value, and the
// pick-up clip enters and leaves its stop at it so the airship neither jumps nor stalls.
constexpr double kCarrierSpeed = 120.0;

// The camera's rest offset from the rig's point on the sea, in world units, and its pitch down. The
// rig holds it on its camera; the opening flight ends on it and the view toggle pulls back from it.
constexpr double kCameraOffsetY = 461.6;
constexpr double kCameraOffsetZ = 281.7;
constexpr double kCameraPitchDegrees = 60.0;

void GenerateClips(const ModelParameters& parameters, GeneratedContent& content);
