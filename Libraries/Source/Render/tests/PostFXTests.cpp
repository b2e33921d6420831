// What the post effect draws, with which constants and samplers, on the recording back end.

#include "Core/Random.h"
#include "Render/Geometry.h"
#include "Render/GpuBuffers.h"
#include "Render/PostFX.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
// What one draw saw: the target, the first registers, the samplers the effect uses and the state.
struct Draw
{
    GlHandle colourSurface = 0;
    std::array<float, 4> vc0 = {};
    std::array<float, 4> pc[3] = {};
    SamplerShadow samplers[4];
    uint32_t stateWord = 0;
    // The attribute mask tells which quad was drawn: 5 for the half-size quad, 13 for the
    // composite quad with its second set of texture coordinates.
    uint32_t mask = 0;
    const VertexShader* vertexShader = nullptr;
    // Index of the draw in the call list.
    std::size_t call = 0;
};

// Takes a snapshot of the state at each draw. The passes of the effect reuse the same registers
// and samplers, so after a frame only the last values are left in the base class and the device;
// the copies in draws let a test look at each pass by itself.
class DrawRecordingBackend : public RecordingGlBackend
{
public:
    void BindRenderTarget(GlHandle colour, GlHandle depth) override
    {
        RecordingGlBackend::BindRenderTarget(colour, depth);
        boundColour = colour;
    }
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                     uint32_t startIndex, uint32_t triangleCount) override
    {
        // The base call comes first because it logs the draw. Calls().size() - 1 below is then the
        // index of that entry, which the tests compare with the positions of the event calls.
        RecordingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, triangleCount);
        Draw draw;
        draw.colourSurface = boundColour;
        draw.vc0 = vertexConstants[0];
        for (uint32_t i = 0; i < 3; ++i)
        {
            draw.pc[i] = pixelConstants[i];
        }
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Samplers, state word, mask and shaders are read from the device, not from the back
            // end, so the device pointer must be set before the first draw.
            draw.samplers[i] = device->GetSamplerShadow(i);
        }
        draw.stateWord = device->GetRenderStateWord();
        draw.mask = device->GetVertexDeclarationMask();
        draw.vertexShader = device->GetShaders().vertexShader;
        draw.call = Calls().size() - 1;
        draws.push_back(draw);
    }

    RenderDevice* device = nullptr;
    GlHandle boundColour = 0;
    std::vector<Draw> draws;
};

class PostFXFixture : public ::testing::Test
{
protected:
    void Open(uint32_t width, uint32_t height)
    {
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = width;
        settings.height = height;
        backend = new DrawRecordingBackend();
        device = CreateRenderDevice(settings, backend);
        // The device is created from the back end, so the link back can be made only afterwards.
        // It comes before the managers and the effect are created, since a draw without it would
        // go through a null pointer.
        backend->device = device;
        device->CreateResourceManagers();
        // Counted before the effect exists, so anything above this number is a quad of the effect,
        // and TearDown can expect the count to return to it.
        quadsBefore = device->GetGeometryGroup()->GetEntries().Count();
        effect = CreatePostFX(*device);
    }
    void TearDown() override
    {
        // The effect goes first so that the counts below show whether it gave everything back;
        // only the scene target, if the test asked for one, may remain. That target is released
        // after the count, and the managers go while the device still exists.
        delete effect;
        if (device != nullptr)
        {
            EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), scenePoolEntries) << "targets returned";
            EXPECT_EQ(device->GetGeometryGroup()->GetEntries().Count(), quadsBefore) << "quads released";
            device->GetRenderTargetPool()->Release(scene);
            device->ReleaseResourceManagers();
            delete device;
        }
        StaticBufferPool::Destroy();
    }

    RenderTargetTexture* Target(uint32_t index) const { return effect->GetTarget(index).Get<RenderTargetTexture>(); }
    Texture* TargetTexture(uint32_t index) const { return Target(index)->GetTexture().Get<Texture>(); }
    GlHandle Surface(uint32_t index) const { return Target(index)->GetSurfaces()->renderSurface; }
    Texture* SceneTexture()
    {
        // Acquired on first use, so a test that renders nothing finds only the effect's own
        // entries in the pool. scenePoolEntries makes TearDown allow for the extra one.
        if (!scene.IsLoaded())
        {
            scene = device->GetRenderTargetPool()->Acquire(NewRandomId(), 64, 32, kTargetFormatRgba8, 0, 1);
            scenePoolEntries = 1;
        }
        return scene.Get<RenderTargetTexture>()->GetTexture().Get<Texture>();
    }
    Geometry* CompositeQuad() const { return effect->GetCompositeQuad().Get<Geometry>(); }
    // A frame into the back buffer; the draws it made.
    std::size_t RenderIntoBackBuffer(Texture* sceneTexture)
    {
        // Emptying the list makes the result the count of this frame alone. The back buffer is
        // bound again each time because Render composites into whatever target is bound on entry.
        backend->draws.clear();
        device->GetBackBufferTarget().Bind(*device);
        effect->Render(sceneTexture, 1, 1, 0, Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f));
        return backend->draws.size();
    }
    RenderTargetTexture* VignetteImage() const { return effect->GetVignetteImage().Get<RenderTargetTexture>(); }
    std::size_t CallIndex(const std::string& call) const
    {
        const std::vector<std::string>& calls = backend->Calls();
        // This is the index of the first match. A call that was not made gives the size of the
        // list, one past the last entry, so a caller has to compare with that size to know that it
        // was found.
        return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

    DrawRecordingBackend* backend = nullptr;
    RenderDevice* device = nullptr;
    PostFX* effect = nullptr;
    ResourceHandle scene;
    uint32_t scenePoolEntries = 0;
    uint32_t quadsBefore = 0;
};

