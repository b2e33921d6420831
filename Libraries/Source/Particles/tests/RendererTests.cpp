// The particle renderer on the recording back end: start-up programs, the low-resolution targets
// through quality changes and device resets, each draw's states, and the batching.

#include "ParticleTestSupport.h"

#include "Core/Delegate.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/GpuBuffers.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Keeps, for every indexed draw, the device's state word and samplers 0 and 2 at that moment.
class DrawRecorder : public RecordingGlBackend
{
public:
    // One indexed draw with the device state it met. DrawIndexed fills it by position with an
    // initialiser list, so a new or moved field has to be changed there in step. A targetWidth of
    // 0 means that no render target was bound.
    struct Draw
    {
        uint32_t word;
        uint32_t sampler0;
        Texture* texture0;
        uint32_t sampler2;
        Texture* texture2;
        uint32_t triangles;
        uint32_t targetWidth;
    };

    // Forwards the call to the base recorder unchanged, then reads the state back from the
    // device's shadow copies. What is stored is therefore what the device held at this draw, even
    // if later draws or the end of the frame change it.
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                     uint32_t startIndex, uint32_t triangleCount) override
    {
        RecordingGlBackend::DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, triangleCount);
        // The back end exists before the device it is handed to, so the pointer is null during
        // device creation; a draw in that time is forwarded but not kept.
        if (device != nullptr)
        {
            const RenderTarget* bound = device->GetBoundRenderTarget();
            draws.push_back({device->GetRenderStateWord(), device->GetSamplerShadow(0).word,
                             device->GetSamplerShadow(0).texture, device->GetSamplerShadow(2).word,
                             device->GetSamplerShadow(2).texture, triangleCount,
                             bound != nullptr ? bound->GetWidth() : 0});
        }
    }

    // Set by the fixture once the device and its resource managers stand; until then nothing is
    // added to draws.
    RenderDevice* device = nullptr;
    std::vector<Draw> draws;
};

// A callback of the scene's kind around a function.
class Callback : public Delegate<void(ParticleRendererInterface&)>
{
public:
    explicit Callback(std::function<void(ParticleRenderer&)> body) : m_body(std::move(body)) {}
    // The downcast holds because these callbacks are handed to a real ParticleRenderer. It lets a
    // test body reach members the interface lacks, such as GetDevice.
    void Invoke(ParticleRendererInterface& renderer) override { m_body(static_cast<ParticleRenderer&>(renderer)); }

private:
    std::function<void(ParticleRenderer&)> m_body;
};

// Wraps a lambda for RenderFrame. An empty ParticleDrawCallback() is a different thing: it tells
// the renderer that the callback is absent, while a wrapped empty lambda counts as present.
ParticleDrawCallback MakeCallback(std::function<void(ParticleRenderer&)> body)
{
    return ParticleDrawCallback(new Callback(std::move(body)));
}

// Particles in a row along x, 10 units in front of the camera.
struct ParticleRow
{
    explicit ParticleRow(uint32_t count) : x(count), y(count, 0.0f), z(count), colours(count, 0xFFFFFFFFu),
                                         sizes(count, 1.0f), rotations(count, 0.0f)
    {
        // Positions repeat with different periods: particle 250 gets x = 0.5 and z = 10 + 5 = 15.
        // Depths stay between 10 and 16, inside the camera's range of 1 to 100, and are not in
        // ascending order from the eighth particle on.
        for (uint32_t i = 0; i < count; ++i)
        {
            x[i] = float(i % 100) * 0.01f;
            z[i] = 10.0f + float(i % 7);
        }
    }
    // The view holds bare pointers into the vectors, so the row must outlive each draw that uses
    // it. The tests capture it by reference in callbacks that run before Frame returns.
    ParticleRenderView View() const
    {
        return {x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), uint32_t(x.size())};
    }
    std::vector<float> x, y, z;
    std::vector<uint32_t> colours;
    std::vector<float> sizes, rotations;
};

