// The intro's file: colours converted as the player converts them back, both tracks present and
// interleaved as Ogg asks, every frame and sample in, the same bytes every time, and bad settings
// refused.
#include "IntroVideo/IntroEncoder.h"
#include "Video/Linux/TheoraStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace
{
// One colour and the studio-range values it must become. The expected values are written out as
// numbers, so the test does not lean on the converter it checks.
struct StudioCase
{
    uint8_t r, g, b;
    uint8_t y, cb, cr;
};

// Worked from Y = 16 + (65.481 R + 128.553 G + 24.966 B) / 255 and the two chroma rows, rounded.
TEST(IntroEncoder, ConvertsToTheStudioRange)
{
    // Greys must leave both chroma values at 128, while pure red and pure blue reach 240 in Cr and
    // Cb. Vermillion is an ordinary mixed colour: 16 + (65.481 * 213 + 128.553 * 94) / 255 =
    // 118.08, so Y is 118.
    const StudioCase cases[] = {
        {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {255, 0, 0, 81, 90, 240},    {0, 255, 0, 145, 54, 34},       {0, 0, 255, 41, 240, 110},
        {213, 94, 0, 118, 69, 187},
    };
    for (const StudioCase& c : cases)
    {
        const StudioColour colour = RgbToStudioYCbCr(c.r, c.g, c.b);
        EXPECT_EQ(colour.y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(colour.cb, c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(colour.cr, c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// One page of an Ogg file, read by hand from its header.
struct PageInfo
{
    bool first = false;
    // The page's position in its own track's units: a packed frame number for video, a count of
    // samples per channel for audio.
    int64_t granule = 0;
    uint32_t serial = 0;
    std::vector<uint8_t> body;
};

// Walks the file page by page: a 27-byte header, a table of segment lengths, then the body. Each
// page's start is found from the length of the one before it, so a wrong length shows up as a
// missing "OggS" on the next turn.
std::vector<PageInfo> ReadPages(const std::vector<uint8_t>& bytes)
{
    std::vector<PageInfo> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size())
    {
        EXPECT_EQ(std::memcmp(&bytes[at], "OggS", 4), 0) << "at " << at;
        // EXPECT_EQ only records the failure and goes on, so the loop has to stop here itself;
        // past this point the lengths would be read from arbitrary bytes.
        if (std::memcmp(&bytes[at], "OggS", 4) != 0)
        {
            break;
        }
        PageInfo page;
        page.first = (bytes[at + 5] & 0x02) != 0;
        uint64_t granule = 0;
        // The granule is stored lowest byte first in bytes 6 to 13, so reading from the top byte
        // down lets each shift make room for the next.
        for (int i = 7; i >= 0; --i)
        {
            granule = granule << 8 | bytes[at + 6 + static_cast<size_t>(i)];
        }
        page.granule = static_cast<int64_t>(granule);
        page.serial = uint32_t(bytes[at + 14]) | uint32_t(bytes[at + 15]) << 8 | uint32_t(bytes[at + 16]) << 16 |
                      uint32_t(bytes[at + 17]) << 24;
        const size_t segments = bytes[at + 26];
        size_t length = 0;
        // The body's length is the sum of the table's entries: 255, 255 and 10 make 520 bytes.
        for (size_t i = 0; i < segments; ++i)
        {
            length += bytes[at + 27 + i];
        }
        const size_t body = at + 27 + segments;
        page.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                         bytes.begin() + static_cast<std::ptrdiff_t>(body + length));
        pages.push_back(std::move(page));
        at = body + length;
    }
    // Fails both for bytes left over after the last page and for a walk that stopped early.
    EXPECT_EQ(at, bytes.size());
    return pages;
}

// Four flat frames in turn: black, white, vermillion, blue.
bool PaintFlat(uint32_t frame, std::vector<uint8_t>& rgba)
{
    // Neighbouring frames differ strongly, so a frame that is lost, repeated or out of order shows
    // up as a wrong colour.
    static const uint8_t colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {213, 94, 0}, {0, 114, 178}};
    const uint8_t* c = colours[frame % 4];
    // Fills whatever size the buffer already has. The encoder gets whole pictures this way, and
    // the decoding test asks for a single pixel to learn a frame's colour.
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = c[0];
        rgba[i + 1] = c[1];
        rgba[i + 2] = c[2];
        rgba[i + 3] = 255;
    }
    return true;
}

// A quiet stereo tone of that many seconds at 48 kHz.
IntroSound Tone(double seconds)
{
    IntroSound sound;
    const auto frames = static_cast<size_t>(seconds * sound.sampleRate);
    for (size_t i = 0; i < frames; ++i)
    {
        const auto value = static_cast<int16_t>(std::lround(8000.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / 48000.0)));
        // The same value goes to left and right, so the number of samples per channel is
        // samples.size() / 2.
        sound.samples.push_back(value);
        sound.samples.push_back(value);
    }
    return sound;
}

// Sets only the size and a short key frame interval, leaving the rest, frame rate included, at the
// defaults. The tests count on that default being 30 frames a second.
IntroEncoderSettings SmallSettings(uint32_t width, uint32_t height)
{
    IntroEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.keyFrameInterval = 4;
    return settings;
}

// Holds no state; the parameter is the picture's width and height.
class IntroEncoderSizes : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>>
{
};

// Whole frames, and a size that is no multiple of the codec's 16-pixel blocks nor even.
TEST_P(IntroEncoderSizes, EveryFrameDecodesToItsColour)
{
    const auto [width, height] = GetParam();
    std::vector<uint8_t> bytes;
    std::string error;
    // Ten frames last a third of a second and the tone 0.4 s, so the sound here outlasts the
    // picture. The frame count checked below must still be ten.
    ASSERT_TRUE(EncodeIntro(SmallSettings(width, height), 10, PaintFlat, Tone(0.4), bytes, error)) << error;
    TheoraStream stream;
    ASSERT_TRUE(stream.Open(bytes.data(), bytes.size())) << stream.GetError();
    EXPECT_EQ(stream.GetWidth(), width);
    EXPECT_EQ(stream.GetHeight(), height);
    EXPECT_DOUBLE_EQ(stream.GetFramesPerSecond(), 30.0);
    ASSERT_EQ(stream.GetFrameCount(), 10u);
    for (uint32_t frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE(stream.DecodeNextFrame());
        // Four bytes are one RGBA pixel, enough because every frame is a single flat colour.
        std::vector<uint8_t> rgba(4);
        PaintFlat(frame, rgba);
        const StudioColour expected = RgbToStudioYCbCr(rgba[0], rgba[1], rgba[2]);
        VideoPlane planes[3];
        stream.GetPlanes(planes);
        // The corners and the middle, luma and both chroma planes (the stream gives Y, Cr, Cb).
        const uint8_t wanted[3] = {expected.y, expected.cr, expected.cb};
        for (int p = 0; p < 3; ++p)
        {
            const VideoPlane& plane = planes[p];
            // At 37 by 21 the codec works on 48 by 32 pixels, so the last corner lies inside a
            // partly used block, where a badly filled or badly cropped edge would show.
            for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {plane.width - 1, plane.height - 1},
                                       {plane.width / 2, plane.height / 2}})
            {
                // Rows are pitch bytes apart, which need not equal the width. The codec is lossy,
                // so a difference of 2 is allowed.
                EXPECT_NEAR(plane.data[size_t(y) * plane.pitch + x], wanted[p], 2)
                    << "frame " << frame << " plane " << p << " at " << x << "," << y;
            }
        }
    }
    // The stream must end after the tenth frame, with no extra one.
    EXPECT_FALSE(stream.DecodeNextFrame());
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntroEncoderSizes,
                         ::testing::Values(std::make_pair(64u, 48u), std::make_pair(37u, 21u)));

