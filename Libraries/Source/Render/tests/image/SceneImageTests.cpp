// The test scene drawn by the scene renderer on OpenGL: shadow map, depth pass and light pass for
// every shadow quality and lighting mode.

#include "GoldenImage.h"

#include "../TestScene.h"

#include "Core/Colour.h"
#include "Render/BatchRenderer.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Renders a shared test scene into a 480 by 270 back buffer and checks the pixels read back. The
// fixture builds device, renderer and scene for each test, and DrawFrame turns their current state
// into one RGBA frame while keeping the depth texture that the submit returned. One parameterised
// suite sets the renderer's quality and lighting before drawing and compares with a stored image.
// The other draws twice with the same settings, swapping the scene between frames, and compares
// the two results with each other.
constexpr int kSceneWidth = 480;
constexpr int kSceneHeight = 270;

class SceneImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        device = CreateImageTestDevice(kSceneWidth, kSceneHeight);
        renderer.reset(CreateSceneRenderer(*device));
        scene = std::make_unique<TestScene>(*device, float(kSceneWidth) / float(kSceneHeight));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skip in SetUp, and then the device is still null
        // and there is nothing to release.
        if (device == nullptr)
        {
            return;
        }
        // Scene and renderer were built on the device, so they go first. Left to the fixture's
        // destructor, they would be destroyed after the device is deleted below.
        scene.reset();
        renderer.reset();
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        SDL_Quit();
    }

    // One frame into the back buffer; its pixels.
    std::vector<uint8_t> DrawFrame()
    {
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, kSceneWidth, kSceneHeight});
        back.Bind(*device);
        device->Clear(Colour(0.55f, 0.7f, 0.85f, 1.0f), 3);
        depthTexture = scene->GetScene().Submit(*renderer);
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        return ReadBackFrame(*device, kSceneWidth, kSceneHeight);
    }

    static const uint8_t* Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        return &rgba[(size_t(y) * kSceneWidth + size_t(x)) * 4];
    }

    RenderDevice* device = nullptr;
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<TestScene> scene;
    ResourceHandle depthTexture;
};

struct QualityCase
{
    int32_t shadowQuality;
    int32_t lightingMode;
    // Also serves as the test's name suffix, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* golden;
};

class SceneQualities : public SceneImage, public ::testing::WithParamInterface<QualityCase>
{
};

TEST_P(SceneQualities, TheTestSceneMatchesItsGolden)
{
    const QualityCase& c = GetParam();
    renderer->SetShadowQuality(c.shadowQuality);
    renderer->SetLightingMode(c.lightingMode);
    const std::vector<uint8_t> rgba = DrawFrame();
    EXPECT_TRUE(MatchesGolden(c.golden, rgba, kSceneWidth, kSceneHeight));
    // Stops the test here if the handle is not loaded, before the next line dereferences its
    // texture.
    ASSERT_TRUE(depthTexture.IsLoaded());
    EXPECT_EQ(depthTexture.Get<Texture>()->GetWidth(), uint32_t(kSceneWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Scene, SceneQualities,
    ::testing::Values(QualityCase{0, 0, "scene_shadow0_low"}, QualityCase{0, 1, "scene_shadow0_high"},
                      QualityCase{1, 0, "scene_shadow1_low"}, QualityCase{1, 1, "scene_shadow1_high"},
                      QualityCase{2, 0, "scene_shadow2_low"}, QualityCase{2, 1, "scene_shadow2_high"}),
    [](const ::testing::TestParamInfo<QualityCase>& info) { return std::string(info.param.golden); });

// The light pass reads positions, normals and both texture sets at their places in the mesh's own
// layout: vertex colours before the texture coordinates, or a missing second set, change no pixel.
class SceneMeshLayouts : public SceneImage, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(SceneMeshLayouts, DrawLikeTheSceneWithoutVertexColours)
{
    renderer->SetShadowQuality(1);
    renderer->SetLightingMode(1);
    const std::vector<uint8_t> plain = DrawFrame();
    // The new scene is built before the assignment destroys the old one, so both exist on the
    // device for a moment. The renderer and its settings carry over, leaving the vertex layout as
    // the difference between the frames.
    scene = std::make_unique<TestScene>(*device, float(kSceneWidth) / float(kSceneHeight), GetParam());
    const std::vector<uint8_t> rgba = DrawFrame();
    // Must be an assertion that stops the test: the loop indexes both frames by the size of one.
    ASSERT_EQ(rgba.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
    {
        // Counts bytes, not pixels: a pixel that differs in red, green and blue adds 3.
        differing += rgba[i] != plain[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneMeshLayouts,
                         ::testing::Values(kVertexPositions | kVertexNormals | kVertexColours0 |
                                               kVertexTextureCoordinates0 | kVertexTextureCoordinates1,
                                           kVertexPositions | kVertexNormals | kVertexColours0 |
                                               kVertexTextureCoordinates0,
                                           kVertexPositions | kVertexNormals | kVertexTextureCoordinates0),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "Mask" + std::to_string(info.param); });
} // namespace
