// Collision shapes: triangle meshes that collision objects are built on, filed by name in the
// collision-shape table. Game code makes them from vertex and index lists; nothing loads them.
#pragma once

#include "Core/ResourceManager.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class ResourceScope;
class btCompoundShape;
class btTriangleIndexVertexArray;

class CollisionShape
{
public:
    // Copies both lists; indices left over after the last whole triangle form none, nor does a
    // triangle naming a vertex past the list.
    CollisionShape(uint64_t id, const Vector<Vector3>& vertices, const Vector<uint32_t>& indices);
    ~CollisionShape();
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    uint64_t GetId() const { return m_id; }
    uint32_t GetPartCount() const { return static_cast<uint32_t>(m_partTable.Size()); }
    // The mesh interface of the index-th part in part-table order.
    btTriangleIndexVertexArray* GetPart(uint32_t index) const;
    uint64_t GetPartName(uint32_t index) const { return m_partTable[index].name; }
    uint32_t GetTriangleCount(uint32_t index) const;

    void AddUser() { ++m_userCount; }
    void RemoveUser() { --m_userCount; }
    uint32_t GetUserCount() const { return m_userCount; }

private:
    struct PartEntry
    {
        uint32_t part;
        uint64_t name;
    };

    uint64_t m_id;
    Vector<btTriangleIndexVertexArray*> m_parts;
    Vector<PartEntry> m_partTable;
    uint32_t m_userCount = 0;
    Vector<float> m_vertices;
    Vector<uint32_t> m_indices;
};

class CollisionShapeGroup : public ResourceGroup
{
public:
    CollisionShapeGroup() = default;

    // A shape made from copies of the lists, filed under the id (replacing an entry held before);
    // *entry receives the caller's reference when given.
    void CreateShape(uint64_t id, const Vector<Vector3>& vertices, const Vector<uint32_t>& indices,
                     ResourceHandle* entry);
};

class CollisionShapeManager : public ResourceManager
{
public:
    // True the first time only: one missing shape stands for the rest of a set-up.
    bool FirstMissingShape()
    {
        const bool first = !m_missingReported;
        m_missingReported = true;
        return first;
    }

protected:
    ResourceGroup* NewGroup() override { return new CollisionShapeGroup(); }

private:
    bool m_missingReported = false;
};

void CreateCollisionShapeManager();
void DestroyCollisionShapeManager();
// Null outside Create ... DestroyCollisionShapeManager, and always in a process that picks nothing
// (the headless runner).
CollisionShapeManager* GetCollisionShapeManager();

// Group = the shape's name, then group 0 of the scope, then the parent scopes; empty when nothing
// loaded is found.
ResourceHandle FindCollisionShape(const ResourceScope* scope, uint64_t id);

// A compound shape owned by the caller with one child per part: a bounding-volume tree over the
// mesh (margin 5) with useTriangleMeshTree, a general mesh shape otherwise. The compound and its
// children point into the shape's arrays and must be destroyed before it.
btCompoundShape* BuildCollisionShape(const ResourceHandle& entry, bool useTriangleMeshTree);
// The children first, then the compound.
void DestroyBuiltCollisionShape(btCompoundShape* compound);
