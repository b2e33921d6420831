// Decoded textures on OpenGL: the built-in textures, a grey image (one channel read back as grey,
// not red) and a checkerboard drawn small, which only its mip chain turns into an even grey.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/Matrix4x4.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kTextureWidth = 160;
constexpr int kTextureHeight = 120;

struct TextureVertex
{
    float x, y, z, u, v;
};

std::vector<uint8_t> Png(int width, int height, int channels, const std::vector<uint8_t>& pixels)
{
    return EncodePng(width, height, channels, pixels);
}

class TextureImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kTextureWidth, kTextureHeight);
        group = new TextureGroup(device);
    }
    void TearDown() override
    {
        delete group;
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
        }
        SDL_Quit();
    }

    // As the texture loader does with a record.
    Texture* Load(uint64_t name, const std::vector<uint8_t>& file)
    {
        ResourceHandle handle = group->CreateTexture(name, 0, 0);
        uint8_t* buffer = nullptr;
        group->BeginLoad(handle, &buffer, uint32_t(file.size()));
        std::memcpy(buffer, file.data(), file.size());
        EXPECT_TRUE(group->CreateTextureFromMemory(handle, buffer, uint32_t(file.size())));
        return handle.Get<Texture>();
    }

    // A quad over the pixel rectangle (y down), texture coordinates 0..1 from its top left.
    void Quad(float left, float top, float right, float bottom, float u1 = 1.0f, float v1 = 1.0f)
    {
        auto at = [](float x, float y, float u, float v) {
            return TextureVertex{x / kTextureWidth * 2.0f - 1.0f, 1.0f - y / kTextureHeight * 2.0f, 0.5f, u, v};
        };
        const TextureVertex vertices[4] = {at(left, top, 0, 0), at(left, bottom, 0, v1), at(right, bottom, u1, v1),
                                    at(right, top, u1, 0)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        GlBackend& backend = device->GetBackend();
        const GlHandle vertexBuffer = backend.CreateBuffer(false, sizeof(vertices), false);
        const GlHandle indexBuffer = backend.CreateBuffer(true, sizeof(indices), false);
        backend.WriteBuffer(vertexBuffer, 0, vertices, sizeof(vertices));
        backend.WriteBuffer(indexBuffer, 0, indices, sizeof(indices));
        device->SetVertexDeclaration(0x05);
        backend.DrawIndexed(vertexBuffer, 0, sizeof(TextureVertex), indexBuffer, 0, 2);
        backend.DestroyBuffer(vertexBuffer);
        backend.DestroyBuffer(indexBuffer);
    }

    RenderDevice* device = nullptr;
    TextureGroup* group = nullptr;
};

