// Frames drawn through the device on OpenGL, read back and compared with goldens: clearing and
// presenting, the top-left origin of targets and textures, and which winding culling drops.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/FatalError.h"
#include "Core/Matrix4x4.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"
#include "Render/Window.h"
#include "Render/Linux/X11WindowSize.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kDeviceWidth = 160;
constexpr int kDeviceHeight = 120;

const char* const kDeviceVertexSource = R"(#version 330 core
in vec3 position;
in vec2 texCoord0;
uniform vec4 vc[24];
out vec2 uv;
void main()
{
    vec4 p = vec4(position, 1.0);
    gl_Position = DeviceClip(vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3])));
    uv = texCoord0;
}
)";

const char* const kDevicePixelSource = R"(#version 330 core
uniform sampler2D s0;
uniform vec4 pc[16];
in vec2 uv;
out vec4 colour;
void main()
{
    colour = texture(s0, uv) * pc[0];
}
)";

// Position and texture coordinates; mask 0x05.
struct DeviceVertex
{
    float x, y, z, u, v;
};

class DeviceImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kDeviceWidth, kDeviceHeight);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
        }
        // As the game does at exit: the system's message bus connection goes only here.
        SDL_Quit();
    }

    void ClearRect(RenderTarget& target, const Rect& rect, const Colour& colour)
    {
        target.SetViewportRect(rect);
        target.Bind(*device);
        device->Clear(colour, 1);
    }

    // Pixel positions (y down) of the bound target to clip space with y up.
    static DeviceVertex At(float x, float y, float u, float v, float width, float height)
    {
        return {x / width * 2.0f - 1.0f, 1.0f - y / height * 2.0f, 0.5f, u, v};
    }

    void Draw(const std::vector<DeviceVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        GlBackend& backend = device->GetBackend();
        const uint32_t vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(DeviceVertex));
        const uint32_t indexBytes = static_cast<uint32_t>(indices.size() * 2);
        const GlHandle vertexBuffer = backend.CreateBuffer(false, vertexBytes, false);
        const GlHandle indexBuffer = backend.CreateBuffer(true, indexBytes, false);
        backend.WriteBuffer(vertexBuffer, 0, vertices.data(), vertexBytes);
        backend.WriteBuffer(indexBuffer, 0, indices.data(), indexBytes);
        device->SetVertexDeclaration(0x05);
        backend.DrawIndexed(vertexBuffer, 0, sizeof(DeviceVertex), indexBuffer, 0, static_cast<uint32_t>(indices.size() / 3));
        backend.DestroyBuffer(vertexBuffer);
        backend.DestroyBuffer(indexBuffer);
    }

    RenderDevice* device = nullptr;
};

TEST_F(DeviceImageFixture, ClearAndPresent)
{
    BackBufferTarget& back = device->GetBackBufferTarget();
    device->BeginScene();
    ClearRect(back, {0, 0, kDeviceWidth, kDeviceHeight}, Colour(0.1f, 0.2f, 0.4f, 1.0f));
    // Only the viewport is cleared: a bar at the top left, a square at the bottom right.
    ClearRect(back, {8, 8, 96, 16}, Colour(0.9f, 0.2f, 0.1f, 1.0f));
    ClearRect(back, {120, 80, 32, 32}, Colour(0.2f, 0.8f, 0.3f, 1.0f));
    device->EndScene();
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    EXPECT_TRUE(MatchesGolden("clear_and_present", ReadBackFrame(*device, kDeviceWidth, kDeviceHeight), kDeviceWidth, kDeviceHeight));
}

