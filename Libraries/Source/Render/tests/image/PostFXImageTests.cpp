// The post effect on OpenGL: its passes against a reference computed here from the same texels, and
// goldens of a coloured test picture with the effect on, off and without bloom.

#include "GoldenImage.h"

#include "../TestScene.h"

#include "Core/Vector2.h"
#include "Render/GpuBuffers.h"
#include "Render/PostFX.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/SceneRenderer.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Channels 0 to 1, row 0 at the top.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<float> texels;

    Image(int w, int h) : width(w), height(h), texels(static_cast<std::size_t>(w) * h * 4, 0.0f) {}
    float* At(int x, int y) { return &texels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &texels[(static_cast<std::size_t>(y) * width + x) * 4]; }

    static Image FromBytes(const std::vector<uint8_t>& rgba, int w, int h)
    {
        Image image(w, h);
        for (std::size_t i = 0; i < rgba.size(); ++i)
        {
            image.texels[i] = static_cast<float>(rgba[i]) / 255.0f;
        }
        return image;
    }
    std::vector<uint8_t> ToBytes() const
    {
        std::vector<uint8_t> rgba(texels.size());
        for (std::size_t i = 0; i < texels.size(); ++i)
        {
            rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(texels[i], 0.0f, 1.0f) * 255.0f));
        }
        return rgba;
    }
    // What an 8-bit target keeps.
    Image Quantised() const { return FromBytes(ToBytes(), width, height); }

    // A texture read at (u, v), clamped to the edge; bilinear or the nearest texel.
    void Sample(float u, float v, bool linear, float* out) const
    {
        if (!linear)
        {
            const int x = std::clamp(static_cast<int>(std::floor(u * width)), 0, width - 1);
            const int y = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
            std::copy(At(x, y), At(x, y) + 4, out);
            return;
        }
        const float fx = u * width - 0.5f;
        const float fy = v * height - 0.5f;
        const int x0 = static_cast<int>(std::floor(fx));
        const int y0 = static_cast<int>(std::floor(fy));
        const float ax = fx - x0;
        const float ay = fy - y0;
        for (int c = 0; c < 4; ++c)
        {
            auto texel = [&](int x, int y) {
                return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1))[c];
            };
            const float top = texel(x0, y0) * (1 - ax) + texel(x0 + 1, y0) * ax;
            const float bottom = texel(x0, y0 + 1) * (1 - ax) + texel(x0 + 1, y0 + 1) * ax;
            out[c] = top * (1 - ay) + bottom * ay;
        }
    }
};

float SoftLight(float a, float b)
{
    return (1 - a) * a * b + a * (1 - (1 - a) * (1 - b));
}

// The effect's three steps as its shaders state them, each into an 8-bit target of its size.
Image BrightPass(const Image& scene, int width, int height, float threshold)
{
    Image out(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float texel[4];
            scene.Sample((x + 0.5f) / width, (y + 0.5f) / height, true, texel);
            for (int c = 0; c < 3; ++c)
            {
                float v = texel[c] * 0.18f / (0.001f + threshold);
                v = v * (1 + 1.5625f * v);
                v = std::max(v - 5, 0.0f);
                out.At(x, y)[c] = v / (v + 10);
            }
            out.At(x, y)[3] = 1;
        }
    }
    return out.Quantised();
}

Image Blur(const Image& source, float stepX, float stepY, float intensity)
{
    static constexpr float kOffsets[4] = {0.0f, 1.3846154f, 3.2307692f, 5.0769229f};
    static constexpr float kWeights[4] = {924.0f / 4096, 1287.0f / 4096, 286.0f / 4096, 13.0f / 4096};
    Image out(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            const float u = (x + 0.5f) / source.width;
            const float v = (y + 0.5f) / source.height;
            float sum[3] = {};
            for (int tap = 0; tap < 4; ++tap)
            {
                for (float sign : {1.0f, -1.0f})
                {
                    float texel[4];
                    source.Sample(u + sign * kOffsets[tap] * stepX, v + sign * kOffsets[tap] * stepY, true, texel);
                    for (int c = 0; c < 3; ++c)
                    {
                        sum[c] += texel[c] * kWeights[tap] * (tap == 0 ? 0.5f : 1.0f);
                    }
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                out.At(x, y)[c] = sum[c] * intensity;
            }
            out.At(x, y)[3] = 1;
        }
    }
    return out.Quantised();
}

