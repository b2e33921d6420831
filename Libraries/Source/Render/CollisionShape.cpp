/*
 * Turns vertex and index lists into triangle meshes Bullet can read, files them by id, and builds
 * compound shapes from them on request. A CollisionShape owns the arrays and the mesh interface
 * that points into them; a compound points further into the same arrays, so teardown runs compound
 * first, shape last. The single manager is created and destroyed explicitly, and lookups made
 * while there is none give an empty handle.
 */
#include "Render/CollisionShape.h"

#include "Core/HashedName.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>

namespace
{
CollisionShapeManager* s_collisionShapeManager = nullptr;
constexpr float kTriangleMeshMargin = 5.0f;
}

CollisionShape::CollisionShape(uint64_t id, const Vector<Vector3>& vertices, const Vector<uint32_t>& indices)
    : m_id(id)
{
    m_vertices.Reserve(vertices.Size() * 3);
    for (std::size_t i = 0; i < vertices.Size(); ++i)
    {
        m_vertices.PushBack(vertices[i].x);
        m_vertices.PushBack(vertices[i].y);
        m_vertices.PushBack(vertices[i].z);
    }
    // A triangle naming a vertex that is not there would send Bullet reading past the vertex copy.
    const std::size_t wholeTriangles = indices.Size() / 3;
    m_indices.Reserve(wholeTriangles * 3);
    for (std::size_t t = 0; t < wholeTriangles; ++t)
    {
        const uint32_t* corner = &indices[3 * t];
        if (corner[0] < vertices.Size() && corner[1] < vertices.Size() && corner[2] < vertices.Size())
        {
            m_indices.PushBack(corner[0]);
            m_indices.PushBack(corner[1]);
            m_indices.PushBack(corner[2]);
        }
    }

    // Bullet keeps these pointers and copies nothing, so both arrays must be complete here and
    // must not grow afterwards. The count comes from the kept indices: with 4 vertices, the
    // indices 0 1 2 0 2 9 3 form two whole triangles, the one naming 9 is dropped, and
    // m_numTriangles is 1.
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(m_indices.Size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_indices.Begin());
    mesh.m_triangleIndexStride = 3 * sizeof(uint32_t);
    mesh.m_numVertices = static_cast<int>(vertices.Size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(m_vertices.Begin());
    mesh.m_vertexStride = 3 * sizeof(float);
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    auto* part = new btTriangleIndexVertexArray();
    part->addIndexedMesh(mesh, PHY_INTEGER);
    m_parts.PushBack(part);
    m_partTable.PushBack(PartEntry{0, HashText("DynamicCollisionShape")});
}

CollisionShape::~CollisionShape()
{
    for (std::size_t i = 0; i < m_parts.Size(); ++i)
    {
        delete m_parts[i];
    }
}

btTriangleIndexVertexArray* CollisionShape::GetPart(uint32_t index) const
{
    // The index counts part-table entries, which in turn name a slot in m_parts; it is not
    // range-checked, so it must be below GetPartCount().
    return m_parts[m_partTable[index].part];
}

uint32_t CollisionShape::GetTriangleCount(uint32_t index) const
{
    return static_cast<uint32_t>(GetPart(index)->getIndexedMeshArray()[0].m_numTriangles);
}

void CollisionShapeGroup::CreateShape(uint64_t id, const Vector<Vector3>& vertices, const Vector<uint32_t>& indices,
                                      ResourceHandle* entry)
{
    ResourceHandle handle(new ResourceEntryOf<CollisionShape>(new CollisionShape(id, vertices, indices)));
    Store(id, handle);
    if (entry != nullptr)
    {
        *entry = handle;
    }
}

void CreateCollisionShapeManager()
{
    if (s_collisionShapeManager == nullptr)
    {
        s_collisionShapeManager = new CollisionShapeManager();
    }
}

void DestroyCollisionShapeManager()
{
    delete s_collisionShapeManager;
    s_collisionShapeManager = nullptr;
}

CollisionShapeManager* GetCollisionShapeManager()
{
    return s_collisionShapeManager;
}

ResourceHandle FindCollisionShape(const ResourceScope* scope, uint64_t id)
{
    if (s_collisionShapeManager == nullptr || scope == nullptr)
    {
        return ResourceHandle();
    }
    // The id serves both as the group name and as the name inside the group.
    ResourceHandle found = s_collisionShapeManager->Find(scope, id, id);
    return found.IsLoaded() ? found : ResourceHandle();
}

btCompoundShape* BuildCollisionShape(const ResourceHandle& entry, bool useTriangleMeshTree)
{
    // False leaves out the compound's own bounding tree, so Bullet goes through the children one
    // by one.
    auto* compound = new btCompoundShape(false);
    // The shape is used unchecked, so the entry must be loaded; CreateCollisionObject tests that
    // before calling.
    CollisionShape* shape = entry.Get<CollisionShape>();
    for (uint32_t i = 0; i < shape->GetPartCount(); ++i)
    {
        // Bullet cannot build a tree over no triangles; an empty part adds nothing to hit.
        if (shape->GetTriangleCount(i) == 0)
        {
            continue;
        }
        btCollisionShape* child = nullptr;
        if (useTriangleMeshTree)
        {
            auto* tree = new btBvhTriangleMeshShape(shape->GetPart(i), true, true);
            tree->setMargin(kTriangleMeshMargin);
            child = tree;
        }
        else
        {
            auto* mesh = new btGImpactMeshShape(shape->GetPart(i));
            // A GImpact shape works out its box on request; without this call queries would see
            // bounds that do not match the mesh.
            mesh->updateBound();
            child = mesh;
        }
        compound->addChildShape(btTransform::getIdentity(), child);
    }
    return compound;
}

void DestroyBuiltCollisionShape(btCompoundShape* compound)
{
    if (compound == nullptr)
    {
        return;
    }
    // Removing from the back leaves the remaining indices as they were. The compound does not own
    // its children, so each is deleted here.
    for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
    {
        btCollisionShape* child = compound->getChildShape(i);
        compound->removeChildShapeByIndex(i);
        delete child;
    }
    delete compound;
}
