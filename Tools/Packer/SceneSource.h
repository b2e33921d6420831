// Scene records from JSON sources, one scene per file:
//   {"group": "Models", "name": "boulder", "nodes": [node, ...]}
// node: {"kind": "transform", "name": "rock",
//        "translation": [x, y, z]?, "rotation": [x, y, z, w]?, "scale": [x, y, z]?,
//        ...the kind's values..., "children": [node, ...]?}
// Kinds and their values (defaults as the game's own):
//   "transform", "perspective_look_at_camera", "orthographic_look_at_camera": none
//   "mesh": "geometry": name, "materials": [name, ...] (one per triangle list)
//   "ambient_light", "directional_light": "intensity"? (1), "colour"? ([1, 1, 1])
//   "point_light": as those, "range"? (1e30), "attenuation"? ([1, 0, 0]: constant, linear, quadratic)
//   "perspective_camera": "near"? (0.1), "far"? (10000), "field_of_view"? (0.78539819 radians)
//   "orthographic_camera": "near"? (0.1), "far"? (10000), "width"? (2), "height"? (2)
#pragma once

#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <string>

// Checks the source and writes its record (group id = hash of "group", resource id = hash of "name").
bool BuildSceneRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error);
