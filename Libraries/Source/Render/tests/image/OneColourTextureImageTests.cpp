// Textures whose levels are all of one colour, and draws whose vertices all share one texture
// coordinate, which the OpenGL back end reads as constants in a variant of the program drawing with
// them: the same pixels as the program reading them, and never a colour the texture no longer has.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Render/GlBackend.h"
#include "Render/Linux/OpenGlBackendInternal.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kOneColourWidth = 96;
constexpr int kOneColourHeight = 80;

// As the light pass mixes its maps: a product with a constant, a sum, an alpha from another map; s0
// is named in this comment and read through a coordinate with a comma inside it.
const char* const kMixingSource = R"(#version 330 core
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s3;
in vec2 uv;
out vec4 colour;
void main()
{
    vec4 diffuse = texture(s0, vec2(clamp(uv.x, 0.0, 1.0), uv.y));
    vec3 lit = diffuse.rgb * pc[0].rgb + texture(s1, uv * 2.0).rgb * 0.37;
    colour = vec4(lit, diffuse.a * texture( s3 , uv.yx ).r);
}
)";

struct OneColourVertex
{
    float x, y, z, u, v;
};

class OneColourTextureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kOneColourWidth, kOneColourHeight);
        backend = &device->GetBackend();
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kOneColourWidth, kOneColourHeight});
        back.Bind(*device);
        device->SetRenderStateWord(0);
        device->Clear(Colour(0.1f, 0.2f, 0.5f, 1.0f), 3);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            for (uint32_t unit = 0; unit < 8; ++unit)
            {
                backend->SetTexture(unit, 0);
            }
            for (GlHandle texture : textures)
            {
                backend->DestroyTexture(texture);
            }
            device->SetShaders({});
            device->ReleaseShader(pixelShader);
            device->ReleaseShader(vertexShader);
            device->ReleaseResourceManagers();
            delete device;
        }
        SDL_Quit();
    }

    void UseShaders(const char* pixelSource)
    {
        vertexShader = device->CreateVertexShader(kTexturedVertexSource);
        pixelShader = device->CreatePixelShader(pixelSource);
        device->SetShaders({vertexShader, pixelShader, 0x05});
    }

    // Levels of 2 x 1 and 1 x 1 texels, all as texel, but the second level's inverted when asked.
    GlHandle MakeTexture(TexelFormat format, const std::vector<uint8_t>& texel, uint32_t levelCount,
                         bool invertedSecond = false)
    {
        std::vector<uint8_t> texels = texel;
        texels.insert(texels.end(), texel.begin(), texel.end());
        std::vector<uint8_t> second = texel;
        for (uint8_t& value : second)
        {
            value = invertedSecond ? uint8_t(255 - value) : value;
        }
        const TextureLevel levels[2] = {{2, 1, texels.data()}, {1, 1, second.data()}};
        const GlHandle texture = backend->CreateTexture(format, levels, levelCount);
        textures.push_back(texture);
        return texture;
    }

    void Bind(uint32_t unit, GlHandle texture, uint32_t address = kAddressWrap, uint32_t filter = kFilterLinear)
    {
        backend->SetSamplerState(unit, SamplerState::AddressU, address);
        backend->SetSamplerState(unit, SamplerState::AddressV, address);
        backend->SetSamplerState(unit, SamplerState::MinFilter, filter);
        backend->SetSamplerState(unit, SamplerState::MagFilter, filter);
        backend->SetSamplerState(unit, SamplerState::MipFilter, filter);
        backend->SetTexture(unit, texture);
    }

    // A quad over the pixel rectangle (y down), texture coordinates u0..u1 across and 0..1 down.
    void Quad(float left, float top, float right, float bottom, float u0 = 0.0f, float u1 = 1.0f)
    {
        auto at = [](float x, float y, float u, float v) {
            return OneColourVertex{x / kOneColourWidth * 2.0f - 1.0f, 1.0f - y / kOneColourHeight * 2.0f, 0.5f, u, v};
        };
        const OneColourVertex vertices[4] = {at(left, top, u0, 0), at(left, bottom, u0, 1), at(right, bottom, u1, 1),
                                    at(right, top, u1, 0)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        const GlHandle vertexBuffer = backend->CreateBuffer(false, sizeof(vertices), false);
        const GlHandle indexBuffer = backend->CreateBuffer(true, sizeof(indices), false);
        backend->WriteBuffer(vertexBuffer, 0, vertices, sizeof(vertices));
        backend->WriteBuffer(indexBuffer, 0, indices, sizeof(indices));
        device->SetVertexDeclaration(0x05);
        backend->DrawIndexed(vertexBuffer, 0, sizeof(OneColourVertex), indexBuffer, 0, 2);
        backend->DestroyBuffer(vertexBuffer);
        backend->DestroyBuffer(indexBuffer);
    }

    // For the variants it has made.
    OpenGl::OpenGlBackend& Gl() { return dynamic_cast<OpenGl::OpenGlBackend&>(*backend); }

    std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgba, int x, int y) const
    {
        const uint8_t* pixel = &rgba[(size_t(y) * kOneColourWidth + size_t(x)) * 4];
        return {pixel[0], pixel[1], pixel[2]};
    }

    RenderDevice* device = nullptr;
    GlBackend* backend = nullptr;
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    std::vector<GlHandle> textures;
};

