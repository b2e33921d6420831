// The frame renderer on the recording back end: batch order, passes, depth targets, lights and the
// light pass's registers.

#include "TestScene.h"

#include "Core/Colour.h"
#include "Render/BatchRenderer.h"
#include "Render/Camera.h"
#include "Render/GpuBuffers.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the frame renderer without a GPU and checks what it decides: the order of batches in each
// pass, which targets it makes and releases, and the constants it leaves in the registers. A back
// end writes each clear into the recorded call list, and a renderer subclass writes down the
// batches handed to its depth, shadow and light passes instead of drawing them. The fixture ties
// the two together: a device is made first, then a renderer on it, then frames are drawn and the
// recorded text is searched. Tests that look at one frame clear the recordings before it, since
// they otherwise pile up over the life of the device.
class FrameBackend : public RecordingGlBackend
{
public:
    // Reported as both the width and the height limit. MakeDevice sets it before it creates the
    // device, so a limit read during creation is already the one the test asked for.
    uint32_t maxTextureSize = 8192;
    void GetMaxTextureSize(uint32_t& width, uint32_t& height) override { width = height = maxTextureSize; }
    void Clear(uint32_t flags, uint32_t argb, float, uint32_t) override
    {
        // Only the flags go into the call text. The colour goes into clearColours at the same
        // moment, so the nth "Clear" call belongs to the nth colour as long as a test empties both
        // lists together.
        Calls().push_back("Clear " + std::to_string(flags));
        clearColours.push_back(argb);
    }
    std::vector<uint32_t> clearColours;
};

// Writes down the order in which each pass receives its batches; draws nothing itself.
class OrderRenderer : public SceneRenderer
{
public:
    using SceneRenderer::SceneRenderer;
    void DrawDepthBatches(const Vector<Batch*>& batches) override { Note("depth", batches); }
    void DrawShadowBatches(const Vector<Batch*>& batches) override { Note("shadow", batches); }
    void DrawLightBatches(const Vector<Batch*>& batches) override { Note("light", batches); }
    void EndLightPass() override
    {
        // Read before the base class ends the pass, while the shaders of the pass are still the
        // current ones. A frame with several light passes overwrites this each time, so the last
        // one counts.
        lightPixelShader = GetRenderDevice().GetShaders().pixelShader;
        SceneRenderer::EndLightPass();
    }
    void Note(const char* pass, const Vector<Batch*>& batches)
    {
        // An empty list leaves the bare pass name, such as "depth", with no trailing space. The
        // multisample test counts passes by that exact text.
        std::string text = pass;
        for (Batch* batch : batches)
        {
            text += ' ';
            text += names[batch->drawable];
        }
        passes.push_back(text);
    }
    // Keyed by the drawable's address. A drawable that was never named gets an empty entry on its
    // first lookup, so unnamed batches show up only as extra spaces.
    std::map<const TriangleList*, std::string> names;
    std::vector<std::string> passes;
    // The pixel shader the last light pass drew with.
    const PixelShader* lightPixelShader = nullptr;
};

