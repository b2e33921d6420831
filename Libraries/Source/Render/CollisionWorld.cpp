/*
 * Runs collision detection and ray tests on Bullet and translates between its bodies and
 * CollisionObject. AddObject puts a body into the Bullet world, then has SetWorld write its filter
 * words from the world's group registry. During Update, Bullet creates and releases contact
 * manifolds through CollisionDispatcher, which reports both to the world; the world sorts them
 * into touching and idle lists to derive the contacts that began and ended. Update also refreshes
 * the broadphase boxes, so run it after moving objects and before ray testing them.
 */
#include "Render/CollisionWorld.h"

#include "Render/CollisionShape.h"
#include "Render/DebugLineHelper.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr int kMaxPersistentManifolds = 4096;
constexpr int kMaxCollisionAlgorithms = 4096;

CollisionObject* UserObject(const btCollisionObject* body)
{
    return static_cast<CollisionObject*>(body->getUserPointer());
}

Vector3 ToVector3(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

// Our matrices take row vectors (rows are the axes); Bullet's basis takes column vectors.
btMatrix3x3 BasisFromRows(const Vector3& x, const Vector3& y, const Vector3& z)
{
    // The constructor takes its elements row by row, so each axis ends up in a column: an x axis
    // of (0, 1, 0) gives 0, 1, 0 down the first column.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

Vector3 Row3(const Matrix4x4& m, int row)
{
    return Vector3(m[4 * row], m[4 * row + 1], m[4 * row + 2]);
}

template <typename T> bool RemoveValue(Vector<T>& list, const T& value)
{
    for (T* it = list.Begin(); it != list.End(); ++it)
    {
        if (*it == value)
        {
            list.Erase(it);
            return true;
        }
    }
    return false;
}

bool ContainsObject(const Vector<CollisionObject*>& list, const CollisionObject* object)
{
    for (const CollisionObject* const* it = list.Begin(); it != list.End(); ++it)
    {
        if (*it == object)
        {
            return true;
        }
    }
    return false;
}

Vector3 Point(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

// Writes what the Bullet world draws into a line helper.
class CollisionDebugDrawer : public btIDebugDraw
{
public:
    explicit CollisionDebugDrawer(DebugLineHelper& lines) : m_lines(lines) {}

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override
    {
        m_lines.AddLine(Point(from), Point(to), Point(colour), 0.0f);
    }
    void drawTriangle(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3&, const btVector3&,
                      const btVector3&, const btVector3& colour, btScalar alpha) override
    {
        drawTriangle(a, b, c, colour, alpha);
    }
    void drawTriangle(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& colour,
                      btScalar) override
    {
        drawLine(a, b, colour);
        drawLine(b, c, colour);
        drawLine(c, a, colour);
    }
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar, int,
                          const btVector3& colour) override
    {
        drawLine(point, point + normal * 50.0f, colour);
    }
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { m_mode = mode; }
    int getDebugMode() const override { return m_mode; }

private:
    DebugLineHelper& m_lines;
    int m_mode = btIDebugDraw::DBG_DrawWireframe | btIDebugDraw::DBG_DrawContactPoints;
};

class RayCallback : public btCollisionWorld::RayResultCallback
{
public:
    RayCallback(const Vector3& from, const Vector3& to, uint16_t mask, uint32_t mode,
                const Vector<CollisionObject*>& exclusions, CollisionHit& hit)
        : m_from(from), m_to(to), m_mask(mask), m_mode(mode), m_exclusions(exclusions), m_hit(hit)
    {
        m_closestHitFraction = 1.0f;
    }

    // Replaces Bullet's two-way filter: the ray has a mask but no group of its own, so the
    // object's own mask plays no part. An object whose group bit is 0 can match no mask.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* body = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ContainsObject(m_exclusions, UserObject(body)))
        {
            return false;
        }
        return (static_cast<uint16_t>(proxy->m_collisionFilterGroup) & m_mask) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Bullet skips hits beyond m_closestHitFraction, so the modes differ in how they move it.
        // Suppose hits at 0.6, 0.3 and 0.8 are met in that order: mode 0 narrows the ray to 0.6,
        // then 0.3, and rejects 0.8; mode 1 drops to 0 after 0.6, so nothing further counts; other
        // modes leave it at 1 and each hit overwrites the last, ending at 0.8.
        if (m_mode == 0)
        {
            m_closestHitFraction = result.m_hitFraction;
        }
        else if (m_mode == 1)
        {
            m_closestHitFraction = 0.0f;
        }
        m_collisionObject = result.m_collisionObject;
        const float f = result.m_hitFraction;
        m_hit.object = UserObject(result.m_collisionObject);
        m_hit.fraction = f;
        m_hit.point = Vector3(m_from.x + f * (m_to.x - m_from.x), m_from.y + f * (m_to.y - m_from.y),
                              m_from.z + f * (m_to.z - m_from.z));
        // A local normal is turned by the basis alone, since a direction must not pick up the
        // object's position.
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        m_hit.normal = ToVector3(normal);
        m_stored = true;
        return m_closestHitFraction;
    }

    bool Stored() const { return m_stored; }

private:
    Vector3 m_from;
    Vector3 m_to;
    uint16_t m_mask;
    uint32_t m_mode;
    const Vector<CollisionObject*>& m_exclusions;
    CollisionHit& m_hit;
    bool m_stored = false;
};
}