Image Composite(const Image& scene, const Image& bloom, const Image& vignette, const float (&c1)[3],
                const float (&c2)[3])
{
    Image out(scene.width, scene.height);
    for (int y = 0; y < scene.height; ++y)
    {
        for (int x = 0; x < scene.width; ++x)
        {
            const float u = (x + 0.5f) / scene.width;
            const float v = (y + 0.5f) / scene.height;
            float base[4];
            float glow[4];
            float shade[4];
            scene.Sample(u, v, false, base);
            bloom.Sample(u, v, true, glow);
            vignette.Sample(u, v, true, shade);
            for (int c = 0; c < 3; ++c)
            {
                float a = std::clamp(base[c] + glow[c], 0.0f, 1.0f);
                a = SoftLight(a, c1[c]);
                a = SoftLight(a, c2[c]);
                out.At(x, y)[c] = SoftLight(a, shade[0]);
            }
            out.At(x, y)[3] = 1;
        }
    }
    return out.Quantised();
}

// The coloured test picture: a dusk-blue ground, a bright sun and a small white light that bloom,
// a red square, a green bar and a grey ramp. Constant over 2 × 2 blocks, so the half-size passes read
// whole texels.
Image TestPicture(int width, int height)
{
    Image image(width, height);
    const float sx = width / 320.0f;
    const float sy = height / 180.0f;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float px = (x & ~1) / sx;
            const float py = (y & ~1) / sy;
            const float t = py / 180.0f;
            float colour[3] = {0.10f + 0.12f * t, 0.14f + 0.12f * t, 0.24f + 0.08f * t};
            auto set = [&](float r, float g, float b) {
                colour[0] = r;
                colour[1] = g;
                colour[2] = b;
            };
            if ((px - 236) * (px - 236) + (py - 56) * (py - 56) < 22 * 22)
            {
                set(1.0f, 0.94f, 0.78f);
            }
            else if (px >= 150 && px < 160 && py >= 36 && py < 46)
            {
                set(1.0f, 1.0f, 1.0f);
            }
            else if (px >= 28 && px < 88 && py >= 84 && py < 144)
            {
                set(0.85f, 0.16f, 0.10f);
            }
            else if (px >= 108 && px < 204 && py >= 118 && py < 138)
            {
                set(0.22f, 0.76f, 0.30f);
            }
            else if (py >= 158 && py < 174)
            {
                set(px / 320.0f, px / 320.0f, px / 320.0f);
            }
            float* texel = image.At(x, y);
            std::copy(colour, colour + 3, texel);
            texel[3] = 1;
        }
    }
    return image.Quantised();
}

// Darkening towards the corners: 0.5 (no change) in the middle.
Image Vignette(int size)
{
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const float dx = (x + 0.5f) / size * 2 - 1;
            const float dy = (y + 0.5f) / size * 2 - 1;
            const float shade = 0.5f - 0.17f * (dx * dx + dy * dy);
            float* texel = image.At(x, y);
            texel[0] = texel[1] = texel[2] = shade;
            texel[3] = 1;
        }
    }
    return image.Quantised();
}

// Shades that differ along both axes, corner to corner, in no symmetry: a vignette read upside down,
// mirrored or shifted by a pixel shows.
Image Slant(int width, int height, bool mirrored)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float u = (mirrored ? width - 1 - x : x) / (width - 1.0f);
            const float v = y / (height - 1.0f);
            const float shade = 0.1f + 0.55f * u + 0.3f * v * v;
            float* texel = image.At(x, y);
            texel[0] = texel[1] = texel[2] = shade;
            texel[3] = 1;
        }
    }
    return image.Quantised();
}

