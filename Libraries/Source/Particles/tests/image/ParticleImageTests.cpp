// Particles drawn by the renderer on OpenGL (Mesa's software rasteriser under Xvfb) over a small
// world of sky and walls, read back and compared with goldens.

#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Particles/ParticleEmitter.h"
#include "Particles/ParticleModule.h"
#include "Particles/ParticleRenderer.h"
#include "Render/Camera.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// The world's surfaces: c0-c3 view-projection; the colour program shades by c0 of the pixel
// registers and a little by height, the depth program writes z / w as the scene renderer does.
const char* const kWallVertex = R"(#version 330 core
in vec3 position;
uniform vec4 vc[24];
out vec4 clip;
out float height;
void main()
{
    vec4 p = vec4(position, 1.0);
    clip = vec4(dot(p, vc[0]), dot(p, vc[1]), dot(p, vc[2]), dot(p, vc[3]));
    gl_Position = DeviceClip(clip);
    height = position.y;
}
)";
const char* const kWallColour = R"(#version 330 core
uniform vec4 pc[16];
in vec4 clip;
in float height;
out vec4 result;
void main()
{
    result = vec4(pc[0].rgb * (0.8 + 0.01 * height), 1.0);
}
)";
const char* const kWallDepth = R"(#version 330 core
in vec4 clip;
in float height;
out vec4 result;
void main()
{
    result = vec4(clip.z / clip.w, 0.0, 0.0, 0.0);
}
)";

class Callback : public Delegate<void(ParticleRendererInterface&)>
{
public:
    explicit Callback(std::function<void(ParticleRenderer&)> body) : m_body(std::move(body)) {}
    void Invoke(ParticleRendererInterface& renderer) override { m_body(static_cast<ParticleRenderer&>(renderer)); }

private:
    std::function<void(ParticleRenderer&)> m_body;
};

ParticleDrawCallback MakeCallback(std::function<void(ParticleRenderer&)> body)
{
    return ParticleDrawCallback(new Callback(std::move(body)));
}

uint32_t Pack(float r, float g, float b, float a)
{
    return Colour::ToArgb(Colour(r, g, b, a));
}

struct Particles
{
    void Add(float px, float py, float pz, float size, uint32_t colour, float rotation = 0.0f)
    {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
        sizes.push_back(size);
        colours.push_back(colour);
        rotations.push_back(rotation);
    }
    ParticleRenderView View() const
    {
        return {x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), uint32_t(x.size())};
    }
    std::vector<float> x, y, z;
    std::vector<uint32_t> colours;
    std::vector<float> sizes, rotations;
};

// A wall: four corners, clockwise from the top left, in one colour.
struct Wall
{
    Vector3 corners[4];
    Colour colour;
};

class ParticleImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        SetParticleQuality(2);
        device = CreateImageTestDevice(kWidth, kHeight);
        InitialiseParticles(*device);
        CreateParticleRenderer(renderer, *device, *device->GetGeometryGroup());
        wallShaders = {device->CreateVertexShader(kWallVertex), device->CreatePixelShader(kWallColour), 1};
        depthShaders = {wallShaders.vertexShader, device->CreatePixelShader(kWallDepth), 1};
        depthTarget = device->GetRenderTargetPool()->Acquire(NewRandomId(), kWidth, kHeight, kTargetFormatR32F, 0, 0);
        camera.SetView(Matrix4x4());
        camera.SetFieldOfView(0.9f);
        camera.SetAspectRatio(float(kWidth) / float(kHeight));
        camera.SetNear(1.0f);
        camera.SetFar(200.0f);
        MakeTextures();
    }
    void TearDown() override
    {
        if (device == nullptr)
        {
            return;
        }
        delete renderer;
        blob.reset();
        puff.reset();
        shade.reset();
        device->SetShaders(ShaderSet());
        device->ReleaseShader(wallShaders.vertexShader);
        device->ReleaseShader(wallShaders.pixelShader);
        device->ReleaseShader(depthShaders.pixelShader);
        ShutdownParticles();
        device->GetRenderTargetPool()->Release(depthTarget);
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        SDL_Quit();
        SetParticleQuality(0);
    }

    // A glowing disc for the premultiplied modes (colour and alpha falling off together), a white puff
    // for the blended and additive ones (alpha alone falling off) and a darkening disc on white for
    // the multiplying mode.
    void MakeTextures()
    {
        constexpr uint32_t kEdge = 64;
        std::vector<uint8_t> glow(kEdge * kEdge * 4);
        std::vector<uint8_t> white(kEdge * kEdge * 4);
        std::vector<uint8_t> dark(kEdge * kEdge * 4);
        for (uint32_t y = 0; y < kEdge; ++y)
        {
            for (uint32_t x = 0; x < kEdge; ++x)
            {
                const float dx = (float(x) + 0.5f) / kEdge * 2.0f - 1.0f;
                const float dy = (float(y) + 0.5f) / kEdge * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float t = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r) * (1.0f + 2.0f * r);
                const auto a = uint8_t(std::lround(t * 255.0f));
                const auto d = uint8_t(std::lround((1.0f - 0.7f * t) * 255.0f));
                uint8_t* g = &glow[(y * kEdge + x) * 4];
                g[0] = g[1] = g[2] = g[3] = a;
                uint8_t* w = &white[(y * kEdge + x) * 4];
                w[0] = w[1] = w[2] = 255;
                w[3] = a;
                uint8_t* k = &dark[(y * kEdge + x) * 4];
                k[0] = k[1] = k[2] = d;
                k[3] = a;
            }
        }
        GlBackend& backend = device->GetBackend();
        for (auto [texels, texture] : {std::make_pair(&glow, &blob), std::make_pair(&white, &puff), std::make_pair(&dark, &shade)})
        {
            const TextureLevel level{kEdge, kEdge, texels->data()};
            texture->reset(new Texture(NewRandomId(), &backend, backend.CreateTexture(TexelFormat::Rgba8, &level, 1),
                                       kEdge, kEdge, true));
        }
    }

    // Sky and walls into the back buffer (colour and depth) and their z / w into the depth texture,
    // as the world pass leaves them.
    void DrawWorld(const std::vector<Wall>& walls)
    {
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kWidth, kHeight});
        back.Bind(*device);
        device->Clear(Colour(0.45f, 0.62f, 0.82f, 1.0f), 3);
        const Matrix4x4 viewProjection = Matrix4x4::Multiply(camera.GetView(), camera.GetProjection(device));
        device->SetVertexDeclaration(1);
        device->SetRenderStateWord(0x8);
        device->SetShaders(wallShaders);
        device->SetVertexShaderMatrix(0, viewProjection);
        for (const Wall& wall : walls)
        {
            device->SetPixelShaderVector(0, wall.colour.r, wall.colour.g, wall.colour.b, 1.0f);
            DrawWall(wall);
        }
        RenderTarget& depth = *depthTarget.Get<RenderTarget>();
        depth.Bind(*device);
        device->Clear(Colour(1.0f, 0.0f, 0.0f, 0.0f), 1);
        // No depth test: the walls alone, nearest last, make the depth image.
        device->SetRenderStateWord(0x8 | (1u << 7));
        device->SetShaders(depthShaders);
        for (const Wall& wall : walls)
        {
            DrawWall(wall);
        }
        depth.Unbind(*device);
    }

    void DrawWall(const Wall& wall)
    {
        const Vector3 triangles[6] = {wall.corners[0], wall.corners[1], wall.corners[2],
                                      wall.corners[0], wall.corners[2], wall.corners[3]};
        device->DrawTrianglesFromMemory(triangles, 2, sizeof(Vector3));
    }

    ResourceHandle DepthTexture() const { return depthTarget.Get<RenderTargetTexture>()->GetTexture(); }

    std::vector<uint8_t> Frame(const ParticleDrawCallback& additive, const ParticleDrawCallback& lowResolution,
                               const ParticleDrawCallback& main)
    {
        renderer->RenderFrame(device->GetBackBufferTarget(), additive, lowResolution, main, DepthTexture());
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        std::vector<uint8_t> rgba = ReadBackFrame(*device, kWidth, kHeight);
        // The window shows no alpha; the particles leave all sorts in it.
        for (size_t i = 3; i < rgba.size(); i += 4)
        {
            rgba[i] = 255;
        }
        return rgba;
    }

    std::vector<uint8_t> MainOnly(std::function<void(ParticleRenderer&)> body)
    {
        return Frame(ParticleDrawCallback(), ParticleDrawCallback(), MakeCallback(std::move(body)));
    }

    // The back wall across the lower half, far off.
    static Wall Ground()
    {
        return {{Vector3(-80, 0, 60), Vector3(80, 0, 60), Vector3(80, -50, 60), Vector3(-80, -50, 60)},
                Colour(0.42f, 0.36f, 0.3f, 1.0f)};
    }

    RenderDevice* device = nullptr;
    ParticleRenderer* renderer = nullptr;
    ShaderSet wallShaders;
    ShaderSet depthShaders;
    ResourceHandle depthTarget;
    PerspectiveCameraData camera;
    std::unique_ptr<Texture> blob;
    std::unique_ptr<Texture> puff;
    std::unique_ptr<Texture> shade;
};

