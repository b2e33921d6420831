// One controller update with 200 bindings: a looping clip of 31 keys moving and turning 100 nodes
// (Translation linear, Rotation spherical), advanced by one frame of a 60 Hz loop.
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/TypeDescriptor.h"
#include "Render/AnimationController.h"
#include "Render/AnimationManager.h"
#include "Render/SceneNode.h"
#include "Render/tests/AnimationRecord.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
void BM_ControllerUpdate200Bindings(benchmark::State& state)
{
    // The manager is created first and destroyed last, around the scope and the clip filed in it.
    CreateAnimationManager();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    animation_test::AnimationRecord record(31, 30);
    std::vector<std::string> names;
    for (int n = 0; n < 100; ++n)
    {
        names.push_back("node" + std::to_string(n));
    }
    std::vector<uint8_t> translations;
    std::vector<uint8_t> rotations;
    for (int k = 0; k < 31; ++k)
    {
        // Key k turns by 0.1 · k radians. The quaternion has its scalar part first and takes half
        // the angle, which keeps it at unit length: key 30 has a = 3, translation (3, 6, 0) and
        // rotation (cos 1.5, 0, sin 1.5, 0).
        const float a = static_cast<float>(k) * 0.1f;
        const float t[3] = {a, 2.0f * a, 0.0f};
        const float q[4] = {std::cos(a / 2), 0.0f, std::sin(a / 2), 0.0f};
        // The lengths are in bytes, three floats and four floats, so 31 keys give 372 bytes of
        // translations and 496 of rotations.
        translations.insert(translations.end(), reinterpret_cast<const uint8_t*>(t), reinterpret_cast<const uint8_t*>(t) + 12);
        rotations.insert(rotations.end(), reinterpret_cast<const uint8_t*>(q), reinterpret_cast<const uint8_t*>(q) + 16);
    }
    for (const std::string& name : names)
    {
        record.Track(name.c_str(), "Translation", kAnimationVector3, 0, kInterpolationLinear, translations);
        record.Track(name.c_str(), "Rotation", kAnimationQuaternion, 0, kInterpolationSpherical, rotations);
    }
    {
        // This block ends before the scope is destroyed, so the clip's handle is gone by then. The
        // controller is declared after the root and therefore destroyed before the nodes it is
        // bound to.
        const ResourceHandle clip = record.File(scope->GetId(), "clip");
        TransformNode root(HashedName("root"));
        AnimationController controller;
        controller.AddInstance(clip, 0.0f, 1.0f, 1.0f, true);
        for (const std::string& name : names)
        {
            SceneNode* node = root.AddChild(new TransformNode(HashedName(HashText(name.c_str()))));
            for (const char* property : {"Translation", "Rotation"})
            {
                // Node and property go by the hashes of the same texts the tracks were recorded
                // under. The cast is unchecked, so both names must belong to value properties.
                controller.Bind(HashText(name.c_str()), HashText(property), node,
                                static_cast<const ValueProperty*>(
                                    node->GetClassDescriptor().FindProperty(HashText(property))));
            }
        }
        // 100 nodes with two properties each; with fewer bindings the timing would stand for less
        // work. After SkipWithError the loop below runs no iterations.
        if (controller.GetNumBindings() != 200)
        {
            state.SkipWithError("expected 200 bindings");
        }
        for (auto _ : state)
        {
            // The controller carries on from the previous iteration's time, so the samples spread
            // over the clip instead of repeating one pose.
            controller.Update(1.0f / 60.0f);
            benchmark::DoNotOptimize(static_cast<TransformNode*>(root.GetChild(99))->GetRotation());
        }
    }
    scope->Destroy();
    delete scope;
    DestroyAnimationManager();
}
BENCHMARK(BM_ControllerUpdate200Bindings);
}

BENCHMARK_MAIN();
