// Bird routes, the spawning rhythm and the burst that happens once per part.

#include "Core/HashedName.h"
#include "Render/MeshInstanceNode.h"
#include "Render/SceneNode.h"
#include "world/Birds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Returns the new node so that calls can be nested to build a small tree; without a position the
// node sits at its parent's origin.
TransformNode* Add(SceneNode& parent, const std::string& name, const Vector3& at = Vector3())
{
    TransformNode* node = parent.AddTransformNode(HashedName(name.c_str()));
    node->SetTranslation(at);
    return node;
}

TEST(BirdRoutes, TheSearchSkipsAHalfRouteAndStopsAtTheFirstMissingNumber)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> nodes;
        uint32_t routes;
    };
    // A missing begin ends the search, so the gap at 1 hides route 2 and one route remains. A
    // begin without its end is passed over instead: number 1 is dropped, the search goes on, and
    // routes 0 and 2 make two.
    const Case cases[] = {
        {"routes 0 and 2 without 1", {"bird_begin_0", "bird_end_0", "bird_begin_2", "bird_end_2"}, 1},
        {"a begin without its end", {"bird_begin_0", "bird_end_0", "bird_begin_1", "bird_begin_2", "bird_end_2"}, 2},
        {"none", {}, 0},
    };
    for (const Case& c : cases)
    {
        TransformNode root(HashedName("root"));
        TransformNode* locators = Add(root, "bird_locators");
        for (const std::string& name : c.nodes)
        {
            Add(*locators, name);
        }
        EXPECT_EQ(FindBirdRoutes(&root).Size(), c.routes) << c.what;
    }
}

TEST(BirdFlock, OneBirdAtMostPerFrameWhenTheGatheredTimeExceedsTheInterval)
{
    TransformNode root(HashedName("root"));
    Vector<BirdRoute> routes;
    routes.PushBack(BirdRoute{Add(root, "bird_begin_0"), Add(root, "bird_end_0", Vector3(1000, 0, 0))});
    BirdFlock flock;
    flock.SetRoutes(nullptr, &root, routes);
    BirdSettings settings;
    // Equal minimum and maximum take chance out of the interval and the speed, so the frames and
    // times below are exact.
    settings.intervalMin = settings.intervalMax = 5.0f;
    settings.speedMin = settings.speedMax = 10.0f;
    std::minstd_rand random(7);
    std::string spawns;
    for (int frame = 1; frame <= 12; ++frame)
    {
        const std::size_t before = flock.GetBirds().Size();
        flock.Update(2.0f, settings, random);
        if (flock.GetBirds().Size() > before)
        {
            spawns += std::to_string(frame) + " ";
        }
    }
    // The gathered time has to exceed 5, and a spawn takes 5 off it. Frames 1 to 3 gather 2, 4 and
    // 6, so a bird comes and 1 is left. Frames 4 and 5 give 3 and exactly 5, which is not enough;
    // frame 6 gives 7 and leaves 2. Frame 8 reaches 6, and frame 11 reaches 7.
    EXPECT_EQ(spawns, "3 6 8 11 ");
    // The route takes 1000 / 10 = 100 s. The first bird flies from frame 3 to frame 12, its
    // spawning frame included, which is 10 frames of 2 s and leaves 80.
    EXPECT_FLOAT_EQ(flock.GetBirds().At(0)->timeLeft, 100.0f - 2.0f * 10.0f);
}

TEST(BirdFlock, ABirdLeavesWhenItsRouteIsFlownAndNoRouteMeansNoBird)
{
    TransformNode root(HashedName("root"));
    Vector<BirdRoute> routes;
    routes.PushBack(BirdRoute{Add(root, "bird_begin_0"), Add(root, "bird_end_0", Vector3(0, 0, 30))});
    BirdFlock flock;
    flock.SetRoutes(nullptr, &root, routes);
    BirdSettings settings;
    settings.intervalMin = settings.intervalMax = 0.5f;
    settings.speedMin = settings.speedMax = 10.0f;
    std::minstd_rand random(7);
    // One second covers the 0.5 s interval twice over, yet one bird comes. It also flies in this
    // frame, leaving 2 of its 3 s.
    flock.Update(1.0f, settings, random);
    ASSERT_EQ(flock.GetBirds().Size(), 1u);
    // No more routes: no new birds while the first flies its 3 s route (30 units at 10).
    flock.SetRoutes(nullptr, &root, Vector<BirdRoute>());
    flock.Update(1.0f, settings, random);
    flock.Update(0.99f, settings, random);
    ASSERT_EQ(flock.GetBirds().Size(), 1u);
    // Two seconds less 1 and less 0.99 leave 0.01, so the bird is still there just before its end
    // and the next 0.02 s step carries it past.
    EXPECT_NEAR(flock.GetBirds().At(0)->timeLeft, 0.01f, 1e-4f);
    flock.Update(0.02f, settings, random);
    EXPECT_TRUE(flock.GetBirds().IsEmpty());

    BirdFlock empty;
    empty.SetRoutes(nullptr, &root, Vector<BirdRoute>());
    for (int i = 0; i < 10; ++i)
    {
        empty.Update(1.0f, settings, random);
    }
    EXPECT_TRUE(empty.GetBirds().IsEmpty());
    // Without a route nothing is taken off the gathered time: ten updates of 1 s leave the full
    // 10, far above the 0.5 s interval.
    EXPECT_FLOAT_EQ(empty.GetSpawnTime(), 10.0f);
}

// Explode tells the caller through its result whether this call made the burst, and hiding the
// part's mesh goes with it.
TEST(BirdFlock, APartHitAndPickedInOneFrameBurstsOnce)
{
    TransformNode bird(HashedName("bird"));
    TransformNode* transform = Add(bird, "bird_TRANSFORM");
    TransformNode* wing = Add(*transform, "wing");
    auto* mesh = static_cast<MeshInstanceNode*>(wing->AddChild(new MeshInstanceNode(nullptr, HashedName("wing_mesh"))));
    const Vector<SceneNode*> parts = BirdFlock::GetParts(&bird);
    // The parts are the children of bird_TRANSFORM: the wing counts, while the transform above it
    // and the mesh below it do not.
    ASSERT_EQ(parts.Size(), 1u);
    EXPECT_EQ(parts.At(0), wing);
    BirdFlock flock;
    EXPECT_TRUE(flock.Explode(wing, SharedPtr<ParticleScene>(), true));
    EXPECT_FALSE(mesh->GetVisibility());
    // The second call differs in its last argument and is still refused, so the burst is counted
    // once whichever way the part was reached first.
    EXPECT_FALSE(flock.Explode(wing, SharedPtr<ParticleScene>(), false));
    EXPECT_EQ(flock.GetExplosions(), 1u);
}
} // namespace