TEST_F(PostFXFixture, TargetsAreHalfTheBackBufferRoundedDownInColourWithoutDepthOrSamples)
{
    struct Case
    {
        uint32_t width, height, halfWidth, halfHeight;
    };
    // The halves come from whole-number division: 1279 / 2 = 639 and 721 / 2 = 360. A back buffer
    // of 1 by 1 gives targets of 0 by 0, which the effect still creates.
    for (const Case& c : {Case{1279, 720, 639, 360}, Case{1280, 721, 640, 360}, Case{1, 1, 0, 0}})
    {
        Open(c.width, c.height);
        for (uint32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Target(i)->GetWidth(), c.halfWidth) << c.width;
            EXPECT_EQ(Target(i)->GetHeight(), c.halfHeight) << c.height;
            EXPECT_EQ(Target(i)->GetFormat(), static_cast<uint32_t>(kTargetFormatRgba8));
            EXPECT_EQ(Target(i)->GetMultisampleLevel(), 0u);
            EXPECT_FALSE(Target(i)->HasDepthStencil());
        }
        EXPECT_NE(Target(0)->GetName(), Target(1)->GetName());
        TearDown();
        // TearDown was called by hand to make room for the next size, and the framework calls it
        // once more after the test. Left as they were, these pointers would be deleted twice.
        effect = nullptr;
        device = nullptr;
    }
}

TEST_F(PostFXFixture, QuadsCoverTheTargetExactlyAndTheNoiseTilesAtATexelAPixel)
{
    Open(1280, 720);
    Geometry* half = effect->GetHalfSizeQuad().Get<Geometry>();
    ASSERT_NE(half, nullptr);
    // The second texture coordinates of the composite quad depend on the size of the noise
    // texture, so the quad is not built until SetTextures has supplied one.
    EXPECT_EQ(CompositeQuad(), nullptr) << "no composite quad before the textures";
    ASSERT_EQ(half->GetTriangleLists().Size(), 1u);
    const uint16_t* indices = half->GetTriangleLists()[0]->GetIndexData().GetIndices().Begin();
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    ResourceHandle noise = device->GetRenderTargetTextureTable()->CreateTexture(NewRandomId(), 64, 128);
    Texture vignette(NewRandomId(), 256, 256);
    effect->SetTextures(noise.Get<Texture>(), &vignette);
    Geometry* composite = CompositeQuad();
    ASSERT_NE(composite, nullptr);
    // The masks differ in bit 3, 13 being 5 + 8: the composite quad has a second set of texture
    // coordinates, which tiles the noise.
    EXPECT_EQ(composite->GetVertexData().GetAttributeMask(), 13u);
    EXPECT_EQ(half->GetVertexData().GetAttributeMask(), 5u);

    const float x[4] = {-1, 1, 1, -1};
    // The corners run clockwise from the top left. y falls while v grows, so corner 0 at (-1, 1)
    // has texture coordinates (0, 0) and corner 2 at (1, -1) has (1, 1).
    const float y[4] = {1, 1, -1, -1};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    for (Geometry* quad : {half, composite})
    {
        VertexData& vertices = quad->GetVertexData();
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vertices.GetPositions()[i].x, x[i]) << i;
            EXPECT_EQ(vertices.GetPositions()[i].y, y[i]) << i;
            EXPECT_EQ(vertices.GetPositions()[i].z, 0.0f) << i;
            EXPECT_EQ(vertices.GetTextureCoordinates(0)[i].u, u[i]) << i;
            EXPECT_EQ(vertices.GetTextureCoordinates(0)[i].v, v[i]) << i;
        }
    }
    // 1280 / 64 and 720 / 128 noise texels across the screen.
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(composite->GetVertexData().GetTextureCoordinates(1)[i].u, u[i] * 20.0f) << i;
        EXPECT_EQ(composite->GetVertexData().GetTextureCoordinates(1)[i].v, v[i] * 5.625f) << i;
    }
    EXPECT_EQ(effect->GetNoiseTexture(), noise.Get<Texture>());
    EXPECT_EQ(effect->GetVignetteTexture(), &vignette);

    // Missing textures are the device's white one, so the quad still tiles something.
    effect->SetTextures(nullptr, nullptr);
    EXPECT_EQ(effect->GetNoiseTexture(), device->GetDefaultTexture(0));
    EXPECT_EQ(effect->GetVignetteTexture(), device->GetDefaultTexture(0));
    // The two SetTextures calls each build a composite quad. The 2 stands for the half-size quad
    // and the newer composite quad, so a rebuild has to release the one before it.
    EXPECT_EQ(device->GetGeometryGroup()->GetEntries().Count(), quadsBefore + 2) << "the old composite quad is gone";
    // The noise texture is destroyed only now that the effect has moved on to the default one and
    // no longer reports it as its own.
    device->GetRenderTargetTextureTable()->Destroy(noise.Get<Texture>()->GetName(), noise);
}

