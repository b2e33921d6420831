#pragma once
// The move arrow's resources, made once after the root package loads and kept by the Game: a
// geometry the arrow's shape is written into each frame, and its normal and red materials in the
// material layer "ArrowMaterialLayer" of the scope.

#include "Core/ResourceEntry.h"

class RenderDevice;
class ResourceScope;

// The geometry group "ArrowGeometryGroup" of the scope holds it; the result is the caller's
// reference.
ResourceHandle CreateArrowGeometry(const ResourceScope* scope, RenderDevice& device);
ResourceHandle CreateArrowMaterials(const ResourceScope* scope);
ResourceHandle CreateRedArrowMaterials(const ResourceScope* scope);