TEST_F(OneColourTextureFixture, OneColourLevelsDrawAsTheSameColourReadThroughTheTexture)
{
    // Top row: the colour read from the first level of a texture whose second level differs, as
    // the quads magnify it. Below: one level, and two levels, of the colour alone. Blended over the
    // background so alpha shows too.
    struct Case
    {
        TexelFormat format;
        std::vector<uint8_t> texel;
    };
    const Case cases[] = {
        {TexelFormat::Rgba8, {255, 255, 255, 255}}, {TexelFormat::Rgba8, {0, 0, 0, 0}},
        {TexelFormat::Rgba8, {201, 99, 52, 131}},  {TexelFormat::Grey8, {77}},
        {TexelFormat::GreyAlpha8, {93, 33}},
    };
    UseShaders(kMixingSource);
    const float tint[4] = {0.71f, 0.5f, 0.13f, 1.0f};
    backend->SetPixelConstants(0, tint, 1);
    backend->SetRenderState(RenderState::AlphaBlendEnable, 1);
    backend->SetRenderState(RenderState::SourceBlend, kBlendSourceAlpha);
    backend->SetRenderState(RenderState::DestinationBlend, kBlendInverseSourceAlpha);
    for (uint32_t row = 0; row < 3; ++row)
    {
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const GlHandle texture = MakeTexture(cases[i].format, cases[i].texel, row == 1 ? 1 : 2, row == 0);
            for (uint32_t unit : {0u, 1u, 3u})
            {
                Bind(unit, texture);
            }
            const float left = 4.0f + 18.0f * float(i);
            const float top = 4.0f + 20.0f * float(row);
            Quad(left, top, left + 16.0f, top + 16.0f);
        }
    }
    backend->SetRenderState(RenderState::AlphaBlendEnable, 0);
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kOneColourWidth, kOneColourHeight);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        for (int row = 1; row < 3; ++row)
        {
            for (int y = 0; y < 16; ++y)
            {
                for (int x = 0; x < 16; ++x)
                {
                    const int left = 4 + 18 * int(i);
                    ASSERT_EQ(Pixel(rgba, left + x, 4 + 20 * row + y), Pixel(rgba, left + x, 4 + y))
                        << "case " << i << " row " << row << " at " << x << ", " << y;
                }
            }
        }
    }
    // The white one is the tint plus 0.37, opaque.
    const std::vector<uint8_t> white = Pixel(rgba, 12, 12);
    EXPECT_EQ(white[0], 255);
    EXPECT_NEAR(white[1], 222, 1);
    EXPECT_NEAR(white[2], 128, 1);
}

