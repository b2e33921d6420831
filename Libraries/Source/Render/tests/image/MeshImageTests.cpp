// A textured, vertex-coloured hexagon from a package of one texture record and one geometry record,
// loaded through the package loader onto OpenGL and drawn with DrawTriangleList.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/tests/PackageTestSupport.h"
#include "Render/Geometry.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Builds a small package in memory, loads it, draws its mesh and checks the frame both against a
// golden and at two chosen pixels. The record builders write the texture and geometry bytes; the
// test stores the package as a file, starts the load and pumps the file system until the fixture's
// completion callback has counted it. Only then are the two resources looked up and drawn. The
// fixture creates the geometry and texture managers before the device, and drops the scope first
// on the way down.
constexpr int kMeshWidth = 160;
constexpr int kMeshHeight = 120;

// No matrix is applied, so the record's positions must already lie in the -1 to 1 range with y up.
const char* const kMeshVertexSource = R"(#version 330 core
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
out vec2 uv;
out vec4 tint;
void main()
{
    gl_Position = DeviceClip(vec4(position, 1.0));
    uv = texCoord0;
    tint = colour;
}
)";

const char* const kMeshPixelSource = R"(#version 330 core
uniform sampler2D s0;
in vec2 uv;
in vec4 tint;
out vec4 colour;
void main()
{
    colour = texture(s0, uv) * tint;
}
)";

// The bit pattern is copied into an integer, so the record holds the exact value with no rounding.
void PutFloat(Bytes& b, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}

// An 8 × 8 checkerboard of cream and brown in 2 × 2 texel squares.
Bytes CheckerPng()
{
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // Texels (0, 0) and (2, 2) give the sums 0 and 2 and are cream; (2, 0) gives 1 and is
            // brown.
            const bool light = (x / 2 + y / 2) % 2 == 0;
            uint8_t* texel = &pixels[size_t(y * 8 + x) * 4];
            texel[0] = light ? 240 : 120;
            texel[1] = light ? 230 : 80;
            texel[2] = light ? 200 : 40;
            texel[3] = 255;
        }
    }
    return EncodePng(8, 8, 4, pixels);
}

// A hexagon around the centre of the frame: mask 0x15 (positions, colour set 0, texture set 0), the
// centre white and the corners red, yellow, green, cyan, blue and magenta, counter-clockwise from
// the right; its faces run counter-clockwise on screen, so culling keeps them.
Bytes HexagonRecord()
{
    const uint32_t corners[6] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF};
    Bytes b;
    PutU64(b, 0);
    // The values are the radii used below, so the box encloses every vertex; in y the hexagon
    // itself reaches only about 0.69.
    const float box[6] = {-0.6f, -0.8f, 0.5f, 0.6f, 0.8f, 0.5f};
    for (float f : box)
    {
        PutFloat(b, f);
    }
    // Must match the number of vertex calls below: the centre and six corners.
    PutU32(b, 7);
    PutU32(b, 1);
    PutU32(b, 0x15);
    // Appends 24 bytes: position, colour, then texture coordinates. The second coordinate comes
    // from 1 - y, so it grows down the screen while y grows up.
    auto vertex = [&b](float x, float y, uint32_t colour)
    {
        PutFloat(b, x);
        PutFloat(b, y);
        PutFloat(b, 0.5f);
        PutU32(b, colour);
        PutFloat(b, (x + 1.0f) * 0.5f * 2.0f); // the checkerboard twice across the frame
        PutFloat(b, (1.0f - y) * 0.5f * 2.0f);
    };
    vertex(0.0f, 0.0f, 0xFFFFFFFF);
    for (int i = 0; i < 6; ++i)
    {
        const float angle = float(i) * 3.14159265f / 3.0f;
        // The unequal radii make the hexagon regular on screen: 0.6 * 80 and 0.8 * 60 are both 48
        // pixels.
        vertex(0.6f * std::cos(angle), 0.8f * std::sin(angle), corners[i]);
    }
    PutU32(b, 6);
    for (uint16_t i = 0; i < 6; ++i)
    {
        PutU16(b, 0);
        PutU16(b, uint16_t(1 + i));
        // The remainder closes the fan: i = 5 gives the triangle 0, 6, 1.
        PutU16(b, uint16_t(1 + (i + 1) % 6));
    }
    return b;
}