class RendererFixture : public ::testing::Test
{
protected:
    // Builds the device on an 800 by 600 back buffer but no renderer, so that a test can choose
    // the particle quality, or make compilation fail, before start-up. The order matters: back
    // end, device, managers, then the recorder's device pointer and the texture made on that back
    // end.
    RendererFixture()
    {
        // The quality is global state, so it is put in a known place before anything can read it,
        // and again in the destructor for whichever test runs next.
        SetParticleQuality(0);
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = 800;
        settings.height = 600;
        backend = new DrawRecorder();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        backend->device = device;
        camera.SetView(Matrix4x4());
        camera.SetFieldOfView(1.0f);
        camera.SetAspectRatio(800.0f / 600.0f);
        camera.SetNear(1.0f);
        camera.SetFar(100.0f);
        const TextureLevel level{1, 1, kWhite};
        texture = new Texture(HashText("particle"), backend, backend->CreateTexture(TexelFormat::Rgba8, &level, 1), 1,
                              1, true);
    }
    // Tears down in the reverse of the order of use: the renderer goes before the texture and the
    // programs it draws with, and the held targets go back before the managers, which include
    // their pool. Deleting a null renderer is harmless, which covers tests that made none.
    ~RendererFixture() override
    {
        delete renderer;
        delete texture;
        // Also reached after a test that has shut the particles down itself, or whose start-up
        // ended in a fatal error, so ShutdownParticles has to accept being called in both
        // situations.
        ShutdownParticles();
        // The handles are members and would otherwise be released only after this body, when the
        // pool and the device are already gone.
        sceneDepth.Reset();
        frame.Reset();
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        SetParticleQuality(0);
    }

    // Call it after setting the quality the renderer should start with. The programs are made
    // first, then the renderer, then a full-size colour target and a depth target from the
    // device's pool.
    void MakeRenderer()
    {
        InitialiseParticles(*device);
        CreateParticleRenderer(renderer, *device, *device->GetGeometryGroup());
        RenderTargetPool& pool = *device->GetRenderTargetPool();
        frame = pool.Acquire(1, 800, 600, kTargetFormatRgba8, 0, 1);
        ResourceHandle depthTarget = pool.Acquire(2, 800, 600, kTargetFormatR32F, 0, 0);
        // Only the handle to the depth texture is kept; the handle to the target itself ends with
        // this function.
        sceneDepth = depthTarget.Get<RenderTargetTexture>()->GetTexture();
    }

    // Takes the callbacks in RenderFrame's order, which is not the drawing order: the
    // low-resolution callback draws first, then the additive one, then the main one.
    void Frame(const ParticleDrawCallback& additive, const ParticleDrawCallback& lowResolution,
               const ParticleDrawCallback& main)
    {
        renderer->RenderFrame(*frame.Get<RenderTarget>(), additive, lowResolution, main, sceneDepth);
    }

    // The width and height of a held target, 0 when none.
    static std::pair<uint32_t, uint32_t> Size(const ResourceHandle& target)
    {
        auto* object = target.Get<RenderTargetTexture>();
        return object != nullptr ? std::make_pair(object->GetWidth(), object->GetHeight()) : std::make_pair(0u, 0u);
    }

    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    ParticleRecords records;
    DrawRecorder* backend;
    RenderDevice* device;
    PerspectiveCameraData camera;
    Texture* texture;
    // Stays null until MakeRenderer. A test that deletes the renderer early must set this back to
    // null, since the destructor deletes it too.
    ParticleRenderer* renderer = nullptr;
    ResourceHandle frame;
    ResourceHandle sceneDepth;
};

TEST_F(RendererFixture, StartUpBuildsAndLinksBothProgramsAndShutdownReleasesThem)
{
    InitialiseParticles(*device);
    for (const ParticleShaderPair* pair : {&GetPlainShaderPair(), &GetSoftShaderPair()})
    {
        EXPECT_NE(pair->vertexShader, nullptr);
        EXPECT_NE(pair->pixelShader, nullptr);
        // 0x15 is binary 10101, so bits 0, 2 and 4 are set, the same for both pairs.
        EXPECT_EQ(pair->attributeMask, 0x15u);
    }
    const auto& calls = backend->Calls();
    // rfind with position 0 matches only at the start of the string, so it serves as a prefix
    // test. Two pairs with two UseProgram calls each give 4.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("UseProgram", 0) == 0; }),
              4)
        << "each pair is linked once at start-up, the bound program restored after it";
    ShutdownParticles();
    EXPECT_EQ(GetPlainShaderPair().vertexShader, nullptr);
    EXPECT_EQ(GetSoftShaderPair().pixelShader, nullptr);
}