// Keeps the world's two manifold lists complete.
class CollisionDispatcher : public btCollisionDispatcher
{
public:
    CollisionDispatcher(btCollisionConfiguration* configuration, CollisionWorld* world)
        : btCollisionDispatcher(configuration), m_world(world)
    {
    }

    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override
    {
        btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(b0, b1);
        // A new manifold has no points yet, so the world files it as idle; the detection pass
        // fills it before Update sorts the lists.
        m_world->OnManifoldCreated(manifold);
        return manifold;
    }

    void releaseManifold(btPersistentManifold* manifold) override
    {
        // The world must hear first: it reads the two bodies from the manifold, which the base
        // call then frees.
        m_world->OnManifoldReleased(manifold);
        btCollisionDispatcher::releaseManifold(manifold);
    }

private:
    CollisionWorld* m_world;
};

void CollisionGroupMask::Add(uint64_t groupName)
{
    AddGroup(m_registry->GetOrCreate(groupName));
}

CollisionGroupRegistry::~CollisionGroupRegistry()
{
    for (auto entry : m_groups)
    {
        delete entry.value;
    }
}

CollisionGroup& CollisionGroupRegistry::GetOrCreate(uint64_t name)
{
    const uint32_t index = m_groups.Find(name);
    if (index != m_groups.Capacity())
    {
        return *m_groups.Get(name);
    }
    // Counted before the insert, so the first group has n = 0 and bit 1, the third n = 2 and bit
    // 4. The sixteen bits are used up after n = 15; later groups get 0, which adds nothing to a
    // mask.
    const uint32_t n = m_groups.Count();
    const auto bit = static_cast<uint16_t>(n < 16 ? 1u << n : 0u);
    auto* group = new CollisionGroup(name, this, bit);
    m_groups.Insert(name, group);
    m_allGroups.AddGroup(*group);
    return *group;
}

CollisionObject::CollisionObject(const ResourceHandle& shape, btCollisionShape* bulletShape, bool owns,
                                 uint64_t groupName, const Vector<uint64_t>& collidesWith)
    : m_body(new btCollisionObject()), m_groupName(groupName), m_collidesWith(collidesWith), m_ownsShape(owns),
      m_shape(shape)
{
    // UserObject reads this back to get from a Bullet body to its CollisionObject, so it is set
    // before the body can enter a world.
    m_body->setUserPointer(this);
    m_body->setCollisionShape(bulletShape);
    if (CollisionShape* object = m_shape.Get<CollisionShape>())
    {
        object->AddUser();
    }
}

