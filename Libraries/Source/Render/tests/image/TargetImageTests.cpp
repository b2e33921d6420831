// Render targets and screen quads on OpenGL: depth drawn into a depth-format texture and tested by the
// next target, multisampled targets resolved on unbind, quads copying and filling.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/Vector2.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Positions in clip space (y up, depth 0 to 1), one colour from pixel register 0.
const char* const kSolidVertexSource = R"(#version 330 core
in vec3 position;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
}
)";

const char* const kSolidPixelSource = R"(#version 330 core
uniform vec4 pc[16];
out vec4 colour;
void main()
{
    colour = pc[0];
}
)";

struct Point
{
    float x, y, z;
};

class TargetImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kWidth, kHeight);
        quad = new ScreenQuad(*device);
        solid = {device->CreateVertexShader(kSolidVertexSource), device->CreatePixelShader(kSolidPixelSource), 0x01};
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            device->SetShaders({});
            device->ReleaseShader(solid.vertexShader);
            device->ReleaseShader(solid.pixelShader);
            delete quad;
            device->ReleaseResourceManagers();
            delete device;
            // The program-wide pool of static buffers would otherwise outlive this device's context.
            StaticBufferPool::Destroy();
        }
        SDL_Quit();
    }

    // Triangles of one colour under the states of the word.
    void DrawSolid(const std::vector<Point>& corners, const Colour& colour, uint32_t stateWord)
    {
        GlBackend& backend = device->GetBackend();
        const uint32_t bytes = static_cast<uint32_t>(corners.size() * sizeof(Point));
        std::vector<uint16_t> indices(corners.size());
        for (std::size_t i = 0; i < indices.size(); ++i)
        {
            indices[i] = static_cast<uint16_t>(i);
        }
        const GlHandle vertexBuffer = backend.CreateBuffer(false, bytes, false);
        const GlHandle indexBuffer = backend.CreateBuffer(true, static_cast<uint32_t>(indices.size() * 2), false);
        backend.WriteBuffer(vertexBuffer, 0, corners.data(), bytes);
        backend.WriteBuffer(indexBuffer, 0, indices.data(), static_cast<uint32_t>(indices.size() * 2));
        device->SetRenderStateWord(stateWord);
        device->SetVertexDeclaration(0x01);
        device->SetShaders(solid);
        device->SetPixelShaderVector(0, colour.r, colour.g, colour.b, colour.a);
        backend.DrawIndexed(vertexBuffer, 0, sizeof(Point), indexBuffer, 0, static_cast<uint32_t>(corners.size() / 3));
        backend.DestroyBuffer(vertexBuffer);
        backend.DestroyBuffer(indexBuffer);
    }

    // The texture over the whole back buffer, then the frame.
    std::vector<uint8_t> ShowOnBackBuffer(Texture* texture)
    {
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(0.0f, 0.0f, 0.0f, 1.0f), 3);
        quad->DrawTexture(Vector2(-1.0f, 1.0f), Vector2(2.0f, 2.0f), texture, 0);
        return ReadBackFrame(*device, kWidth, kHeight);
    }

    static const uint8_t* PixelAt(const std::vector<uint8_t>& rgba, int x, int y, int width = kWidth)
    {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }

    RenderDevice* device = nullptr;
    ScreenQuad* quad = nullptr;
    ShaderSet solid;
};