TEST_F(RendererFixture, AProgramThatDoesNotCompileIsFatalWithTheCompilerLog)
{
    // The recorder reports this text as the compiler's log, so the error path can be run without a
    // real shader compiler.
    backend->failCompileWith = "0:7: 'gl_FragDepht' : undeclared identifier";
    try
    {
        InitialiseParticles(*device);
        // Reached only when start-up accepts the broken program; without it a missing error would
        // pass unnoticed.
        FAIL() << "no fatal error";
    }
    catch (const FatalStop& stop)
    {
        EXPECT_NE(stop.text.find("undeclared identifier"), std::string::npos) << stop.text;
    }
}

// Takes the renderer through quality 2, 0 and 1 on an 800 by 600 device. Qualities 1 and 2 give
// targets of 400 by 300, quality 0 gives 200 by 150.
TEST_F(RendererFixture, TargetsFollowTheQualityBeforeDrawingAndTheDeviceThroughLossAndReset)
{
    SetParticleQuality(2);
    MakeRenderer();
    EXPECT_EQ(Size(renderer->GetLowResolutionDepthTarget()), std::make_pair(400u, 300u));
    // These raw pointers are read only before the next quality change, which replaces the targets
    // behind them.
    auto* depthTarget = renderer->GetLowResolutionDepthTarget().Get<RenderTargetTexture>();
    auto* colourTarget = renderer->GetLowResolutionColourTarget().Get<RenderTargetTexture>();
    EXPECT_EQ(depthTarget->GetFormat(), kTargetFormatR32F);
    EXPECT_TRUE(depthTarget->HasDepthStencil());
    EXPECT_EQ(colourTarget->GetFormat(), kTargetFormatRgba8);
    EXPECT_FALSE(colourTarget->HasDepthStencil());

    // 2 then 0: the quarter-size targets exist before the low-resolution list draws into them.
    SetParticleQuality(0);
    // Taken inside the callback, since by the end of the frame another target may be bound. A
    // renderer that resized too late would show 400 here.
    uint32_t widthWhileDrawing = 0;
    Frame(ParticleDrawCallback(), MakeCallback([&](ParticleRenderer& r) { widthWhileDrawing = r.GetDevice().GetBoundRenderTarget()->GetWidth(); }),
          ParticleDrawCallback());
    EXPECT_EQ(widthWhileDrawing, 200u);
    EXPECT_EQ(Size(renderer->GetLowResolutionColourTarget()), std::make_pair(200u, 150u));
    EXPECT_EQ(renderer->GetTargetQuality(), 0);

    // A lost device takes them back; the reset makes them again for the quality then current.
    SetParticleQuality(1);
    // The quality is changed just before the loss and no frame is drawn in between, so the size
    // found after Reset can come only from the reset itself.
    backend->presentResult = PresentResult::DeviceLost;
    device->Present();
    EXPECT_TRUE(renderer->GetLowResolutionDepthTarget().IsEmpty());
    EXPECT_TRUE(renderer->GetLowResolutionColourTarget().IsEmpty());
    backend->presentResult = PresentResult::Ok;
    device->Reset();
    EXPECT_EQ(Size(renderer->GetLowResolutionColourTarget()), std::make_pair(400u, 300u));
    EXPECT_EQ(renderer->GetTargetQuality(), 1);
}