CollisionObject::~CollisionObject()
{
    // Bullet's world holds the body by pointer, so the object leaves it before the shape and body
    // go.
    if (m_world != nullptr)
    {
        m_world->RemoveObject(this);
    }
    ReleaseShape();
    delete m_body;
}

// The order matters: an owned compound points into the arrays of the CollisionShape, so it is
// destroyed while m_shape still holds the entry. The body's pointer is then cleared so that it
// names no destroyed shape.
void CollisionObject::ReleaseShape()
{
    if (CollisionShape* object = m_shape.Get<CollisionShape>())
    {
        object->RemoveUser();
    }
    btCollisionShape* bulletShape = m_body->getCollisionShape();
    if (m_ownsShape && bulletShape != nullptr)
    {
        if (bulletShape->isCompound())
        {
            DestroyBuiltCollisionShape(static_cast<btCompoundShape*>(bulletShape));
        }
        else
        {
            delete bulletShape;
        }
    }
    m_body->setCollisionShape(nullptr);
    m_shape.Reset();
}

void CollisionObject::SetShape(const ResourceHandle& shape, btCollisionShape* bulletShape, bool owns)
{
    // The argument may refer to this object's own m_shape, which ReleaseShape empties; the copy
    // keeps the entry for the assignment below. ReleaseShape also needs the old m_ownsShape, so
    // the new flag is stored after it.
    const ResourceHandle keep(shape);
    ReleaseShape();
    m_body->setCollisionShape(bulletShape);
    m_shape = keep;
    m_ownsShape = owns;
    if (CollisionShape* object = m_shape.Get<CollisionShape>())
    {
        object->AddUser();
    }
}

void CollisionObject::SetPosition(float x, float y, float z)
{
    m_body->getWorldTransform().setOrigin(btVector3(x, y, z));
}

void CollisionObject::SetTransform(const Matrix4x4& m)
{
    const Vector3 x = Row3(m, 0);
    const Vector3 y = Row3(m, 1);
    const Vector3 z = Row3(m, 2);
    // Dividing by the length strips scale, so a row (0, 2, 0) becomes (0, 1, 0). A row of length
    // zero has no direction to keep, so the three rows must be non-zero.
    m_body->getWorldTransform().setBasis(BasisFromRows(x * (1.0f / x.Length()), y * (1.0f / y.Length()),
                                                       z * (1.0f / z.Length())));
    m_body->getWorldTransform().setOrigin(btVector3(m[12], m[13], m[14]));
}

void CollisionObject::SetRotation(const Matrix4x4& m)
{
    m_body->getWorldTransform().setBasis(BasisFromRows(Row3(m, 0), Row3(m, 1), Row3(m, 2)));
}

Matrix4x4 CollisionObject::GetTransform() const
{
    const btTransform& t = m_body->getWorldTransform();
    const btMatrix3x3& b = t.getBasis();
    const btVector3& o = t.getOrigin();
    // Reads the basis column by column, undoing BasisFromRows. After SetTransform the rows come
    // back at unit length, without the scale that was passed in.
    return Matrix4x4(b[0][0], b[1][0], b[2][0], 0.0f, b[0][1], b[1][1], b[2][1], 0.0f, b[0][2], b[1][2], b[2][2],
                     0.0f, o.x(), o.y(), o.z(), 1.0f);
}

void CollisionObject::SetCollisionGroup(uint64_t groupName)
{
    m_groupName = groupName;
    if (m_world == nullptr)
    {
        return;
    }
    m_group->RemoveUse();
    m_group = &m_world->GetGroupRegistry().GetOrCreate(groupName);
    m_group->AddUse();
    m_body->getBroadphaseHandle()->m_collisionFilterGroup = m_group->GetBit();
}

uint16_t CollisionObject::GetFilterGroup() const
{
    const btBroadphaseProxy* proxy = m_body->getBroadphaseHandle();
    return proxy != nullptr ? static_cast<uint16_t>(proxy->m_collisionFilterGroup) : 0;
}

