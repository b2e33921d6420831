#pragma once
// Places one geometry in the scene graph and draws each of its triangle lists with the material
// of the part of the same index.

#include "Core/ResourceEntry.h"
#include "Core/Vector.h"
#include "Render/SceneNode.h"

#include <cstdint>

class TriangleList;

class MeshPart
{
public:
    explicit MeshPart(uint64_t id) : m_id(id) {}
    virtual ~MeshPart() = default;
    // The material name, registered as a deferred reference.
    virtual bool Read(ByteReader& reader, SceneReadContext& context);

    uint64_t GetId() const { return m_id; }
    void SetMaterial(const ResourceHandle& material) { m_material = material; }
    ResourceHandle GetMaterial() const { return m_material; }
    const ResourceHandle& GetMaterialHandle() const { return m_material; }
    void SetTriangleList(TriangleList* list) { m_triangleList = list; }
    TriangleList* GetTriangleList() const { return m_triangleList; }

private:
    uint64_t m_id;
    ResourceHandle m_material;
    TriangleList* m_triangleList = nullptr;
};

class MeshInstanceNode : public TransformNode
{
public:
    // Joins the scene's mesh-instance list.
    MeshInstanceNode(Scene* scene, HashedName name);
    ~MeshInstanceNode() override;
    // Holds "visibility".
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    uint32_t GetTypedListIndex() const override { return 1; }
    bool Read(ByteReader& reader, SceneReadContext& context) override;
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;

    MeshPart* AddPart(uint64_t id);
    void SetGeometry(const ResourceHandle& geometry) { m_geometry = geometry; }
    ResourceHandle GetGeometry() const { return m_geometry; }
    MeshPart* const* PartsBegin() const { return m_parts.Begin(); }
    MeshPart* const* PartsEnd() const { return m_parts.End(); }
    uint32_t GetNumParts() const { return static_cast<uint32_t>(m_parts.Size()); }
    void SetVisibility(bool visible) { m_visible = visible ? 1 : 0; }
    bool GetVisibility() const { return m_visible != 0; }
    const BoundingBox& GetMeshBox() const { return m_meshBox; }
    // Pairs the geometry's triangle lists with the parts by index; extra lists stay unused.
    void AssignTriangleLists();
    // The part's triangle list while it is a list of the node's geometry as loaded now, else null:
    // the geometry's package may be dropped, or the geometry replaced, under the node.
    TriangleList* GetDrawableList(const MeshPart& part) const;

protected:
    SceneNode* MakeCopy(Scene* scene) const override;

private:
    BoundingBox m_meshBox;
    ResourceHandle m_geometry;
    Vector<MeshPart*> m_parts;
    uint8_t m_visible = 1;
};
