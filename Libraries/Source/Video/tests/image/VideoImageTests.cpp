// The player's frames on OpenGL, read back: golden frames of a synthetic clip at set times, the colour
// conversion against a CPU reference, and the bars of a video fitted to a screen of another shape.

#include "ClipEncoder.h"
#include "GoldenImage.h"

#include "Core/Colour.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Video/Linux/TheoraVideoPlayer.h"
#include "Video/VideoPlayer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Time for the player in these tests, in microseconds. It stands still between writes, so the
// frame that is due depends on the value set here and not on how long decoding or drawing takes.
int64_t g_videoImageMicroseconds = 0;
int64_t ReadVideoImageCounter()
{
    // The division comes first and is done in whole numbers, so the scaling is exact only for a
    // counter frequency that is a multiple of 1 MHz: 10,000,000 gives 10 ticks per microsecond.
    return g_videoImageMicroseconds * (GetPerformanceFrequency() / 1000000);
}

// A test calls Start once for a screen size and clip, then At to choose the moment and Drawn to
// get its pixels. Device and player are made in Start rather than SetUp because their size and
// clip differ per test.
class VideoImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        g_videoImageMicroseconds = 1000000;
        SetPerformanceCounterReader(ReadVideoImageCounter);
    }
    void TearDown() override
    {
        // The player goes before the device it was constructed on. Both pointers may be null here,
        // when Start never ran or the test has already released them.
        delete player;
        if (device != nullptr)
        {
            device->ReleaseResourceManagers();
            delete device;
        }
        StaticBufferPool::Destroy();
        SetPerformanceCounterReader(nullptr);
        SDL_Quit();
    }

    // Play is called while the clock still reads 1000000, which makes that reading second 0 for
    // At.
    void Start(int width, int height, const std::vector<uint8_t>& clip)
    {
        device = CreateImageTestDevice(width, height);
        player = new TheoraVideoPlayer(*device);
        player->OpenMemory(clip.data(), clip.size());
        ASSERT_TRUE(player->GetStream().IsOpen());
        player->Play();
    }
    // The time is absolute, counted from the start of play, not a step: At(0.35) sets the clock to
    // 1350000. The added 0.5 rounds to the nearest microsecond, since the cast truncates.
    void At(double seconds)
    {
        g_videoImageMicroseconds = 1000000 + static_cast<int64_t>(seconds * 1000000.0 + 0.5);
        player->Advance();
    }
    // Draws the current frame without moving the clock and returns four bytes a pixel. The buffer
    // is first filled with magenta, so a pixel the draw fails to cover fails the golden or
    // black-bar checks.
    std::vector<uint8_t> Drawn(int width, int height)
    {
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, width, height});
        back.Bind(*device);
        // Whatever was there before: the draw clears it.
        device->Clear(Colour(1.0f, 0.0f, 1.0f, 1.0f), 3);
        player->Draw();
        EXPECT_EQ(device->Present(), PresentResult::Ok);
        return ReadBackFrame(*device, width, height);
    }

    RenderDevice* device = nullptr;
    TheoraVideoPlayer* player = nullptr;
};

TEST_F(VideoImageFixture, TheClipShowsTheFramesDueAtSetTimesAndKeepsTheLastOne)
{
    Start(160, 120, EncodeClip(ClipSettings(), 12, PaintTestFrame));
    struct Step
    {
        double seconds;
        int64_t frame;
        const char* golden;
    };
    // At ten frames a second, 0.35 s falls within frame 3. 5.0 s is far past the twelve frames, so
    // a single Advance has to jump ahead and stop at frame 11.
    const Step steps[] = {{0.0, 0, "video_frame_0"}, {0.35, 3, "video_frame_3"}, {5.0, 11, "video_frame_11"}};
    for (const Step& step : steps)
    {
        At(step.seconds);
        EXPECT_EQ(player->GetStream().GetFrameNumber(), step.frame);
        EXPECT_TRUE(MatchesGolden(step.golden, Drawn(160, 120), 160, 120));
    }
    EXPECT_FALSE(player->IsPlaying());
    At(6.0);
    EXPECT_TRUE(MatchesGolden("video_frame_11", Drawn(160, 120), 160, 120)) << "the last frame stays";
}