TEST_F(PostFXFixture, ARenderIsABrightPassTwoBlursAndACompositeIntoTheTargetBoundOnEntry)
{
    Open(1279, 720);
    Texture vignette(NewRandomId(), 256, 256);
    effect->SetTextures(device->GetDefaultTexture(1), &vignette);
    Texture* sceneTexture = SceneTexture();
    device->GetBackBufferTarget().Bind(*device);
    // The first frame also makes the vignette image (see below).
    effect->Render(sceneTexture, 0.75f, 0.4f, 0.2f, Vector3(0.1f, 0.2f, 0.3f), Vector3(0.6f, 0.5f, 0.4f));
    device->GetBackBufferTarget().Bind(*device);
    backend->draws.clear();
    // The first frame logged a PostFX event of its own. CallIndex finds the first match, so
    // without this it would point into the wrong frame. The call index in each draw restarts from
    // here too.
    backend->Calls().clear();
    effect->Render(sceneTexture, 0.75f, 0.4f, 0.2f, Vector3(0.1f, 0.2f, 0.3f), Vector3(0.6f, 0.5f, 0.4f));

    const std::vector<Draw>& draws = backend->draws;
    ASSERT_EQ(draws.size(), 4u);
    for (const Draw& draw : draws)
    {
        EXPECT_EQ(draw.stateWord, 0x88u);
    }
    // Bright pass: scene into target 0 with the threshold.
    EXPECT_EQ(draws[0].colourSurface, Surface(0));
    EXPECT_EQ(draws[0].pc[0][0], 0.4f);
    EXPECT_EQ(draws[0].samplers[0].word, 0xA485u);
    EXPECT_EQ(draws[0].samplers[0].texture, sceneTexture);
    EXPECT_EQ(draws[0].mask, 5u);
    // Across, target 0 into target 1; then down, back into target 0; each times the bloom intensity.
    const Draw* blurs[2] = {&draws[1], &draws[2]};
    const GlHandle into[2] = {Surface(1), Surface(0)};
    // The blurs pass the image back and forth: 0 into 1, then 1 into 0. The result ends up in
    // target 0, which the composite reads as bloom, and no pass samples the target it is drawing
    // into.
    Texture* from[2] = {TargetTexture(0), TargetTexture(1)};
    // Each step is one texel of the half-size target along one axis: 1279 by 720 halves to 639 by
    // 360, giving 1/639 across and 1/360 down.
    const std::array<float, 4> steps[2] = {{1.0f / 639.0f, 0, 0, 0}, {0, 1.0f / 360.0f, 0, 0}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(blurs[i]->colourSurface, into[i]) << i;
        EXPECT_EQ(blurs[i]->vc0, steps[i]) << i;
        EXPECT_EQ(blurs[i]->pc[0][0], 0.75f) << i;
        EXPECT_EQ(blurs[i]->samplers[0].word, 0xA485u) << i;
        EXPECT_EQ(blurs[i]->samplers[0].texture, from[i]) << i;
        EXPECT_EQ(blurs[i]->mask, 5u) << i;
        EXPECT_EQ(blurs[i]->vertexShader, draws[1].vertexShader) << i;
    }
    EXPECT_NE(draws[0].vertexShader, draws[1].vertexShader);
    // Composite into the back buffer: scene point-sampled, bloom filtered, and the vignette as the
    // image made from it, which the shader fetches by pixel.
    const Draw composite = draws[3];
    EXPECT_EQ(composite.colourSurface, 0u);
    EXPECT_NE(composite.vertexShader, draws[1].vertexShader);
    EXPECT_GE(composite.vc0[0], 0.0f);
    // The grain offset changes from frame to frame, so the test checks its range of 0 to 0.3 on
    // both axes and, further down, that the next frame has another one.
    EXPECT_LE(composite.vc0[0], 0.3f);
    EXPECT_GE(composite.vc0[1], 0.0f);
    EXPECT_LE(composite.vc0[1], 0.3f);
    EXPECT_EQ(composite.pc[0], (std::array<float, 4>{0.2f, 0, 0, 0}));
    EXPECT_EQ(composite.pc[1], (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0}));
    EXPECT_EQ(composite.pc[2], (std::array<float, 4>{0.6f, 0.5f, 0.4f, 0}));
    EXPECT_EQ(composite.samplers[0].word, 0xA480u);
    EXPECT_EQ(composite.samplers[0].texture, sceneTexture);
    EXPECT_EQ(composite.samplers[2].word, 0xA495u);
    EXPECT_EQ(composite.samplers[2].texture, TargetTexture(0));
    EXPECT_EQ(composite.samplers[3].word, 0xA495u);
    EXPECT_EQ(composite.samplers[3].texture, VignetteImage()->GetTexture().Get<Texture>());
    EXPECT_EQ(composite.mask, 13u);
    // The performance event brackets the composite alone.
    EXPECT_LT(draws[2].call, CallIndex("BeginEvent PostFX"));
    EXPECT_LT(CallIndex("BeginEvent PostFX"), composite.call);
    EXPECT_LT(composite.call, CallIndex("EndEvent"));
    // A missing call would have the index Calls().size(), which also passes the comparison above.
    // This line is what shows that EndEvent was really logged.
    EXPECT_LT(CallIndex("EndEvent"), backend->Calls().size());
    EXPECT_EQ(device->GetBoundRenderTarget(), &device->GetBackBufferTarget());

    // The next frame starts again at target 0, with a new grain offset.
    backend->draws.clear();
    // No target is bound beforehand, since the previous Render left the back buffer bound. The
    // composite kept from that frame is a copy, so clearing the list did not touch it.
    effect->Render(sceneTexture, 0.75f, 0.4f, 0.2f, Vector3(0.1f, 0.2f, 0.3f), Vector3(0.6f, 0.5f, 0.4f));
    ASSERT_EQ(backend->draws.size(), 4u);
    EXPECT_EQ(backend->draws[0].colourSurface, Surface(0));
    EXPECT_NE(backend->draws[3].vc0, composite.vc0);
}

