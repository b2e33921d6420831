// The intro as the boot shows it: the movie player over the real video player and the built English
// subtitle movie, from a folder laid out like the game's data folder. A small encoded clip stands
// in for the fly-over; the pictures are taken while the first line shows and between two lines.
#include "GoldenImage.h"

#include "Core/Linux/PerformanceCounter.h"
#include "Core/String.h"
#include "IntroVideo/IntroEncoder.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Video/VideoPlayer.h"
#include "ui/MoviePlayer.h"
#include "ui/UiSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr uint32_t kClipFrames = 240;

int64_t g_introImageFrames = 0;
int64_t ReadIntroImageCounter()
{
    return g_introImageFrames * (GetPerformanceFrequency() / 30);
}

// A calm sea-green gradient with a lighter band drifting down, so a frame shows where it is.
bool PaintSea(uint32_t frame, std::vector<uint8_t>& rgba)
{
    const uint32_t width = 320;
    const uint32_t height = 180;
    const uint32_t band = frame % height;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            const bool lit = y >= band && y < band + 12;
            p[0] = static_cast<uint8_t>(40 + x / 8 + (lit ? 60 : 0));
            p[1] = static_cast<uint8_t>(90 + y / 4 + (lit ? 60 : 0));
            p[2] = static_cast<uint8_t>(100 + (lit ? 60 : 0));
            p[3] = 255;
        }
    }
    return true;
}

TEST(IntroSubtitleImage, TheFirstLineOverTheVideoThenNoneBetweenLines)
{
    SKIP_WITHOUT_DISPLAY();
    IntroEncoderSettings settings;
    settings.width = 320;
    settings.height = 180;
    std::vector<uint8_t> clip;
    std::string error;
    ASSERT_TRUE(EncodeIntro(settings, kClipFrames, PaintSea, IntroSound(), clip, error)) << error;

    // The game's folder: the video beside the built movies.
    const std::filesystem::path work =
        std::filesystem::path(VELLMOOR_BINARY_DIR) / "intro-subtitle-image" / std::to_string(getpid());
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::create_directory_symlink(std::filesystem::path(VELLMOOR_BINARY_DIR) / "data" / "Movies",
                                              work / "Movies");
    {
        std::ofstream out(work / "kzr_intro_movie.ogv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    const std::filesystem::path before = std::filesystem::current_path();
    ASSERT_EQ(chdir(work.c_str()), 0);
    g_introImageFrames = 30;
    SetPerformanceCounterReader(ReadIntroImageCounter);

    RenderDevice* device = CreateImageTestDevice(kWidth, kHeight);
    ASSERT_NE(device, nullptr);
    {
        UiSystemGl ui(*device);
        ASSERT_TRUE(ui.Initialise(device));
        ui.SetLocalisedText(LocalisedText());
        std::unique_ptr<VideoPlayer> video(CreateVideoPlayer(*device));
        MoviePlayer player(video.get(), &ui);
        // English, as the boot opens it.
        player.Open(String("kzr_intro_movie"), 1);
        ASSERT_NE(player.GetSubtitles(), nullptr);
        player.Play();
        player.Update(0.0f);
        auto runTo = [&](uint32_t frame) {
            while (g_introImageFrames < 30 + static_cast<int64_t>(frame))
            {
                ++g_introImageFrames;
                player.Update(1.0f / 30.0f);
            }
        };
        auto drawn = [&] {
            BackBufferTarget& back = device->GetBackBufferTarget();
            back.SetViewportRect({0, 0, kWidth, kHeight});
            back.Bind(*device);
            player.Draw(device);
            EXPECT_EQ(device->Present(), PresentResult::Ok);
            return ReadBackFrame(*device, kWidth, kHeight);
        };
        // 3.5 s: the first line, faded in.
        runTo(105);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_TRUE(MatchesGolden("intro_subtitle_first_line", drawn(), kWidth, kHeight));
        // 7.5 s: the first line gone, the second not yet come.
        runTo(225);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_TRUE(MatchesGolden("intro_subtitle_between_lines", drawn(), kWidth, kHeight));
        // Past the clip's end the movie ends.
        runTo(kClipFrames + 2);
        EXPECT_FALSE(player.IsPlaying());
        player.Stop();
    }
    device->ReleaseResourceManagers();
    delete device;
    SetPerformanceCounterReader(nullptr);
    ASSERT_EQ(chdir(before.c_str()), 0);
    std::filesystem::remove_all(work);
    SDL_Quit();
}
} // namespace