// Diagonal stripes of five shades a texel wide, each texel unlike the four beside it.
Image Stripes(int width, int height)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float shade = 0.1f + 0.2f * static_cast<float>((x + 2 * y) % 5);
            float* texel = image.At(x, y);
            texel[0] = texel[1] = texel[2] = shade;
            texel[3] = 1;
        }
    }
    return image.Quantised();
}

Image Uniform(int width, int height, float value)
{
    Image image(width, height);
    for (std::size_t i = 0; i < image.texels.size(); ++i)
    {
        image.texels[i] = i % 4 == 3 ? 1.0f : value;
    }
    return image.Quantised();
}

// Grain; the composite does not read it, but its size sets the tiling.
Image Noise(int size)
{
    Image image(size, size);
    uint32_t state = 12345;
    for (std::size_t i = 0; i < image.texels.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        image.texels[i] = i % 4 == 3 ? 1.0f : static_cast<float>(state >> 24) / 255.0f;
    }
    return image.Quantised();
}

struct Tint
{
    float c1[3];
    float c2[3];
};

class PostFXImageFixture : public ::testing::Test
{
protected:
    void Open(int width, int height)
    {
        this->width = width;
        this->height = height;
        device = CreateImageTestDevice(width, height);
        effect = CreatePostFX(*device);
    }
    void TearDown() override
    {
        for (Texture* texture : textures)
        {
            delete texture;
        }
        delete effect;
        delete quad;
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
            StaticBufferPool::Destroy();
        }
        SDL_Quit();
    }

    Texture* Upload(const Image& image)
    {
        const std::vector<uint8_t> bytes = image.ToBytes();
        TextureLevel level{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), bytes.data()};
        GlBackend& backend = device->GetBackend();
        const GlHandle handle = backend.CreateTexture(TexelFormat::Rgba8, &level, 1);
        textures.push_back(new Texture(NewRandomId(), &backend, handle, level.width, level.height, true));
        return textures.back();
    }

    // The pixels of a half-size target.
    Image ReadTarget(uint32_t index)
    {
        auto* target = effect->GetTarget(index).Get<RenderTargetTexture>();
        const int w = static_cast<int>(target->GetWidth());
        const int h = static_cast<int>(target->GetHeight());
        std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        device->BeginRenderTarget(*target);
        device->GetBackend().ReadPixels({0, 0, w, h}, rgba.data());
        device->EndRenderTarget();
        device->GetBackBufferTarget().Bind(*device);
        return Image::FromBytes(rgba, w, h);
    }

    Image Render(const Image& scene, const Image& vignette, float bloom, float threshold, const Tint& tint)
    {
        effect->SetTextures(Upload(Noise(64)), Upload(vignette));
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(1, 0, 1, 1), 3);
        effect->Render(Upload(scene), bloom, threshold, 0.1f, Vector3(tint.c1[0], tint.c1[1], tint.c1[2]),
                       Vector3(tint.c2[0], tint.c2[1], tint.c2[2]));
        return Image::FromBytes(ReadBackFrame(*device, width, height), width, height);
    }

    // No colour channel more than tolerance 255ths apart; else the largest difference and where.
    static ::testing::AssertionResult Agrees(const Image& actual, const Image& expected, const char* what,
                                             int tolerance = 1)
    {
        const std::vector<uint8_t> a = actual.ToBytes();
        const std::vector<uint8_t> e = expected.ToBytes();
        int worst = 0;
        std::size_t where = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const int delta = std::abs(static_cast<int>(a[i]) - static_cast<int>(e[i]));
            if (i % 4 != 3 && delta > worst)
            {
                worst = delta;
                where = i;
            }
        }
        if (worst <= tolerance)
        {
            return ::testing::AssertionSuccess();
        }
        const std::size_t pixel = where / 4;
        return ::testing::AssertionFailure()
               << what << ": " << worst << "/255 apart at (" << pixel % actual.width << ", " << pixel / actual.width
               << ") channel " << where % 4 << ": " << int(a[where]) << " against " << int(e[where]);
    }

    int width = 0;
    int height = 0;
    RenderDevice* device = nullptr;
    PostFX* effect = nullptr;
    ScreenQuad* quad = nullptr;
    std::vector<Texture*> textures;
};