class FrameFixture : public ::testing::Test
{
protected:
    FrameFixture() { MakeDevice(8192); }
    // Replaces the current device, so it has to run before MakeRenderer: a renderer keeps working
    // on the device it was built with, and that one is deleted here. The resource managers are
    // released while their device still exists. The fixture keeps the back end pointer for looking
    // at the recordings and does not delete it itself.
    void MakeDevice(uint32_t maxTextureSize)
    {
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
        }
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = 640;
        settings.height = 360;
        backend = new FrameBackend();
        backend->maxTextureSize = maxTextureSize;
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
    }
    ~FrameFixture() override
    {
        // The renderer goes first because it was built on the device and holds targets from its
        // pool. The managers follow, then the device, and the static buffer pool only after
        // everything that might use it.
        renderer.reset();
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
    }
    void MakeRenderer() { renderer = std::make_unique<OrderRenderer>(*device); }
    // The calls from the first of the event's name to its end.
    std::vector<std::string> EventCalls(const std::string& name) const
    {
        const std::vector<std::string>& calls = backend->Calls();
        // Ends at the first "EndEvent" after the start, so an event nested inside the named one
        // would cut the result short. If the event was not recorded, the result is empty, and a
        // test that expects no draw should also check that the event took place.
        auto begin = std::find(calls.begin(), calls.end(), "BeginEvent " + name);
        auto end = std::find(begin, calls.end(), "EndEvent");
        return begin == calls.end() ? std::vector<std::string>() : std::vector<std::string>(begin + 1, end);
    }
    static bool HasDraw(const std::vector<std::string>& calls)
    {
        // A search with rfind at position 0 is a prefix test, so the draw matches whatever
        // arguments follow its name.
        return std::any_of(calls.begin(), calls.end(),
                           [](const std::string& c) { return c.rfind("DrawIndexed", 0) == 0; });
    }
    GlHandle ShadowMapHandle()
    {
        ResourceHandle target = renderer->GetShadowMapTarget();
        return target.Get<RenderTargetTexture>()->GetTexture().Get<Texture>()->GetHandle();
    }
    void Frame(const BoundingBox& bounds = BoundingBox(Vector3(-5, -1, -5), Vector3(5, 3, 5)))
    {
        // The frame takes the size of its depth target from whatever target is bound, so the back
        // buffer is bound again each time. Otherwise a target bound earlier in the test would
        // decide the size. The batches are cleared afterwards, so the next frame starts with an
        // empty list.
        device->GetBackBufferTarget().Bind(*device);
        ResourceHandle depth;
        renderer->RenderFrame(depth, bounds);
        renderer->ClearBatches();
    }

    FrameBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    std::unique_ptr<OrderRenderer> renderer;
};

TEST(BatchSorting, EqualKeysKeepSubmissionOrderAndSignedZerosOrderNegativeFirst)
{
    // The key lets floats be compared as unsigned integers. The bits of -0.0 are 0x80000000, and
    // inverting them gives 0x7FFFFFFF; the bits of +0.0 are 0, and setting the top bit gives
    // 0x80000000. Every negative depth therefore lies below every positive one, and the two zeros
    // are neighbours.
    EXPECT_EQ(DepthSortKey(-0.0f), 0x7FFFFFFFu);
    EXPECT_EQ(DepthSortKey(0.0f), 0x80000000u);
    EXPECT_LT(DepthSortKey(-1.0f), DepthSortKey(-0.5f));
    EXPECT_LT(DepthSortKey(0.5f), DepthSortKey(1.0e30f));

    // Keys that differ in every byte, and runs of equal ones.
    const uint32_t keys[] = {0x80000000u, 0x01020304u, 0x80000000u, 0x7FFFFFFFu,
                             0x01020304u, 0xFFFFFFFFu, 0u};
    // Made at full size before any address is taken, because the list holds pointers into this
    // vector and growth would move the batches.
    std::vector<Batch> batches(std::size(keys));
    Vector<Batch*> list;
    for (std::size_t i = 0; i < batches.size(); ++i)
    {
        batches[i].sortKey = keys[i];
        list.PushBack(&batches[i]);
    }
    BatchSorter sorter;
    sorter.Sort(list, [](const Batch& b, const void*) { return b.sortKey; });
    // Indices into keys in sorted order: 0 is at 6, 0x01020304 at 1 and 4, 0x7FFFFFFF at 3,
    // 0x80000000 at 0 and 2, and 0xFFFFFFFF at 5. The equal pairs keep their rising indices, which
    // an unstable sort could swap.
    const std::vector<std::size_t> expected = {6, 1, 4, 3, 0, 2, 5};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(list.At(i), &batches[expected[i]]) << i;
    }
    // The scratch grew once; a list no larger sorts without allocating.
    EXPECT_EQ(sorter.GetAllocationCount(), 1u);
    list.Resize(3);
    sorter.Sort(list, [](const Batch& b, const void*) { return b.sortKey; });
    EXPECT_EQ(sorter.GetAllocationCount(), 1u);
}