// A cluster of overlapping discs in warm and cool colours around (cx, cy) at depth about z.
Particles Cluster(float cx, float cy, float z)
{
    Particles particles;
    const uint32_t colours[4] = {Pack(1.0f, 0.55f, 0.15f, 0.9f), Pack(0.95f, 0.25f, 0.2f, 0.8f),
                                 Pack(0.3f, 0.6f, 1.0f, 0.85f), Pack(1.0f, 0.95f, 0.5f, 0.95f)};
    for (uint32_t i = 0; i < 12; ++i)
    {
        const float angle = float(i) * 2.4f;
        const float radius = 1.2f + 0.45f * float(i % 4);
        particles.Add(cx + radius * std::cos(angle), cy + radius * std::sin(angle), z + float(i % 5) * 0.7f,
                      3.0f + float(i % 3), colours[i % 4], angle);
    }
    return particles;
}

TEST_F(ParticleImage, TheFiveBlendModesOverSkyAndGround)
{
    DrawWorld({Ground()});
    std::vector<Particles> clusters;
    for (int mode = 0; mode < 5; ++mode)
    {
        clusters.push_back(Cluster(-16.0f + 8.0f * float(mode), 0.0f, 25.0f));
    }
    const std::vector<uint8_t> frame = MainOnly([&](ParticleRenderer& r) {
        for (int mode = 0; mode < 5; ++mode)
        {
            Texture* textures[5] = {blob.get(), puff.get(), shade.get(), puff.get(), blob.get()};
            r.DrawPlain(clusters[size_t(mode)].View(), textures[mode], mode, camera);
        }
    });
    EXPECT_TRUE(MatchesGolden("blend_modes", frame, kWidth, kHeight));
}

// A wall band slanting away to the right crosses three soft discs. The left disc is behind it, the
// middle one cut by it; over the right half the wall lies 1 to 4 units behind the discs. With no
// fall-off distance they stay whole there; with 5 they fade towards the wall, while their parts
// above and below the band (over the far ground) stay whole.
TEST_F(ParticleImage, ASoftParticleCrossingAWall)
{
    for (float fallOff : {0.0f, 5.0f})
    {
        const Wall slant{{Vector3(-24, 2, 24), Vector3(24, 2, 36), Vector3(24, -2, 36), Vector3(-24, -2, 24)},
                         Colour(0.62f, 0.56f, 0.5f, 1.0f)};
        DrawWorld({Ground(), slant});
        Particles particles;
        particles.Add(-11.0f, 0.0f, 30.0f, 14.0f, Pack(1.0f, 0.6f, 0.2f, 1.0f));
        particles.Add(0.0f, 0.0f, 30.0f, 14.0f, Pack(0.95f, 0.95f, 0.95f, 1.0f));
        particles.Add(11.0f, 0.0f, 30.0f, 14.0f, Pack(0.3f, 0.7f, 1.0f, 1.0f));
        const std::vector<uint8_t> frame =
            MainOnly([&](ParticleRenderer& r) { r.DrawSoft(particles.View(), puff.get(), 3, camera, 3.0f, fallOff); });
        const std::string name = fallOff == 0.0f ? "soft_wall_falloff_0" : "soft_wall_falloff_5";
        EXPECT_TRUE(MatchesGolden(name.c_str(), frame, kWidth, kHeight)) << name;
    }
}