TEST_F(PostFXImageFixture, BrightPassBlurAndCompositeAgreeWithTheReferenceWithinOne255th)
{
    SKIP_WITHOUT_DISPLAY();
    Open(320, 180);
    const Image scene = TestPicture(320, 180);
    const Image vignette = Vignette(64);
    const Tint tint = {{0.62f, 0.5f, 0.4f}, {0.45f, 0.52f, 0.6f}};
    const float bloom = 1.4f;
    const float threshold = 0.05f;
    const Image frame = Render(scene, vignette, bloom, threshold, tint);

    // Each pass against the reference over the texels it read.
    const Image bright = BrightPass(scene, 160, 90, threshold);
    const Image across = ReadTarget(1);
    const Image down = ReadTarget(0);
    EXPECT_TRUE(Agrees(across, Blur(bright, 1.0f / 160, 0, bloom), "bright pass and the blur across"));
    EXPECT_TRUE(Agrees(down, Blur(across, 0, 1.0f / 90, bloom), "the blur down"));
    // The graphics library filters 8-bit texels in 8-bit steps, so an enlarged bloom can be a bit off
    // where it changes fast, and the soft lights steepen a channel up to 1.8 times: 2 at most. (The soft
    // lights alone, over unfiltered inputs, agree within 1; see below.)
    EXPECT_TRUE(Agrees(frame, Composite(scene, down, vignette, tint.c1, tint.c2), "composite", 2));
    // The whole chain from the scene alone stays as close.
    const Image chain = Blur(Blur(bright, 1.0f / 160, 0, bloom), 0, 1.0f / 90, bloom);
    EXPECT_TRUE(Agrees(down, chain, "bright pass and both blurs", 2));
    EXPECT_TRUE(Agrees(frame, Composite(scene, chain, vignette, tint.c1, tint.c2), "the whole chain", 3));
}

