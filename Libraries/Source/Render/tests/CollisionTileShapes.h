// The tile topping, tile pillar and the two unit boxes the game registers for picking, in the game's
// board units (y up), for tests and benchmarks of the collision module.
#pragma once

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/CollisionShape.h"

#include <initializer_list>

namespace collision_test
{
inline Vector<Vector3> Points(std::initializer_list<Vector3> points)
{
    Vector<Vector3> list;
    for (const Vector3& p : points)
    {
        list.PushBack(p);
    }
    return list;
}

inline Vector<uint32_t> Indices(std::initializer_list<uint32_t> indices)
{
    Vector<uint32_t> list;
    for (uint32_t i : indices)
    {
        list.PushBack(i);
    }
    return list;
}

inline Vector<Vector3> HexagonAt(float y)
{
    return Points({{-14.5f, y, 0.0f}, {-7.25f, y, 12.5f}, {7.25f, y, 12.5f}, {14.5f, y, 0.0f}, {7.25f, y, -12.5f},
                   {-7.25f, y, -12.5f}});
}

inline void CreateToppingShape(CollisionShapeGroup& group)
{
    group.CreateShape(HashText("TileToppingCollisionShape"), HexagonAt(0.0f),
                      Indices({0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}), nullptr);
}

inline void CreatePillarShape(CollisionShapeGroup& group)
{
    Vector<Vector3> vertices = HexagonAt(0.0f);
    const Vector<Vector3> bottom = HexagonAt(-200.0f);
    for (std::size_t i = 0; i < bottom.Size(); ++i)
    {
        vertices.PushBack(bottom[i]);
    }
    group.CreateShape(HashText("TilePillarCollisionShape"), vertices,
                      Indices({0, 6, 11, 0, 5, 11, 4, 5, 11, 4, 10, 11, 4, 9, 10, 3, 4, 9,
                               3, 8, 9, 2, 3, 8, 2, 7, 8, 1, 2, 7, 0, 1, 7, 0, 6, 7}),
                      nullptr);
}

// Width w, height h, depth d, standing on y = 0, centred on x and z.
inline void CreateBoxShape(CollisionShapeGroup& group, const char* name, float w, float h, float d)
{
    const float x = w / 2.0f;
    const float z = d / 2.0f;
    group.CreateShape(HashText(name),
                      Points({{-x, h, -z}, {x, h, -z}, {-x, 0.0f, -z}, {x, 0.0f, -z}, {-x, h, z}, {x, h, z},
                              {-x, 0.0f, z}, {x, 0.0f, z}}),
                      Indices({0, 2, 3, 0, 1, 3, 1, 3, 5, 3, 5, 7, 5, 6, 7, 4, 5, 6, 0, 4, 6, 0, 2, 6, 0, 4, 5, 0, 1, 5,
                               2, 3, 6, 3, 6, 7}),
                      nullptr);
}

// The four shapes, in the default group 0 of the scope.
inline CollisionShapeGroup& CreateTileShapes(const ResourceScope& scope)
{
    auto& group = *static_cast<CollisionShapeGroup*>(GetCollisionShapeManager()->CreateGroup(scope.GetId(), 0));
    CreateToppingShape(group);
    CreatePillarShape(group);
    CreateBoxShape(group, "WalkerCollisionShape", 7.5f, 7.5f, 7.5f);
    CreateBoxShape(group, "CannonBarrackCollisionShape", 7.5f, 7.5f, 7.5f);
    return group;
}
}