TEST_F(OneColourTextureFixture, ATextureReboundRewrittenOrReadPastItsBorderShowsWhatItHoldsNow)
{
    UseShaders(kTexturedPixelSource);
    const uint8_t red[4] = {255, 0, 0, 255};
    const GlHandle white = MakeTexture(TexelFormat::Rgba8, {255, 255, 255, 255}, 1);
    const GlHandle black = MakeTexture(TexelFormat::Rgba8, {0, 0, 0, 255}, 1);
    const GlHandle grey = MakeTexture(TexelFormat::Rgba8, {128, 128, 128, 255}, 1);
    // Another colour through the same unit; a texel rewritten; the border's blue past the edges.
    Bind(0, white, kAddressWrap, kFilterPoint);
    Quad(4, 4, 20, 20);
    Bind(0, black, kAddressWrap, kFilterPoint);
    Quad(24, 4, 40, 20);
    backend->WriteTexture(white, {0, 0, 1, 1}, red, 4);
    Bind(0, white, kAddressWrap, kFilterPoint);
    Quad(44, 4, 60, 20);
    backend->SetSamplerState(0, SamplerState::BorderColour, 0xFF0000FFu);
    Bind(0, grey, kAddressBorder, kFilterPoint);
    Quad(64, 4, 92, 20, -0.5f, 1.5f);
    // A texture and a target made while unit 0 holds a texture (of two colours now, so it is read) leave it there.
    Bind(0, white, kAddressWrap, kFilterPoint);
    MakeTexture(TexelFormat::Rgba8, {0, 255, 0, 255}, 1);
    textures.push_back(backend->CreateTargetTexture(4, 4, kTargetFormatRgba8));
    Quad(4, 24, 20, 40);
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kOneColourWidth, kOneColourHeight);
    struct Expected
    {
        int x;
        std::vector<uint8_t> rgb;
    };
    const Expected expected[] = {
        {12, {255, 255, 255}}, {32, {0, 0, 0}},     {47, {255, 0, 0}},     {57, {255, 255, 255}},
        {66, {0, 0, 255}},     {78, {128, 128, 128}}, {90, {0, 0, 255}},
    };
    for (const Expected& e : expected)
    {
        EXPECT_EQ(Pixel(rgba, e.x, 12), e.rgb) << "at x " << e.x;
    }
    EXPECT_EQ(Pixel(rgba, 8, 32), (std::vector<uint8_t>{255, 0, 0})) << "unit 0 after textures were made";
    EXPECT_EQ(Pixel(rgba, 16, 32), (std::vector<uint8_t>{255, 255, 255})) << "unit 0 after textures were made";
}

// The coordinate of the second pixel input as the light pass forms it; the reference forms the same
// coordinates with the terms the other way round, which the back end does not take for one. Both
// move the position by c14, so that one buffer draws through each in its own place.
const char* const kTransformedVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
in vec2 texCoord1;
uniform vec4 vc[24];
out vec2 uv;
out vec2 second;
void main()
{
    gl_Position = DeviceClip(vec4(position + vc[14].xyz, 1.0));
    uv = texCoord0 * vc[12].xy + vc[12].zw;
    second = texCoord1 * vc[13].xy + vc[13].zw;
}
)";
const char* const kReferenceVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
in vec2 texCoord1;
uniform vec4 vc[24];
out vec2 uv;
out vec2 second;
void main()
{
    gl_Position = DeviceClip(vec4(position + vc[14].xyz, 1.0));
    uv = vc[12].zw + texCoord0 * vc[12].xy;
    second = vc[13].zw + texCoord1 * vc[13].xy;
}
)";
// s0's colour, or its alpha as grey (pc[0].x), mixed with s1's colour at pc[0].y (0: s0 alone).
const char* const kTwoMapSource = R"(#version 330 core
uniform vec4 pc[16];
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 uv;
in vec2 second;
out vec4 colour;
void main()
{
    vec4 t = texture(s0, uv);
    colour = vec4(mix(t.rgb, t.aaa, pc[0].x) * (1.0 - pc[0].y) + texture(s1, second).rgb * pc[0].y, 1.0);
}
)";