TEST(Lights, OneDirectionalLightLeavesTheSecondRecordBlackAndAmbientColoursAddClamped)
{
    DirectionalLightData sun;
    // The length of 2 is deliberate input: without normalising, the light would end up 10 above
    // the origin instead of 5.
    sun.SetDirection(Vector3(0.0f, -2.0f, 0.0f));
    sun.SetColour(Vector3(1.0f, 0.5f, 0.25f));
    sun.SetIntensity(0.8f);
    Vector<DirectionalLightData*> directional;
    directional.PushBack(&sun);
    Vector<PointLightData*> point;
    Vector<LightRecord> records;
    // Corner lengths 3 and 5: the sun sits 5 above the origin.
    PackLights(directional, point, BoundingBox(Vector3(-2, -2, -1), Vector3(3, 4, 0)), 2, records);
    ASSERT_EQ(records.Size(), 2u);
    EXPECT_FLOAT_EQ(records.At(0).position.y, 5.0f);
    EXPECT_FLOAT_EQ(records.At(0).intensity, 0.8f);
    EXPECT_FLOAT_EQ(records.At(0).attenuationConstant, 1.0f);
    const LightRecord& padding = records.At(1);
    // Black padding means the second record adds no light, though its intensity and constant
    // attenuation are 1 and not 0.
    EXPECT_EQ(padding.colour.x + padding.colour.y + padding.colour.z, 0.0f);
    EXPECT_EQ(padding.intensity, 1.0f);
    EXPECT_EQ(padding.attenuationConstant, 1.0f);
    EXPECT_EQ(padding.attenuationLinear, 0.0f);

    // Each channel of the sum stops at 1; intensity is not applied.
    AmbientLightData sky;
    sky.SetColour(Vector3(0.25f, 2.0f, 0.75f));
    sky.SetIntensity(10.0f);
    AmbientLightData bounce;
    bounce.SetColour(Vector3(0.25f, 0.5f, 0.5f));
    Vector<AmbientLightData*> ambient;
    ambient.PushBack(&sky);
    ambient.PushBack(&bounce);
    // Red is 0.25 + 0.25 = 0.5, green 2.0 + 0.5 stops at 1, and blue 0.75 + 0.5 stops at 1. Red is
    // the channel that shows intensity is left out: with the sky's factor of 10 it would reach 2.5
    // and stop at 1 too.
    const Vector3 sum = SumAmbientLights(ambient);
    EXPECT_FLOAT_EQ(sum.x, 0.5f);
    EXPECT_FLOAT_EQ(sum.y, 1.0f);
    EXPECT_FLOAT_EQ(sum.z, 1.0f);
}

TEST(ShadowMapSize, ByTypeAndDeviceLimits)
{
    struct Case
    {
        int32_t type;
        bool nonPowerOfTwo;
        uint32_t maxSize;
        uint32_t edge;
    };
    // Type 1 asks for 1536, or 2048 where only powers of two are allowed; type 2 asks for 4096.
    // The device limit then caps the result, so both become 1024 on a 1024 device, while type 0
    // stays at 16. Types outside 0 to 2 give 0.
    const Case cases[] = {{0, true, 8192, 16},   {1, true, 8192, 1536}, {1, false, 8192, 2048},
                          {2, true, 8192, 4096}, {3, true, 8192, 0},    {-1, true, 8192, 0},
                          {0, true, 1024, 16},   {1, true, 1024, 1024}, {1, false, 1024, 1024},
                          {2, true, 1024, 1024}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetShadowMapSize(c.type, c.nonPowerOfTwo, c.maxSize, c.maxSize), c.edge)
            << c.type << " " << c.maxSize;
    }
}

TEST_F(FrameFixture, TheDeviceTextureLimitShrinksTheShadowMap)
{
    // Swaps the fixture's 8192 device for a smaller one before the renderer exists. The renderer
    // starts at quality 1, so its 1536 map is cut to 1024, and quality 0 then shows that a map
    // below the limit keeps its own size.
    MakeDevice(1024);
    MakeRenderer();
    EXPECT_EQ(GetShadowMapSize(2, *device), 1024u);
    EXPECT_EQ(renderer->GetShadowMapTarget().Get<RenderTarget>()->GetWidth(), 1024u);
    renderer->SetShadowQuality(0);
    EXPECT_EQ(renderer->GetShadowMapTarget().Get<RenderTarget>()->GetWidth(), 16u);
}