// The same scene at each quality: soft smoke (blended) and sparks (additive) that ask for the
// low-resolution pass, and a flame at full resolution. At 0 and 1 the smoke goes through the small
// target; at 2 everything is drawn at full resolution.
TEST_F(ParticleImage, OneSceneAtQualitiesZeroOneAndTwo)
{
    Particles smoke;
    for (uint32_t i = 0; i < 40; ++i)
    {
        const float t = float(i) / 40.0f;
        smoke.Add(-10.0f + 20.0f * t + std::sin(float(i)) * 2.0f, -6.0f + 14.0f * t, 34.0f - 8.0f * t,
                  6.0f + 4.0f * t, Pack(0.25f + 0.6f * t, 0.24f + 0.6f * t, 0.26f + 0.6f * t, 0.95f - 0.35f * t),
                  float(i));
    }
    Particles sparks;
    for (uint32_t i = 0; i < 30; ++i)
    {
        sparks.Add(-4.0f + std::cos(float(i) * 1.7f) * 5.0f, -3.0f + std::sin(float(i) * 2.3f) * 4.0f, 24.0f,
                   0.8f, Pack(1.0f, 0.7f, 0.2f, 1.0f));
    }
    Particles flame = Cluster(6.0f, -4.0f, 26.0f);
    const Wall pillar{{Vector3(-2, 10, 30), Vector3(3, 10, 30), Vector3(3, -30, 30), Vector3(-2, -30, 30)},
                      Colour(0.5f, 0.45f, 0.4f, 1.0f)};
    for (int quality : {0, 1, 2})
    {
        SetParticleQuality(quality);
        DrawWorld({Ground(), pillar});
        auto drawSmoke = [&](ParticleRenderer& r) { r.DrawSoft(smoke.View(), puff.get(), 3, camera, 1.0f, 4.0f); };
        auto drawSparks = [&](ParticleRenderer& r) { r.DrawPlain(sparks.View(), puff.get(), 1, camera); };
        auto drawFlame = [&](ParticleRenderer& r) { r.DrawPlain(flame.View(), blob.get(), 4, camera); };
        std::vector<uint8_t> frame;
        if (quality == 2)
        {
            frame = MainOnly([&](ParticleRenderer& r) {
                drawSmoke(r);
                drawSparks(r);
                drawFlame(r);
            });
        }
        else
        {
            frame = Frame(MakeCallback(drawSparks), MakeCallback(drawSmoke), MakeCallback(drawFlame));
        }
        const std::string name = "quality_" + std::to_string(quality);
        EXPECT_TRUE(MatchesGolden(name.c_str(), frame, kWidth, kHeight)) << name;
    }
}

// A dense sheet of overlapping blended discs, deeper towards the middle: 16,383 draw through the
// sorted indices in one call, 16,384 (the extra one off to the side) through sorted quads; the
// picture is the same.
TEST_F(ParticleImage, SortedEmittersEitherSideOfOneDrawGiveOnePicture)
{
    Particles sheet;
    for (uint32_t i = 0; i < 16383; ++i)
    {
        const float column = float(i % 181);
        const float row = float(i / 181);
        const float x = -30.0f + column / 3.0f;
        const float y = 15.0f - row / 3.0f;
        const float z = 30.0f + 6.0f * std::sin(column * 0.05f) * std::cos(row * 0.07f);
        sheet.Add(x, y, z, 1.4f, Pack(0.5f + 0.5f * std::sin(column * 0.11f), 0.5f + 0.5f * std::cos(row * 0.13f),
                                      0.6f, 0.8f));
    }
    for (uint32_t count : {16383u, 16384u})
    {
        DrawWorld({Ground()});
        if (count == 16384u)
        {
            sheet.Add(500.0f, 0.0f, 30.0f, 1.0f, Pack(1, 0, 0, 1));
        }
        const std::vector<uint8_t> frame =
            MainOnly([&](ParticleRenderer& r) { r.DrawPlain(sheet.View(), puff.get(), 3, camera); });
        EXPECT_TRUE(MatchesGolden("sorted_sheet", frame, kWidth, kHeight)) << count;
    }
}

// 20,001 additive sparks, the last 3,617 (the second draw) a green band at the bottom.
TEST_F(ParticleImage, TwentyThousandAndOneDrawInTwoCalls)
{
    Particles sparks;
    for (uint32_t i = 0; i < 20001; ++i)
    {
        const bool second = i >= 16384;
        const uint32_t j = second ? i - 16384 : i;
        const float x = -32.0f + float(j % 200) * 0.32f;
        const float y = second ? -12.0f - float(j / 200) * 0.3f : 14.0f - float(j / 200) * 0.3f;
        sparks.Add(x, y, 32.0f, 0.5f,
                   second ? Pack(0.3f, 1.0f, 0.4f, 0.6f) : Pack(1.0f, 0.6f + 0.004f * float(j % 100), 0.3f, 0.6f));
    }
    DrawWorld({Ground()});
    const std::vector<uint8_t> frame =
        MainOnly([&](ParticleRenderer& r) { r.DrawPlain(sparks.View(), puff.get(), 1, camera); });
    EXPECT_TRUE(MatchesGolden("twenty_thousand_and_one", frame, kWidth, kHeight));
}
} // namespace