// A level of texels all different (up to 4 x 4), in the format's bytes; the salt makes another.
std::vector<uint8_t> Pattern(TexelFormat format, uint32_t width, uint32_t height, uint32_t salt = 0)
{
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t t = x + 4 * y + salt;
            const uint8_t rgba[4] = {uint8_t(t * 80), uint8_t(t * 37 + 20), uint8_t(255 - t * 29),
                                     uint8_t(250 - t * 13)};
            const uint32_t bytes = format == TexelFormat::Rgba8 ? 4 : format == TexelFormat::GreyAlpha8 ? 2 : 1;
            texels.push_back(rgba[0]);
            for (uint32_t c = 1; c < bytes; ++c)
            {
                texels.push_back(rgba[bytes == 2 ? 3 : c]);
            }
        }
    }
    return texels;
}

TEST_F(OneColourTextureFixture, AQuadReadingOneCoordinateDrawsAsTheTextureFilteredThere)
{
    // Each case's quad has texture coordinates (0.25, 0.75) at every vertex, transformed by c12 to
    // the coordinate read. The second map is read at coordinates that vary across the quad in even
    // cases and are one coordinate in odd ones. Each case is drawn through the transform the back
    // end recognises and through the reference, showing colour and then alpha, each half and half
    // with the second map and then alone.
    struct Case
    {
        TexelFormat format;
        uint32_t filter;
        uint32_t address;
        float transform[4];
        bool mipmapped = false;
        // A texture of one colour throughout, then its texel (1, 2) written.
        bool written = false;
    };
    const Case cases[] = {
        {TexelFormat::Rgba8, kFilterLinear, kAddressWrap, {1.0f, 1.0f, 0.0f, 0.0f}},      // between texels
        {TexelFormat::Rgba8, kFilterLinear, kAddressWrap, {2.0f, -1.0f, 0.83f, 0.1f}},    // wrapped
        {TexelFormat::Rgba8, kFilterLinear, kAddressClamp, {2.0f, -1.0f, 0.83f, 0.1f}},   // clamped
        {TexelFormat::Rgba8, kFilterPoint, kAddressWrap, {1.0f, 1.0f, 0.3f, -0.1f}},      // nearest
        {TexelFormat::Rgba8, kFilterPoint, kAddressClamp, {-2.0f, 1.0f, 0.0f, 0.1f}},     // nearest, clamped
        {TexelFormat::Rgba8, kFilterPoint, kAddressWrap, {2.0f, 1.0f, 0.0f, 0.0f}},       // on a texel edge
        {TexelFormat::Rgba8, kFilterLinear, kAddressWrap, {1.0f, 1.0f, 0.1f, 0.05f}, true}, // level 0 only
        {TexelFormat::Grey8, kFilterLinear, kAddressWrap, {1.0f, 1.0f, 0.35f, -0.45f}},
        {TexelFormat::GreyAlpha8, kFilterLinear, kAddressClamp, {0.5f, 0.5f, 0.5f, 0.2f}},
        {TexelFormat::GreyAlpha8, kFilterPoint, kAddressClamp, {1.0f, 1.0f, 0.125f, -0.125f}, false, true},
        {TexelFormat::GreyAlpha8, kFilterPoint, kAddressClamp, {1.0f, 1.0f, 0.625f, -0.625f}, false, true},
    };
    VertexShader* reference = device->CreateVertexShader(kReferenceVertexSource);
    pixelShader = device->CreatePixelShader(kTwoMapSource);
    const std::vector<uint8_t> secondTexels = Pattern(TexelFormat::Rgba8, 4, 4, 7);
    const TextureLevel secondLevel = {4, 4, secondTexels.data()};
    const GlHandle secondMap = backend->CreateTexture(TexelFormat::Rgba8, &secondLevel, 1);
    textures.push_back(secondMap);
    // Drawn through each program in turn: a quad per case and per channel choice.
    struct Vertex2
    {
        float x, y, z, u0, v0, u1, v1;
    };
    auto quad = [&](float left, float top, bool varying) {
        auto at = [&](float x, float y, float u, float v) {
            return Vertex2{x / kOneColourWidth * 2.0f - 1.0f, 1.0f - y / kOneColourHeight * 2.0f, 0.5f, 0.25f, 0.75f,
                           varying ? u : 0.6f, varying ? v : 0.3f};
        };
        const float right = left + 8.0f;
        const float bottom = top + 4.0f;
        const Vertex2 vertices[4] = {at(left, top, 0, 0), at(left, bottom, 0, 1), at(right, bottom, 1, 1),
                                     at(right, top, 1, 0)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        const GlHandle vertexBuffer = backend->CreateBuffer(false, sizeof(vertices), false);
        const GlHandle indexBuffer = backend->CreateBuffer(true, sizeof(indices), false);
        backend->WriteBuffer(vertexBuffer, 0, vertices, sizeof(vertices));
        backend->WriteBuffer(indexBuffer, 0, indices, sizeof(indices));
        device->SetVertexDeclaration(0x0D);
        backend->DrawIndexed(vertexBuffer, 0, sizeof(Vertex2), indexBuffer, 0, 2);
        backend->DestroyBuffer(vertexBuffer);
        backend->DestroyBuffer(indexBuffer);
    };
    const float secondTransform[4] = {0.7f, 1.3f, 0.1f, -0.2f};
    backend->SetVertexConstants(13, secondTransform, 1);
    std::vector<GlHandle> maps;
    for (const Case& c : cases)
    {
        std::vector<uint8_t> first = Pattern(c.format, 4, 4);
        if (c.written)
        {
            first.clear();
            for (int i = 0; i < 16; ++i)
            {
                first.insert(first.end(), {93, 33});
            }
        }
        const std::vector<uint8_t> smaller = Pattern(c.format, 2, 2, 40);
        const TextureLevel levels[2] = {{4, 4, first.data()}, {2, 2, smaller.data()}};
        maps.push_back(backend->CreateTexture(c.format, levels, c.mipmapped ? 2 : 1));
        textures.push_back(maps.back());
        if (c.written)
        {
            const uint8_t texel[2] = {200, 150};
            backend->WriteTexture(maps.back(), {1, 2, 1, 1}, texel, 2);
        }
    }
    // The last row draws the first case again after its texture is rewritten.
    const uint32_t rows = uint32_t(std::size(cases)) + 1;
    const std::vector<uint8_t> rewritten = Pattern(TexelFormat::Rgba8, 4, 4, 90);
    for (uint32_t row = 0; row < rows; ++row)
    {
        if (row == rows - 1)
        {
            backend->WriteTexture(maps[0], {0, 0, 4, 4}, rewritten.data(), 16);
        }
        // A program of its own for each row, so that every row folds short of the variants' bound.
        VertexShader* transformed = device->CreateVertexShader(kTransformedVertexSource);
        for (uint32_t program = 0; program < 2; ++program)
        {
            device->SetShaders({program == 0 ? transformed : reference, pixelShader, 0x0D});
            const Case& c = cases[row == rows - 1 ? 0 : row];
            Bind(0, maps[row == rows - 1 ? 0 : row], c.address, c.filter);
            Bind(1, secondMap, kAddressWrap, kFilterLinear);
            backend->SetVertexConstants(12, c.transform, 1);
            for (uint32_t choice = 0; choice < 4; ++choice)
            {
                const float alphaAndMix[4] = {float(choice % 2), choice < 2 ? 0.5f : 0.0f, 0.0f, 0.0f};
                backend->SetPixelConstants(0, alphaAndMix, 1);
                quad(2.0f + 10.0f * float(choice + 4 * program), 2.0f + 6.0f * float(row), row % 2 == 0);
            }
            if (program == 0)
            {
                EXPECT_EQ(Gl().VariantCount(), 1u) << "row " << row << " folded nothing";
            }
        }
        device->ReleaseShader(transformed);
    }
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kOneColourWidth, kOneColourHeight);
    device->SetShaders({});
    device->ReleaseShader(reference);
    const char* const choices[4] = {" colour", " alpha", " colour alone", " alpha alone"};
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t choice = 0; choice < 4; ++choice)
        {
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 8; ++x)
                {
                    const int top = 2 + 6 * int(row) + y;
                    const std::vector<uint8_t> got = Pixel(rgba, 2 + 10 * int(choice) + x, top);
                    const std::vector<uint8_t> want = Pixel(rgba, 42 + 10 * int(choice) + x, top);
                    for (int channel = 0; channel < 3; ++channel)
                    {
                        ASSERT_NEAR(got[channel], want[channel], 1)
                            << "row " << row << choices[choice] << " at " << x << ", " << y << " channel " << channel;
                    }
                }
            }
        }
    }
}

