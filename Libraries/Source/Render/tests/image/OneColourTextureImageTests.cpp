// Textures whose levels are all of one colour, which the OpenGL back end reads as constants in a
// variant of the program drawing with them: the same pixels as the program reading them, and never
// a colour the texture no longer has.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kWidth = 96;
constexpr int kHeight = 64;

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

struct Vertex
{
    float x, y, z, u, v;
};

class OneColourTextureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kWidth, kHeight);
        backend = &device->GetBackend();
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});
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
            return Vertex{x / kWidth * 2.0f - 1.0f, 1.0f - y / kHeight * 2.0f, 0.5f, u, v};
        };
        const Vertex vertices[4] = {at(left, top, u0, 0), at(left, bottom, u0, 1), at(right, bottom, u1, 1),
                                    at(right, top, u1, 0)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        const GlHandle vertexBuffer = backend->CreateBuffer(false, sizeof(vertices), false);
        const GlHandle indexBuffer = backend->CreateBuffer(true, sizeof(indices), false);
        backend->WriteBuffer(vertexBuffer, 0, vertices, sizeof(vertices));
        backend->WriteBuffer(indexBuffer, 0, indices, sizeof(indices));
        device->SetVertexDeclaration(0x05);
        backend->DrawIndexed(vertexBuffer, 0, sizeof(Vertex), indexBuffer, 0, 2);
        backend->DestroyBuffer(vertexBuffer);
        backend->DestroyBuffer(indexBuffer);
    }

    std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgba, int x, int y) const
    {
        const uint8_t* pixel = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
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
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kWidth, kHeight);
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
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kWidth, kHeight);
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
}
} // namespace
