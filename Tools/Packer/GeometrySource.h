// Geometry records from JSON sources, one mesh per file:
//   {"group": "Tiles", "name": "tile", "mask": 7,
//    "box": {"min": [x, y, z], "max": [x, y, z]},       // optional: the positions' bounds
//    "vertices": [[x, y, z, nx, ny, nz, u, v], ...],     // per vertex the mask's values in layout order
//    "lists": [[0, 1, 2, ...], ...]}                      // three indices per triangle
// Layout order: position (3), normal (3), colour set 0 (one 0xAARRGGBB number, or that as a string),
// texture coordinates 0 (2) and 1 (2); colour set 1 carries no values.
#pragma once

#include "Packer/JsonSource.h"
#include "Packer/PackageImage.h"

#include <string>

// Checks the source and writes its record (group id = hash of "group", resource id = hash of "name").
bool BuildGeometryRecord(const std::string& file, const SourceNode& root, PackageRecord& record, SourceError& error);