// Quads of 8 x 4 pixels from one vertex buffer (eight vertices: two quads in the same place) and one
// index buffer, kept across draws as a mesh keeps them. Each draw goes through the transform the
// back end recognises and, 48 pixels to the right, through the reference; s0 shows alone.
class KeptBufferFixture : public OneColourTextureFixture
{
protected:
    struct Corner
    {
        float x, y, z, u0, v0, u1, v1;
    };

    void SetUp() override
    {
        OneColourTextureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        transformed = device->CreateVertexShader(kTransformedVertexSource);
        reference = device->CreateVertexShader(kReferenceVertexSource);
        pixelShader = device->CreatePixelShader(kTwoMapSource);
        vertexBuffer = backend->CreateBuffer(false, 8 * sizeof(Corner), false);
        indexBuffer = backend->CreateBuffer(true, 6 * sizeof(uint16_t), false);
        const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        backend->SetVertexConstants(12, identity, 1);
        backend->SetVertexConstants(13, identity, 1);
        const float alone[4] = {};
        backend->SetPixelConstants(0, alone, 1);
        // The second map, read at coordinates that vary over the quad.
        const std::vector<uint8_t> texels = Pattern(TexelFormat::Rgba8, 4, 4, 7);
        const TextureLevel level = {4, 4, texels.data()};
        textures.push_back(backend->CreateTexture(TexelFormat::Rgba8, &level, 1));
        Bind(1, textures.back(), kAddressWrap, kFilterLinear);
    }
    void TearDown() override
    {
        if (device != nullptr && transformed != nullptr)
        {
            backend->DestroyBuffer(vertexBuffer);
            backend->DestroyBuffer(indexBuffer);
            device->SetShaders({});
            device->ReleaseShader(transformed);
            device->ReleaseShader(reference);
        }
        OneColourTextureFixture::TearDown();
    }