TEST_F(TargetImageFixture, ADepthFormatTargetKeepsItsDepthForTheColourTargetDrawnNext)
{
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle depthHandle = pool.Acquire(1, kWidth, kHeight, kTargetFormatDepth16, 0, 0);
    ResourceHandle colourHandle = pool.Acquire(2, kWidth, kHeight, kTargetFormatRgba8, 0, 0);
    auto* depthTarget = depthHandle.Get<RenderTargetTexture>();
    auto* colourTarget = colourHandle.Get<RenderTargetTexture>();

    // Depth 0.25 over the left half, 1 elsewhere, written into the depth texture.
    depthTarget->Bind(*device);
    device->Clear(Colour(), 3);
    DrawSolid({{-1, 1, 0.25f}, {-1, -1, 0.25f}, {0, -1, 0.25f}, {-1, 1, 0.25f}, {0, -1, 0.25f}, {0, 1, 0.25f}},
              Colour(1, 1, 1, 1), 0);
    depthTarget->Unbind(*device);

    // The colour target has no depth of its own: a quad at depth 0.5 over everything is hidden on the left.
    colourTarget->Bind(*device);
    device->Clear(Colour(0.1f, 0.2f, 0.6f, 1.0f), 1);
    DrawSolid({{-1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}},
              Colour(0.9f, 0.6f, 0.1f, 1.0f), 0);
    colourTarget->Unbind(*device);

    const std::vector<uint8_t> colour = ShowOnBackBuffer(colourTarget->GetTexture().Get<Texture>());
    EXPECT_EQ(PixelAt(colour, 20, 60)[2], 153) << "left: the clear colour";
    EXPECT_NEAR(PixelAt(colour, 140, 60)[0], 230, 1) << "right: the quad";
    EXPECT_TRUE(MatchesGolden("depth_target_then_colour_target", colour, kWidth, kHeight));

    // The depth texture itself reads back as grey: 0.25 on the left, and on the right the 0.5 the
    // colour target's quad wrote into it.
    const std::vector<uint8_t> depth = ShowOnBackBuffer(depthTarget->GetTexture().Get<Texture>());
    EXPECT_NEAR(PixelAt(depth, 20, 60)[0], 64, 2);
    EXPECT_NEAR(PixelAt(depth, 140, 60)[0], 128, 2);

    pool.Release(colourHandle);
    pool.Release(depthHandle);
    EXPECT_EQ(device->GetRenderTargetTextureTable()->GetEntries().Count(), 0u);
}

// The depth texture over the back buffer through a shadow sampler: each pixel is the comparison of
// the reference depth in pc[0].x with the texel, 1 where the reference is not beyond it.
const char* const kCompareVertexSource = R"(#version 330 core
in vec3 position;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = position.xy * 0.5 + 0.5;
}
)";

const char* const kComparePixelSource = R"(#version 330 core
uniform vec4 pc[16];
uniform sampler2DShadow s0;
in vec2 uv;
out vec4 colour;
void main()
{
    colour = vec4(vec3(texture(s0, vec3(uv, pc[0].x))), 1.0);
}
)";

TEST_F(TargetImageFixture, AShadowSamplerComparesADepthTextureAndAPlainSamplerThenReadsItsDepth)
{
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle depthHandle = pool.Acquire(4, kWidth, kHeight, kTargetFormatDepth16, 0, 0);
    auto* depthTarget = depthHandle.Get<RenderTargetTexture>();
    Texture* depth = depthTarget->GetTexture().Get<Texture>();
    // Depth 0.25 over the left half, 1 elsewhere.
    depthTarget->Bind(*device);
    device->Clear(Colour(), 3);
    DrawSolid({{-1, 1, 0.25f}, {-1, -1, 0.25f}, {0, -1, 0.25f}, {-1, 1, 0.25f}, {0, -1, 0.25f}, {0, 1, 0.25f}},
              Colour(1, 1, 1, 1), 0);
    depthTarget->Unbind(*device);

    const ShaderSet compare = {device->CreateVertexShader(kCompareVertexSource),
                               device->CreatePixelShader(kComparePixelSource), 0x01};
    struct Case
    {
        float reference;
        uint8_t left;
        uint8_t right;
    };
    // Equal depths pass: the test is less-or-equal.
    for (const Case& c : {Case{0.2f, 255, 255}, Case{0.25f, 255, 255}, Case{0.5f, 0, 255}, Case{1.0f, 0, 255}})
    {
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(0.5f, 0.5f, 0.5f, 1.0f), 3);
        device->SetRenderStateWord(0x88);
        device->SetVertexDeclaration(0x01);
        device->SetShaders(compare);
        // Linear filtering, clamped: the comparisons of the four nearest texels blended.
        device->SetSamplerState(0, 0x2495, depth);
        device->SetPixelShaderVector(0, c.reference, 0.0f, 0.0f, 0.0f);
        GlBackend& backend = device->GetBackend();
        const Point corners[6] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        backend.DrawFromMemory(corners, sizeof(Point), 2);
        device->SetSamplerState(0, 0x8015, nullptr);
        const std::vector<uint8_t> frame = ReadBackFrame(*device, kWidth, kHeight);
        EXPECT_EQ(PixelAt(frame, 20, 60)[0], c.left) << "reference " << c.reference;
        EXPECT_EQ(PixelAt(frame, 140, 60)[0], c.right) << "reference " << c.reference;
    }
    device->SetShaders({});
    device->ReleaseShader(compare.vertexShader);
    device->ReleaseShader(compare.pixelShader);

    // The same unit and texture read through a plain sampler give the depth itself again.
    const std::vector<uint8_t> grey = ShowOnBackBuffer(depth);
    EXPECT_NEAR(PixelAt(grey, 20, 60)[0], 64, 2);
    EXPECT_NEAR(PixelAt(grey, 140, 60)[0], 255, 2);
    pool.Release(depthHandle);
}

