/*
 * Puts a geometry into the scene with a material for each of its parts. Read queues references to
 * the geometry and the materials, which are filled in later. The geometry's notification then runs
 * AssignTriangleLists, which pairs lists with parts by position. Parts keep plain pointers to
 * those lists, so GetDrawableList checks them against the current geometry before they are used.
 */
#include "Render/MeshInstanceNode.h"

#include "Core/ByteReader.h"
#include "Core/Delegate.h"
#include "Core/SectionLoader.h"
#include "Render/Geometry.h"
#include "Render/Scene.h"

bool MeshPart::Read(ByteReader& reader, SceneReadContext& context)
{
    uint64_t name = 0;
    if (!reader.ReadUInt64(name))
    {
        return false;
    }
    // Without a list to queue in, the name is still consumed, which keeps the reader in step for
    // the next part.
    if (context.materialReferences != nullptr)
    {
        DeferredReference reference;
        reference.slot = &m_material;
        reference.resourceId = name;
        reference.groupId = context.groupId;
        reference.lastGroupId = context.sceneName;
        context.materialReferences->PushBack(reference);
    }
    return true;
}

MeshInstanceNode::MeshInstanceNode(Scene* scene, HashedName name) : TransformNode(scene, name)
{
    // A node may have no scene; otherwise it enters the scene here and the destructor takes it
    // out.
    if (scene != nullptr)
    {
        scene->AddMeshInstanceNode(this);
    }
}

MeshInstanceNode::~MeshInstanceNode()
{
    if (GetScene() != nullptr)
    {
        GetScene()->RemoveMeshInstanceNode(this);
    }
    for (uint32_t i = 0; i < m_parts.Size(); ++i)
    {
        delete m_parts.At(i);
    }
}

TypeDescriptor& MeshInstanceNode::Descriptor()
{
    static TypeDescriptor descriptor(&SceneNode::Descriptor(), "MeshInstance");
    return descriptor;
}

bool MeshInstanceNode::Read(ByteReader& reader, SceneReadContext& context)
{
    if (!TransformNode::Read(reader, context))
    {
        return false;
    }
    uint64_t geometryName = 0;
    uint32_t partCount = 0;
    reader.ReadUInt64(geometryName);
    // The 8 matches what each part reads below: one 64-bit name.
    if (!reader.ReadCount(partCount, 0xFFFFFFFFu, 8))
    {
        return false;
    }
    if (context.geometryReferences != nullptr)
    {
        DeferredReference reference;
        reference.slot = &m_geometry;
        reference.resourceId = geometryName;
        reference.groupId = context.groupId;
        // The request points at this node twice, by slot and by delegate, so the node must stay
        // alive until it is settled.
        reference.notification = MakeDelegate(this, &MeshInstanceNode::AssignTriangleLists);
        context.geometryReferences->PushBack(reference);
    }
    for (uint32_t i = 0; i < partCount; ++i)
    {
        // The part is stored before it reads, so after a failure the destructor still frees it.
        if (!AddPart(0)->Read(reader, context))
        {
            return false;
        }
    }
    return true;
}

MeshPart* MeshInstanceNode::AddPart(uint64_t id)
{
    MeshPart* part = new MeshPart(id);
    m_parts.PushBack(part);
    return part;
}

void MeshInstanceNode::AssignTriangleLists()
{
    const Geometry* geometry = m_geometry.IsLoaded() ? m_geometry.Get<Geometry>() : nullptr;
    if (geometry == nullptr)
    {
        return;
    }
    const Vector<TriangleList*>& lists = geometry->GetTriangleLists();
    // The shorter side decides: with 3 lists and 2 parts the third list goes unused; with 2 lists
    // and 3 parts the third part keeps what it had.
    for (uint32_t i = 0; i < lists.Size() && i < m_parts.Size(); ++i)
    {
        m_parts.At(i)->SetTriangleList(lists.At(i));
    }
}

TriangleList* MeshInstanceNode::GetDrawableList(const MeshPart& part) const
{
    TriangleList* list = part.GetTriangleList();
    if (list == nullptr || !m_geometry.IsLoaded())
    {
        return nullptr;
    }
    // Compared, never read: the part's list may be gone.
    for (TriangleList* own : m_geometry.Get<Geometry>()->GetTriangleLists())
    {
        if (own == list)
        {
            return list;
        }
    }
    return nullptr;
}

const BoundingBox& MeshInstanceNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    // The update must stay on the left of the test: the other way round, a node without loaded
    // geometry would skip its children.
    if (UpdateWorldAndChildren(parentWorld, force) && m_geometry.IsLoaded())
    {
        m_meshBox = BoundingBox::Transform(m_geometry.Get<Geometry>()->GetBoundingBox(), GetWorldMatrix());
    }
    // The stored box is added on each call, including those that did not recompute it.
    ExtendBounds(m_meshBox);
    return GetBounds();
}

SceneNode* MeshInstanceNode::MakeCopy(Scene* scene) const
{
    // The constructor enters the copy into the given scene.
    MeshInstanceNode* copy = new MeshInstanceNode(scene, GetName());
    copy->m_geometry = m_geometry;
    for (uint32_t i = 0; i < m_parts.Size(); ++i)
    {
        const MeshPart* source = m_parts.At(i);
        MeshPart* part = copy->AddPart(source->GetId());
        part->SetMaterial(source->GetMaterialHandle());
        // The copy shares the geometry, so the source's lists are valid for it too and need no new
        // pairing.
        part->SetTriangleList(source->GetTriangleList());
    }
    copy->m_visible = m_visible;
    return copy;
}
