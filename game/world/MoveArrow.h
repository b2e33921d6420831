#pragma once
// The move arrow's resources, made once after the root package loads and kept by the Game: a
// geometry the arrow's shape is written into each frame, and its normal and red materials in the
// material layer "ArrowMaterialLayer" of the scope.

#include "Core/ResourceEntry.h"
#include "Core/Vector3.h"

class RenderDevice;
class ResourceScope;

// The geometry "Arrow" in the group "ArrowGeometryScope" of the scope: room for both faces of the
// arrow and their two fixed index lists; the result is the caller's reference.
ResourceHandle CreateArrowGeometry(const ResourceScope* scope, RenderDevice& device);
// Writes and uploads the arrow from source to target (tile container space, already raised).
void WriteArrowVertices(const ResourceHandle& geometry, const Vector3& source, const Vector3& target);
ResourceHandle CreateArrowMaterials(const ResourceScope* scope);
ResourceHandle CreateRedArrowMaterials(const ResourceScope* scope);
