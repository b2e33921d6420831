// The intro's script and music: the camera passes through every key pose without a jump between
// frames, the day runs from before sunrise to noon, and the theme fills exactly the video's length.
#include "IntroVideo/IntroFlight.h"
#include "IntroVideo/IntroMusic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

TEST(IntroFlight, PassesThroughEveryKeyAndHoldsPastTheEnds)
{
    for (const IntroShot& shot : kIntroShots)
    {
        const IntroCameraPose pose = GetIntroCameraPose(shot.seconds);
        EXPECT_NEAR(pose.focusX, shot.focusX, 1e-9) << shot.seconds;
        EXPECT_NEAR(pose.focusZ, shot.focusZ, 1e-9) << shot.seconds;
        EXPECT_NEAR(pose.yaw, shot.yawDegrees * kDegrees, 1e-9) << shot.seconds;
        EXPECT_NEAR(pose.distance, shot.distance, 1e-9) << shot.seconds;
        EXPECT_NEAR(pose.pitch, shot.pitchDegrees * kDegrees, 1e-9) << shot.seconds;
    }
    EXPECT_EQ(GetIntroCameraPose(-5.0).yaw, GetIntroCameraPose(0.0).yaw);
    EXPECT_EQ(GetIntroCameraPose(kIntroSeconds + 5.0).distance, GetIntroCameraPose(kIntroSeconds).distance);
}

// Frame to frame the camera moves a little: a key reached in the wrong segment would jump.
TEST(IntroFlight, NoJumpBetweenFramesAndTheViewStaysAboveTheSea)
{
    IntroCameraPose last = GetIntroCameraPose(0.0);
    for (uint32_t frame = 1; frame <= kIntroFrames; ++frame)
    {
        const IntroCameraPose pose = GetIntroCameraPose(static_cast<double>(frame) / kIntroFramesPerSecond);
        EXPECT_LT(std::fabs(pose.yaw - last.yaw), 0.5 * kDegrees) << frame;
        EXPECT_LT(std::fabs(pose.pitch - last.pitch), 0.5 * kDegrees) << frame;
        EXPECT_LT(std::fabs(pose.distance - last.distance), 0.02) << frame;
        EXPECT_LT(std::fabs(pose.focusX - last.focusX) + std::fabs(pose.focusZ - last.focusZ), 0.02) << frame;
        // The top of the view (20 degrees above its centre) still looks down, never at the sky.
        EXPECT_GT(pose.pitch, 30.0 * kDegrees) << frame;
        EXPECT_GT(pose.distance, 0.4) << frame;
        last = pose;
    }
}

TEST(IntroFlight, TheDayRunsFromBeforeSunriseToNoon)
{
    EXPECT_NEAR(GetIntroTimeOfDay(0.0), 0.955, 1e-9);
    EXPECT_NEAR(GetIntroTimeOfDay(kIntroSeconds), 0.35, 1e-9);
    // Through dawn's end and across the day's wrap, always forward.
    double unwrapped = GetIntroTimeOfDay(0.0);
    double last = unwrapped;
    bool wrapped = false;
    for (uint32_t frame = 1; frame <= kIntroFrames; ++frame)
    {
        const double day = GetIntroTimeOfDay(static_cast<double>(frame) / kIntroFramesPerSecond);
        ASSERT_GE(day, 0.0);
        ASSERT_LT(day, 1.0);
        wrapped = wrapped || day < last;
        const double now = wrapped ? day + 1.0 : day;
        EXPECT_GT(now, unwrapped) << frame;
        unwrapped = now;
        last = day;
    }
    EXPECT_TRUE(wrapped);
}

TEST(IntroMusic, FitCutsOrPadsAndFadesToSilence)
{
    for (const double seconds : {0.5, 2.0})
    {
        IntroSound sound;
        sound.sampleRate = 1000;
        sound.channels = 2;
        sound.samples.assign(2 * 1000, 1000);
        FitIntroSound(sound, seconds, 0.1);
        ASSERT_EQ(sound.samples.size(), static_cast<size_t>(2 * 1000 * seconds)) << seconds;
        // Before the fade the sound (or, past its end, silence) as it was; the last frame silent.
        const size_t beforeFade = sound.samples.size() - 2 * 100 - 2;
        EXPECT_EQ(sound.samples[beforeFade], seconds <= 1.0 ? 1000 : 0) << seconds;
        EXPECT_EQ(sound.samples[sound.samples.size() - 1], 0) << seconds;
        EXPECT_EQ(sound.samples[sound.samples.size() - 2], 0) << seconds;
    }
    IntroSound sound;
    sound.sampleRate = 1000;
    sound.channels = 1;
    sound.samples.assign(1000, 1000);
    FitIntroSound(sound, 1.0, 0.1);
    // Halfway through the fade, half as loud.
    EXPECT_NEAR(sound.samples[950], 490, 10);
}

TEST(IntroMusic, TheShippedThemeFillsTheVideo)
{
    const std::string content = std::string(VELLMOOR_SOURCE_DIR) + "/content/";
    IntroSound sound;
    std::string error;
    ASSERT_TRUE(RenderIntroTheme(content + "intro/intro_theme.jsonc", content + "sounds/loudness.jsonc",
                                 kIntroSeconds, sound, error))
        << error;
    EXPECT_EQ(sound.channels, 2u);
    EXPECT_EQ(sound.samples.size(), static_cast<size_t>(kIntroSeconds * sound.sampleRate * 2));
    int peak = 0;
    for (const int16_t sample : sound.samples)
    {
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 32767);

    EXPECT_FALSE(RenderIntroTheme(content + "intro/missing.jsonc", content + "sounds/loudness.jsonc", 1.0, sound,
                                  error));
    EXPECT_NE(error.find("missing.jsonc"), std::string::npos) << error;
}
} // namespace