TEST_F(PostFXImageFixture, SoftLightOfAHalfLeavesAChannelAndOfOneGivesTwiceItLessItsSquare)
{
    SKIP_WITHOUT_DISPLAY();
    Open(128, 64);
    const Image scene = TestPicture(128, 64);
    const Image half = Uniform(8, 8, 0.5f);
    const Image black = Uniform(64, 32, 0.0f);
    struct Case
    {
        const char* name;
        Tint tint;
        // The channel as a function of the scene's.
        float (*expect)(float);
    };
    const Case cases[] = {
        {"0.5 leaves it", {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, [](float a) { return a; }},
        {"1 gives 2a - a^2", {{1, 1, 1}, {0.5f, 0.5f, 0.5f}}, [](float a) { return 2 * a - a * a; }},
        {"1 twice", {{1, 1, 1}, {1, 1, 1}},
         [](float a) {
             const float once = 2 * a - a * a;
             return 2 * once - once * once;
         }},
        {"0 gives a^2", {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}, [](float a) { return a * a; }},
    };
    for (const Case& c : cases)
    {
        // Bloom 0: nothing of the bright pass reaches the picture.
        const Image frame = Render(scene, half, 0.0f, 0.05f, c.tint);
        Image expected(128, 64);
        for (std::size_t i = 0; i < expected.texels.size(); ++i)
        {
            expected.texels[i] = i % 4 == 3 ? 1.0f : c.expect(scene.texels[i]);
        }
        EXPECT_TRUE(Agrees(frame, expected.Quantised(), c.name));
        // The general reference says the same.
        EXPECT_TRUE(Agrees(frame, Composite(scene, black, half, c.tint.c1, c.tint.c2), c.name));
    }
}

TEST_F(PostFXImageFixture, TheVignetteKeepsItsPlaceOnScreenAndFollowsItsTexture)
{
    SKIP_WITHOUT_DISPLAY();
    Open(320, 180);
    const Image scene = TestPicture(320, 180);
    const Image black = Uniform(160, 90, 0.0f);
    const Tint tint = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    // Fewer texels than pixels and of another shape: the filtering between them shows too.
    const Image slant = Slant(24, 10, false);
    const Image mirrored = Slant(24, 10, true);
    Texture* vignette = Upload(slant);
    effect->SetTextures(Upload(Noise(64)), vignette);
    auto frame = [&] {
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(1, 0, 1, 1), 3);
        effect->Render(Upload(scene), 0.0f, 0.05f, 0.1f, Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f));
        return Image::FromBytes(ReadBackFrame(*device, width, height), width, height);
    };
    EXPECT_TRUE(Agrees(frame(), Composite(scene, black, slant, tint.c1, tint.c2), "first frame"));
    EXPECT_TRUE(Agrees(frame(), Composite(scene, black, slant, tint.c1, tint.c2), "next frame"));

    // New texels under the same texture, as a reload gives them: the next frame shows them.
    const std::vector<uint8_t> bytes = mirrored.ToBytes();
    const TextureLevel level{24, 10, bytes.data()};
    vignette->SetHandle(&device->GetBackend(), device->GetBackend().CreateTexture(TexelFormat::Rgba8, &level, 1));
    EXPECT_TRUE(Agrees(frame(), Composite(scene, black, mirrored, tint.c1, tint.c2), "texels replaced"));

    // Into a target bound on entry, whose rows the graphics library keeps the other way up from the
    // window's.
    ResourceHandle output = device->GetRenderTargetPool()->Acquire(NewRandomId(), 320, 180, kTargetFormatRgba8, 0, 0);
    auto* target = output.Get<RenderTargetTexture>();
    auto intoTarget = [&] {
        target->Bind(*device);
        effect->Render(Upload(scene), 0.0f, 0.05f, 0.1f, Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f));
        std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        target->Bind(*device);
        device->GetBackend().ReadPixels({0, 0, width, height}, rgba.data());
        target->Unbind(*device);
        return Image::FromBytes(rgba, width, height);
    };
    EXPECT_TRUE(Agrees(intoTarget(), Composite(scene, black, mirrored, tint.c1, tint.c2), "into a target"));

    // A texel a pixel: filtered reads at pixel centres return the texels as they stand, so a fetch one
    // pixel off in any direction changes most pixels by far more than the tolerance.
    const Image stripes = Stripes(width, height);
    effect->SetTextures(Upload(Noise(64)), Upload(stripes));
    const Image expected = Composite(scene, black, stripes, tint.c1, tint.c2);
    EXPECT_TRUE(Agrees(frame(), expected, "a texel a pixel"));
    EXPECT_TRUE(Agrees(intoTarget(), expected, "a texel a pixel, into a target"));
    device->GetRenderTargetPool()->Release(output);
}

TEST_F(PostFXImageFixture, TheTestPictureWithTheEffectOnOffAndWithoutBloom)
{
    SKIP_WITHOUT_DISPLAY();
    Open(320, 180);
    const Image scene = TestPicture(320, 180);
    const Image vignette = Vignette(64);
    const Tint tint = {{0.62f, 0.5f, 0.4f}, {0.45f, 0.52f, 0.6f}};

    const std::vector<uint8_t> on = Render(scene, vignette, 1.4f, 0.05f, tint).ToBytes();
    EXPECT_TRUE(MatchesGolden("postfx_on", on, width, height));
    const std::vector<uint8_t> noBloom = Render(scene, vignette, 0.0f, 0.05f, tint).ToBytes();
    EXPECT_TRUE(MatchesGolden("postfx_bloom_0", noBloom, width, height));

    // Off: the scene copied to the back buffer as it stands.
    quad = new ScreenQuad(*device);
    device->GetBackBufferTarget().Bind(*device);
    quad->DrawTexture(Vector2(-1, 1), Vector2(2, 2), Upload(scene), 0);
    const std::vector<uint8_t> off = ReadBackFrame(*device, width, height);
    EXPECT_TRUE(MatchesGolden("postfx_off", off, width, height));

    // The sun's glow reaches past its edge only with bloom.
    const std::size_t nearSun = (static_cast<std::size_t>(56) * width + 236 + 28) * 4;
    EXPECT_GT(on[nearSun], noBloom[nearSun] + 10);
}