uint16_t CollisionObject::GetFilterMask() const
{
    const btBroadphaseProxy* proxy = m_body->getBroadphaseHandle();
    return proxy != nullptr ? static_cast<uint16_t>(proxy->m_collisionFilterMask) : 0;
}

BoundingBox CollisionObject::GetBounds() const
{
    btVector3 min;
    btVector3 max;
    // In a world this is the box Bullet last stored, so it can trail a transform changed since.
    // Outside, the box is worked out from the shape, which must not be null.
    if (const btBroadphaseProxy* proxy = m_body->getBroadphaseHandle())
    {
        min = proxy->m_aabbMin;
        max = proxy->m_aabbMax;
    }
    else
    {
        m_body->getCollisionShape()->getAabb(m_body->getWorldTransform(), min, max);
    }
    return BoundingBox(ToVector3(min), ToVector3(max));
}

void CollisionObject::SetWorld(CollisionWorld* world)
{
    if (m_world != nullptr && m_group != nullptr)
    {
        m_group->RemoveUse();
        m_group = nullptr;
    }
    m_world = world;
    if (world == nullptr)
    {
        return;
    }
    CollisionGroupRegistry& registry = world->GetGroupRegistry();
    m_group = &registry.GetOrCreate(m_groupName);
    m_group->AddUse();
    // Names in the list are registered as they are added. In an empty registry, an object of group
    // A that collides with B gives A bit 1 and B bit 2, so its words become group 1 and mask 2.
    CollisionGroupMask mask(&registry);
    for (std::size_t i = 0; i < m_collidesWith.Size(); ++i)
    {
        mask.Add(m_collidesWith[i]);
    }
    btBroadphaseProxy* proxy = m_body->getBroadphaseHandle();
    proxy->m_collisionFilterGroup = m_group->GetBit();
    proxy->m_collisionFilterMask = mask.GetBits();
}

CollisionWorld::CollisionWorld()
{
    btDefaultCollisionConstructionInfo info;
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = kMaxPersistentManifolds;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kMaxCollisionAlgorithms;
    m_configuration = new btDefaultCollisionConfiguration(info);
    m_broadphase = new btDbvtBroadphase(nullptr);
    m_dispatcher = new CollisionDispatcher(m_configuration, this);
    // Pairs involving the GImpact meshes that BuildCollisionShape makes without a tree need this
    // algorithm, which the default configuration does not register.
    btGImpactCollisionAlgorithm::registerAlgorithm(m_dispatcher);
    m_bulletWorld = new btCollisionWorld(m_dispatcher, m_broadphase, m_configuration);
    m_registry = new CollisionGroupRegistry();
}

CollisionWorld::~CollisionWorld()
{
    // Objects outlive the world: take their bodies out so nothing points back into it.
    btCollisionObjectArray& bodies = m_bulletWorld->getCollisionObjectArray();
    // Removing a body releases its manifolds, which comes back through OnManifoldReleased; the
    // flag keeps that from reporting ended contacts.
    m_removing = true;
    while (bodies.size() > 0)
    {
        btCollisionObject* body = bodies[bodies.size() - 1];
        m_bulletWorld->removeCollisionObject(body);
        UserObject(body)->SetWorld(nullptr);
    }
    m_removing = false;
    m_beganContacts.Resize(0);
    m_endedContacts.Resize(0);
    m_touchingManifolds.Resize(0);
    m_idleManifolds.Resize(0);
    // Bullet's world calls on the broadphase and dispatcher as it is destroyed, and the dispatcher
    // takes its memory from the configuration's pools, so the users go before what they use.
    delete m_bulletWorld;
    delete m_broadphase;
    delete m_dispatcher;
    delete m_configuration;
    delete m_registry;
}

