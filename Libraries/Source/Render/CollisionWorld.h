// Collision detection for picking: a world of collision objects built on collision shapes, named
// groups with filter bits, ray tests and the contacts of the last update. No dynamics.
#pragma once

#include "Core/BoundingBox.h"
#include "Core/HashMap.h"
#include "Core/Matrix4x4.h"
#include "Core/ResourceEntry.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class CollisionGroupRegistry;
class DebugLineHelper;
class CollisionWorld;
class ResourceScope;
class btBroadphaseInterface;
class btCollisionObject;
class btCollisionShape;
class btCollisionWorld;
class btDefaultCollisionConfiguration;
class btPersistentManifold;
class CollisionDispatcher;

class CollisionGroup
{
public:
    CollisionGroup(uint64_t name, CollisionGroupRegistry* registry, uint16_t bit)
        : m_name(name), m_registry(registry), m_bit(bit)
    {
    }

    uint64_t GetName() const { return m_name; }
    uint32_t GetUseCount() const { return m_useCount; }
    void AddUse() { ++m_useCount; }
    void RemoveUse() { --m_useCount; }
    CollisionGroupRegistry* GetRegistry() const { return m_registry; }
    uint16_t GetBit() const { return m_bit; }

private:
    uint64_t m_name;
    uint32_t m_useCount = 0;
    CollisionGroupRegistry* m_registry;
    uint16_t m_bit;
};

class CollisionGroupMask
{
public:
    explicit CollisionGroupMask(CollisionGroupRegistry* registry) : m_registry(registry) {}

    // Registers the group when it is new.
    void Add(uint64_t groupName);
    void AddGroup(const CollisionGroup& group) { m_bits = static_cast<uint16_t>(m_bits | group.GetBit()); }
    void RemoveGroup(const CollisionGroup& group) { m_bits = static_cast<uint16_t>(m_bits & ~group.GetBit()); }
    uint16_t GetBits() const { return m_bits; }

private:
    uint16_t m_bits = 0;
    CollisionGroupRegistry* m_registry;
};

class CollisionGroupRegistry
{
public:
    CollisionGroupRegistry() : m_groups(16), m_allGroups(this) {}
    ~CollisionGroupRegistry();
    CollisionGroupRegistry(const CollisionGroupRegistry&) = delete;
    CollisionGroupRegistry& operator=(const CollisionGroupRegistry&) = delete;

    // A new group gets bit 1 << (groups before it), kept in 16 bits: from the 17th on, 0.
    CollisionGroup& GetOrCreate(uint64_t name);
    const CollisionGroupMask& GetAllGroups() const { return m_allGroups; }
    uint32_t GetGroupCount() const { return m_groups.Count(); }

private:
    HashMap<uint64_t, CollisionGroup*> m_groups;
    CollisionGroupMask m_allGroups;
};

class CollisionObject
{
public:
    // Takes the Bullet shape (destroyed with the object when owns) and a reference to the shape's
    // entry (its user count is raised). In no world; the transform is the identity.
    CollisionObject(const ResourceHandle& shape, btCollisionShape* bulletShape, bool owns, uint64_t groupName,
                    const Vector<uint64_t>& collidesWith);
    // Leaves its world first.
    ~CollisionObject();
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    // Keeps the orientation.
    void SetPosition(float x, float y, float z);
    // Position from the translation, orientation from the basis rows made unit length.
    void SetTransform(const Matrix4x4& m);
    // Orientation from the upper 3 × 3 as it stands; the position stays.
    void SetRotation(const Matrix4x4& m);
    // Row-vector form of the body's transform.
    Matrix4x4 GetTransform() const;

    uint64_t GetGroupName() const { return m_groupName; }
    // Outside a world only the name is kept; inside, the group and the filter group word change
    // (the filter mask stays).
    void SetCollisionGroup(uint64_t groupName);
    const Vector<uint64_t>& GetCollidesWith() const { return m_collidesWith; }

    void SetUserData(uintptr_t value) { m_userData = value; }
    uintptr_t GetUserData() const { return m_userData; }

