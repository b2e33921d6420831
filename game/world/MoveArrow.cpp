/*
 * Builds the parts of an arrow between two points and joins them into a scene node.
 * CreateArrowGeometry makes a mesh with fixed triangles but no vertices, and WriteArrowVertices
 * fills it for a given source and target, as often as the arrow changes. The material functions
 * supply the surfaces, and CreateArrowModel puts one on each face of the mesh. Material and
 * geometry groups are made on first use and found again under the scope's id; without a manager or
 * scope the creating functions return an empty handle.
 */
#include "world/MoveArrow.h"

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/Texture.h"
#include "world/SelectionArrow.h"

namespace
{
// Positions, normals and two texture-coordinate sets (only set 0 is written).
constexpr uint32_t kArrowAttributes = kVertexPositions | kVertexNormals | kVertexTextureCoordinates0 |
                                      kVertexTextureCoordinates1;

// Finds the material group the arrows share within a scope, creating it the first time. Returns
// null without a manager or a scope, which CreateLayerMaterial turns into an empty handle.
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

ResourceHandle CreateLayerMaterial(const ResourceScope* scope, const char* name, const char* diffuse,
                                   const char* selfIllumination)
{
    MaterialGroup* group = GetArrowLayer(scope);
    if (group == nullptr)
    {
        return ResourceHandle();
    }
    ResourceHandle handle = group->CreateMaterial(HashedName(name).Value());
    // The maps are set only if the handle leads to a material; otherwise the handle is still
    // returned, so callers cannot take its return as proof that the textures are in place.
    if (Material* material = handle.Get<Material>())
    {
        material->CreateMap(kMapDiffuse)->SetTexture(FindTexture(scope, HashedName(diffuse).Value(), 0));
        material->CreateMap(kMapSpecular)
            ->SetTexture(FindTexture(scope, HashedName("Graphics/Textures/Effects/Solid_Black.tga").Value(), 0));
        material->CreateMap(kMapSelfIllumination)
            ->SetTexture(FindTexture(scope, HashedName(selfIllumination).Value(), 0));
    }
    return handle;
}
} // namespace

ResourceHandle CreateArrowGeometry(const ResourceScope* scope, RenderDevice& device)
{
    GeometryManager* manager = GetGeometryManager();
    if (manager == nullptr || scope == nullptr)
    {
        return ResourceHandle();
    }
    const uint64_t groupId = HashedName("ArrowGeometryScope").Value();
    // The group is added once for each scope; later calls find it by the same two ids.
    if (!manager->Contains(scope->GetId(), groupId))
    {
        manager->GetOrCreateScopeTable(scope->GetId())->AddGroup(groupId, new GeometryGroup(&device));
    }
    auto* group = static_cast<GeometryGroup*>(manager->GetGroup(scope->GetId(), groupId));
    GeometryParameters parameters;
    parameters.group = group;
    // The capacity is fixed here, while WriteArrowVertices takes its count from BuildArrowVertices
    // with kArrowSegments. The two constants have to change together, or the vertices may not fit.
    parameters.vertexCapacity = kArrowVertexCount;
    parameters.attributeMask = kArrowAttributes;
    // Dynamic usage suits vertices that WriteArrowVertices writes again after creation.
    parameters.usage = kUsageDynamic;
    parameters.allocate = 1;
    ResourceHandle handle = group->CreateGeometry(HashedName("Arrow").Value(), parameters);
    Geometry* geometry = handle.Get<Geometry>();
    if (geometry == nullptr)
    {
        return handle;
    }
    // The two faces' index lists never change; the vertices are written for each arrow shown.
    uint16_t upper[kArrowIndexCount];
    uint16_t lower[kArrowIndexCount];
    BuildArrowIndices(upper, lower);
    // The upper face's list is added before the lower one's, the same order in which
    // CreateArrowModel adds its top and bottom parts. Keep the two in step.
    for (const uint16_t* indices : {upper, lower})
    {
        TriangleList* list = geometry->AddTriangleList(kArrowTriangles, 0, 1);
        list->SetTriangleCount(kArrowTriangles);
        Vector<uint16_t>& data = list->GetIndexData().GetIndices();
        // The list is brought to its full length first, because the loop writes to existing
        // entries and does not append.
        data.Resize(kArrowIndexCount);
        for (uint32_t i = 0; i < kArrowIndexCount; ++i)
        {
            data.At(i) = indices[i];
        }
        group->UploadIndexData(list->GetIndexData());
    }
    // The count stays at zero until WriteArrowVertices has real positions to set, so the triangles
    // have no vertices to refer to before then.
    geometry->GetVertexData().SetVertexCount(0);
    return handle;
}

// Replaces the whole set of vertices on each call, so the same geometry can be used again for
// another pair of points. An empty or stale handle is ignored.
void WriteArrowVertices(const ResourceHandle& geometryHandle, const Vector3& source, const Vector3& target)
{
    Geometry* geometry = geometryHandle.Get<Geometry>();
    if (geometry == nullptr)
    {
        return;
    }
    Vector<ArrowVertex> vertices;
    BuildArrowVertices(source, target, kArrowSegments, vertices);
    VertexData& data = geometry->GetVertexData();
    const uint32_t count = static_cast<uint32_t>(vertices.Size());
    // The three arrays are resized to the same count, since one index addresses all of them in the
    // loop and the count set afterwards applies to them all.
    data.GetPositions().Resize(count);
    data.GetNormals().Resize(count);
    data.GetTextureCoordinates(0).Resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ArrowVertex& vertex = vertices.At(i);
        data.GetPositions().At(i) = vertex.position;
        data.GetNormals().At(i) = vertex.normal;
        data.GetTextureCoordinates(0).At(i) = TextureCoordinate{vertex.u, vertex.v};
    }
    data.SetVertexCount(count);
    // The arrays above are only the copy in memory; the upload goes through the geometry's group,
    // and without a group it is skipped.
    if (GeometryGroup* group = geometry->GetGroup())
    {
        group->UploadVertexData(data);
    }
}

ResourceHandle CreateArrowMaterials(const ResourceScope* scope)
{
    return CreateLayerMaterial(scope, "ArrowMaterial", "Graphics/Textures/World/taxi_arrow.tga",
                               "Graphics/Textures/World/taxi_arrow_emissive.tga");
}

// Shares the material group with the ordinary arrow but has a name of its own, so both materials
// can exist in one scope at the same time.
ResourceHandle CreateRedArrowMaterials(const ResourceScope* scope)
{
    return CreateLayerMaterial(scope, "RedArrowMaterial", "Graphics/Textures/World/taxi_arrow_red.tga",
                               "Graphics/Textures/World/taxi_arrow_red_emissive.tga");
}

// Hangs a new node under the parent and gives it the shared geometry with one material for each
// face. The node is handed to the parent as soon as it is made, and the returned pointer is for
// further use by the caller.
MeshInstanceNode* CreateArrowModel(SceneNode& parent, const ResourceHandle& geometry, const ResourceHandle& top,
                                   const ResourceHandle& bottom)
{
    auto* node = static_cast<MeshInstanceNode*>(
        parent.AddChild(new MeshInstanceNode(parent.GetScene(), HashedName("ArrowModel"))));
    node->SetGeometry(geometry);
    node->AddPart(HashedName("ArrowTopSubModel").Value())->SetMaterial(top);
    node->AddPart(HashedName("ArrowBottomSubModel").Value())->SetMaterial(bottom);
    // This comes last, once the geometry with its two triangle lists and both parts are in place
    // to be matched up.
    node->AssignTriangleLists();
    return node;
}