    // Vertices first.. first + 3 as a quad at the top left with the given first coordinates, or with
    // coordinates across the quad (0..1) when none is given.
    void WriteQuad(uint32_t first, const float* coordinate = nullptr)
    {
        Corner corners[4];
        const float place[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            const float u = coordinate != nullptr ? coordinate[0] : place[i][0];
            const float v = coordinate != nullptr ? coordinate[1] : place[i][1];
            corners[i] = {place[i][0] * 8.0f / kOneColourWidth * 2.0f - 1.0f, 1.0f - place[i][1] * 4.0f / kOneColourHeight * 2.0f, 0.5f,
                          u, v, place[i][0], place[i][1]};
        }
        backend->WriteBuffer(vertexBuffer, first * sizeof(Corner), corners, sizeof(corners));
    }
    void WriteIndices(uint16_t first)
    {
        const uint16_t indices[6] = {uint16_t(first), uint16_t(first + 1), uint16_t(first + 2),
                                     uint16_t(first), uint16_t(first + 2), uint16_t(first + 3)};
        backend->WriteBuffer(indexBuffer, 0, indices, sizeof(indices));
    }

    // The quad at (left, top) through the transform, and beside it through the reference.
    void Draw(int left, int top)
    {
        for (uint32_t program = 0; program < 2; ++program)
        {
            const float offset[4] = {float(left + 48 * int(program)) / kOneColourWidth * 2.0f, -float(top) / kOneColourHeight * 2.0f,
                                     0.0f, 0.0f};
            backend->SetVertexConstants(14, offset, 1);
            device->SetShaders({program == 0 ? transformed : reference, pixelShader, 0x0D});
            device->SetVertexDeclaration(0x0D);
            backend->DrawIndexed(vertexBuffer, 0, sizeof(Corner), indexBuffer, 0, 2);
        }
        device->SetShaders({transformed, pixelShader, 0x0D});
    }

