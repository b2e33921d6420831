// Debug lines over two chunks, drawn as the material asks (wireframe, no culling) with their colours
// taken from a palette texture made here: cell y × 64 + x holds the colour of its three 4-bit
// channels.
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Camera.h"
#include "Render/DebugLineHelper.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Scene.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr const char* kPalette = "Graphics/Textures/ColourPalette444.jpg";

const char* const kVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
out vec2 uv;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = texCoord0;
}
)";

std::vector<uint8_t> PalettePng()
{
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (uint32_t cell = 0; cell < 4096; ++cell)
    {
        uint8_t* texel = &pixels[size_t(cell) * 4];
        texel[0] = uint8_t(((cell >> 8) & 15) * 17);
        texel[1] = uint8_t(((cell >> 4) & 15) * 17);
        texel[2] = uint8_t((cell & 15) * 17);
        texel[3] = 255;
    }
    return EncodePng(64, 64, 4, pixels);
}

class DebugLineImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        CreateGeometryAndTextureManagers();
        device = CreateImageTestDevice(kWidth, kHeight);
        CreateMaterialManager();
        package = ResourceScope::Create(HashText("Game"));
        auto* textures = new TextureGroup(device);
        GetTextureManager()->GetOrCreateScopeTable(package->GetId())->AddGroup(0, textures);
        palette = textures->CreateTexture(HashText(kPalette), 64, 64);
        const std::vector<uint8_t> png = PalettePng();
        uint8_t* data = nullptr;
        textures->BeginLoad(palette, &data, uint32_t(png.size()));
        std::memcpy(data, png.data(), png.size());
        ASSERT_TRUE(textures->CreateTextureFromMemory(palette, data, uint32_t(png.size())));
    }
    void TearDown() override
    {
        if (device == nullptr)
        {
            return;
        }
        palette.Reset();
        package->Destroy();
        delete package;
        DestroyMaterialManager();
        device->ReleaseResourceManagers();
        delete device;
        DestroyGeometryAndTextureManagers();
        SDL_Quit();
    }

    RenderDevice* device = nullptr;
    ResourceScope* package = nullptr;
    ResourceHandle palette;
};

TEST_F(DebugLineImage, LinesOverTwoChunksMatchTheirGolden)
{
    Scene scene(HashedName("Level"), GetSceneObjectFactory());
    DebugLineHelper lines(&scene, package, device, kPalette);
    // 1,200 spokes of a wheel, their colours running round the hue circle, then a white box and a
    // yellow circle on top: two chunks.
    for (int i = 0; i < 1200; ++i)
    {
        const float angle = float(i) * 6.2831855f / 1200.0f;
        const float r = 0.5f + 0.5f * std::cos(angle);
        const float g = 0.5f + 0.5f * std::cos(angle - 2.0943952f);
        const float b = 0.5f + 0.5f * std::cos(angle + 2.0943952f);
        const float inner = (i % 2) == 0 ? 0.3f : 0.5f;
        lines.AddLine({inner * std::cos(angle), inner * std::sin(angle), 0.5f},
                      {0.9f * std::cos(angle), 0.9f * std::sin(angle), 0.5f}, {r, g, b}, 0.0f);
    }
    Matrix4x4 box = Matrix4x4::Scaling(0.4f, 0.4f, 0.4f);
    box.SetTranslation(Vector3(0.0f, 0.0f, 0.5f));
    lines.DrawBox(box, {1, 1, 1}, 0.0f);
    Matrix4x4 circle = Matrix4x4::Scaling(0.25f, 0.25f, 1.0f);
    circle.SetTranslation(Vector3(0.0f, 0.0f, 0.5f));
    lines.DrawCircle(circle, {1, 1, 0}, 0.0f);
    lines.Update();
    ASSERT_EQ(lines.GetChunks().Size(), 2u);

    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kWidth, kHeight});
    back.Bind(*device);
    device->Clear(Colour(0.0f, 0.0f, 0.0f, 1.0f), 3);
    VertexShader* vertexShader = device->CreateVertexShader(kVertexSource);
    PixelShader* pixelShader = device->CreatePixelShader(kTexturedPixelSource);
    device->SetShaders({vertexShader, pixelShader, kVertexPositions | kVertexTextureCoordinates0});
    const Material* material = lines.GetMaterial().Get<Material>();
    device->SetRenderStateWord(material->GetFlags());
    device->SetSamplerState(0, 0x10, material->GetMap(4)->GetTexture().Get<Texture>()); // point sampling
    for (MeshInstanceNode* chunk : lines.GetChunks())
    {
        Geometry* geometry = chunk->GetGeometry().Get<Geometry>();
        device->SetVertexDeclaration(geometry->GetVertexData().GetAttributeMask());
        device->DrawTriangleList(*(*chunk->PartsBegin())->GetTriangleList());
    }
    EXPECT_EQ(device->Present(), PresentResult::Ok);

    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kWidth, kHeight);
    EXPECT_TRUE(MatchesGolden("debug_lines_two_chunks", rgba, kWidth, kHeight));

    device->SetSamplerState(0, 0x8000, nullptr);
    device->SetShaders({});
    device->ReleaseShader(vertexShader);
    device->ReleaseShader(pixelShader);
}
} // namespace
