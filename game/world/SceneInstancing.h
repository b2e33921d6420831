#pragma once
// Copies of model-scene nodes placed under the running level's nodes, and the small scene-graph and
// geometry helpers the level scene and its neighbours share.

#include "Core/BoundingBox.h"
#include "Core/HashedName.h"
#include "Core/Matrix4x4.h"
#include "Core/Vector3.h"

#include <cstdint>

class ResourceScope;
class SceneNode;

// The model scene's root subtree cloned under the parent; null (logged once) when the scene is not
// loaded or the parent is null.
SceneNode* InstantiateVisualScene(const ResourceScope* scope, SceneNode* parent, const char* sceneName);
// The first node of that name below the model scene's root (a direct child before a deeper node)
// cloned with its subtree under the parent; null (logged once) when the scene or node is missing.
SceneNode* InstantiateVisualSceneNode(const ResourceScope* scope, SceneNode* parent, const char* sceneName,
                                      const char* nodeName);

// The node's origin in the local space of its nearest ancestor of that name (the ancestor's own
// transform not applied); with no such ancestor, in the space of the scene root.
Vector3 GetNodePositionInAncestor(SceneNode* node, HashedName ancestorName);

// The smallest whole number not below x.
float RoundUp(float x);
// Overlapping or touching on all three axes.
bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b);
// The node's bounds projected to pixels of a back buffer of that size: true when (x, y) lies inside
// the projected box and the box lies wholly inside width x height.
bool IsPointInProjectedBox(const Matrix4x4& viewProjection, uint32_t bufferWidth, uint32_t bufferHeight,
                           const SceneNode& node, uint32_t width, uint32_t height, float x, float y);
bool IsPointInProjectedBox(const Matrix4x4& viewProjection, uint32_t bufferWidth, uint32_t bufferHeight,
                           const BoundingBox& box, uint32_t width, uint32_t height, float x, float y);
// For each child transform node: its mesh instances become invisible; then the same below it.
void HideMeshInstancesBelow(SceneNode* node);
