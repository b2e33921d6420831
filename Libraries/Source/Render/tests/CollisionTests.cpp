// Collision shapes and the collision world: tile picking by ray, groups and filter words, object
// transforms and the contact bookkeeping of an update.

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/CollisionShape.h"
#include "Render/CollisionWorld.h"
#include "Render/tests/CollisionTileShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using collision_test::CreateTileShapes;

// Exercises collision shapes and the collision world on a handful of simple meshes placed at known
// spots, so each ray hit or contact can be worked out by hand. Names are hashed to identifiers;
// shapes are created in a group of the root scope, and objects made from the child scope find them
// there by name. An object gets its filter bits only when it is added to a world, whose registry
// hands bits out in order of registration. In these tests RayTest returns 0 for a hit and 1 for a
// miss, and contacts are read after Update.
uint64_t Name(const char* text)
{
    return HashText(text);
}

// The element type follows from the braces: List({Name("A"), Name("B")}) gives a Vector<uint64_t>.
// Empty lists are written as {} at the call, since there is nothing to deduce a type from.
template <typename T> Vector<T> List(std::initializer_list<T> items)
{
    Vector<T> list;
    for (const T& item : items)
    {
        list.PushBack(item);
    }
    return list;
}

class CollisionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager has to exist before any shape is made. The shapes go into the root scope
        // while objects are created from the level scope, so each lookup in these tests also
        // passes through the parent.
        CreateCollisionShapeManager();
        root = ResourceScope::Create(Name("Game"));
        level = root->CreateChild(Name("Level"));
        shapes = &CreateTileShapes(*root);
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: objects while their world still exists,
        // then the world, the scopes that hold the shapes, and the shape manager last.
        for (CollisionObject* object : objects)
        {
            delete object;
        }
        delete world;
        root->Destroy();
        delete root;
        DestroyCollisionShapeManager();
    }

    CollisionObject* Make(const char* shape, const char* group, Vector<uint64_t> collidesWith = {},
                          bool tree = true)
    {
        CollisionObject* object =
            CreateCollisionObject(level, Name(shape), group[0] != '\0' ? Name(group) : 0, collidesWith, tree);
        // Only objects that were really made are kept for TearDown. A null result still goes back
        // to the caller, so a test can check for it.
        if (object != nullptr)
        {
            objects.push_back(object);
        }
        return object;
    }

    // A topping and a pillar at the position, both in the world.
    std::pair<CollisionObject*, CollisionObject*> Tile(float x, float z)
    {
        CollisionObject* topping = Make("TileToppingCollisionShape", "ToppingCollisionGroup");
        CollisionObject* pillar = Make("TilePillarCollisionShape", "PillarCollisionGroup");
        for (CollisionObject* object : {topping, pillar})
        {
            object->SetPosition(x, 0.0f, z);
            world->AddObject(object);
        }
        return {topping, pillar};
    }

    CollisionGroupMask ToppingMask()
    {
        // Tied to the registry of the current world. Bits depend on the order of registration
        // there, so a mask built for one world says nothing about another.
        CollisionGroupMask mask(&world->GetGroupRegistry());
        mask.Add(Name("ToppingCollisionGroup"));
        return mask;
    }

    ResourceScope* root = nullptr;
    ResourceScope* level = nullptr;
    CollisionShapeGroup* shapes = nullptr;
    // Owned by the fixture as a raw pointer. A test that deletes it must put a new world or null
    // in its place, or TearDown would delete it twice.
    CollisionWorld* world = new CollisionWorld();
    // Owns each object until TearDown. A test that deletes one itself has to take it out of this
    // list first.
    std::vector<CollisionObject*> objects;
};

CollisionShape* ShapeIn(CollisionShapeGroup& group, const char* name)
{
    // Looks the name up afresh on each call, so after a shape has been replaced this returns the
    // new one.
    return group.Find(HashText(name)).Get<CollisionShape>();
}