TEST_F(TextureImageFixture, BuiltInGreyAndMipMappedTexturesSampleAsTheirImages)
{
    // A 4 × 4 grey ramp in one channel, and a 64 × 64 checkerboard of single black and white texels.
    std::vector<uint8_t> grey(16);
    for (int i = 0; i < 16; ++i)
    {
        grey[i] = uint8_t((i % 4) * 85);
    }
    std::vector<uint8_t> checker(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            uint8_t* texel = &checker[(y * 64 + x) * 4];
            texel[0] = texel[1] = texel[2] = value;
            texel[3] = 255;
        }
    }
    Texture* greyTexture = Load(1, Png(4, 4, 1, grey));
    Texture* checkerTexture = Load(2, Png(64, 64, 4, checker));

    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kTextureWidth, kTextureHeight});
    back.Bind(*device);
    device->Clear(Colour(0.1f, 0.2f, 0.5f, 1.0f), 3);
    VertexShader* vertexShader = device->CreateVertexShader(kTexturedVertexSource);
    PixelShader* pixelShader = device->CreatePixelShader(kTexturedPixelSource);
    device->SetShaders({vertexShader, pixelShader, 0x05});
    device->SetRenderStateWord(0);

    const uint32_t linearClamped = 0x15 | (2u << 6) | (2u << 9);
    const uint32_t pointClamped = 0x10 | (2u << 6) | (2u << 9); // point within a level, linear between
    // Top: DefaultLinear stretched, black at the left to white at the right.
    device->SetSamplerState(0, linearClamped, device->GetDefaultTexture(2));
    Quad(8, 8, 152, 28);
    // Middle: DefaultWhite, DefaultBlack, the grey image in four point-sampled columns.
    device->SetSamplerState(0, linearClamped, device->GetDefaultTexture(0));
    Quad(8, 36, 40, 68);
    device->SetSamplerState(0, linearClamped, device->GetDefaultTexture(1));
    Quad(48, 36, 80, 68);
    device->SetSamplerState(0, pointClamped, greyTexture);
    Quad(88, 36, 152, 68);
    // Bottom: part of the checkerboard texel for texel, beside the whole of it drawn 16 × 16, where
    // levels below the first are an even grey.
    device->SetSamplerState(0, pointClamped, checkerTexture);
    Quad(8, 76, 72, 116, 1.0f, 40.0f / 64.0f);
    device->SetSamplerState(0, linearClamped, checkerTexture);
    Quad(88, 84, 104, 100);
    EXPECT_EQ(device->Present(), PresentResult::Ok);

    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kTextureWidth, kTextureHeight);
    EXPECT_TRUE(MatchesGolden("default_grey_and_mip_textures", rgba, kTextureWidth, kTextureHeight));
    // The small checkerboard is grey (128, its levels' mean), not black and white.
    const uint8_t* middle = &rgba[(size_t(92) * kTextureWidth + 96) * 4];
    EXPECT_NEAR(middle[0], 128, 3);
    EXPECT_NEAR(middle[1], 128, 3);

    device->SetSamplerState(0, 0x8000, nullptr);
    device->SetShaders({});
    device->ReleaseShader(vertexShader);
    device->ReleaseShader(pixelShader);
}

TEST_F(TextureImageFixture, WhiteAndBlackSampleAsTheirColourMagnifiedAndMinified)
{
    // As the light pass samples a map a material lacks: trilinear, wrapped. Drawn large, at a quarter
    // of the texture's size and repeated 64 times into 8 pixels, the level chosen runs past the last.
    VertexShader* vertexShader = device->CreateVertexShader(kTexturedVertexSource);
    PixelShader* pixelShader = device->CreatePixelShader(kTexturedPixelSource);
    device->SetShaders({vertexShader, pixelShader, 0x05});
    device->SetRenderStateWord(0);
    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kTextureWidth, kTextureHeight});
    back.Bind(*device);
    device->Clear(Colour(0.1f, 0.2f, 0.5f, 1.0f), 3);
    struct Case
    {
        float left, top, size, repeat;
    };
    const Case cases[] = {{8, 8, 32, 1}, {48, 8, 1, 1}, {56, 8, 8, 64}};
    for (uint32_t index : {0u, 1u})
    {
        device->SetSamplerState(0, 0x8015, device->GetDefaultTexture(index));
        for (const Case& c : cases)
        {
            const float top = c.top + 40.0f * float(index);
            Quad(c.left, top, c.left + c.size, top + c.size, c.repeat, c.repeat);
        }
    }
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kTextureWidth, kTextureHeight);
    for (uint32_t index : {0u, 1u})
    {
        const uint8_t expected = index == 0 ? 255 : 0;
        for (const Case& c : cases)
        {
            const int x = int(c.left + c.size / 2.0f);
            const int y = int(c.top + 40.0f * float(index) + c.size / 2.0f);
            const uint8_t* pixel = &rgba[(size_t(y) * kTextureWidth + size_t(x)) * 4];
            for (int channel = 0; channel < 3; ++channel)
            {
                EXPECT_EQ(pixel[channel], expected) << "texture " << index << " size " << c.size << " repeat "
                                                    << c.repeat << " channel " << channel;
            }
        }
    }
    device->SetSamplerState(0, 0x8000, nullptr);
    device->SetShaders({});
    device->ReleaseShader(vertexShader);
    device->ReleaseShader(pixelShader);
}
} // namespace