TEST(IntroEncoder, BothTracksOpenFirstAndTheDataRunsInTimeOrder)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // One second of sound against 30 frames at 30 a second: both tracks end at 1.0 s, so their
    // last pages can be checked exactly.
    const IntroSound sound = Tone(1.0);
    ASSERT_TRUE(EncodeIntro(SmallSettings(64, 48), 30, PaintFlat, sound, bytes, error)) << error;
    const std::vector<PageInfo> pages = ReadPages(bytes);
    ASSERT_GE(pages.size(), 4u);
    // The two first pages, each a lone identification header: Theora's, then Vorbis's.
    ASSERT_TRUE(pages[0].first);
    ASSERT_TRUE(pages[1].first);
    ASSERT_GE(pages[0].body.size(), 7u);
    ASSERT_GE(pages[1].body.size(), 7u);
    EXPECT_EQ(pages[0].body[0], 0x80);
    EXPECT_EQ(std::memcmp(&pages[0].body[1], "theora", 6), 0);
    EXPECT_EQ(pages[1].body[0], 0x01);
    EXPECT_EQ(std::memcmp(&pages[1].body[1], "vorbis", 6), 0);
    const uint32_t video = pages[0].serial;
    const uint32_t audio = pages[1].serial;
    EXPECT_NE(video, audio);

    // Each page's end time, by track; a page of the one track never follows a later page of the other.
    double lastTime = 0.0;
    int64_t lastSamples = 0;
    uint32_t lastFrame = 0;
    // Starts after the two identification pages. No later page may open another track.
    for (size_t i = 2; i < pages.size(); ++i)
    {
        const PageInfo& page = pages[i];
        EXPECT_FALSE(page.first);
        ASSERT_TRUE(page.serial == video || page.serial == audio);
        // Header pages carry granule 0, and -1 marks a page on which no packet ends; neither gives
        // a time to compare.
        if (page.granule <= 0)
        {
            continue;
        }
        double time = 0.0;
        if (page.serial == video)
        {
            // Key frame number above the shift of 6, frames since it below.
            const auto frame = static_cast<uint32_t>((page.granule >> 6) + (page.granule & 63));
            // With a key frame at 5 and two frames after it the granule is 5 * 64 + 2 = 322, which
            // reads back as 5 + 2 = 7, an end time of 7 / 30 s.
            EXPECT_GE(frame, lastFrame);
            lastFrame = frame;
            time = frame / 30.0;
        }
        else
        {
            EXPECT_GE(page.granule, lastSamples);
            lastSamples = page.granule;
            time = static_cast<double>(page.granule) / 48000.0;
        }
        // Pages ending up to a frame apart may cross.
        EXPECT_GE(time, lastTime - 1.0 / 30.0 - 1e-9) << "page " << i;
        // Keeps the latest time seen rather than this page's own, so the one-frame allowance
        // cannot add up over several pages.
        lastTime = std::max(lastTime, time);
    }
    // Frames are counted from one, so the thirtieth and last carries 30. The audio must likewise
    // end on the tone's exact sample count, without the codec's padding.
    EXPECT_EQ(lastFrame, 30u);
    EXPECT_EQ(lastSamples, static_cast<int64_t>(sound.samples.size() / 2));
}