// Texture coordinates from -0.5 to 1.5 over the back buffer, so that its edges read outside the texture.
const char* const kOutsideVertexSource = R"(#version 330 core
in vec3 position;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = position.xy + 0.5;
}
)";

// Address mode 2 is clamp to the edge texels whatever the border colour; only mode 3 reads the
// border colour. The shadow map's 0x2495 and the post passes' 0xA480 and 0xA495 rely on that.
TEST_F(TargetImageFixture, SamplerWordsAddressOutsideTheTextureAsTheirModesSay)
{
    GlBackend& backend = device->GetBackend();
    // Two texels: red, then blue.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    const TextureLevel level{2, 1, texels};
    Texture texture(1, &backend, backend.CreateTexture(TexelFormat::Rgba8, &level, 1), 2, 1, true);
    const ShaderSet outside = {device->CreateVertexShader(kOutsideVertexSource),
                               device->CreatePixelShader(kTexturedPixelSource), 0x01};
    struct Case
    {
        uint32_t word;
        uint8_t beyondRight[3]; // u 1.25, v inside
        uint8_t beyondTop[3];   // u 0.75 (the blue texel), v outside
    };
    const Case cases[] = {
        {0x0000, {255, 0, 0}, {0, 0, 255}},         // point, wrap
        {0x2480, {0, 0, 255}, {0, 0, 255}},         // point, clamp, white border
        {0xA480, {0, 0, 255}, {0, 0, 255}},         // point, clamp, black border
        {0x2495, {0, 0, 255}, {0, 0, 255}},         // linear, clamp, white border
        {0xA495, {0, 0, 255}, {0, 0, 255}},         // linear, clamp, black border
        {0x36C0, {255, 255, 255}, {255, 255, 255}}, // point, border, white
        {0xB6C0, {0, 0, 0}, {0, 0, 0}},             // point, border, black
    };
    for (const Case& c : cases)
    {
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(0.5f, 0.5f, 0.5f, 0.5f), 3);
        device->SetRenderStateWord(0x88);
        device->SetVertexDeclaration(0x01);
        device->SetShaders(outside);
        device->SetSamplerState(0, c.word, &texture);
        const Point corners[6] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        backend.DrawFromMemory(corners, sizeof(Point), 2);
        device->SetSamplerState(0, 0x8015, nullptr);
        const std::vector<uint8_t> frame = ReadBackFrame(*device, kWidth, kHeight);
        const uint8_t* right = PixelAt(frame, 140, 60);
        const uint8_t* top = PixelAt(frame, 100, 8);
        for (int channel = 0; channel < 3; ++channel)
        {
            EXPECT_EQ(right[channel], c.beyondRight[channel])
                << std::hex << "word 0x" << c.word << " channel " << channel;
            EXPECT_EQ(top[channel], c.beyondTop[channel])
                << std::hex << "word 0x" << c.word << " channel " << channel;
        }
    }
    device->SetShaders({});
    device->ReleaseShader(outside.vertexShader);
    device->ReleaseShader(outside.pixelShader);
}