    CollisionWorld* GetWorld() const { return m_world; }
    bool IsInWorld() const { return m_world != nullptr; }
    btCollisionObject* GetBody() const { return m_body; }
    CollisionGroup* GetGroup() const { return m_group; }
    // The broadphase filter words while in a world; 0 outside.
    uint16_t GetFilterGroup() const;
    uint16_t GetFilterMask() const;
    // The broadphase box in a world, else the shape's box at the transform.
    BoundingBox GetBounds() const;

    // Replaces the Bullet shape (the old one destroyed when owned) and the shape entry.
    void SetShape(const ResourceHandle& shape, btCollisionShape* bulletShape, bool owns);

    // Used by CollisionWorld when adding and removing: moves the group's use to the new world's
    // registry and writes both filter words from it.
    void SetWorld(CollisionWorld* world);

private:
    void ReleaseShape();

    btCollisionObject* m_body;
    CollisionWorld* m_world = nullptr;
    CollisionGroup* m_group = nullptr;
    uint64_t m_groupName;
    Vector<uint64_t> m_collidesWith;
    uintptr_t m_userData = 0;
    bool m_ownsShape;
    ResourceHandle m_shape;
};

struct CollisionHit
{
    CollisionObject* object = nullptr;
    float fraction = 0.0f;
    Vector3 point;
    Vector3 normal;
};

struct CollisionContact
{
    CollisionObject* a;
    CollisionObject* b;
    btPersistentManifold* manifold;
};

struct CollisionContactPoint
{
    Vector3 pointOnA;
    Vector3 pointOnB;
    Vector3 normalOnB;
    float depth;
};

class CollisionWorld
{
public:
    CollisionWorld();
    // Objects still in the world are detached and survive.
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    CollisionGroupRegistry& GetGroupRegistry() { return *m_registry; }

    // An object in another world (or this one) is removed from it first.
    void AddObject(CollisionObject* object);
    // An object that is not in this world is left where it is.
    void RemoveObject(CollisionObject* object);

    // Once per frame: collision detection, then the pairs that began and stopped touching.
    void Update();
    const Vector<CollisionContact>& GetBeganContacts() const { return m_beganContacts; }
    // The manifold member is null.
    const Vector<CollisionContact>& GetEndedContacts() const { return m_endedContacts; }

    // 0 with the hit filled in, 1 (hit untouched) when nothing is hit. A null mask means every
    // group. Mode 0: the closest hit; 1: the first one reported; others: the last one reported.
    uint32_t RayTest(const Vector3& from, const Vector3& to, CollisionHit& hit, const CollisionGroupMask* mask,
                     uint32_t mode, const Vector<CollisionObject*>& exclusions);

    // The objects' wireframes and the contact points (50 units along their normals) as lines of
    // duration 0.
    void DrawDebug(DebugLineHelper& lines);

    // Called by the dispatcher.
    void OnManifoldCreated(btPersistentManifold* manifold);
    void OnManifoldReleased(btPersistentManifold* manifold);
    btCollisionWorld* GetBulletWorld() const { return m_bulletWorld; }

private:
    CollisionGroupRegistry* m_registry;
    btDefaultCollisionConfiguration* m_configuration;
    CollisionDispatcher* m_dispatcher;
    btBroadphaseInterface* m_broadphase;
    btCollisionWorld* m_bulletWorld;
    Vector<CollisionContact> m_beganContacts;
    Vector<CollisionContact> m_endedContacts;
    Vector<btPersistentManifold*> m_touchingManifolds;
    Vector<btPersistentManifold*> m_idleManifolds;
    bool m_removing = false;
};

CollisionContactPoint GetContactPoint(const btPersistentManifold* manifold, int index);

// Null when the shape is not found; the first such failure of a shape manager is reported on the
// error stream. Null and quiet when there is no shape manager at all (a process that picks nothing).
CollisionObject* CreateCollisionObject(const ResourceScope* scope, uint64_t shapeName, uint64_t groupName,
                                       const Vector<uint64_t>& collidesWith, bool useTriangleMeshTree);

bool IsOrthogonalTransform(const Matrix4x4& m);
bool IsRigidTransform(const Matrix4x4& m);
