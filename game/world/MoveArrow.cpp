#include "world/MoveArrow.h"

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/Material.h"

namespace
{
// An arrow of a shaft and a head: seven outline points, written when the arrow is shown.
constexpr uint32_t kArrowVertices = 7;
constexpr uint32_t kPositionsOnly = 1;

MaterialGroup* GetArrowLayer(const ResourceScope* scope)
{
    MaterialManager* manager = GetMaterialManager();
    if (manager == nullptr || scope == nullptr)
    {
        return nullptr;
    }
    const uint64_t layer = HashedName("ArrowMaterialLayer").Value();
    if (!manager->Contains(scope->GetId(), layer))
    {
        manager->CreateGroup(scope->GetId(), layer);
    }
    return static_cast<MaterialGroup*>(manager->GetGroup(scope->GetId(), layer));
}

ResourceHandle CreateLayerMaterial(const ResourceScope* scope, const char* name)
{
    MaterialGroup* group = GetArrowLayer(scope);
    return group != nullptr ? group->CreateMaterial(HashedName(name).Value()) : ResourceHandle();
}
} // namespace

ResourceHandle CreateArrowGeometry(const ResourceScope* scope, RenderDevice& device)
{
    GeometryManager* manager = GetGeometryManager();
    if (manager == nullptr || scope == nullptr)
    {
        return ResourceHandle();
    }
    const uint64_t groupId = HashedName("ArrowGeometryGroup").Value();
    if (!manager->Contains(scope->GetId(), groupId))
    {
        manager->GetOrCreateScopeTable(scope->GetId())->AddGroup(groupId, new GeometryGroup(&device));
    }
    auto* group = static_cast<GeometryGroup*>(manager->GetGroup(scope->GetId(), groupId));
    GeometryParameters parameters;
    parameters.group = group;
    parameters.vertexCapacity = kArrowVertices;
    parameters.attributeMask = kPositionsOnly;
    parameters.usage = kUsageDynamic;
    parameters.allocate = 1;
    return group->CreateGeometry(HashedName("MoveArrow").Value(), parameters);
}

ResourceHandle CreateArrowMaterials(const ResourceScope* scope)
{
    return CreateLayerMaterial(scope, "ArrowMaterial");
}

ResourceHandle CreateRedArrowMaterials(const ResourceScope* scope)
{
    return CreateLayerMaterial(scope, "RedArrowMaterial");
}