TEST_F(FrameFixture, OpaqueNearToFarThenByMaterialTranslucentFarToNear)
{
    MakeRenderer();
    GeometryGroup geometries{nullptr};
    GeometryParameters parameters;
    parameters.vertexCapacity = 3;
    parameters.attributeMask = kVertexPositions;
    ResourceHandle geometry = geometries.CreateGeometry(1, parameters);
    MaterialGroup materials;
    ResourceHandle stone = materials.CreateMaterial(1);
    ResourceHandle moss = materials.CreateMaterial(2);
    ResourceHandle glass = materials.CreateMaterial(3);
    // This puts the glass among the translucent batches: it stays out of the depth pass and is
    // drawn in a light pass of its own after the opaque ones.
    glass.Get<Material>()->SetBlendMode(3);
    PerspectiveCameraData camera; // identity view: depth is the z of the translation

    struct Submission
    {
        const char* name;
        float z;
        Material* material;
    };
    const Submission submissions[] = {
        {"far-stone", 9.0f, stone.Get<Material>()}, {"near-moss", 1.0f, moss.Get<Material>()},
        {"mid-stone", 4.0f, stone.Get<Material>()}, {"near-glass", 2.0f, glass.Get<Material>()},
        {"far-glass", 8.0f, glass.Get<Material>()}, {"behind-moss", -3.0f, moss.Get<Material>()}};
    // All matrices are built before the first batch is added. The vector no longer grows after
    // that, so the references given to SetWorldMatrix stay valid through the frame.
    std::vector<Matrix4x4> worlds;
    for (const Submission& s : submissions)
    {
        worlds.push_back(Matrix4x4::Translation(0.0f, 0.0f, s.z));
    }
    renderer->SetCamera(&camera);
    for (std::size_t i = 0; i < std::size(submissions); ++i)
    {
        // Each submission gets its own triangle list, even though the geometry is shared, because
        // the recorder tells batches apart by the address of their drawable.
        TriangleList* list = geometry.Get<Geometry>()->AddTriangleList(1, kUsageStatic, 0);
        renderer->names[list] = submissions[i].name;
        // World matrix and material are renderer state that the following AddBatch picks up, so
        // both must be set before it.
        renderer->SetWorldMatrix(worlds[i]);
        renderer->SetMaterial(submissions[i].material);
        renderer->AddBatch(list);
    }
    Frame();
    // No directional light: the shadow pass draws nothing.
    const std::string stoneFirst = "light mid-stone far-stone behind-moss near-moss";
    const std::string mossFirst = "light behind-moss near-moss mid-stone far-stone";
    // One depth pass, one opaque light pass and one translucent light pass. The depth pass sorts
    // by signed depth alone: -3, 1, 4, 9, so the batch behind the camera comes first.
    ASSERT_EQ(renderer->passes.size(), 3u);
    EXPECT_EQ(renderer->passes[0], "depth behind-moss near-moss mid-stone far-stone");
    // Grouped by material, near to far within each material.
    EXPECT_TRUE(renderer->passes[1] == stoneFirst || renderer->passes[1] == mossFirst) << renderer->passes[1];
    EXPECT_EQ(renderer->passes[2], "light far-glass near-glass");
}

