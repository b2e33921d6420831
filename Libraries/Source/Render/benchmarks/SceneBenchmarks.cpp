// Scene::UpdateTransforms on 5,000 nodes after one leaf moved (and, for comparison, a forced
// update of every node), and one shadow-camera fit.

#include "Render/Camera.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"
#include "Render/ShadowCamera.h"

#include <benchmark/benchmark.h>

namespace
{
// The root, 49 groups and 101 leaves in each: 5,000 nodes.
SceneNode* BuildTree(Scene& scene)
{
    // Ends up as the last leaf of the last group, which is returned for the caller to move. The
    // scene must outlive that pointer.
    SceneNode* leaf = nullptr;
    for (uint32_t g = 0; g < 49; ++g)
    {
        SceneNode* group = scene.GetRootNode()->AddTransformNode(HashedName(uint64_t(g + 1)));
        group->SetTranslation(Vector3(float(g), 0.0f, 0.0f));
        for (uint32_t l = 0; l < 101; ++l)
        {
            // Ids run from 1000 to 5948 and so never meet the groups' 1 to 49. Leaves 0, 10, up to
            // 100 get kind 4, which makes 11 of the 101 in each group.
            leaf = group->CreateChildOfKind(l % 10 == 0 ? 4 : 0, HashedName(uint64_t(1000 + g * 101 + l)));
            leaf->SetTranslation(Vector3(0.0f, float(l), 0.0f));
        }
    }
    // Settles the new tree here, so the first timed update does not pay for building it.
    scene.UpdateTransforms();
    return leaf;
}

void UpdateAfterOneLeafMoved(benchmark::State& state)
{
    Scene scene(HashedName("bench"), GetSceneObjectFactory());
    SceneNode* leaf = BuildTree(scene);
    float y = 0.0f;
    for (auto _ : state)
    {
        // The height changes on every pass, so each update has a real move to carry up to the
        // root's bounds.
        leaf->SetTranslation(Vector3(0.0f, y, 0.0f));
        y += 1.0f;
        scene.UpdateTransforms();
        benchmark::DoNotOptimize(scene.GetRootNode()->GetBounds());
    }
}
BENCHMARK(UpdateAfterOneLeafMoved);

void ForcedUpdateOfEveryNode(benchmark::State& state)
{
    Scene scene(HashedName("bench"), GetSceneObjectFactory());
    BuildTree(scene);
    for (auto _ : state)
    {
        // Nothing has moved since BuildTree; the flag is what makes the walk visit nodes that are
        // already up to date.
        scene.GetRootNode()->UpdateWorld(Matrix4x4(), true);
        benchmark::DoNotOptimize(scene.GetRootNode()->GetBounds());
    }
}
BENCHMARK(ForcedUpdateOfEveryNode);

void FitShadowCameraToTheBoard(benchmark::State& state)
{
    PerspectiveCameraData view;
    view.SetNear(1.0f);
    view.SetFar(400.0f);
    view.SetView(Matrix4x4::LookAt(Vector3(0.0f, 120.0f, -150.0f), Vector3(), Vector3(0.0f, 1.0f, 0.0f)));
    OrthographicCameraData shadow;
    shadow.SetView(Matrix4x4::LookAt(Vector3(50.0f, 100.0f, 30.0f), Vector3(), Vector3(0.0f, 1.0f, 0.0f)));
    for (auto _ : state)
    {
        // The inputs stay the same and only shadow receives the fit, so every iteration repeats
        // the same work. The box lies within the view's far distance: its farthest corner is about
        // 361 from the eye, against 400.
        FitShadowCamera(view, nullptr, Vector3(-100.0f, -140.0f, -80.0f), Vector3(100.0f, 50.0f, 80.0f), shadow);
        benchmark::DoNotOptimize(shadow.GetCustomProjection());
    }
}
BENCHMARK(FitShadowCameraToTheBoard);
} // namespace

BENCHMARK_MAIN();