TEST(IntroEncoder, SameInputSameBytesAndNoSoundNoSoundTrack)
{
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    std::string error;
    ASSERT_TRUE(EncodeIntro(SmallSettings(64, 48), 12, PaintFlat, Tone(0.4), first, error)) << error;
    ASSERT_TRUE(EncodeIntro(SmallSettings(64, 48), 12, PaintFlat, Tone(0.4), second, error)) << error;
    // Compares the whole files, so a track serial or any other field that changed from run to run
    // would fail here.
    EXPECT_EQ(first, second);

    std::vector<uint8_t> silent;
    ASSERT_TRUE(EncodeIntro(SmallSettings(64, 48), 12, PaintFlat, IntroSound(), silent, error)) << error;
    std::map<uint32_t, int> serials;
    // Only the number of different serials matters, not how many pages each has: one serial means
    // one track.
    for (const PageInfo& page : ReadPages(silent))
    {
        ++serials[page.serial];
    }
    EXPECT_EQ(serials.size(), 1u);
}

TEST(IntroEncoder, RefusesWhatItCannotWrite)
{
    // Each case spoils one setting and keeps the others acceptable, so a refusal can be put down
    // to that setting.
    struct Case
    {
        const char* what;
        uint32_t width, height, frames, keyFrames, channels;
        size_t samples;
    };
    // The granule's low 6 bits count 0 to 63 frames since the key frame, so 64 is the longest
    // interval they can hold and 65 is one too many. Three channels come with 6 samples, two whole
    // frames, so only the channel count is wrong; 5 samples in two channels leave half a frame.
    const Case cases[] = {
        {"no width", 0, 48, 4, 4, 2, 0},          {"too wide", 4097, 48, 4, 4, 2, 0},
        {"too high", 64, 5000, 4, 4, 2, 0},       {"no frames", 64, 48, 0, 4, 2, 0},
        {"key frames never", 64, 48, 4, 0, 2, 0}, {"key frames too rare", 64, 48, 4, 65, 2, 0},
        {"three channels", 64, 48, 4, 4, 3, 6},   {"half a frame of sound", 64, 48, 4, 4, 2, 5},
    };
    for (const Case& c : cases)
    {
        IntroEncoderSettings settings = SmallSettings(c.width, c.height);
        settings.keyFrameInterval = c.keyFrames;
        IntroSound sound;
        sound.channels = c.channels;
        sound.samples.assign(c.samples, 0);
        // Starts with old content, so the check below shows that a refusal empties the output.
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string error;
        EXPECT_FALSE(EncodeIntro(settings, c.frames, PaintFlat, sound, bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
    // A picture that cannot be made stops the file, naming the frame.
    std::vector<uint8_t> bytes;
    std::string error;
    // Frames 0 to 4 are painted and frame 5, the sixth picture, fails. The error names it by that
    // zero-based number.
    EXPECT_FALSE(EncodeIntro(SmallSettings(64, 48), 8, [](uint32_t frame, std::vector<uint8_t>& rgba) {
        return frame < 5 && PaintFlat(frame, rgba);
    }, IntroSound(), bytes, error));
    EXPECT_NE(error.find("frame 5"), std::string::npos) << error;
}
} // namespace
