#pragma once
// The move arrow's resources, made once after the root package loads and kept by the Game: a
// geometry the arrow's shape is written into each frame, and its normal and red materials in the
// material layer "ArrowMaterialLayer" of the scope.

#include "Core/ResourceEntry.h"
#include "Core/Vector3.h"

class MeshInstanceNode;
class RenderDevice;
class ResourceScope;
class SceneNode;

// The game's arrow resources as the level scene is handed them; empty handles draw no arrow.
struct ArrowResources
{
    ResourceHandle geometry;
    ResourceHandle material;
    ResourceHandle redMaterial;
};

// The geometry "Arrow" in the group "ArrowGeometryScope" of the scope: room for both faces of the
// arrow and their two fixed index lists; the result is the caller's reference.
ResourceHandle CreateArrowGeometry(const ResourceScope* scope, RenderDevice& device);
// Writes and uploads the arrow from source to target (tile container space, already raised).
void WriteArrowVertices(const ResourceHandle& geometry, const Vector3& source, const Vector3& target);
// "ArrowMaterial" (white) and "RedArrowMaterial" with their diffuse, black specular and
// self-illumination textures.
ResourceHandle CreateArrowMaterials(const ResourceScope* scope);
ResourceHandle CreateRedArrowMaterials(const ResourceScope* scope);
// The "ArrowModel" node under parent: the upper face ("ArrowTopSubModel") with the top material, the
// lower ("ArrowBottomSubModel") with the bottom one.
MeshInstanceNode* CreateArrowModel(SceneNode& parent, const ResourceHandle& geometry, const ResourceHandle& top,
                                   const ResourceHandle& bottom);