TEST_F(PostFXFixture, ARenderTargetBoundOnEntryReceivesTheCompositeAndIsUnboundAfter)
{
    Open(320, 240);
    effect->SetTextures(nullptr, nullptr);
    ResourceHandle output = device->GetRenderTargetPool()->Acquire(NewRandomId(), 320, 240, kTargetFormatRgba8, 0, 0);
    auto* target = output.Get<RenderTargetTexture>();
    device->BeginRenderTarget(*target);
    effect->Render(SceneTexture(), 1, 1, 0, Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f));
    // Passes, the vignette image, the composite.
    ASSERT_EQ(backend->draws.size(), 5u);
    EXPECT_EQ(backend->draws[4].colourSurface, target->GetSurfaces()->renderSurface);
    // This differs from the back buffer, which stays bound after a render: a target bound on entry
    // is ended by the effect, so the caller must not end it again.
    EXPECT_FALSE(device->HasBoundRenderTarget());
    // The output has to go back before TearDown, which counts pool entries and allows for the
    // scene target only.
    device->GetRenderTargetPool()->Release(output);
}

TEST_F(PostFXFixture, WithoutTexturesTheEffectStillDrawsItsPassesButNoComposite)
{
    Open(320, 240);
    device->GetBackBufferTarget().Bind(*device);
    effect->Render(SceneTexture(), 1, 1, 0, Vector3(), Vector3());
    // The three are the bright pass and two blurs. The composite quad is missing until SetTextures
    // is called, and the vignette image is drawn with that same quad, so both are left out.
    EXPECT_EQ(backend->draws.size(), 3u);
}