TEST_F(CollisionFixture, TheFourTileShapesAreOnePartMeshesOfTheirTriangleCounts)
{
    const struct
    {
        const char* name;
        // A box has six faces of two triangles each, hence 12.
        uint32_t triangles;
    } cases[] = {{"TileToppingCollisionShape", 4},
                 {"TilePillarCollisionShape", 12},
                 {"WalkerCollisionShape", 12},
                 {"CannonBarrackCollisionShape", 12}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionShape* shape = ShapeIn(*shapes, c.name);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetId(), Name(c.name));
        ASSERT_EQ(shape->GetPartCount(), 1u);
        EXPECT_EQ(shape->GetPartName(0), Name("DynamicCollisionShape"));
        EXPECT_EQ(shape->GetTriangleCount(0), c.triangles);
    }

    // Indices past the last whole triangle form none.
    const auto square = collision_test::Points({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    for (uint32_t count : {6u, 7u, 8u})
    {
        // Eight indices hold two whole triangles and two left over. Cut to 6, 7 or 8, the count
        // divided by 3 rounds down to 2 each time.
        Vector<uint32_t> indices = collision_test::Indices({0, 1, 2, 0, 2, 3, 1, 2});
        indices.Resize(count);
        shapes->CreateShape(Name("Square"), square, indices, nullptr);
        EXPECT_EQ(ShapeIn(*shapes, "Square")->GetTriangleCount(0), 2u) << count;
    }
}

TEST_F(CollisionFixture, ShapesAreFoundThroughTheDefaultGroupOfTheParentScopeAndReplacedByName)
{
    ASSERT_TRUE(FindCollisionShape(level, Name("WalkerCollisionShape")).IsLoaded());
    EXPECT_FALSE(FindCollisionShape(level, Name("NoSuchShape")).IsLoaded());

    CollisionObject* walker = Make("WalkerCollisionShape", "WalkerCollisionGroup");
    // This handle keeps the first shape alive after its name is taken over and its object deleted.
    // Without it the last check would read through a dangling pointer.
    const ResourceHandle held = shapes->Find(Name("WalkerCollisionShape"));
    CollisionShape* first = held.Get<CollisionShape>();
    EXPECT_EQ(first->GetUserCount(), 1u);

    collision_test::CreateBoxShape(*shapes, "WalkerCollisionShape", 2.0f, 2.0f, 2.0f);
    CollisionShape* second = ShapeIn(*shapes, "WalkerCollisionShape");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetUserCount(), 0u);
    // The old object keeps its own shape and still answers rays with it.
    world->AddObject(walker);
    CollisionHit hit;
    // At x = 3.5 the ray passes beside the small box that now has the name, so a hit at y = 7.5
    // can only come from the shape the walker was made with.
    EXPECT_EQ(world->RayTest({3.5f, 100.0f, 0.0f}, {3.5f, -100.0f, 0.0f}, hit, nullptr, 0, {}), 0u);
    EXPECT_FLOAT_EQ(hit.point.y, 7.5f);
    delete walker;
    // The walker was deleted just above, so it must leave the list before TearDown deletes what is
    // in it.
    objects.clear();
    EXPECT_EQ(first->GetUserCount(), 0u);
}

TEST_F(CollisionFixture, AMissingShapeMakesNoObject)
{
    EXPECT_EQ(Make("NoSuchShape", "ToppingCollisionGroup"), nullptr);
}