void CollisionWorld::AddObject(CollisionObject* object)
{
    if (CollisionWorld* previous = object->GetWorld())
    {
        previous->RemoveObject(object);
    }
    // 1 and -1 are provisional filter words: the broadphase proxy comes into being with this call,
    // and SetWorld then writes the object's own words into it.
    m_bulletWorld->addCollisionObject(object->GetBody(), 1, -1);
    object->SetWorld(this);
}

void CollisionWorld::RemoveObject(CollisionObject* object)
{
    // Bullet would free another world's broadphase handle through this world's broadphase.
    if (object->GetWorld() != this)
    {
        return;
    }
    m_removing = true;
    m_bulletWorld->removeCollisionObject(object->GetBody());
    m_removing = false;
    object->SetWorld(nullptr);
}

void CollisionWorld::Update()
{
    // Cleared before detection, not after, because a manifold released during detection adds its
    // ended contact straight away.
    m_beganContacts.Resize(0);
    m_endedContacts.Resize(0);
    m_bulletWorld->performDiscreteCollisionDetection();

    // New lists are built while the old ones are read, so a manifold that the first loop moves to
    // idle is not met again by the second. A pair first touching now is created idle during
    // detection, then goes to touching and is reported as begun in the same Update; once its point
    // count is 0 it goes back and is reported as ended.
    Vector<btPersistentManifold*> touching;
    Vector<btPersistentManifold*> idle;
    for (std::size_t i = 0; i < m_touchingManifolds.Size(); ++i)
    {
        btPersistentManifold* manifold = m_touchingManifolds[i];
        if (manifold->getNumContacts() > 0)
        {
            touching.PushBack(manifold);
            continue;
        }
        idle.PushBack(manifold);
        m_endedContacts.PushBack(
            CollisionContact{UserObject(manifold->getBody0()), UserObject(manifold->getBody1()), nullptr});
    }
    for (std::size_t i = 0; i < m_idleManifolds.Size(); ++i)
    {
        btPersistentManifold* manifold = m_idleManifolds[i];
        if (manifold->getNumContacts() == 0)
        {
            idle.PushBack(manifold);
            continue;
        }
        touching.PushBack(manifold);
        m_beganContacts.PushBack(
            CollisionContact{UserObject(manifold->getBody0()), UserObject(manifold->getBody1()), manifold});
    }
    m_touchingManifolds = touching;
    m_idleManifolds = idle;
}

void CollisionWorld::OnManifoldCreated(btPersistentManifold* manifold)
{
    m_idleManifolds.PushBack(manifold);
}

void CollisionWorld::OnManifoldReleased(btPersistentManifold* manifold)
{
    // An idle manifold had no contact to end, and a begun contact's manifold sits in the touching
    // list, so the steps below have nothing to do for it.
    if (RemoveValue(m_idleManifolds, manifold))
    {
        return;
    }
    // RemoveValue stands first so that the manifold leaves the list even when m_removing
    // suppresses the report.
    if (RemoveValue(m_touchingManifolds, manifold) && !m_removing)
    {
        m_endedContacts.PushBack(
            CollisionContact{UserObject(manifold->getBody0()), UserObject(manifold->getBody1()), nullptr});
    }
    // A began contact must not keep a manifold Bullet is about to free.
    for (CollisionContact* it = m_beganContacts.Begin(); it != m_beganContacts.End(); ++it)
    {
        if (it->manifold == manifold)
        {
            it->manifold = nullptr;
        }
    }
}

uint32_t CollisionWorld::RayTest(const Vector3& from, const Vector3& to, CollisionHit& hit,
                                 const CollisionGroupMask* mask, uint32_t mode,
                                 const Vector<CollisionObject*>& exclusions)
{
    const uint16_t bits = mask != nullptr ? mask->GetBits() : m_registry->GetAllGroups().GetBits();
    RayCallback callback(from, to, bits, mode, exclusions, hit);
    m_bulletWorld->rayTest(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z), callback);
    return callback.Stored() ? 0 : 1;
}