class ResolveImageTest : public TargetImageFixture, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(ResolveImageTest, AMultisampledTargetIsResolvedIntoItsTextureOnUnbind)
{
    const uint32_t level = GetParam();
    ASSERT_TRUE(device->IsMultisampleSupported(level));
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle handle = pool.Acquire(3, kWidth, kHeight, kTargetFormatRgba8, level, 1);
    auto* target = handle.Get<RenderTargetTexture>();
    target->Bind(*device);
    device->Clear(Colour(0.05f, 0.05f, 0.1f, 1.0f), 3);
    // Slanted edges, so that the samples show at their borders.
    DrawSolid({{-0.9f, 0.8f, 0.5f}, {-0.2f, -0.9f, 0.5f}, {0.95f, 0.3f, 0.5f}}, Colour(1, 0.9f, 0.3f, 1), 0);
    DrawSolid({{0.1f, 0.95f, 0.4f}, {-0.6f, 0.1f, 0.4f}, {0.7f, -0.6f, 0.4f}}, Colour(0.2f, 0.5f, 1, 1), 0);
    target->Unbind(*device);

    const std::vector<uint8_t> frame = ShowOnBackBuffer(target->GetTexture().Get<Texture>());
    // Edge pixels take blends of the two colours: more than one sample was drawn per pixel.
    int blended = 0;
    for (int x = 0; x < kWidth; ++x)
    {
        const uint8_t* pixel = PixelAt(frame, x, 60);
        blended += pixel[0] > 20 && pixel[0] < 240 && pixel[2] > 40 && pixel[2] < 240 ? 1 : 0;
    }
    EXPECT_GT(blended, 0);
    EXPECT_TRUE(MatchesGolden(level == 1 ? "resolve_2_samples" : "resolve_4_samples", frame, kWidth, kHeight));
    pool.Release(handle);
}

INSTANTIATE_TEST_SUITE_P(Levels, ResolveImageTest, ::testing::Values(1u, 2u));

// Texels of a small pattern, each its own colour.
std::vector<uint8_t> Pattern(int width, int height)
{
    std::vector<uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* texel = &texels[(static_cast<std::size_t>(y) * width + x) * 4];
            texel[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            texel[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            texel[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 200 + 20);
            texel[3] = 255;
        }
    }
    return texels;
}

TEST_F(TargetImageFixture, QuadsCopyATexturePixelForPixelAndCoverTheirRectangle)
{
    GlBackend& backend = device->GetBackend();
    const std::vector<uint8_t> texels = Pattern(kWidth, kHeight);
    const TextureLevel level{kWidth, kHeight, texels.data()};
    Texture texture(1, &backend, backend.CreateTexture(TexelFormat::Rgba8, &level, 1), kWidth, kHeight, true);

    // The whole target: every pixel the texel under it.
    EXPECT_EQ(ShowOnBackBuffer(&texture), texels);

    // (-0.95, 0.95) size (0.6, 0.6): pixels 4 to 51 across and 3 to 38 down.
    device->Clear(Colour(0.0f, 0.0f, 0.0f, 1.0f), 1);
    quad->DrawTexture(Vector2(-0.95f, 0.95f), Vector2(0.6f, 0.6f), &texture, 0);
    const std::vector<uint8_t> small = ReadBackFrame(*device, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = x >= 4 && x <= 51 && y >= 3 && y <= 38;
            const uint8_t* pixel = PixelAt(small, x, y);
            ASSERT_EQ(pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0, inside) << x << ", " << y;
        }
    }
    EXPECT_TRUE(MatchesGolden("quad_copies", small, kWidth, kHeight));
}