// The headless runner makes tile nodes but no shape manager: its log must stay clean. With a
// manager, a missing shape is a set-up fault, told once for each manager.
TEST(CollisionObjectWithoutShape, IsQuietWithoutAManagerAndReportedOncePerManager)
{
    ResourceScope* root = ResourceScope::Create(Name("Game"));
    const auto make = [root]() {
        return CreateCollisionObject(root, Name("TileToppingCollisionShape"), Name("ToppingCollisionGroup"), {}, true);
    };
    // Compared as the whole captured text. Two failed calls run under each manager, so a second
    // report would make the output longer and fail the test.
    const std::string message = "collision: no shape 25aee25b825bbaf2; no collision object made\n";

    testing::internal::CaptureStderr();
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The second round has a new manager and must report again, which shows that the record of
    // having told goes away with the manager.
    for (int manager = 0; manager < 2; ++manager)
    {
        CreateCollisionShapeManager();
        testing::internal::CaptureStderr();
        EXPECT_EQ(make(), nullptr);
        EXPECT_EQ(make(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message) << manager;
        DestroyCollisionShapeManager();
    }
    root->Destroy();
    delete root;
}

TEST_F(CollisionFixture, TrianglesWithoutAllTheirVerticesAreDroppedAndEmptyShapesHitNothing)
{
    // A 10 by 10 square in the plane y = 0, cut along the diagonal from (0, 0) to (10, 10).
    // Triangle (0, 1, 2) covers the half where x is greater than z, so (8, 2) lies in it and (2,
    // 8) in the other half.
    const auto square = collision_test::Points({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    const struct
    {
        const char* name;
        Vector<Vector3> vertices;
        Vector<uint32_t> indices;
        uint32_t triangles;
    } cases[] = {
        {"NoIndices", square, {}, 0},
        {"TwoIndices", square, collision_test::Indices({0, 1}), 0},
        {"NoVertices", {}, collision_test::Indices({0, 1, 2}), 0},
        {"OneTrianglePastTheVertices", square, collision_test::Indices({0, 1, 2, 0, 2, 9}), 1},
    };
    for (const auto& c : cases)
    {
        for (bool tree : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.name << (tree ? " tree" : " mesh"));
            shapes->CreateShape(Name(c.name), c.vertices, c.indices, nullptr);
            EXPECT_EQ(ShapeIn(*shapes, c.name)->GetTriangleCount(0), c.triangles);
            CollisionObject* object = Make(c.name, "ToppingCollisionGroup", {}, tree);
            ASSERT_NE(object, nullptr);
            world->AddObject(object);
            // Run for the empty shapes too: a shape without triangles must get through an update
            // as well as a ray test.
            world->Update();
            CollisionHit hit;
            // Over the kept triangle (0, 1, 2), then over the dropped one.
            EXPECT_EQ(world->RayTest({8, 10, 2}, {8, -10, 2}, hit, nullptr, 0, {}), c.triangles == 1 ? 0u : 1u);
            EXPECT_EQ(world->RayTest({2, 10, 8}, {2, -10, 8}, hit, nullptr, 0, {}), 1u);
            // Taken out so that it cannot answer the rays of the next case. The object itself
            // lives on until TearDown.
            world->RemoveObject(object);
        }
    }
}

TEST_F(CollisionFixture, ARayFromAboveHitsTheToppingWithAnUpwardNormal)
{
    auto [topping, pillar] = Tile(100.0f, 50.0f);
    topping->SetUserData(42);
    CollisionHit hit;
    // The ray falls from y = 100 to y = -100 and the top lies at y = 0, halfway, so the fraction
    // is 0.5. The point (105, 52) is 5 and 2 away from the tile's position.
    ASSERT_EQ(world->RayTest({105.0f, 100.0f, 52.0f}, {105.0f, -100.0f, 52.0f}, hit, nullptr, 0, {}), 0u);
    EXPECT_EQ(hit.object, topping);
    EXPECT_EQ(hit.object->GetUserData(), 42u);
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 105.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-5f);
}

TEST_F(CollisionFixture, AToppingOnlyRayPassesNearerPillarsAndExcludedObjectsAreNeverHit)
{
    auto [nearTopping, nearPillar] = Tile(0.0f, 0.0f);
    auto [farTopping, farPillar] = Tile(75.0f, 0.0f);
    // Rises from below the near tile's rim through its pillar to the far tile's top (y = 0 at x = 75).
    const Vector3 from(-50.0f, -10.0f, 0.0f);
    // The ray climbs 20 over a length of 250 in x. At x = 0 it is at y = -6, under the near
    // topping and inside the near pillar, and it reaches y = 0 after 125, at x = 75.
    const Vector3 to(200.0f, 10.0f, 0.0f);
    const CollisionGroupMask toppings = ToppingMask();

    const struct
    {
        const char* what;
        // Null means that objects of every group can be hit; otherwise only those whose group bit
        // is in the mask.
        const CollisionGroupMask* mask;
        Vector<CollisionObject*> excluded;
        uint32_t result;
        CollisionObject* object;
    } cases[] = {
        {"every group: the nearest pillar", nullptr, Vector<CollisionObject*>(), 0, nearPillar},
        {"toppings: the far topping", &toppings, Vector<CollisionObject*>(), 0, farTopping},
        {"near pillar excluded", nullptr, List({nearPillar}), 0, farPillar},
        {"far topping excluded from toppings", &toppings, List({farTopping}), 1, nullptr},
        {"every pillar and topping excluded", nullptr, List({nearPillar, farPillar, farTopping, nearTopping}), 1, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new hit for each case, because a miss writes nothing. An object left from the previous
        // case would otherwise look like a result.
        CollisionHit hit;
        ASSERT_EQ(world->RayTest(from, to, hit, c.mask, 0, c.excluded), c.result);
        EXPECT_EQ(hit.object, c.object);
    }
    CollisionHit hit;
    ASSERT_EQ(world->RayTest(from, to, hit, &toppings, 0, {}), 0u);
    EXPECT_NEAR(hit.point.x, 75.0f, 1e-3f);
}

TEST_F(CollisionFixture, AMissReturnsOneAndLeavesTheHitAsItWas)
{
    Tile(0.0f, 0.0f);
    CollisionHit hit;
    // Marker values that no hit could produce, since a fraction along the ray lies between 0 and
    // 1. Any write during a miss would show, in whichever of the three modes it happened.
    hit.fraction = 7.0f;
    hit.point = Vector3(1.0f, 2.0f, 3.0f);
    for (uint32_t mode : {0u, 1u, 2u})
    {
        EXPECT_EQ(world->RayTest({500.0f, 100.0f, 0.0f}, {500.0f, -100.0f, 0.0f}, hit, nullptr, mode, {}), 1u);
    }
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_EQ(hit.fraction, 7.0f);
    EXPECT_TRUE(Vector3::Equals(hit.point, Vector3(1.0f, 2.0f, 3.0f)));
}

TEST_F(CollisionFixture, GroupsGetBitsInOrderOfRegistrationAndTheSeventeenthNone)
{
    CollisionGroupRegistry& registry = world->GetGroupRegistry();
    for (int i = 0; i < 17; ++i)
    {
        const uint64_t name = 1000 + i;
        // Sixteen bits are all there are: the first name gets 1, the sixteenth 0x8000, and the
        // seventeenth gets 0. Asking again for a name returns its bit and uses up no new one.
        const uint16_t expected = i < 16 ? static_cast<uint16_t>(1u << i) : 0;
        EXPECT_EQ(registry.GetOrCreate(name).GetBit(), expected) << i;
        EXPECT_EQ(registry.GetOrCreate(name).GetBit(), expected) << "again " << i;
    }
    EXPECT_EQ(registry.GetAllGroups().GetBits(), 0xFFFF);

    CollisionGroupMask mask(&registry);
    mask.Add(1001);
    mask.Add(1016);
    // Name 1001 was the second registered and has bit 2. Name 1016 was the seventeenth and has no
    // bit, so adding it leaves the mask unchanged.
    EXPECT_EQ(mask.GetBits(), 2);
    mask.RemoveGroup(registry.GetOrCreate(1001));
    EXPECT_EQ(mask.GetBits(), 0);
}

TEST_F(CollisionFixture, AddingAgainResetsTheFilterWordsFromTheRegistry)
{
    CollisionObject* cannon =
        Make("CannonBarrackCollisionShape", "CannonBarrackCollisionGroup", List({Name("A"), Name("B")}));
    EXPECT_EQ(cannon->GetFilterGroup(), 0);
    // Takes bit 1 before the cannon is added, so the values expected below cannot be mistaken for
    // those of an empty registry. The cannon's mask is A and B together, 4 + 8 = 12.
    world->GetGroupRegistry().GetOrCreate(Name("First"));
    world->AddObject(cannon);
    // First = 1, the cannon's group 2, A 4, B 8.
    EXPECT_EQ(cannon->GetFilterGroup(), 2);
    EXPECT_EQ(cannon->GetFilterMask(), 12);
    world->AddObject(cannon);
    EXPECT_EQ(cannon->GetFilterGroup(), 2);
    EXPECT_EQ(cannon->GetFilterMask(), 12);
    // Adding the object again must give back its earlier use of the group; otherwise the count
    // would be 2.
    EXPECT_EQ(cannon->GetGroup()->GetUseCount(), 1u);

    // Moving to another world moves the use to that world's registry.
    CollisionGroup* oldGroup = cannon->GetGroup();
    CollisionWorld other;
    // No removal comes first: adding to a second world takes the object out of the one it was in.
    // The registry of the new world is empty, so the same group now gets bit 1.
    other.AddObject(cannon);
    EXPECT_EQ(cannon->GetWorld(), &other);
    EXPECT_EQ(oldGroup->GetUseCount(), 0u);
    EXPECT_EQ(cannon->GetFilterGroup(), 1);
    // The second world is a local and ends with the test, before TearDown deletes the cannon, so
    // the cannon is taken out of it here.
    other.RemoveObject(cannon);
    EXPECT_FALSE(cannon->IsInWorld());
}

TEST_F(CollisionFixture, SwitchingGroupsChangesTheFilterGroupOnlyInAWorld)
{
    CollisionObject* walker = Make("WalkerCollisionShape", "");
    // Outside a world this can only note the name, as there is no registry to give a bit. The bit
    // arrives with AddObject below.
    walker->SetCollisionGroup(Name("WalkerCollisionGroup"));
    EXPECT_EQ(walker->GetGroupName(), Name("WalkerCollisionGroup"));
    world->AddObject(walker);
    CollisionGroup* moving = walker->GetGroup();
    EXPECT_EQ(walker->GetFilterGroup(), 1);

    walker->SetCollisionGroup(Name("ImmovableWalkerCollisionGroup"));
    // The new group is registered second and gets bit 2. The mask is 0 because the walker was made
    // with no groups to collide with.
    EXPECT_EQ(walker->GetFilterGroup(), 2);
    EXPECT_EQ(walker->GetFilterMask(), 0);
    EXPECT_EQ(moving->GetUseCount(), 0u);
    EXPECT_EQ(walker->GetGroup()->GetUseCount(), 1u);

    CollisionGroupMask movers(&world->GetGroupRegistry());
    // Holds only bit 1, the group the walker has left, so the ray passes through it. With no mask
    // the same ray hits.
    movers.Add(Name("WalkerCollisionGroup"));
    CollisionHit hit;
    EXPECT_EQ(world->RayTest({0, 100, 0}, {0, -100, 0}, hit, &movers, 0, {}), 1u);
    EXPECT_EQ(world->RayTest({0, 100, 0}, {0, -100, 0}, hit, nullptr, 0, {}), 0u);
}

TEST_F(CollisionFixture, SetTransformDropsScaleAndSetPositionKeepsTheOrientation)
{
    CollisionObject* walker = Make("WalkerCollisionShape", "WalkerCollisionGroup");
    Matrix4x4 rigid = Matrix4x4::RotationY(0.7f);
    rigid.SetTranslation(Vector3(10.0f, 20.0f, 30.0f));
    // Scaling stands on the left and so applies first, which leaves the translation of the rigid
    // matrix unscaled. Both matrices should therefore give the same transform once the scale is
    // dropped.
    const Matrix4x4 scaled = Matrix4x4::Multiply(Matrix4x4::Scaling(2.0f, 2.0f, 2.0f), rigid);

    walker->SetTransform(scaled);
    const Matrix4x4 fromScaled = walker->GetTransform();
    walker->SetTransform(rigid);
    const Matrix4x4 fromRigid = walker->GetTransform();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(fromScaled[i], fromRigid[i], 1e-5f) << i;
        EXPECT_NEAR(fromRigid[i], rigid[i], 1e-5f) << i;
    }

    walker->SetPosition(-1.0f, -2.0f, -3.0f);
    const Matrix4x4 moved = walker->GetTransform();
    // Elements 0 to 11 hold the three axis rows; the translation sits in the last row and is
    // compared on its own.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(moved[i], rigid[i], 1e-6f) << i;
    }
    EXPECT_TRUE(Vector3::Equals(moved.GetTranslation(), Vector3(-1.0f, -2.0f, -3.0f)));

    EXPECT_TRUE(IsRigidTransform(rigid));
    EXPECT_TRUE(IsOrthogonalTransform(scaled));
    EXPECT_FALSE(IsRigidTransform(scaled));
    Matrix4x4 sheared = rigid;
    // Adds 0.5 to the x of the second row, which was (0, 1, 0). Its dot product with the first row
    // becomes 0.5 times cos 0.7, about 0.38, so the axes are no longer at right angles.
    sheared[4] += 0.5f;
    EXPECT_FALSE(IsOrthogonalTransform(sheared));
}