TEST_F(DeviceImageFixture, ATargetDrawnOntoTheBackBufferKeepsItsTopLeftAndCullingDropsClockwiseFaces)
{
    // An asymmetric pattern in a target: the top-left quarter red, a stripe along the bottom green.
    ResourceHandle handle = device->GetRenderTargetPool()->Acquire(1, 64, 48, 1, 0, 1);
    auto* target = handle.Get<RenderTargetTexture>();
    ClearRect(*target, {0, 0, 64, 48}, Colour(0.9f, 0.9f, 0.9f, 1.0f));
    ClearRect(*target, {0, 0, 32, 24}, Colour(0.9f, 0.1f, 0.1f, 1.0f));
    ClearRect(*target, {0, 40, 64, 8}, Colour(0.1f, 0.7f, 0.2f, 1.0f));
    target->SetViewportRect({0, 0, 64, 48});
    target->Unbind(*device);

    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kDeviceWidth, kDeviceHeight});
    back.Bind(*device);
    device->Clear(Colour(0.0f, 0.0f, 0.2f, 1.0f), 3);

    VertexShader* vertexShader = device->CreateVertexShader(kDeviceVertexSource);
    PixelShader* pixelShader = device->CreatePixelShader(kDevicePixelSource);
    device->SetShaders({vertexShader, pixelShader, 0x05});
    device->SetVertexShaderMatrix(0, Matrix4x4::Identity());
    device->SetPixelShaderVector(0, 1.0f, 1.0f, 1.0f, 1.0f);
    device->SetRenderStateWord(0);
    // Point sampling, clamped.
    device->SetSamplerState(0, 0x8000 | (2u << 6) | (2u << 9), target->GetTexture().Get<Texture>());

    // The target on the left half, texture coordinates (0, 0) at its top left; its corners run
    // counter-clockwise on screen so culling keeps it.
    const float w = kDeviceWidth;
    const float h = kDeviceHeight;
    Draw({At(8, 16, 0, 0, w, h), At(8, 88, 0, 1, w, h), At(104, 88, 1, 1, w, h), At(104, 16, 1, 0, w, h)},
         {0, 1, 2, 0, 2, 3});

    // On the right, two triangles in white: the upper one clockwise on screen (dropped), the lower
    // one counter-clockwise (drawn).
    device->SetSamplerState(0, 0x8000, device->GetDefaultTexture(0));
    Draw({At(112, 8, 0, 0, w, h), At(152, 8, 0, 0, w, h), At(112, 48, 0, 0, w, h), At(112, 64, 0, 0, w, h),
          At(112, 104, 0, 0, w, h), At(152, 104, 0, 0, w, h)},
         {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    EXPECT_TRUE(MatchesGolden("target_and_culling", ReadBackFrame(*device, kDeviceWidth, kDeviceHeight), kDeviceWidth, kDeviceHeight));

    device->SetSamplerState(0, 0x8000, nullptr);
    device->SetShaders({});
    device->ReleaseShader(vertexShader);
    device->ReleaseShader(pixelShader);
    device->GetRenderTargetPool()->Release(handle);
}
// Vertex constants reach each program as they stand at its draw, however many draws of other
// programs changed them since its last: each shader passes one register on as its colour.
TEST_F(DeviceImageFixture, EachProgramDrawsWithTheVertexConstantsAsTheyStandAtItsDraw)
{
    auto source = [](int reg)
    {
        return std::string("#version 330 core\nin vec3 position;\nuniform vec4 vc[24];\nout vec4 tint;\n"
                           "void main()\n{\n    vec4 p = vec4(position, 1.0);\n"
                           "    gl_Position = DeviceClip(vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), "
                           "dot(p, vc[3])));\n    tint = vc[") +
               std::to_string(reg) + "];\n}\n";
    };
    const char* const tintSource =
        "#version 330 core\nin vec4 tint;\nout vec4 colour;\nvoid main()\n{\n    colour = tint;\n}\n";
    VertexShader* fourth = device->CreateVertexShader(source(4).c_str());
    VertexShader* eighth = device->CreateVertexShader(source(8).c_str());
    PixelShader* tint = device->CreatePixelShader(tintSource);

    BackBufferTarget& back = device->GetBackBufferTarget();
    back.SetViewportRect({0, 0, kDeviceWidth, kDeviceHeight});
    back.Bind(*device);
    device->Clear(Colour(0.0f, 0.0f, 0.0f, 1.0f), 3);
    device->SetRenderStateWord(0);
    device->SetVertexShaderMatrix(0, Matrix4x4::Identity());
    const float w = kDeviceWidth;
    const float h = kDeviceHeight;
    auto square = [&](float x)
    {
        Draw({At(x, 40, 0, 0, w, h), At(x, 80, 0, 0, w, h), At(x + 30, 80, 0, 0, w, h), At(x + 30, 40, 0, 0, w, h)},
             {0, 1, 2, 0, 2, 3});
    };
    device->SetShaders({fourth, tint, 0x05});
    device->SetVertexShaderVector(4, 1.0f, 0.0f, 0.0f, 1.0f);
    square(5);
    device->SetShaders({eighth, tint, 0x05});
    device->SetVertexShaderVector(8, 0.0f, 1.0f, 0.0f, 1.0f);
    device->SetVertexShaderVector(4, 0.0f, 0.0f, 1.0f, 1.0f);
    square(45);
    device->SetShaders({fourth, tint, 0x05});
    square(85);
    // A register neither program reads, then one the other reads.
    device->SetVertexShaderVector(20, 0.5f, 0.5f, 0.5f, 1.0f);
    device->SetShaders({eighth, tint, 0x05});
    device->SetVertexShaderVector(8, 1.0f, 1.0f, 1.0f, 1.0f);
    square(125);
    EXPECT_EQ(device->Present(), PresentResult::Ok);
    const std::vector<uint8_t> rgba = ReadBackFrame(*device, kDeviceWidth, kDeviceHeight);
    const uint8_t expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t* pixel = &rgba[(size_t(60) * kDeviceWidth + size_t(20 + 40 * i)) * 4];
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 3), std::vector<uint8_t>(expected[i], expected[i] + 3))
            << "square " << i;
    }
    device->SetShaders({});
    device->ReleaseShader(fourth);
    device->ReleaseShader(eighth);
    device->ReleaseShader(tint);
}