TEST_F(TargetImageFixture, WritingATextureChangesItsRectangleAloneAndARectangleOutsideNothing)
{
    GlBackend& backend = device->GetBackend();
    // A texture to sample and a texture to draw into: each written through its own call.
    const struct
    {
        const char* name;
        bool target;
        void (GlBackend::*write)(GlHandle, const Rect&, const uint8_t*, uint32_t);
    } kinds[] = {{"texture", false, &GlBackend::WriteTexture},
                 {"target texture", true, &GlBackend::WriteTargetTexture}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        std::vector<uint8_t> texels = Pattern(kWidth, kHeight);
        const TextureLevel level{kWidth, kHeight, texels.data()};
        Texture texture(1, &backend,
                        kind.target ? backend.CreateTargetTexture(kWidth, kHeight, kTargetFormatRgba8)
                                    : backend.CreateTexture(TexelFormat::Rgba8, &level, 1),
                        kWidth, kHeight, true);
        (backend.*kind.write)(texture.GetHandle(), {0, 0, kWidth, kHeight}, texels.data(), kWidth * 4);
        ASSERT_EQ(ShowOnBackBuffer(&texture), texels);

        // A 7 x 5 rectangle at (30, 20), read from a larger image whose rows are longer than it.
        constexpr int kSourceWidth = 11;
        std::vector<uint8_t> source(static_cast<std::size_t>(kSourceWidth) * 5 * 4);
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            source[i] = static_cast<uint8_t>(i * 7 % 251);
        }
        (backend.*kind.write)(texture.GetHandle(), {30, 20, 7, 5}, source.data(), kSourceWidth * 4);
        for (int y = 0; y < 5; ++y)
        {
            std::copy_n(&source[static_cast<std::size_t>(y) * kSourceWidth * 4], 7 * 4,
                        texels.begin() + ((20 + y) * kWidth + 30) * 4);
        }
        // Rectangles that leave the level, and rows shorter than the rectangle or not whole texels,
        // change nothing.
        const struct
        {
            Rect rect;
            uint32_t pitch;
        } refused[] = {{{kWidth - 3, 0, 7, 5}, kSourceWidth * 4},
                       {{0, kHeight - 1, 7, 5}, kSourceWidth * 4},
                       {{-1, 0, 7, 5}, kSourceWidth * 4},
                       {{0, -2, 7, 5}, kSourceWidth * 4},
                       {{0, 0, 7, 5}, 6 * 4},
                       {{0, 0, 7, 5}, 0},
                       {{0, 0, 7, 5}, 7 * 4 + 2}};
        for (const auto& write : refused)
        {
            (backend.*kind.write)(texture.GetHandle(), write.rect, source.data(), write.pitch);
        }
        EXPECT_EQ(backend.TakeError(), GlError::None);
        EXPECT_EQ(ShowOnBackBuffer(&texture), texels);
    }
}

TEST_F(TargetImageFixture, AnR32FTextureIsSampledWithoutFilteringAndAColourTextureWithIt)
{
    // Two texels, 0 and 1, stretched over the whole width.
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle floatHandle = pool.Acquire(4, 2, 1, kTargetFormatR32F, 0, 0);
    ResourceHandle colourHandle = pool.Acquire(5, 2, 1, kTargetFormatRgba8, 0, 0);
    for (RenderTargetTexture* target : {floatHandle.Get<RenderTargetTexture>(), colourHandle.Get<RenderTargetTexture>()})
    {
        target->SetViewportRect({0, 0, 1, 1});
        target->Bind(*device);
        device->Clear(Colour(0, 0, 0, 1), 1);
        target->SetViewportRect({1, 0, 1, 1});
        target->Bind(*device);
        device->Clear(Colour(1, 1, 1, 1), 1);
        target->Unbind(*device);
    }
    const std::vector<uint8_t> nearest = ShowOnBackBuffer(floatHandle.Get<RenderTargetTexture>()->GetTexture().Get<Texture>());
    const std::vector<uint8_t> linear = ShowOnBackBuffer(colourHandle.Get<RenderTargetTexture>()->GetTexture().Get<Texture>());
    EXPECT_EQ(PixelAt(nearest, 70, 60)[0], 0);
    EXPECT_EQ(PixelAt(nearest, 90, 60)[0], 255);
    // The missing channels of a one-channel float texture read as 1.
    EXPECT_EQ(PixelAt(nearest, 70, 60)[1], 255);
    EXPECT_GT(PixelAt(linear, 70, 60)[0], 90);
    EXPECT_LT(PixelAt(linear, 90, 60)[0], 165);
    pool.Release(floatHandle);
    pool.Release(colourHandle);
}