// Texture coordinates of a pixel centre sampled linearly from a plane of the given size, clamped.
float SampleLinear(const VideoPlane& plane, float u, float v)
{
    // Texel centres lie at half positions, hence the 0.5. Pixel 9 of 64 on a plane 32 wide gives
    // 9.5 / 64 * 32 - 0.5 = 4.25: texel 4 with a quarter of texel 5.
    const float x = u * static_cast<float>(plane.width) - 0.5f;
    const float y = v * static_cast<float>(plane.height) - 0.5f;
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const float fx = x - x0;
    const float fy = y - y0;
    auto at = [&](float column, float row) {
        // Pixel 0 of 64 on that plane gives -0.25, so column -1 is asked for; clamping repeats the
        // edge texel instead of reading outside the plane.
        const int c = std::clamp(static_cast<int>(column), 0, static_cast<int>(plane.width) - 1);
        const int r = std::clamp(static_cast<int>(row), 0, static_cast<int>(plane.height) - 1);
        return static_cast<float>(plane.data[size_t(r) * plane.pitch + size_t(c)]);
    };
    const float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Luma rising to the right in steps; Cr and Cb flat over the codec's 8 x 8 blocks of the half-size
// planes (4 columns of Cr, 3 rows of Cb), so that inside a block the chroma is exact and filtering it
// changes nothing: there the read-back shows the formulas alone.
void PaintColourBlocks(uint32_t, ClipFrame& picture)
{
    for (uint32_t row = 0; row < picture.height; ++row)
    {
        for (uint32_t column = 0; column < picture.width; ++column)
        {
            // For the 64 x 48 picture this runs from 16 to 16 + 15 * 14 + 2 * 4 = 234. A picture
            // wider than 68 pixels would overflow the byte.
            picture.y[row * picture.width + column] = static_cast<uint8_t>(16 + (column / 4) * 14 + (row % 3) * 4);
        }
    }
    static constexpr uint8_t kCr[4] = {30, 100, 170, 240};
    static constexpr uint8_t kCb[3] = {30, 128, 230};
    const uint32_t chromaWidth = picture.ChromaWidth();
    for (uint32_t row = 0; row < picture.ChromaHeight(); ++row)
    {
        for (uint32_t column = 0; column < chromaWidth; ++column)
        {
            picture.cr[row * chromaWidth + column] = kCr[std::min(column / 8, 3u)];
            picture.cb[row * chromaWidth + column] = kCb[std::min(row / 8, 2u)];
        }
    }
}

// True when the texels a linear sample at (u, v) blends are all equal.
bool SampleIsFlat(const VideoPlane& plane, float u, float v)
{
    // These coordinates must stay the same as in SampleLinear, or the test would judge other
    // texels than the ones it blends.
    const float x = u * static_cast<float>(plane.width) - 0.5f;
    const float y = v * static_cast<float>(plane.height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    auto at = [&](int column, int row) {
        const int c = std::clamp(column, 0, static_cast<int>(plane.width) - 1);
        const int r = std::clamp(row, 0, static_cast<int>(plane.height) - 1);
        return plane.data[size_t(r) * plane.pitch + size_t(c)];
    };
    const uint8_t first = at(x0, y0);
    return at(x0 + 1, y0) == first && at(x0, y0 + 1) == first && at(x0 + 1, y0 + 1) == first;
}

TEST_F(VideoImageFixture, ReadBackPixelsMatchACpuReferenceOfTheThreeColourFormulas)
{
    // Screen and video have the same size, so there are no bars and each pixel falls on one luma
    // texel; only the chroma is really filtered.
    constexpr int kSize[2] = {64, 48};
    Start(kSize[0], kSize[1], EncodeClip(ClipSettings(), 3, PaintColourBlocks));
    At(0.2);
    const std::vector<uint8_t> rgba = Drawn(kSize[0], kSize[1]);
    VideoPlane planes[3];
    // The planes are the decoded ones of the frame just drawn, so losses in the codec do not count
    // as colour errors.
    player->GetStream().GetPlanes(planes);
    int worst = 0;
    int compared = 0;
    for (int row = 0; row < kSize[1]; ++row)
    {
        for (int column = 0; column < kSize[0]; ++column)
        {
            const float u = (static_cast<float>(column) + 0.5f) / kSize[0];
            const float v = (static_cast<float>(row) + 0.5f) / kSize[1];
            // Pixel columns 15 and 16 sample chroma at 7.25 and 7.75, across the edge between
            // blocks 0 and 1, and are left out; column 14, at 6.75, stays inside block 0.
            if (!SampleIsFlat(planes[1], u, v) || !SampleIsFlat(planes[2], u, v))
            {
                continue;
            }
            ++compared;
            // The conversion of the shader, on the filtered samples.
            const float y = SampleLinear(planes[0], u, v) / 255.0f;
            const float cr = SampleLinear(planes[1], u, v) / 255.0f;
            const float cb = SampleLinear(planes[2], u, v) / 255.0f;
            const float reference[3] = {
                1.16412353515625f * y + 1.595794677734375f * cr - 0.8706550598144531f,
                1.16412353515625f * y - 0.8134765625f * cr - 0.391448974609375f * cb + 0.5297050476074219f,
                1.16412353515625f * y + 2.017822265625f * cb - 1.0816688537597656f};
            const uint8_t* pixel = &rgba[(size_t(row) * kSize[0] + size_t(column)) * 4];
            for (int channel = 0; channel < 3; ++channel)
            {
                // The painted colours leave the displayable range: luma 234 with Cr 240 gives a
                // red of about 1.70, which an 8-bit target stores as 255.
                const int expected = static_cast<int>(std::lround(std::clamp(reference[channel], 0.0f, 1.0f) * 255.0f));
                const int difference = std::abs(expected - static_cast<int>(pixel[channel]));
                worst = std::max(worst, difference);
            }
            EXPECT_EQ(pixel[3], 255);
        }
    }
    EXPECT_LE(worst, 1) << "largest difference in 255ths";
    // Without this, a run that skipped every pixel would pass, as worst starts at 0.
    EXPECT_GT(compared, kSize[0] * kSize[1] / 2) << "pixels away from the chroma blocks' edges";
    // The library's own reference agrees on an unfiltered texel.
    float rgb[3];
    // 235 is nominal white in video-range luma and 128 is neutral chroma, so all three channels
    // should come out near 1.
    ConvertVideoColour(235, 128, 128, rgb);
    EXPECT_NEAR(rgb[0], 1.0f, 0.003f);
    EXPECT_NEAR(rgb[1], 1.0f, 0.003f);
    EXPECT_NEAR(rgb[2], 1.0f, 0.003f);
}

TEST_F(VideoImageFixture, AVideoOfAnotherShapeIsCentredBetweenBlackBars)
{
    struct Case
    {
        int width, height;
        uint32_t videoWidth, videoHeight;
        const char* golden;
    };
    // The first case scales 64 x 48 by 1.875 to 120 x 90, leaving 20 pixels at each side; the
    // second scales 64 x 36 by 2.5 to 160 x 90, leaving 15 above and below.
    const Case cases[] = {{160, 90, 64, 48, "video_letterbox_16x9"}, {160, 120, 64, 36, "video_letterbox_4x3"}};
    for (const Case& c : cases)
    {
        ClipSettings settings;
        settings.width = c.videoWidth;
        settings.height = c.videoHeight;
        Start(c.width, c.height, EncodeClip(settings, 1, PaintTestFrame));
        At(0.0);
        const std::vector<uint8_t> rgba = Drawn(c.width, c.height);
        EXPECT_TRUE(MatchesGolden(c.golden, rgba, c.width, c.height));
        // The corners are the bars' black.
        for (size_t corner : {size_t(0), rgba.size() - 4})
        {
            EXPECT_EQ(rgba[corner], 0);
            EXPECT_EQ(rgba[corner + 1], 0);
            EXPECT_EQ(rgba[corner + 2], 0);
        }
        // Start overwrites both pointers, so each case releases its own device and player first.
        // Setting them to null keeps TearDown from deleting them again.
        delete player;
        player = nullptr;
        device->ReleaseResourceManagers();
        delete device;
        device = nullptr;
        StaticBufferPool::Destroy();
        SDL_Quit();
    }
}
} // namespace