TEST_F(FrameFixture, WithoutDirectionalLightTheShadowMapIsOnlyClearedAndStillBound)
{
    MakeRenderer();
    // Both lists are emptied together, because the check of the clear colour below pairs them by
    // position.
    backend->Calls().clear();
    backend->clearColours.clear();
    Frame();
    const std::vector<std::string> shadow = EventCalls("ShadowMap");
    EXPECT_NE(std::find(shadow.begin(), shadow.end(), "Clear 2"), shadow.end());
    EXPECT_FALSE(HasDraw(shadow));
    // The shadow pass is skipped altogether, not called with an empty list, which would have left
    // the text "shadow".
    EXPECT_TRUE(std::none_of(renderer->passes.begin(), renderer->passes.end(),
                             [](const std::string& pass) { return pass.rfind("shadow", 0) == 0; }));
    const std::vector<std::string> light = EventCalls("LightBatch");
    EXPECT_NE(std::find(light.begin(), light.end(), "Texture5 " + std::to_string(ShadowMapHandle())),
              light.end());

    // An empty opaque list still clears the depth target, to far in red, and opens every event. The
    // clear covers colour and depth in one: nothing is drawn for it.
    const std::vector<std::string>& calls = backend->Calls();
    for (const char* event : {"BeginEvent ShadowMap", "BeginEvent DepthBatch", "BeginEvent LightBatch"})
    {
        EXPECT_NE(std::find(calls.begin(), calls.end(), event), calls.end()) << event;
    }
    const auto depthEvent = std::find(calls.begin(), calls.end(), "BeginEvent DepthBatch");
    // The shadow map's event is the first to end, so the search for the depth target's clear
    // covers only the calls between that event and the start of the depth batches. A failed search
    // returns depthEvent, the end of the range, and this is what the assertion compares with.
    const auto shadowEnd = std::find(calls.begin(), calls.end(), "EndEvent");
    const auto depthClear = std::find(shadowEnd, depthEvent, "Clear 3");
    ASSERT_NE(depthClear, depthEvent);
    EXPECT_TRUE(std::none_of(shadowEnd, depthEvent,
                             [](const std::string& call) { return call.rfind("Draw", 0) == 0; }));
    // The number of clears before this one is its index in clearColours. If the shadow map's clear
    // is the only one ahead of it, the index is 1.
    const auto clearIndex = std::count_if(
        calls.begin(), depthClear, [](const std::string& call) { return call.rfind("Clear", 0) == 0; });
    EXPECT_EQ(backend->clearColours.at(static_cast<size_t>(clearIndex)), 0x00FF0000u);
    EXPECT_FALSE(HasDraw(EventCalls("DepthBatch")));
}

TEST_F(FrameFixture, OneDepthTargetPerSizeAllReleasedWhenTheMultisampleLevelChanges)
{
    MakeRenderer();
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    Frame();
    Frame();
    // The second frame has the same size and multisample level as the first, so it reuses the
    // depth target.
    EXPECT_EQ(renderer->GetDepthTargetCount(), 1u);

    ResourceHandle small = pool.Acquire(7, 320, 180, kTargetFormatRgba8, 0, 1);
    // Binding this target makes the next frame 320 by 180. That size has no depth target yet, so a
    // second one joins the back buffer's, and the handle passed in comes back holding the new
    // texture.
    small.Get<RenderTarget>()->Bind(*device);
    ResourceHandle depth;
    renderer->RenderFrame(depth, BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    renderer->ClearBatches();
    EXPECT_EQ(renderer->GetDepthTargetCount(), 2u);
    ASSERT_TRUE(depth.IsLoaded());
    EXPECT_EQ(depth.Get<Texture>()->GetWidth(), 320u);

    ResourceHandle multisampled = pool.Acquire(8, 320, 180, kTargetFormatRgba8, 1, 1);
    multisampled.Get<RenderTarget>()->Bind(*device);
    renderer->passes.clear();
    renderer->RenderFrame(depth, BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    renderer->ClearBatches();
    // The two targets of level 0 are gone and only the new one is left; without the release the
    // count would be 3.
    EXPECT_EQ(renderer->GetDepthTargetCount(), 1u);
    // A multisampled target draws the depth pass twice: into the depth texture, then into its own.
    EXPECT_EQ(std::count(renderer->passes.begin(), renderer->passes.end(), "depth"), 2);
    pool.Release(small);
    pool.Release(multisampled);
}

TEST_F(FrameFixture, ALostDeviceReleasesTheTargetsAndAResetMakesTheShadowMapAgain)
{
    MakeRenderer();
    Frame();
    ASSERT_EQ(renderer->GetDepthTargetCount(), 1u);
    // Both kinds of target must go when the device is lost. The shadow map returns with the reset,
    // at the size of the unchanged quality 1, and the following frame needs a depth target again.
    renderer->OnDeviceLost(*device);
    EXPECT_EQ(renderer->GetDepthTargetCount(), 0u);
    EXPECT_FALSE(renderer->GetShadowMapTarget().IsLoaded());
    renderer->OnDeviceReset(*device);
    ASSERT_TRUE(renderer->GetShadowMapTarget().IsLoaded());
    EXPECT_EQ(renderer->GetShadowMapTarget().Get<RenderTarget>()->GetWidth(), 1536u);
    Frame();
    EXPECT_EQ(renderer->GetDepthTargetCount(), 1u);

    // A reset without a loss before it keeps one map.
    const std::size_t entries = device->GetRenderTargetPool()->GetEntries().Count();
    renderer->OnDeviceReset(*device);
    renderer->OnDeviceReset(*device);
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), entries);
    EXPECT_TRUE(renderer->GetShadowMapTarget().IsLoaded());
}