TEST_F(TargetImageFixture, FillWritesItsColourAndAlphaOverTheWholeTargetWhateverWasSet)
{
    ResourceHandle handle = device->GetRenderTargetPool()->Acquire(6, 32, 16, kTargetFormatRgba8, 0, 1);
    auto* target = handle.Get<RenderTargetTexture>();
    target->Bind(*device);
    device->Clear(Colour(0.2f, 0.4f, 0.6f, 1.0f), 3);
    // Blending, culling and a depth that would hide the fill: none of it counts.
    device->SetRenderStateWord(0x0B);
    DrawSolid({{-1, 1, 0.0f}, {-1, -1, 0.0f}, {1, -1, 0.0f}, {-1, 1, 0.0f}, {1, -1, 0.0f}, {1, 1, 0.0f}},
              Colour(0, 1, 0, 0.5f), 0x03);
    quad->Fill(Colour(1, 0, 0, 0));
    std::vector<uint8_t> pixels(32 * 16 * 4);
    device->GetBackend().ReadPixels({0, 0, 32, 16}, pixels.data());
    for (int i = 0; i < 32 * 16; ++i)
    {
        ASSERT_EQ(pixels[i * 4 + 0], 255) << i;
        ASSERT_EQ(pixels[i * 4 + 1], 0) << i;
        ASSERT_EQ(pixels[i * 4 + 2], 0) << i;
        ASSERT_EQ(pixels[i * 4 + 3], 0) << i;
    }
    target->Unbind(*device);
    device->GetRenderTargetPool()->Release(handle);
}
} // namespace

namespace
{
TEST_F(TargetImageFixture, DrawsWithEveryChannelMaskedWriteDepthOnlyAndColourComesBackAfter)
{
    // As the shadow pass draws: colour writes off, depth on. The next clear and the next draw with
    // colour on must write colour again.
    ResourceHandle handle = device->GetRenderTargetPool()->Acquire(10, 32, 16, kTargetFormatRgba8, 0, 1);
    auto* target = handle.Get<RenderTargetTexture>();
    std::vector<uint8_t> pixels(32 * 16 * 4);
    const auto read = [&] { device->GetBackend().ReadPixels({0, 0, 32, 16}, pixels.data()); };
    const std::vector<Point> leftHalf = {{-1, 1, 0.25f}, {-1, -1, 0.25f}, {0, -1, 0.25f},
                                         {-1, 1, 0.25f}, {0, -1, 0.25f},  {0, 1, 0.25f}};
    const std::vector<Point> whole = {{-1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f},
                                      {-1, 1, 0.5f}, {1, -1, 0.5f},  {1, 1, 0.5f}};
    constexpr uint32_t kNoColourWrites = 0x400;
    target->Bind(*device);
    device->Clear(Colour(0, 0, 1, 1), 3);
    DrawSolid(leftHalf, Colour(1, 0, 0, 1), kNoColourWrites);
    DrawSolid(whole, Colour(0, 1, 0, 1), 0);
    read();
    EXPECT_EQ(PixelAt(pixels, 4, 8, 32)[2], 255) << "left: the clear, the masked draw's depth hides the quad";
    EXPECT_EQ(PixelAt(pixels, 28, 8, 32)[1], 255) << "right: the quad";

    // A colour clear straight after a masked draw.
    DrawSolid(leftHalf, Colour(1, 0, 0, 1), kNoColourWrites);
    device->Clear(Colour(1, 1, 0, 1), 3);
    read();
    EXPECT_EQ(PixelAt(pixels, 4, 8, 32)[0], 255);
    EXPECT_EQ(PixelAt(pixels, 4, 8, 32)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 28, 8, 32)[2], 0);