// Boxes of general mesh shapes, so that Bullet makes contacts between them.
TEST_F(CollisionFixture, ContactsBeginAndEndAndARemovalAddsNone)
{
    // All three boxes belong to the group they collide with, so each pair passes the filter and
    // only their distance decides. At first a and b overlap while c stands 100 away.
    const Vector<uint64_t> others = List({Name("Boxes")});
    CollisionObject* a = Make("WalkerCollisionShape", "Boxes", others, false);
    CollisionObject* b = Make("CannonBarrackCollisionShape", "Boxes", others, false);
    CollisionObject* c = Make("CannonBarrackCollisionShape", "Boxes", others, false);
    a->SetPosition(0.0f, 0.0f, 0.0f);
    b->SetPosition(4.0f, 1.0f, 2.0f);
    c->SetPosition(100.0f, 0.0f, 0.0f);
    world->AddObject(a);
    world->AddObject(b);
    world->AddObject(c);

    world->Update();
    ASSERT_EQ(world->GetBeganContacts().Size(), 1u);
    const CollisionContact& began = world->GetBeganContacts()[0];
    // The world may name the two objects in either order. The contact is a reference into the
    // world's own list, so it is checked before the next update.
    EXPECT_TRUE((began.a == a && began.b == b) || (began.a == b && began.b == a));
    ASSERT_NE(began.manifold, nullptr);
    EXPECT_GE(GetContactPoint(began.manifold, 0).depth, 0.0f);
    EXPECT_EQ(world->GetEndedContacts().Size(), 0u);

    // Halfway between the other two boxes and clear of both. The contact ends in this update, and
    // the one after it must not report the end again.
    b->SetPosition(50.0f, 0.0f, 0.0f);
    world->Update();
    ASSERT_EQ(world->GetEndedContacts().Size(), 1u);
    EXPECT_EQ(world->GetBeganContacts().Size(), 0u);
    world->Update();
    EXPECT_EQ(world->GetEndedContacts().Size(), 0u);

    // Touching again, then removed: no end is reported, then or in the next update.
    b->SetPosition(96.0f, 1.0f, 2.0f);
    world->Update();
    ASSERT_EQ(world->GetBeganContacts().Size(), 1u);
    world->RemoveObject(b);
    EXPECT_EQ(world->GetEndedContacts().Size(), 0u);
    world->Update();
    EXPECT_EQ(world->GetEndedContacts().Size(), 0u);
    EXPECT_EQ(world->GetBeganContacts().Size(), 0u);
}