[[noreturn]] void ExitWithCodeAndText(int code, const char* text)
{
    std::fprintf(stderr, "%d %s\n", code, text);
    std::exit(code - 1000);
}

TEST_F(DeviceImageFixture, AVertexShaderThatFailsToCompileIsFatalWithTheCompilerLog)
{
    // A forked child has no usable context; the re-run child makes its own in SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitWithCodeAndText);
            device->CreateVertexShader("#version 330 core\nvoid main() { gl_Position = undefinedName; }\n");
        },
        ::testing::ExitedWithCode(116),
        "1116 Cannot create vertex shader from vertex shader code.. GL Error: .*undefinedName.*\\.");
}
} // namespace

// A full screen the display cannot give at the window's size (a screen of another size, no window
// manager, as under the test display): the mode, and so the back buffer, take the size the X
// server gave the window, whatever SDL takes it to be; and back again.
TEST_F(DeviceImageFixture, AModeChangeTakesTheSizeTheWindowWasGiven)
{
    ASSERT_NE(device->GetWindow(), nullptr);
    void* handle = device->GetWindow()->GetHandle();
    if (!IsX11Window(handle))
    {
        GTEST_SKIP() << "the display is no X server";
    }
    for (const uint32_t fullscreen : {1u, 0u})
    {
        SCOPED_TRACE(fullscreen);
        device->SetDisplayMode(kDeviceWidth, kDeviceHeight, fullscreen, 0);
        int width = 0;
        int height = 0;
        QueryX11ClientSize(handle, width, height);
        EXPECT_EQ(device->GetSettings().width, static_cast<uint32_t>(width));
        EXPECT_EQ(device->GetSettings().height, static_cast<uint32_t>(height));
        EXPECT_EQ(device->GetBackBufferTarget().GetWidth(), static_cast<uint32_t>(width));
        EXPECT_EQ(device->GetBackBufferTarget().GetHeight(), static_cast<uint32_t>(height));
    }
}