    // Masked on one target, then a depth-only clear and colour on another bound after it.
    ResourceHandle otherHandle = device->GetRenderTargetPool()->Acquire(11, 32, 16, kTargetFormatRgba8, 0, 1);
    auto* other = otherHandle.Get<RenderTargetTexture>();
    DrawSolid(leftHalf, Colour(1, 0, 0, 1), kNoColourWrites);
    target->Unbind(*device);
    other->Bind(*device);
    device->Clear(Colour(0, 0, 0, 1), 2);
    DrawSolid(whole, Colour(0, 1, 1, 1), 0);
    read();
    EXPECT_EQ(PixelAt(pixels, 4, 8, 32)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 28, 8, 32)[2], 255);
    other->Unbind(*device);
    device->GetRenderTargetPool()->Release(otherHandle);
    device->GetRenderTargetPool()->Release(handle);
}

TEST_F(TargetImageFixture, DepthOnlyDrawsKeepWhatTheirPixelShaderDiscardsOrWritesAsDepth)
{
    // Without colour to draw the back end may leave the pixel shader out, but not one that decides
    // the depth: each draws a quad at depth 0.25 into a depth texture, colour writes off.
    struct Case
    {
        const char* name;
        const char* pixelSource;
        uint8_t left;
        uint8_t right;
    };
    const Case cases[] = {
        {"plain", kSolidPixelSource, 64, 64},
        {"discarding the left half", R"(#version 330 core
uniform vec4 pc[16];
out vec4 colour;
void main()
{
    if (gl_FragCoord.x < 80.0)
    {
        discard;
    }
    colour = pc[0];
}
)",
         255, 64},
        {"writing depth", R"(#version 330 core
out vec4 colour;
void main()
{
    gl_FragDepth = 0.5;
    colour = vec4(1.0);
}
)",
         128, 128},
    };
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle depthHandle = pool.Acquire(12, kWidth, kHeight, kTargetFormatDepth16, 0, 0);
    auto* depthTarget = depthHandle.Get<RenderTargetTexture>();
    constexpr uint32_t kNoColourWrites = 0x400;
    const std::vector<Point> whole = {{-1, 1, 0.25f}, {-1, -1, 0.25f}, {1, -1, 0.25f},
                                      {-1, 1, 0.25f}, {1, -1, 0.25f},  {1, 1, 0.25f}};
    for (const Case& c : cases)
    {
        PixelShader* pixelShader = device->CreatePixelShader(c.pixelSource);
        const ShaderSet shaders = solid;
        solid.pixelShader = pixelShader;
        depthTarget->Bind(*device);
        device->Clear(Colour(), 3);
        DrawSolid(whole, Colour(1, 1, 1, 1), kNoColourWrites);
        depthTarget->Unbind(*device);
        solid = shaders;
        device->SetShaders({});
        device->ReleaseShader(pixelShader);
        const std::vector<uint8_t> depth = ShowOnBackBuffer(depthTarget->GetTexture().Get<Texture>());
        EXPECT_NEAR(PixelAt(depth, 20, 60)[0], c.left, 2) << c.name;
        EXPECT_NEAR(PixelAt(depth, 140, 60)[0], c.right, 2) << c.name;
    }
    pool.Release(depthHandle);
}