TEST_F(FrameFixture, WithoutTheShadowMapTheLightPassReadsNoneAndHoldsTheWhiteTexture)
{
    MakeRenderer();
    TestScene scene(*device, 16.0f / 9.0f);
    // The light pass's pixel shader and the texture it first binds at the shadow sampler.
    auto lightPass = [&](int32_t quality, bool useMap)
    {
        renderer->SetShadowQuality(quality);
        renderer->SetUseShadowMap(useMap);
        // Emptied after the settings change, so that calls made while a shadow map is created
        // cannot be mistaken for those of the frame.
        backend->Calls().clear();
        scene.GetScene().Submit(*renderer);
        const std::vector<std::string> calls = EventCalls("LightBatch");
        const auto bound =
            std::find_if(calls.begin(), calls.end(),
                         [](const std::string& call) { return call.rfind("Texture5 ", 0) == 0; });
        return std::make_pair(renderer->lightPixelShader, bound != calls.end() ? *bound : std::string());
    };
    // Quality 0 supplies the shader that reads no map, the reference for the cases below. It is
    // recorded even though use of the map is switched on.
    const auto off = lightPass(0, true);
    const auto on = lightPass(1, true);
    ASSERT_NE(off.first, nullptr);
    EXPECT_NE(on.first, off.first);
    // The handle has to be compared here, while quality 1 is still set: the loop below moves to
    // quality 2, which makes another map.
    EXPECT_EQ(on.second, "Texture5 " + std::to_string(ShadowMapHandle()));
    const std::string white = "Texture5 " + std::to_string(device->GetDefaultTexture(0)->GetHandle());
    for (int32_t quality : {1, 2})
    {
        // A comparison on the white colour texture is undefined: the shader that reads no map draws.
        const auto withoutMap = lightPass(quality, false);
        EXPECT_EQ(withoutMap.first, off.first) << quality;
        EXPECT_EQ(withoutMap.second, white) << quality;
    }
}

TEST_F(FrameFixture, SortingAllocatesNothingAfterTheLargestFrame)
{
    MakeRenderer();
    TestScene scene(*device, 16.0f / 9.0f);
    scene.GetScene().Submit(*renderer);
    const uint32_t allocations = renderer->GetSortAllocationCount();
    // Guards the final comparison, which would hold trivially if the counter never moved.
    EXPECT_GT(allocations, 0u);
    // One batch fewer makes the lists shorter, so the sorter's scratch from the first frame is
    // large enough for each later one.
    scene.GetGlass().SetVisibility(false);
    for (int i = 0; i < 3; ++i)
    {
        scene.GetScene().Submit(*renderer);
    }
    EXPECT_EQ(renderer->GetSortAllocationCount(), allocations);
}

TEST_F(FrameFixture, ShadowQualityKeepsTheDepthOffsetAndTheSameQualityRecreatesNothing)
{
    MakeRenderer();
    EXPECT_EQ(renderer->GetShadowQuality(), 1);
    renderer->SetShadowQuality(0);
    Frame();
    EXPECT_FLOAT_EQ(renderer->GetShadowDepthOffset(), -0.003f);
    renderer->SetShadowQuality(1);
    Frame();
    EXPECT_FLOAT_EQ(renderer->GetShadowDepthOffset(), -0.0035f);
    renderer->SetShadowQuality(2);
    Frame();
    EXPECT_FLOAT_EQ(renderer->GetShadowDepthOffset(), -0.0035f);
    EXPECT_EQ(renderer->GetShadowMapTarget().Get<RenderTarget>()->GetWidth(), 4096u);

    // The entry's address is compared and not the width, since a map made anew would be 4096 wide
    // as well.
    const ResourceEntry* before = renderer->GetShadowMapTarget().GetEntry();
    renderer->SetShadowQuality(2);
    EXPECT_EQ(renderer->GetShadowMapTarget().GetEntry(), before);
}