void CollisionWorld::DrawDebug(DebugLineHelper& lines)
{
    // The drawer lives on the stack, so the previous one is put back before it goes out of scope.
    CollisionDebugDrawer drawer(lines);
    btIDebugDraw* previous = m_bulletWorld->getDebugDrawer();
    m_bulletWorld->setDebugDrawer(&drawer);
    m_bulletWorld->debugDrawWorld();
    m_bulletWorld->setDebugDrawer(previous);
}

CollisionContactPoint GetContactPoint(const btPersistentManifold* manifold, int index)
{
    const btManifoldPoint& point = manifold->getContactPoint(index);
    // Bullet's distance is negative when the bodies overlap, so -0.5 becomes a depth of 0.5, and a
    // gap gives a negative depth. Point A lies on body 0, point B on body 1, and index must be
    // below getNumContacts().
    return CollisionContactPoint{ToVector3(point.getPositionWorldOnA()), ToVector3(point.getPositionWorldOnB()),
                                 ToVector3(point.m_normalWorldOnB), -point.getDistance()};
}

CollisionObject* CreateCollisionObject(const ResourceScope* scope, uint64_t shapeName, uint64_t groupName,
                                       const Vector<uint64_t>& collidesWith, bool useTriangleMeshTree)
{
    // Without a shape manager no shape was ever made, nor is one wanted: nothing to report.
    CollisionShapeManager* manager = GetCollisionShapeManager();
    if (manager == nullptr)
    {
        return nullptr;
    }
    const ResourceHandle shape = FindCollisionShape(scope, shapeName);
    if (!shape.IsLoaded())
    {
        if (manager->FirstMissingShape())
        {
            std::fprintf(stderr, "collision: no shape %016llx; no collision object made\n",
                         static_cast<unsigned long long>(shapeName));
        }
        return nullptr;
    }
    // The compound is built for this object alone, so it is passed as owned and goes when the
    // object does.
    return new CollisionObject(shape, BuildCollisionShape(shape, useTriangleMeshTree), true, groupName, collidesWith);
}

namespace
{
bool NormalisedBasis(const Matrix4x4& m, Vector3 rows[3])
{
    for (int r = 0; r < 3; ++r)
    {
        const float x = m[4 * r];
        const float y = m[4 * r + 1];
        const float z = m[4 * r + 2];
        const float w = m[4 * r + 3];
        const float length = std::sqrt(x * x + y * y + z * z + w * w);
        // The fourth component counts toward the length and must be 0 for the row to pass. A zero
        // row is refused before anything is divided by its length; (3, 4, 0, 0) has length 5 and
        // yields (0.6, 0.8, 0).
        if (length == 0.0f || w / length != 0.0f)
        {
            return false;
        }
        rows[r] = Vector3(x / length, y / length, z / length);
    }
    return true;
}
}

bool IsOrthogonalTransform(const Matrix4x4& m)
{
    Vector3 rows[3];
    if (!NormalisedBasis(m, rows))
    {
        return false;
    }
    // The rows are unit length here, so each dot product is the cosine of the angle between two
    // axes: 0.04 allows about 2.3 degrees off a right angle. Scale has been divided out and does
    // not matter.
    constexpr float kTolerance = 0.04f;
    return std::fabs(Vector3::Dot(rows[0], rows[1])) <= kTolerance &&
           std::fabs(Vector3::Dot(rows[0], rows[2])) <= kTolerance &&
           std::fabs(Vector3::Dot(rows[1], rows[2])) <= kTolerance && std::fabs(m[15] - 1.0f) <= kTolerance;
}

bool IsRigidTransform(const Matrix4x4& m)
{
    if (!IsOrthogonalTransform(m))
    {
        return false;
    }
    for (int r = 0; r < 3; ++r)
    {
        // Compares squared lengths, so the rows may be about 0.98 to 1.02 long: a scale of 1.05
        // gives 1.1025 and fails.
        if (std::fabs(Row3(m, r).LengthSquared() - 1.0f) > 0.04f)
        {
            return false;
        }
    }
    return true;
}