    // Each quad drawn is the same through the transform and through the reference, and is the
    // colour expected when one is given.
    void Compare(const std::vector<std::pair<int, int>>& quads,
                 const std::vector<std::vector<uint8_t>>& colours = {})
    {
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        const std::vector<uint8_t> rgba = ReadBackFrame(*device, kOneColourWidth, kOneColourHeight);
        for (std::size_t i = 0; i < quads.size(); ++i)
        {
            const auto [left, top] = quads[i];
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 8; ++x)
                {
                    ASSERT_EQ(Pixel(rgba, left + x, top + y), Pixel(rgba, left + 48 + x, top + y))
                        << "quad " << i << " at " << x << ", " << y;
                }
            }
            if (i < colours.size())
            {
                EXPECT_EQ(Pixel(rgba, left + 4, top + 2), colours[i]) << "quad " << i;
            }
        }
    }

    VertexShader* transformed = nullptr;
    VertexShader* reference = nullptr;
    GlHandle vertexBuffer = 0;
    GlHandle indexBuffer = 0;
};

// The colour of texel (x, y) of Pattern(Rgba8, 4, 4), as drawn opaque.
std::vector<uint8_t> PatternColour(int x, int y)
{
    const std::vector<uint8_t> texels = Pattern(TexelFormat::Rgba8, 4, 4);
    const uint8_t* t = &texels[std::size_t(x + 4 * y) * 4];
    return {t[0], t[1], t[2]};
}

TEST_F(KeptBufferFixture, ADrawOfKeptBuffersReadsTheCoordinatesTheyHoldNow)
{
    // Texel centres of a 4 x 4 pattern, read nearest: each step changes what the draw reads.
    const std::vector<uint8_t> texels = Pattern(TexelFormat::Rgba8, 4, 4);
    const TextureLevel level = {4, 4, texels.data()};
    textures.push_back(backend->CreateTexture(TexelFormat::Rgba8, &level, 1));
    Bind(0, textures.back(), kAddressWrap, kFilterPoint);
    const float a[2] = {0.125f, 0.125f};
    const float b[2] = {0.375f, 0.625f};
    const float c[2] = {0.875f, 0.375f};
    WriteQuad(0, a);
    WriteQuad(4, b);
    WriteIndices(0);
    Draw(2, 2);
    // The indices alone rewritten, to the quad with the other coordinate.
    WriteIndices(4);
    Draw(2, 8);
    // Those vertices rewritten with another one coordinate, and then with coordinates that vary.
    WriteQuad(4, c);
    Draw(2, 14);
    WriteQuad(4);
    Draw(2, 20);
    Compare({{2, 2}, {2, 8}, {2, 14}, {2, 20}}, {PatternColour(0, 0), PatternColour(1, 2), PatternColour(3, 1)});
}