TEST_F(FrameFixture, LightPassRegisters)
{
    MakeRenderer();
    TestScene scene(*device, 16.0f / 9.0f);
    FogSettings fog;
    fog.colour = Vector3(0.5f, 0.6f, 0.7f);
    // Equal start and end make a range of length 0, the edge case where dividing by the length
    // would give no finite number. Register 20 below is still expected to hold plain finite
    // values.
    fog.rangeStart = fog.rangeEnd = 3.0f;
    fog.falloffV = 0.25f;
    renderer->SetFog(fog);
    scene.GetScene().Submit(*renderer);

    // The default shadow camera faces the sun from the bounds' sphere.
    CameraData& shadowCamera = *renderer->GetShadowCamera();
    const Matrix4x4 view = shadowCamera.GetView();
    const Vector3 position = view.Inverse().GetTranslation();
    const float edge = 1536.0f;
    // Takes clip space to texture space: x from -1..1 to 0..1, and y the same but flipped. The
    // last row adds half a texel, 0.5 / 1536 or about 0.000326, to both, and shifts the depth by
    // the offset of quality 1.
    const Matrix4x4 t(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f + 0.5f / edge, 0.5f + 0.5f / edge,
                      -0.0035f, 1);
    // Vectors are rows here, so the factors apply from left to right: view, projection, then the
    // texture mapping. Changing the order would give another matrix.
    const Matrix4x4 expected =
        Matrix4x4::Multiply(Matrix4x4::Multiply(view, shadowCamera.GetProjection(device)), t);
    // Registers hold the transposed matrix: register 16 + i is column i.
    for (int column = 0; column < 4; ++column)
    {
        const auto& reg = backend->vertexConstants[16 + uint32_t(column)];
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(reg[size_t(row)], expected[row * 4 + column], 1e-5f) << column << " " << row;
        }
    }
    const auto& fogRange = backend->vertexConstants[20];
    EXPECT_EQ(fogRange, (std::array<float, 4>{3.0f, 3.0f, 3.0f, 0.0f}));
    EXPECT_EQ(backend->pixelConstants[15], (std::array<float, 4>{0.5f, 0.6f, 0.7f, 1.0f}));

    // The box is stretched to include the shadow camera. No point in it is then farther from the
    // camera than its diagonal, so a distance multiplied by the reciprocal in the register stays
    // within 0..1.
    BoundingBox grown = scene.GetScene().GetRootNode()->GetBounds();
    grown.ExtendPoint(position);
    const auto& pixel14 = backend->pixelConstants[14];
    EXPECT_NEAR(pixel14[0], 1.0f / grown.GetDiagonal(), 1e-6f);
    EXPECT_FLOAT_EQ(pixel14[1], 1.0f / edge);
    EXPECT_FLOAT_EQ(pixel14[2], 0.25f);
    EXPECT_EQ(pixel14[3], 0.0f);
    const auto& vertex15 = backend->vertexConstants[15];
    // The position is recovered here by inverting the view matrix, so the comparison allows for
    // rounding.
    EXPECT_NEAR(vertex15[0], position.x, 1e-4f);
    EXPECT_NEAR(vertex15[1], position.y, 1e-4f);
    EXPECT_NEAR(vertex15[2], position.z, 1e-4f);
    EXPECT_EQ(vertex15[3], 0.0f);

    // The sun is light 0 at full colour times intensity; light 1 is black.
    const Vector3 sun = scene.GetSun().GetColour() * scene.GetSun().GetIntensity();
    // The colour of light 0 starts at register 0 and that of light 1 at register 3. Intensity is
    // already multiplied into the sun's colour, while the ambient colour in register 12 is the
    // sky's plain colour.
    EXPECT_NEAR(backend->pixelConstants[0][0], sun.x, 1e-6f);
    EXPECT_EQ(backend->pixelConstants[3][0] + backend->pixelConstants[3][1] + backend->pixelConstants[3][2],
              0.0f);
    EXPECT_FLOAT_EQ(backend->pixelConstants[12][2], scene.GetSky().GetColour().z);
}
} // namespace