class MeshImage : public PackageFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        PackageFixture::SetUp();
        CreateGeometryAndTextureManagers();
        device = CreateImageTestDevice(kMeshWidth, kMeshHeight);
    }
    void TearDown() override
    {
        // A null device means SetUp returned before PackageFixture::SetUp ran, so there is nothing
        // to undo.
        if (device == nullptr)
        {
            return;
        }
        // The scope goes while the device and the managers behind its resources still exist.
        delete m_scope;
        m_scope = nullptr;
        device->ReleaseResourceManagers();
        delete device;
        DestroyGeometryAndTextureManagers();
        PackageFixture::TearDown();
        SDL_Quit();
    }

public:
    // Public because the test body is a class derived from this one, and C++ would not let it form
    // &MeshImage::OnPackage from a protected member.
    void OnPackage() { ++m_completions; }

protected:
    RenderDevice* device = nullptr;
};

TEST_F(MeshImage, ATexturedMeshFromAPackageMatchesItsGolden)
{
    const Bytes package = BuildPackage({{0, {{0, HashText("checker.png"), CheckerPng()}}},
                                        {5, {{HashText("Tiles"), HashText("hexagon"), HexagonRecord()}}}});
    const std::string path = Write(package);
    m_scope = ResourceScope::Create(HashText("Game"));
    LoadPackage(m_scope, path.c_str(), MakeDelegate(this, &MeshImage::OnPackage), device);
    ASSERT_TRUE(PumpFileSystemUntil([&] { return m_completions == 1; }));

    // Find takes the hexagon's hash before that of Tiles, the reverse of their order in the
    // package entry.
    Geometry* hexagon = GetGeometryManager()->Find(m_scope, HashText("hexagon"), HashText("Tiles")).Get<Geometry>();
    ResourceHandle checker = FindTexture(m_scope, HashText("checker.png"), 0);
    // These assertions leave the test before any shader is made; from there on only expectations
    // are used, so the releases at the end are reached.
    ASSERT_NE(hexagon, nullptr);
    ASSERT_TRUE(checker.IsLoaded());

    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kMeshWidth, kMeshHeight});
    back.Bind(*device);
    device->Clear(Colour(0.1f, 0.2f, 0.5f, 1.0f), 3);
    VertexShader* vertexShader = device->CreateVertexShader(kMeshVertexSource);
    PixelShader* pixelShader = device->CreatePixelShader(kMeshPixelSource);
    device->SetShaders({vertexShader, pixelShader, 0x15});
    device->SetRenderStateWord(0);
    device->SetVertexDeclaration(hexagon->GetVertexData().GetAttributeMask());
    device->SetSamplerState(0, 0x10 | (0u << 6) | (0u << 9), checker.Get<Texture>()); // point, wrapping
    device->DrawTriangleList(*hexagon->GetTriangleLists()[0]);
    EXPECT_EQ(device->Present(), PresentResult::Ok);

    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kMeshWidth, kMeshHeight);
    EXPECT_TRUE(MatchesGolden("textured_mesh_from_package", rgba, kMeshWidth, kMeshHeight));
    // The clear colour outside; near the right-hand corner (red, the first corner) red dominates.
    const uint8_t* outside = &rgba[(size_t(2) * kMeshWidth + 2) * 4];
    // The clear colour's blue of 0.5 is 127.5 in bytes, hence 128 with some slack.
    EXPECT_NEAR(outside[2], 128, 2);
    // Column 124 lies 4 pixels inside the red corner at column 80 + 48 = 128, so the centre's
    // white adds little green or blue.
    const uint8_t* right = &rgba[(size_t(60) * kMeshWidth + 124) * 4];
    EXPECT_GT(right[0], right[1] + 40);
    EXPECT_GT(right[0], right[2] + 40);

    // The texture and shaders are unbound before the shaders are released here and the scope is
    // deleted in TearDown.
    device->SetSamplerState(0, 0x8000, nullptr);
    device->SetShaders({});
    device->ReleaseShader(vertexShader);
    device->ReleaseShader(pixelShader);
}
} // namespace