TEST_F(KeptBufferFixture, ReadsAtOneCoordinateStopMakingVariantsAtTheBound)
{
    // One coordinate moved over all 16 texels by the transform, as a scrolling draw moves it.
    const GlHandle grey = MakeTexture(TexelFormat::Rgba8, {90, 90, 90, 255}, 1);
    const std::vector<uint8_t> texels = Pattern(TexelFormat::Rgba8, 4, 4);
    const TextureLevel level = {4, 4, texels.data()};
    textures.push_back(backend->CreateTexture(TexelFormat::Rgba8, &level, 1));
    Bind(0, textures.back(), kAddressWrap, kFilterPoint);
    const float centre[2] = {0.125f, 0.125f};
    WriteQuad(0, centre);
    WriteIndices(0);
    std::vector<std::pair<int, int>> quads;
    std::vector<std::vector<uint8_t>> colours;
    static_assert(OpenGl::kCoordinateVariants < 16);
    for (int cell = 0; cell < 16; ++cell)
    {
        const float transform[4] = {1.0f, 1.0f, 0.25f * float(cell % 4), 0.25f * float(cell / 4)};
        backend->SetVertexConstants(12, transform, 1);
        quads.emplace_back(2 + 10 * (cell % 4), 2 + 6 * (cell / 4));
        colours.push_back(PatternColour(cell % 4, cell / 4));
        Draw(quads.back().first, quads.back().second);
    }
    EXPECT_EQ(Gl().VariantCount(), OpenGl::kCoordinateVariants);
    // A cell folded before draws with its variant again; past the bound a texture of one colour
    // still folds.
    const float first[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    backend->SetVertexConstants(12, first, 1);
    quads.emplace_back(2, 26);
    colours.push_back(PatternColour(0, 0));
    Draw(2, 26);
    EXPECT_EQ(Gl().VariantCount(), OpenGl::kCoordinateVariants);
    Bind(1, grey, kAddressWrap, kFilterLinear);
    const float mixed[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    backend->SetPixelConstants(0, mixed, 1);
    const float last[4] = {1.0f, 1.0f, 0.75f, 0.75f};
    backend->SetVertexConstants(12, last, 1);
    quads.emplace_back(2, 32);
    Draw(2, 32);
    EXPECT_EQ(Gl().VariantCount(), OpenGl::kCoordinateVariants + 1);
    Compare(quads, colours);
}

TEST_F(KeptBufferFixture, AReadAtOneCoordinateThatCannotBeToldLeavesNoColourBehind)
{
    // Nearest, on the edge between two texels alike but for alpha (not shown): the read is not
    // folded, after red, green and blue agreed. The second map is of one colour and folds.
    const GlHandle grey = MakeTexture(TexelFormat::Rgba8, {90, 90, 90, 255}, 1);
    const uint8_t edge[8] = {200, 10, 0, 255, 200, 10, 0, 100};
    const TextureLevel level = {2, 1, edge};
    textures.push_back(backend->CreateTexture(TexelFormat::Rgba8, &level, 1));
    Bind(0, textures.back(), kAddressWrap, kFilterPoint);
    Bind(1, grey, kAddressWrap, kFilterLinear);
    const float mixed[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    backend->SetPixelConstants(0, mixed, 1);
    const float onEdge[2] = {0.5f, 0.5f};
    WriteQuad(0, onEdge);
    WriteIndices(0);
    Draw(2, 2);
    // The same second map with s0 read across the quad: the variant folding s1 alone again.
    WriteQuad(0);
    Draw(2, 8);
    EXPECT_EQ(Gl().VariantCount(), 1u);
    Compare({{2, 2}, {2, 8}}, {{145, 50, 45}, {145, 50, 45}});
}
} // namespace