TEST_F(RendererFixture, ALostDeviceThenDestructionGivesEachTargetBackOnce)
{
    MakeRenderer();
    // The handles must be read now: after the loss the renderer's target handles are empty and the
    // textures can no longer be asked.
    const GlHandle textures[2] = {
        renderer->GetLowResolutionDepthTarget().Get<RenderTargetTexture>()->GetTexture().Get<Texture>()->GetHandle(),
        renderer->GetLowResolutionColourTarget().Get<RenderTargetTexture>()->GetTexture().Get<Texture>()->GetHandle()};
    const uint32_t poolSize = device->GetRenderTargetPool()->GetEntries().Count();
    backend->presentResult = PresentResult::DeviceLost;
    device->Present();
    // Just the two low-resolution targets leave the pool; the frame and scene depth held by the
    // fixture stay.
    EXPECT_EQ(device->GetRenderTargetPool()->GetEntries().Count(), poolSize - 2);
    delete renderer;
    renderer = nullptr;
    for (GlHandle handle : textures)
    {
        const std::string destroyed = "DestroyTexture " + std::to_string(handle);
        // A count of 0 would mean the texture leaked, and 2 that the destructor released again
        // what the loss had already given back.
        EXPECT_EQ(std::count(backend->Calls().begin(), backend->Calls().end(), destroyed), 1) << destroyed;
    }
}

TEST_F(RendererFixture, EachDrawOfAFrameSetsItsStateWordSamplersAndConstants)
{
    MakeRenderer();
    const ParticleRow particles(3);
    Texture* sceneDepthTexture = sceneDepth.Get<Texture>();
    Texture* lowResolutionDepth =
        renderer->GetLowResolutionDepthTarget().Get<RenderTargetTexture>()->GetTexture().Get<Texture>();
    Frame(MakeCallback([&](ParticleRenderer& r) { r.DrawPlain(particles.View(), texture, 1, camera); }),
          MakeCallback([&](ParticleRenderer& r) { r.DrawSoft(particles.View(), texture, 3, camera, 7.0f, 0.0f); }),
          MakeCallback([&](ParticleRenderer& r) { r.DrawSoft(particles.View(), texture, 4, camera, 7.0f, 5.0f); }));
    // Sampler 2 carries the depth texture during soft draws. After the frame it must be unbound
    // and its word restored, so that later drawing does not inherit it.
    EXPECT_EQ(device->GetSamplerShadow(2).texture, nullptr);
    EXPECT_EQ(device->GetSamplerShadow(2).word, 0x8015u);
    EXPECT_TRUE(renderer->GetDepthTexture().IsEmpty());

    using Draw = DrawRecorder::Draw;
    const std::vector<Draw>& draws = backend->draws;
    ASSERT_EQ(draws.size(), 5u);
    struct Expected
    {
        const char* what;
        uint32_t word;
        uint32_t sampler0;
        Texture* texture0;
        Texture* texture2;
        uint32_t targetWidth;
    };
    // Rows follow the drawing order, not the argument order. The low-resolution soft draw tests
    // against the reduced depth and the main one against the full scene depth. A null texture
    // means that the row leaves it unchecked, and for texture2 the sampler 2 word as well.
    const Expected expected[] = {
        {"depth copy", 0x208, 0xA480, sceneDepthTexture, nullptr, 200},
        {"low-resolution soft, blend 3", 0x0B, 0x8015, texture, lowResolutionDepth, 200},
        {"composite, blend 4", 0x8C, 0xA495, nullptr, nullptr, 800},
        {"additive plain, blend 1", 0x09, 0x8015, texture, nullptr, 800},
        {"main soft, blend 4", 0x0C, 0x8015, texture, sceneDepthTexture, 800},
    };
    for (size_t i = 0; i < draws.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(draws[i].word, expected[i].word);
        EXPECT_EQ(draws[i].sampler0, expected[i].sampler0);
        if (expected[i].texture0 != nullptr)
        {
            EXPECT_EQ(draws[i].texture0, expected[i].texture0);
        }
        if (expected[i].texture2 != nullptr)
        {
            EXPECT_EQ(draws[i].sampler2, 0x2480u);
            EXPECT_EQ(draws[i].texture2, expected[i].texture2);
        }
        EXPECT_EQ(draws[i].targetWidth, expected[i].targetWidth);
    }
    // The last soft draw: 1 / "FallOffDistance" and the bound target's pixel size; the inverse
    // projection in c2-c5.
    const auto& c0 = backend->pixelConstants[0];
    EXPECT_FLOAT_EQ(c0[0], 7.0f);
    EXPECT_FLOAT_EQ(c0[1], 0.2f);
    EXPECT_FLOAT_EQ(c0[2], 1.0f / 800.0f);
    EXPECT_FLOAT_EQ(c0[3], 1.0f / 600.0f);
    // Both places fit register 2 + i, component j holding matrix element 4j + i: c2[2] is 4 * 2 +
    // 0 = 8 and c5[3] is 4 * 3 + 3 = 15.
    const Matrix4x4 inverse = camera.GetProjection(device).Inverse();
    EXPECT_FLOAT_EQ(backend->pixelConstants[2][2], inverse[8]);
    EXPECT_FLOAT_EQ(backend->pixelConstants[5][3], inverse[15]);
}

