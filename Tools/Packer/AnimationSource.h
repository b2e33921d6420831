// Animation records from JSON sources, one animation per file:
//   {"group": "Clips", "name": "wave", "keys_per_second": 30,
//    "tracks": [{"node": "arm", "property": "Rotation", "type": "quaternion", "keys": [[w, x, y, z], ...]},
//               {"node": "arm", "property": "Translation", "type": "vector3", "keys": [[x, y, z], ...]},
//               {"node": "lamp", "property": "Intensity", "type": "float", "interpolation": "step",
//                "keys": [1.0, ...]},
//               {"node": "flag", "property": "visibility", "type": "bool", "keys": [true, ...]}]}
// Every track has the same number of keys (at least one). Vectors and floats blend linearly unless
// "interpolation" is "step" (floats only); quaternions spherically; bools step.
#pragma once

#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <string>

// Checks the source and writes its record (group id = hash of "group", resource id = hash of "name").
bool BuildAnimationRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error);
