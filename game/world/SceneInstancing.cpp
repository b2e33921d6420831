/*
 * Clones nodes of loaded model scenes into a running scene and answers small geometry questions
 * about nodes and boxes. Both cloning functions find their scene through one helper that reports a
 * missing scene, and both return null when no copy was made, so callers must check the result. The
 * position helper climbs the node tree towards an ancestor, while the hiding helper descends
 * through the transform nodes.
 */
#include "world/SceneInstancing.h"

#include "Core/String.h"
#include "Core/Vector.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "world/CameraMaths.h"
#include "world/WorldLog.h"

#include <cmath>

namespace
{
Scene* FindVisualScene(const ResourceScope* scope, const char* sceneName)
{
    Scene* scene = FindScene(scope, HashedName("VisualSceneNode").Value(), HashedName(sceneName));
    if (scene == nullptr)
    {
        LogMissingOnce("Model scene", sceneName);
    }
    return scene;
}
} // namespace

SceneNode* InstantiateVisualScene(const ResourceScope* scope, SceneNode* parent, const char* sceneName)
{
    // A null parent skips the lookup, so that case returns null without a log entry.
    Scene* scene = parent != nullptr ? FindVisualScene(scope, sceneName) : nullptr;
    if (scene == nullptr || scene->GetRootNode() == nullptr)
    {
        return nullptr;
    }
    return scene->GetRootNode()->Clone(parent, false);
}

SceneNode* InstantiateVisualSceneNode(const ResourceScope* scope, SceneNode* parent, const char* sceneName,
                                      const char* nodeName)
{
    Scene* scene = parent != nullptr ? FindVisualScene(scope, sceneName) : nullptr;
    if (scene == nullptr || scene->GetRootNode() == nullptr)
    {
        return nullptr;
    }
    SceneNode* source = FindSceneNodeByName(scene->GetRootNode(), HashedName(nodeName));
    if (source == nullptr)
    {
        // Joined as "scene/node", so the log entry tells which scene lacked the node.
        String name(sceneName);
        name.Append("/");
        name.Append(nodeName);
        LogMissingOnce("Model node", name.Text());
        return nullptr;
    }
    return source->Clone(parent, false);
}

Vector3 GetNodePositionInAncestor(SceneNode* node, HashedName ancestorName)
{
    Vector<Matrix4x4> matrices;
    SceneNode* current = node;
    while (current != nullptr)
    {
        // The name is tested after stepping to the parent, so the node's own name does not end the
        // walk. With a root holding A, A holding B and B holding C, asking for C in A gathers the
        // matrices of C and B and leaves out A's.
        matrices.PushBack(current->GetTransformMatrix());
        current = current->GetParent();
        // The ancestor and the scene root (no parent) add nothing.
        if (current == nullptr || current->GetParent() == nullptr || current->GetName() == ancestorName)
        {
            break;
        }
    }
    Vector3 position;
    // Innermost matrix first: each one takes the point from a node's space into its parent's, so
    // the gathering order must be kept.
    for (uint32_t i = 0; i < matrices.Size(); ++i)
    {
        TransformPointInPlace(position, matrices[i]);
    }
    return position;
}

float RoundUp(float x)
{
    // 2.0 stays 2, 2.3 becomes 3, and -1.5 has the floor -2 and becomes -1.
    const float whole = std::floor(x);
    return whole == x ? whole : whole + 1.0f;
}

bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b)
{
    const Vector3& aMin = a.GetMin();
    const Vector3& aMax = a.GetMax();
    const Vector3& bMin = b.GetMin();
    const Vector3& bMax = b.GetMax();
    return aMax.x >= bMin.x && bMax.x >= aMin.x && aMax.y >= bMin.y && bMax.y >= aMin.y && aMax.z >= bMin.z &&
           bMax.z >= aMin.z;
}

bool IsPointInProjectedBox(const Matrix4x4& viewProjection, uint32_t bufferWidth, uint32_t bufferHeight,
                           const SceneNode& node, uint32_t width, uint32_t height, float x, float y)
{
    return IsPointInProjectedBox(viewProjection, bufferWidth, bufferHeight, node.GetBounds(), width, height, x, y);
}

bool IsPointInProjectedBox(const Matrix4x4& viewProjection, uint32_t bufferWidth, uint32_t bufferHeight,
                           const BoundingBox& box, uint32_t width, uint32_t height, float x, float y)
{
    float e = 0.0f;
    float g = 0.0f;
    float f = 0.0f;
    float h = 0.0f;
    ProjectToPixels(e, g, box.GetMin(), viewProjection, bufferWidth, bufferHeight);
    ProjectToPixels(f, h, box.GetMax(), viewProjection, bufferWidth, bufferHeight);
    const bool onScreen = e > 0.0f && f < static_cast<float>(width) && g < static_cast<float>(height) && h > 0.0f;
    // Pixel y grows downwards, so the maximum corner gives the top edge h and the minimum corner
    // the bottom edge g. Corners at (100, 300) and (180, 220) contain (150, 250). If the view puts
    // the minimum corner to the right of the maximum, e exceeds f and no x passes.
    return onScreen && e <= x && x <= f && h <= y && y <= g;
}

// Meshes attached directly to the given node keep their visibility; the recursion ends at nodes
// without transform children.
void HideMeshInstancesBelow(SceneNode* node)
{
    if (node == nullptr)
    {
        return;
    }
    const Vector<SceneNode*>& children = node->GetTransformNodes();
    for (uint32_t i = 0; i < children.Size(); ++i)
    {
        const Vector<SceneNode*>& meshes = children[i]->GetMeshInstanceNodes();
        for (uint32_t j = 0; j < meshes.Size(); ++j)
        {
            static_cast<MeshInstanceNode*>(meshes[j])->SetVisibility(false);
        }
        HideMeshInstancesBelow(children[i]);
    }
}