TEST_F(PostFXImageFixture, TheTestSceneWithTheEffectOnOffAndWithoutBloom)
{
    SKIP_WITHOUT_DISPLAY();
    Open(480, 270);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*device));
    auto scene = std::make_unique<TestScene>(*device, 480.0f / 270.0f);
    // The scene is drawn into a texture of the back buffer's size, as the level does before its effect.
    ResourceHandle target = device->GetRenderTargetPool()->Acquire(NewRandomId(), 480, 270, kTargetFormatRgba8, 0, 1);
    auto* sceneTarget = target.Get<RenderTargetTexture>();
    sceneTarget->Bind(*device);
    device->Clear(Colour(0.55f, 0.7f, 0.85f, 1.0f), 3);
    ResourceHandle depth = scene->GetScene().Submit(*renderer);
    if (device->GetBoundRenderTarget() != nullptr)
    {
        device->GetBoundRenderTarget()->Unbind(*device);
    }
    Texture* sceneTexture = sceneTarget->GetTexture().Get<Texture>();

    // A warm evening grade: the sunlit sand and the glass bloom, the corners darken.
    const Tint tint = {{0.58f, 0.52f, 0.46f}, {0.48f, 0.5f, 0.56f}};
    const Image vignette = Vignette(64);
    effect->SetTextures(Upload(Noise(64)), Upload(vignette));
    auto draw = [&](float bloom) {
        device->GetBackBufferTarget().Bind(*device);
        device->Clear(Colour(1, 0, 1, 1), 3);
        effect->Render(sceneTexture, bloom, 0.08f, 0.1f, Vector3(tint.c1[0], tint.c1[1], tint.c1[2]),
                       Vector3(tint.c2[0], tint.c2[1], tint.c2[2]));
        return ReadBackFrame(*device, width, height);
    };
    const std::vector<uint8_t> on = draw(1.2f);
    EXPECT_TRUE(MatchesGolden("postfx_scene_on", on, width, height));
    const std::vector<uint8_t> noBloom = draw(0.0f);
    EXPECT_TRUE(MatchesGolden("postfx_scene_bloom_0", noBloom, width, height));

    // Off: the scene texture copied to the back buffer as it stands.
    quad = new ScreenQuad(*device);
    device->GetBackBufferTarget().Bind(*device);
    quad->DrawTexture(Vector2(-1, 1), Vector2(2, 2), sceneTexture, 0);
    const std::vector<uint8_t> off = ReadBackFrame(*device, width, height);
    EXPECT_TRUE(MatchesGolden("postfx_scene_off", off, width, height));

    // Bloom only adds light; without it the frame is the graded scene alone.
    int brighter = 0;
    for (std::size_t i = 0; i < on.size(); ++i)
    {
        if (i % 4 != 3)
        {
            EXPECT_GE(on[i] + 1, noBloom[i]) << i;
            brighter += on[i] > noBloom[i] + 8 ? 1 : 0;
        }
    }
    EXPECT_GT(brighter, 0);

    depth.Reset();
    device->GetRenderTargetPool()->Release(target);
    scene.reset();
    renderer.reset();
}

TEST_F(PostFXImageFixture, AnOddBackBufferGivesTargetsOfHalfItsWidthRoundedDown)
{
    SKIP_WITHOUT_DISPLAY();
    Open(1279, 720);
    EXPECT_EQ(effect->GetTarget(0).Get<RenderTargetTexture>()->GetWidth(), 639u);
    EXPECT_EQ(effect->GetTarget(1).Get<RenderTargetTexture>()->GetHeight(), 360u);
    const Image frame = Render(Uniform(1279, 720, 0.4f), Uniform(4, 4, 0.5f), 1.0f, 0.05f,
                               {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}});
    // Every pixel, the last column too, is the scene's.
    for (int y : {0, 359, 719})
    {
        for (int x : {0, 638, 1278})
        {
            EXPECT_NEAR(frame.At(x, y)[0], 0.4f, 1.5f / 255) << x << ", " << y;
        }
    }
}
} // namespace