TEST_F(PostFXFixture, ALostDeviceTakesTheTargetsAndQuadsAndAResetRebuildsThemForTheNewSize)
{
    Open(1280, 720);
    ResourceHandle noise = device->GetRenderTargetTextureTable()->CreateTexture(NewRandomId(), 64, 64);
    effect->SetTextures(noise.Get<Texture>(), device->GetDefaultTexture(2));

    // SetDisplayMode further down reports the loss once more, so the effect has to accept a second
    // loss when it has nothing left to give back.
    effect->OnDeviceLost(*device);
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), 0u);
    EXPECT_EQ(device->GetGeometryGroup()->GetEntries().Count(), quadsBefore);
    EXPECT_EQ(effect->GetTarget(0).Get<RenderTargetTexture>(), nullptr);
    EXPECT_EQ(CompositeQuad(), nullptr);

    // The device's own reset tells the effect of the loss and then of the reset.
    device->SetDisplayMode(1000, 500, 0, 0);
    ASSERT_NE(Target(0), nullptr);
    EXPECT_EQ(Target(0)->GetWidth(), 500u);
    EXPECT_EQ(Target(1)->GetHeight(), 250u);
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), 2u);
    // The quad returns without another SetTextures, so the effect keeps its textures through a
    // loss. The tiling follows the new width: 1000 / 64 = 15.625 at the right edge.
    ASSERT_NE(CompositeQuad(), nullptr);
    EXPECT_EQ(CompositeQuad()->GetVertexData().GetTextureCoordinates(1)[2].u, 1000.0f / 64.0f);
    EXPECT_EQ(device->GetGeometryGroup()->GetEntries().Count(), quadsBefore + 2);
    device->GetRenderTargetTextureTable()->Destroy(noise.Get<Texture>()->GetName(), noise);
}

TEST_F(PostFXFixture, TheVignetteIsFilteredOnceIntoAnImageOfTheBackBufferAndAgainWhenItChanges)
{
    Open(1279, 720);
    Texture vignette(NewRandomId(), 256, 256);
    effect->SetTextures(device->GetDefaultTexture(1), &vignette);
    EXPECT_EQ(VignetteImage(), nullptr) << "made at the first frame";
    Texture* sceneTexture = SceneTexture();
    // The pool now holds the scene and the two half-size targets. The image adds one entry, and
    // the count must return to this number after a loss and reset.
    const std::size_t poolWithoutImage = device->GetRenderTargetPool()->GetEntries().Count();
    auto frame = [&] { return RenderIntoBackBuffer(sceneTexture); };

    ASSERT_EQ(frame(), 5u);
    ASSERT_NE(VignetteImage(), nullptr);
    EXPECT_EQ(VignetteImage()->GetWidth(), 1279u);
    EXPECT_EQ(VignetteImage()->GetHeight(), 720u);
    EXPECT_EQ(VignetteImage()->GetFormat(), static_cast<uint32_t>(kTargetFormatAlpha8));
    EXPECT_FALSE(VignetteImage()->HasDepthStencil());
    // Made as the composite read the vignette: its quad, vertex shader and sampler, just before it.
    const Draw bake = backend->draws[3];
    const Draw composite = backend->draws[4];
    EXPECT_EQ(bake.colourSurface, VignetteImage()->GetSurfaces()->renderSurface);
    EXPECT_EQ(bake.stateWord, 0x88u);
    EXPECT_EQ(bake.mask, 13u);
    EXPECT_EQ(bake.vertexShader, composite.vertexShader);
    EXPECT_EQ(bake.samplers[3].word, 0xA495u);
    EXPECT_EQ(bake.samplers[3].texture, &vignette);
    EXPECT_EQ(composite.samplers[3].texture, VignetteImage()->GetTexture().Get<Texture>());
    EXPECT_GT(composite.call, bake.call);

    struct Case
    {
        const char* change;
        std::function<void()> apply;
        std::size_t draws;
    };
    // The rows build on each other, so their order matters. A frame costs 4 draws with the image
    // in place and 5 when it has to be drawn again. Setting the same vignette again counts as a
    // change, as does a new size or a new handle; the two rows without a change show that one
    // redraw settles it.
    const Case cases[] = {
        {"nothing", [] {}, 4},
        {"the textures set again", [&] { effect->SetTextures(nullptr, &vignette); }, 5},
        {"the vignette's size", [&] { vignette.SetSize(128, 256); }, 5},
        {"the vignette's texels", [&] { vignette.SetHandle(backend, 77); }, 5},
        {"its texels once more", [&] { vignette.SetHandle(backend, 78); }, 5},
        {"nothing again", [] {}, 4},
    };
    for (const Case& c : cases)
    {
        c.apply();
        EXPECT_EQ(frame(), c.draws) << c.change;
    }
    // 77 and 78 are made-up handles that the back end did not create, so they are detached before
    // the local texture goes out of scope.
    vignette.SetHandle(nullptr, 0);

    // A loss returns the image with the targets; the reset's first frame makes it at the new size.
    effect->OnDeviceLost(*device);
    EXPECT_EQ(VignetteImage(), nullptr);
    device->SetDisplayMode(1000, 500, 0, 0);
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), poolWithoutImage);
    ASSERT_EQ(frame(), 5u);
    EXPECT_EQ(VignetteImage()->GetWidth(), 1000u);
    EXPECT_EQ(VignetteImage()->GetHeight(), 500u);
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), poolWithoutImage + 1);
}