TEST_F(TargetImageFixture, ATargetWithoutDepthDrawsAfterATargetWhoseDepthHasOtherSamples)
{
    // A four-sample scene target with its own depth, then a plain colour target without depth (as
    // post effects draw): the kept depth cannot serve it, but the colour must still be drawn.
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle sceneHandle = pool.Acquire(7, 32, 16, kTargetFormatRgba8, 2, 1);
    ResourceHandle plainHandle = pool.Acquire(8, 32, 16, kTargetFormatRgba8, 0, 0);
    auto* scene = sceneHandle.Get<RenderTargetTexture>();
    auto* plain = plainHandle.Get<RenderTargetTexture>();
    scene->Bind(*device);
    device->Clear(Colour(0, 0, 1, 1), 3);
    scene->Unbind(*device);
    plain->Bind(*device);
    device->Clear(Colour(0, 1, 0, 1), 1);
    quad->Fill(Colour(1, 0, 0, 1));
    std::vector<uint8_t> pixels(32 * 16 * 4);
    device->GetBackend().ReadPixels({0, 0, 32, 16}, pixels.data());
    plain->Unbind(*device);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // A plain target after the back buffer, and a multisampled one without depth after the plain one.
    device->GetBackBufferTarget().Bind(*device);
    plain->Bind(*device);
    quad->Fill(Colour(0, 0, 1, 1));
    device->GetBackend().ReadPixels({0, 0, 32, 16}, pixels.data());
    plain->Unbind(*device);
    EXPECT_EQ(pixels[2], 255);
    ResourceHandle plainMultiHandle = pool.Acquire(9, 32, 16, kTargetFormatRgba8, 2, 0);
    auto* plainMulti = plainMultiHandle.Get<RenderTargetTexture>();
    device->GetBackBufferTarget().Bind(*device);
    plainMulti->Bind(*device);
    quad->Fill(Colour(0, 1, 0, 1));
    plainMulti->Unbind(*device);
    plain->Bind(*device);
    quad->DrawTexture(Vector2(-1, 1), Vector2(2, 2), plainMulti->GetTexture().Get<Texture>(), 0);
    device->GetBackend().ReadPixels({0, 0, 32, 16}, pixels.data());
    plain->Unbind(*device);
    EXPECT_EQ(pixels[1], 255);
    pool.Release(plainMultiHandle);
    pool.Release(plainHandle);
    pool.Release(sceneHandle);
}
TEST_F(TargetImageFixture, ATargetWithoutDepthSharesTheBackBuffersDepth)
{
    // As the scene renderer's depth pass does with post effects off: a colour target without depth
    // writes depth the back buffer's next draw is tested against.
    RenderTargetPool& pool = *device->GetRenderTargetPool();
    ResourceHandle plainHandle = pool.Acquire(10, kWidth, kHeight, kTargetFormatRgba8, 0, 0);
    auto* plain = plainHandle.Get<RenderTargetTexture>();
    device->GetBackBufferTarget().Bind(*device);
    device->Clear(Colour(0.1f, 0.2f, 0.6f, 1.0f), 3);
    plain->Bind(*device);
    DrawSolid({{-1, 1, 0.25f}, {-1, -1, 0.25f}, {0, -1, 0.25f}, {-1, 1, 0.25f}, {0, -1, 0.25f}, {0, 1, 0.25f}},
              Colour(1, 1, 1, 1), 0);
    plain->Unbind(*device);
    device->GetBackBufferTarget().Bind(*device);
    DrawSolid({{-1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}},
              Colour(0.9f, 0.6f, 0.1f, 1.0f), 0);
    const std::vector<uint8_t> frame = ReadBackFrame(*device, kWidth, kHeight);
    EXPECT_EQ(PixelAt(frame, 20, 60)[2], 153) << "left: the back buffer's clear, behind the borrowed depth";
    EXPECT_NEAR(PixelAt(frame, 140, 60)[0], 230, 1) << "right: the quad";
    pool.Release(plainHandle);
}
} // namespace