TEST_F(RendererFixture, FallOffDistanceZeroScalesByOneETimesThirty)
{
    MakeRenderer();
    const ParticleRow particles(1);
    // A distance of 0 has no finite reciprocal, so the constant becomes 1e30 instead of 1 / 0. The
    // draw is made directly, without a surrounding frame.
    renderer->DrawSoft(particles.View(), texture, 3, camera, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(backend->pixelConstants[0][1], 1e30f);
}

TEST_F(RendererFixture, NoLowResolutionPassWithoutItsCallbacksAndAnEmptyOneStillComposites)
{
    SetParticleQuality(2);
    MakeRenderer();
    // With the three callbacks absent no draw is issued, not even the depth copy.
    Frame(ParticleDrawCallback(), ParticleDrawCallback(), ParticleDrawCallback());
    EXPECT_TRUE(backend->draws.empty());
    auto noop = MakeCallback([](ParticleRenderer&) {});
    // The pass depends on the callbacks being present, not on what they draw: two empty lambdas
    // still cost both draws, even at quality 2.
    Frame(noop, noop, ParticleDrawCallback());
    ASSERT_EQ(backend->draws.size(), 2u) << "the depth copy and the composite";
    EXPECT_EQ(backend->draws[1].word, 0x8Cu);
}

TEST_F(RendererFixture, BatchesHoldAtMost16384QuadsSortedOrNot)
{
    MakeRenderer();
    struct Case
    {
        uint32_t count;
        int blendMode;
        std::vector<uint32_t> triangles;
    };
    // A quad is two triangles, so a full batch is 32768. For 20001 particles the second batch
    // holds 20001 - 16384 = 3617 quads, or 7234 triangles. The counts sit just below, at and above
    // the limit, and no particles means no draw at all.
    const Case cases[] = {
        {16383, 1, {32766}}, {16384, 1, {32768}}, {20001, 0, {32768, 7234}},
        {16383, 3, {32766}}, {16384, 4, {32768}}, {20001, 3, {32768, 7234}},
        {0, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " particles, blend mode " + std::to_string(c.blendMode));
        const ParticleRow particles(c.count);
        // Draws pile up in the recorder, so each case starts from an empty list.
        backend->draws.clear();
        renderer->DrawPlain(particles.View(), texture, c.blendMode, camera);
        std::vector<uint32_t> triangles;
        for (const DrawRecorder::Draw& draw : backend->draws)
        {
            triangles.push_back(draw.triangles);
        }
        EXPECT_EQ(triangles, c.triangles);
    }
}

// Which draw an emitter asks for is the scene tests'; here each draw binds its own program.
TEST_F(RendererFixture, PlainAndSoftDrawsBindTheirPrograms)
{
    MakeRenderer();
    const ParticleRow particles(4);
    // Clearing the shaders first makes sure that the pair found afterwards was bound by this draw
    // and not left over from an earlier one.
    device->SetShaders(ShaderSet());
    renderer->DrawPlain(particles.View(), texture, 3, camera);
    EXPECT_EQ(device->GetShaders().vertexShader, GetPlainShaderPair().vertexShader);
    device->SetShaders(ShaderSet());
    renderer->DrawSoft(particles.View(), texture, 3, camera, 1.0f, 5.0f);
    EXPECT_EQ(device->GetShaders().vertexShader, GetSoftShaderPair().vertexShader);
    // Guards the two checks above, which would also pass if both pairs held the same shader or
    // none.
    EXPECT_NE(GetPlainShaderPair().vertexShader, GetSoftShaderPair().vertexShader);
}
} // namespace