TEST_F(PostFXFixture, ABackBufferResizedWithoutALossGetsTheImageAgainAtItsNewSize)
{
    struct Case
    {
        const char* how;
        uint32_t width, height;
        // After the back end has the new size.
        bool resetWithoutLoss;
    };
    // In the first row the effect is told nothing, so the frame itself has to notice that the
    // image no longer fits the back buffer. In the second, OnDeviceReset arrives while the effect
    // still holds its targets, quads and image, so it has to give those back before it makes new
    // ones.
    const Case cases[] = {
        {"the back end alone", 1000, 500, false},
        {"a reset without a loss", 640, 360, true},
    };
    Open(1279, 720);
    Texture vignette(NewRandomId(), 256, 256);
    effect->SetTextures(device->GetDefaultTexture(1), &vignette);
    Texture* sceneTexture = SceneTexture();
    auto frame = [&] { return RenderIntoBackBuffer(sceneTexture); };
    ASSERT_EQ(frame(), 5u);
    const std::size_t poolWithImage = device->GetRenderTargetPool()->GetEntries().Count();
    for (const Case& c : cases)
    {
        backend->ResetBackBuffer(c.width, c.height, false);
        if (c.resetWithoutLoss)
        {
            effect->OnDeviceReset(*device);
        }
        ASSERT_EQ(frame(), 5u) << c.how;
        ASSERT_NE(VignetteImage(), nullptr) << c.how;
        EXPECT_EQ(VignetteImage()->GetWidth(), c.width) << c.how;
        EXPECT_EQ(VignetteImage()->GetHeight(), c.height) << c.how;
        // An equal count means that the old image, and in the second row the old half-size targets
        // too, went back to the pool instead of piling up beside the new ones.
        EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), poolWithImage) << c.how << ": the old one returned";
        EXPECT_EQ(backend->draws[3].colourSurface, VignetteImage()->GetSurfaces()->renderSurface) << c.how;
        EXPECT_EQ(backend->draws[3].samplers[3].texture, &vignette) << c.how;
        EXPECT_EQ(backend->draws[4].samplers[3].texture, VignetteImage()->GetTexture().Get<Texture>()) << c.how;
        EXPECT_EQ(frame(), 4u) << c.how << ": drawn once";
    }
}

TEST_F(PostFXFixture, SamplersAndTheLastQueryAreFixed)
{
    Open(64, 64);
    const PostEffect& base = *effect;
    // Three inputs can share sampler 0 because they belong to different draws. The composite reads
    // its four textures in one draw, so scene, noise, bloom and vignette need samplers 0 to 3,
    // each its own.
    EXPECT_EQ(base.GetBrightPassSourceSampler(), 0u);
    EXPECT_EQ(base.GetBlurSourceSampler(), 0u);
    EXPECT_EQ(base.GetSceneSampler(), 0u);
    EXPECT_EQ(base.GetNoiseSampler(), 1u);
    EXPECT_EQ(base.GetBloomSampler(), 2u);
    EXPECT_EQ(base.GetVignetteSampler(), 3u);
    EXPECT_TRUE(base.IsAvailable());
}
} // namespace
