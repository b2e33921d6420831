// Fuzzer bytes as one scene record: a sound record leaves a scene, a damaged one leaves nothing,
// neither scene nor references. Updating and dropping whatever was read must be safe.
#include "Core/SectionLoader.h"
#include "Render/Camera.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneGroup group;
    Vector<DeferredReference> geometry;
    Vector<DeferredReference> materials;
    SceneReadContext context;
    context.geometryReferences = &geometry;
    context.materialReferences = &materials;
    const char* problem = ReadSceneRecord(group, 1, data, size, context);
    ResourceHandle scene = group.Find(1);
    if (problem != nullptr)
    {
        if (!scene.IsEmpty() || !geometry.IsEmpty() || !materials.IsEmpty())
        {
            std::abort();
        }
        return 0;
    }
    if (!scene.IsLoaded())
    {
        std::abort();
    }
    scene.Get<Scene>()->UpdateTransforms();
    return 0;
}
