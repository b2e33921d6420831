// Picking a tile: one ray from a raised camera, toppings only, through a board of 121 tiles of four
// collision objects each (topping, pillar, walker, cannon).
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/CollisionShape.h"
#include "Render/CollisionWorld.h"
#include "Render/tests/CollisionTileShapes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_RayOverBoard(benchmark::State& state)
{
    CreateCollisionShapeManager();
    ResourceScope* root = ResourceScope::Create(HashText("Game"));
    collision_test::CreateTileShapes(*root);
    // Kept outside the block below, so that the objects are deleted only after the world that
    // refers to them is gone.
    std::vector<CollisionObject*> objects;
    {
        CollisionWorld world;
        // Pairs of shape name and group name. The order matters: index 3, the cannon, is the one
        // moved sideways below.
        const char* kinds[][2] = {{"TileToppingCollisionShape", "ToppingCollisionGroup"},
                                  {"TilePillarCollisionShape", "PillarCollisionGroup"},
                                  {"WalkerCollisionShape", "WalkerCollisionGroup"},
                                  {"CannonBarrackCollisionShape", "CannonBarrackCollisionGroup"}};
        for (int column = 0; column < 11; ++column)
        {
            for (int row = 0; row < 11; ++row)
            {
                const float x = 23.3f * static_cast<float>(column);
                // Odd columns are shifted by half a row, which gives a honeycomb layout: column 6,
                // row 7 lies at (139.8, 189), column 5, row 7 at (116.5, 202.5).
                const float z = 27.0f * static_cast<float>(row) + ((column & 1) != 0 ? 13.5f : 0.0f);
                for (int k = 0; k < 4; ++k)
                {
                    const auto& kind = kinds[k];
                    CollisionObject* object =
                        CreateCollisionObject(root, HashText(kind[0]), HashText(kind[1]), Vector<uint64_t>(), true);
                    object->SetPosition(x + (k == 3 ? 7.0f : 0.0f), 0.0f, z);
                    world.AddObject(object);
                    objects.push_back(object);
                }
            }
        }
        // Runs once, after all 484 objects are placed; nothing moves afterwards, so the loop times
        // the ray alone.
        world.Update();
        CollisionGroupMask toppings(&world.GetGroupRegistry());
        toppings.Add(HashText("ToppingCollisionGroup"));
        // From behind the board's near edge, down onto the tile in column 6, row 7.
        const Vector3 camera(116.5f, 300.0f, -250.0f);
        // The tile's centre is (139.8, 0, 189); the ray aims 3 and 2 units beside it, at (142.8,
        // 0, 191).
        const Vector3 target(23.3f * 6.0f + 3.0f, 0.0f, 27.0f * 7.0f + 2.0f);
        const Vector3 direction = (target - camera).Normalised();
        // The target is about 534 units from the camera, so the ray runs on far below the board
        // and its end does not limit what it can meet there.
        const Vector3 end = camera + direction * 20000.0f;
        const Vector<CollisionObject*> none;
        uint32_t misses = 0;
        for (auto _ : state)
        {
            // A fresh hit for each ray, so no result carries over from the previous iteration.
            CollisionHit hit;
            misses += world.RayTest(camera, end, hit, &toppings, 0, none);
            benchmark::DoNotOptimize(hit);
        }
        state.counters["misses"] = misses;
    }
    // The world is gone by now, and the shapes' scope and manager still exist; they are taken down
    // after the objects.
    for (CollisionObject* object : objects)
    {
        delete object;
    }
    root->Destroy();
    delete root;
    DestroyCollisionShapeManager();
}
BENCHMARK(BM_RayOverBoard);
}

BENCHMARK_MAIN();