TEST_F(CollisionFixture, DestroyingTheWorldDetachesItsObjects)
{
    auto [topping, pillar] = Tile(0.0f, 0.0f);
    // Read only while the world exists, since groups come from the registry of that world.
    CollisionGroup* group = topping->GetGroup();
    EXPECT_EQ(group->GetUseCount(), 1u);
    delete world;
    world = nullptr;
    EXPECT_FALSE(topping->IsInWorld());
    EXPECT_FALSE(pillar->IsInWorld());
    EXPECT_EQ(topping->GetFilterGroup(), 0);
    // Shows that a detached object can join another world, and leaves TearDown a live world to
    // delete.
    world = new CollisionWorld();
    world->AddObject(topping);
    EXPECT_TRUE(topping->IsInWorld());
}

TEST_F(CollisionFixture, RemovingAnObjectFromAWorldItIsNotInLeavesItWhereItIs)
{
    auto [topping, pillar] = Tile(0.0f, 0.0f);
    CollisionWorld other;
    other.RemoveObject(topping);
    EXPECT_EQ(topping->GetWorld(), world);
    // A removal that released the group without checking the world would bring this to 0 while the
    // object is still in place.
    EXPECT_EQ(topping->GetGroup()->GetUseCount(), 1u);
    CollisionHit hit;
    ASSERT_EQ(world->RayTest({5, 100, 2}, {5, -100, 2}, hit, nullptr, 0, {}), 0u);
    EXPECT_EQ(hit.object, topping);
    world->RemoveObject(topping);
    // The second call finds the object in no world and has nothing to do.
    world->RemoveObject(topping);
    EXPECT_FALSE(topping->IsInWorld());
    // At this spot the ray meets the topping alone, so it misses once that is gone, although the
    // pillar is still in the world.
    EXPECT_EQ(world->RayTest({5, 100, 2}, {5, -100, 2}, hit, nullptr, 0, {}), 1u);
}
}
