// The Theora player on the recording back end: the fit, the file checks, pacing on a scripted clock,
// going to frames, and what a draw and a device reset leave on the device.

#include "ClipEncoder.h"

#include "Core/Linux/PerformanceCounter.h"
#include "Render/GpuBuffers.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"
#include "Video/Linux/TheoraStream.h"
#include "Video/Linux/TheoraVideoPlayer.h"
#include "Video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The scripted clock: the counter in microseconds.
int64_t g_videoTestMicroseconds = 0;
// The integer division needs a counter frequency that is a whole multiple of a million: at
// 1,000,000,000 a microsecond is 1000 ticks.
int64_t ReadVideoTestCounter()
{
    return g_videoTestMicroseconds * (GetPerformanceFrequency() / 1000000);
}

// Encoded once, on first use, and shared by the tests. It returns a reference, so begin and end
// taken from two calls belong to the same vector.
const std::vector<uint8_t>& TwelveFrameClip()
{
    static const std::vector<uint8_t> clip = EncodeClip(ClipSettings(), 12, PaintTestFrame);
    return clip;
}

// Joins the three planes row by row without the padding between width and pitch, so two copies are
// equal exactly when the pictures are. A 64 x 48 frame gives 3072 + 768 + 768 = 4608 bytes.
std::vector<uint8_t> CopyPlanes(const TheoraStream& stream)
{
    VideoPlane planes[3];
    stream.GetPlanes(planes);
    std::vector<uint8_t> bytes;
    for (const VideoPlane& plane : planes)
    {
        for (uint32_t row = 0; row < plane.height; ++row)
        {
            bytes.insert(bytes.end(), plane.data + size_t(row) * plane.pitch,
                         plane.data + size_t(row) * plane.pitch + plane.width);
        }
    }
    return bytes;
}

// The first case is bound by width and leaves bars above and below, the second by height with bars
// left and right. A target without width gives zeros instead of a division by zero.
TEST(VideoFit, KeepsTheProportionsWithBarsOnTheRemainingSides)
{
    struct Case
    {
        uint32_t targetWidth, targetHeight, videoWidth, videoHeight;
        float scale, scaleX, scaleY;
    };
    const Case cases[] = {
        {1280, 1024, 1280, 720, 1.0f, 1.0f, 720.0f / 1024.0f},
        {1920, 1080, 640, 480, 2.25f, 1440.0f / 1920.0f, 1.0f},
        {640, 480, 640, 480, 1.0f, 1.0f, 1.0f},
        {0, 480, 640, 480, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const VideoFit fit = ComputeVideoFit(c.targetWidth, c.targetHeight, c.videoWidth, c.videoHeight);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_FLOAT_EQ(fit.scaleX, c.scaleX) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_FLOAT_EQ(fit.scaleY, c.scaleY) << c.targetWidth << "x" << c.targetHeight;
    }
}

TEST(TheoraStream, ReadsTheHeadersAndDecodesEveryFrameInOrder)
{
    TheoraStream stream;
    ASSERT_TRUE(stream.Open(TwelveFrameClip().data(), TwelveFrameClip().size())) << stream.GetError();
    EXPECT_EQ(stream.GetWidth(), 64u);
    EXPECT_EQ(stream.GetHeight(), 48u);
    EXPECT_DOUBLE_EQ(stream.GetFramesPerSecond(), 10.0);
    EXPECT_EQ(stream.GetFrameCount(), 12u);
    // No picture has been decoded yet; -1 lets the first decode arrive at 0.
    EXPECT_EQ(stream.GetFrameNumber(), -1);
    for (int64_t frame = 0; frame < 12; ++frame)
    {
        ASSERT_TRUE(stream.DecodeNextFrame());
        EXPECT_EQ(stream.GetFrameNumber(), frame);
    }
    // Running off the end returns false but keeps the twelfth picture, which the plane checks
    // below read.
    EXPECT_FALSE(stream.DecodeNextFrame());
    VideoPlane planes[3];
    stream.GetPlanes(planes);
    EXPECT_EQ(planes[0].width, 64u);
    EXPECT_EQ(planes[0].height, 48u);
    EXPECT_EQ(planes[1].width, 32u);
    EXPECT_EQ(planes[2].height, 24u);
    // The last frame's bar (235) lies at columns 58 to 62, rows 12 to 35, on a ramp that is 203 at
    // column 54 and 224 at 60; Cr is high on the right.
    EXPECT_GT(planes[0].data[20 * planes[0].pitch + 60], 230);
    EXPECT_LT(planes[0].data[5 * planes[0].pitch + 60], 230);
    EXPECT_LT(planes[0].data[20 * planes[0].pitch + 54], 230);
    EXPECT_GT(planes[1].data[2 * planes[1].pitch + 30], 180);
    EXPECT_LT(planes[1].data[2 * planes[1].pitch + 1], 110);
}

// The frames decoded in order are the reference; each jump must give the same bytes, which fails
// if decoding starts at a frame that is not a key frame or skips one on the way.
TEST(TheoraStream, AFrameReachedFromAKeyFrameMatchesTheSameFrameDecodedInOrder)
{
    TheoraStream inOrder;
    ASSERT_TRUE(inOrder.Open(TwelveFrameClip().data(), TwelveFrameClip().size()));
    std::vector<std::vector<uint8_t>> frames;
    while (inOrder.DecodeNextFrame())
    {
        frames.push_back(CopyPlanes(inOrder));
    }
    ASSERT_EQ(frames.size(), 12u);
    // Neighbouring frames must differ, or landing one frame off would go unnoticed below.
    EXPECT_NE(frames[6], frames[7]);

    TheoraStream jumping;
    ASSERT_TRUE(jumping.Open(TwelveFrameClip().data(), TwelveFrameClip().size()));
    // Forward past a key frame, back before the current one, onto a key frame, and the first.
    for (uint32_t frame : {6u, 11u, 2u, 3u, 8u, 0u, 7u})
    {
        ASSERT_TRUE(jumping.DecodeFrame(frame));
        EXPECT_EQ(jumping.GetFrameNumber(), frame);
        EXPECT_EQ(CopyPlanes(jumping), frames[frame]) << "frame " << frame;
    }
    // Frames count from 0, so 12 is one past the last.
    EXPECT_FALSE(jumping.DecodeFrame(12));
}

TEST(TheoraStream, GoingForwardWithoutAKeyFrameBetweenDecodesOnFromTheCurrentFrame)
{
    // Key frames at 0 and 8 only; a late player skips from frame 2 to 6, then from 6 to 10.
    ClipSettings settings;
    // A wide spacing leaves room for a jump that crosses no key frame.
    settings.keyFrameInterval = 8;
    const std::vector<uint8_t> clip = EncodeClip(settings, 12, PaintTestFrame);
    TheoraStream inOrder;
    ASSERT_TRUE(inOrder.Open(clip.data(), clip.size()));
    std::vector<std::vector<uint8_t>> frames;
    while (inOrder.DecodeNextFrame())
    {
        frames.push_back(CopyPlanes(inOrder));
    }
    ASSERT_EQ(frames.size(), 12u);

    TheoraStream stream;
    ASSERT_TRUE(stream.Open(clip.data(), clip.size()));
    ASSERT_TRUE(stream.DecodeFrame(2));
    // Both counts below are taken from here, so the second includes the first.
    const uint64_t before = stream.GetPacketsDecoded();
    ASSERT_TRUE(stream.DecodeFrame(6));
    // Going on from frame 2 takes packets 3, 4, 5 and 6; starting again at key frame 0 would take
    // seven.
    EXPECT_EQ(stream.GetPacketsDecoded() - before, 4u) << "frames 3 to 6";
    EXPECT_EQ(CopyPlanes(stream), frames[6]);
    ASSERT_TRUE(stream.DecodeFrame(10));
    // Frames 8, 9 and 10 add three to the four before. Decoding on from frame 6 would add four, as
    // 7 is not needed once a key frame lies between.
    EXPECT_EQ(stream.GetPacketsDecoded() - before, 7u) << "then from the key frame 8";
    EXPECT_EQ(CopyPlanes(stream), frames[10]);
}

// Each case breaks at a different stage of opening, and the exact reason shows which check refused
// it.
TEST(TheoraStream, RefusesDamagedAndOutOfRangeFilesWithAReason)
{
    const std::vector<uint8_t>& good = TwelveFrameClip();
    ClipSettings tooWide;
    // The next multiple of 16 above the limit of 4096, so only the width is out of range.
    tooWide.width = 4112;
    tooWide.height = 16;
    ClipSettings noRate;
    // The frame rate's numerator: bytes 22 to 25 of the identification header.
    noRate.patchIdentification = [](std::vector<uint8_t>& bytes) { std::fill(bytes.begin() + 22, bytes.begin() + 26, 0); };
    // Each byte is 131 more than the one before, modulo 256, so the page mark OggS, with its two
    // equal letters, cannot turn up by chance and the case gives the same result on each run.
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "no Theora video track"},
        {"garbage", garbage, "no Theora video track"},
        {"first page only", std::vector<uint8_t>(good.begin(), good.begin() + 100), "the video headers are incomplete"},
        {"headers only", EncodeClip(ClipSettings(), 0, PaintTestFrame), "the video holds no frame"},
        {"wider than 4096", EncodeClip(tooWide, 1, PaintTestFrame), "the picture size is outside 1 to 4096"},
    };
    for (const Case& c : cases)
    {
        TheoraStream stream;
        EXPECT_FALSE(stream.Open(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(stream.GetError(), c.reason) << c.name;
        EXPECT_FALSE(stream.IsOpen()) << c.name;
        // A refused stream must also turn down decoding, not just report itself closed.
        EXPECT_FALSE(stream.DecodeNextFrame()) << c.name;
    }
    // A frame rate of 0 is refused, by the header reader or by the check after it.
    const std::vector<uint8_t> zeroRate = EncodeClip(noRate, 2, PaintTestFrame);
    TheoraStream stream;
    EXPECT_FALSE(stream.Open(zeroRate.data(), zeroRate.size()));
    EXPECT_FALSE(stream.GetError().empty());
    // The same stream is used again after a refusal, so the reason of the failed file must replace
    // the earlier one.
    EXPECT_FALSE(stream.OpenFile("no such folder/missing.ogv"));
    EXPECT_EQ(stream.GetError(), "the file cannot be opened");
}

// A file is read a chunk at a time into the demultiplexer, never held whole beside its packets,
// and one past the limit is refused before any of it is read (a sparse file takes no disk).
TEST(TheoraStream, FilesAreReadInChunksAndRefusedPastTheLimit)
{
    // A writable array, because mkdtemp replaces the six X's in place.
    char folder[] = "/tmp/vellmoor-video-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string clip = std::string(folder) + "/clip.ogv";
    const std::string huge = std::string(folder) + "/huge.ogv";
    const std::vector<uint8_t>& good = TwelveFrameClip();
    FILE* out = std::fopen(clip.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(good.data(), 1, good.size(), out), good.size());
    std::fclose(out);
    out = std::fopen(huge.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // One byte past the limit is the smallest size that must be refused.
    ASSERT_EQ(::ftruncate(fileno(out), static_cast<off_t>(TheoraStream::kMaxFileSize + 1)), 0);
    std::fclose(out);

    TheoraStream fromFile;
    TheoraStream fromMemory;
    ASSERT_TRUE(fromFile.OpenFile(clip)) << fromFile.GetError();
    ASSERT_TRUE(fromMemory.Open(good.data(), good.size()));
    EXPECT_EQ(fromFile.GetFrameCount(), 12u);
    ASSERT_TRUE(fromFile.DecodeFrame(11));
    ASSERT_TRUE(fromMemory.DecodeFrame(11));
    VideoPlane a[3];
    VideoPlane b[3];
    fromFile.GetPlanes(a);
    fromMemory.GetPlanes(b);
    // The count ends with the picture width of the last row, not its full pitch, so the comparison
    // does not read past the last row's picture.
    EXPECT_EQ(std::memcmp(a[0].data, b[0].data, a[0].pitch * (a[0].height - 1) + a[0].width), 0);

    TheoraStream tooLong;
    EXPECT_FALSE(tooLong.OpenFile(huge));
    EXPECT_EQ(tooLong.GetError(), "the file is larger than 512 MiB");
    // Both files go first, since rmdir only removes an empty folder.
    EXPECT_EQ(std::remove(clip.c_str()), 0);
    EXPECT_EQ(std::remove(huge.c_str()), 0);
    EXPECT_EQ(::rmdir(folder), 0);
}

// Gives each test a player on a 160 x 90 device whose back end records its calls, with time
// standing still until At moves it. The player holds on to the device, so it is deleted first, and
// the resource managers are released while the device still exists. The scripted reader is taken
// off last, so nothing before that point sees the clock change.
class VideoPlayerFixture : public ::testing::Test
{
protected:
    VideoPlayerFixture()
    {
        g_videoTestMicroseconds = 1000000;
        SetPerformanceCounterReader(ReadVideoTestCounter);
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        settings.width = 160;
        settings.height = 90;
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        player = new TheoraVideoPlayer(*device);
    }
    ~VideoPlayerFixture() override
    {
        delete player;
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
        SetPerformanceCounterReader(nullptr);
    }
    // Seconds count from the fixture's starting second, so At(0.45) sets 1450000. Adding a half
    // rounds to the nearest microsecond; cutting off could put a time such as 0.199 one
    // microsecond early.
    void At(double seconds)
    {
        g_videoTestMicroseconds = 1000000 + static_cast<int64_t>(seconds * 1000000.0 + 0.5);
    }
    int64_t Frame() const { return player->GetStream().GetFrameNumber(); }
    // Searching backwards from position 0 can only match at the start of a call. A prefix may
    // therefore be a bare name or go on into the arguments, as "CreateTargetTexture 96 40 7" does.
    size_t Count(const std::string& prefix) const
    {
        return static_cast<size_t>(std::count_if(backend->Calls().begin(), backend->Calls().end(), [&](const std::string& call) {
            return call.rfind(prefix, 0) == 0;
        }));
    }

    // Handed to the device on creation and not deleted by the fixture; kept to read what was
    // recorded.
    RecordingGlBackend* backend;
    RenderDevice* device;
    TheoraVideoPlayer* player;
};

TEST_F(VideoPlayerFixture, PacesOnTheClockDropsLateFramesAndStopsOnTheLastFrame)
{
    player->OpenMemory(TwelveFrameClip().data(), TwelveFrameClip().size());
    EXPECT_FALSE(player->IsPlaying());
    player->Advance();
    EXPECT_EQ(Frame(), -1) << "nothing runs before Play";

    player->Play();
    player->Advance();
    EXPECT_EQ(Frame(), 0) << "the first frame is due at once";
    struct Step
    {
        double seconds;
        int64_t frame;
        uint64_t dropped;
    };
    // 10 frames a second from the Play.
    const Step steps[] = {{0.05, 0, 0}, {0.1, 1, 0}, {0.199, 1, 0}, {0.45, 4, 2}, {0.5, 5, 2}, {0.5, 5, 2}};
    // At 0.45 s frame 4 is due since 0.4; coming from frame 1 the player passes over 2 and 3,
    // hence two dropped. The second call at 0.5 s must change nothing, as frame 6 is due only at
    // 0.6.
    for (const Step& step : steps)
    {
        At(step.seconds);
        player->Advance();
        EXPECT_EQ(Frame(), step.frame) << step.seconds << " s";
        EXPECT_EQ(player->GetDroppedFrames(), step.dropped) << step.seconds << " s";
        EXPECT_TRUE(player->IsPlaying());
    }

    // Stop only holds the decoding; Play resumes with the next frame due at once.
    player->Stop();
    // The 2.5 seconds spent stopped must not count: on the old clock frame 6 would be long
    // overdue, and the frames after it would be dropped.
    At(3.0);
    player->Advance();
    EXPECT_EQ(Frame(), 5);
    player->Play();
    player->Advance();
    EXPECT_EQ(Frame(), 6);
    EXPECT_EQ(player->GetDroppedFrames(), 2u);

    // Far beyond the end the player goes to the last frame and turns itself off in the same call.
    At(30.0);
    player->Advance();
    EXPECT_EQ(Frame(), 11);
    EXPECT_FALSE(player->IsPlaying());
    // Emptied so that the counts below cover only what happens after the end.
    backend->Calls().clear();
    player->Advance();
    EXPECT_EQ(Frame(), 11);
    // An ended player uploads nothing more; the textures keep the last picture for Draw.
    EXPECT_EQ(Count("WriteTargetTexture"), 0u);
    player->Draw();
    EXPECT_EQ(Count("DrawIndexed"), 1u) << "the last frame stays drawn";
}

TEST_F(VideoPlayerFixture, SlowAndUnevenFramesShowTheDueFrameAndEndOnlyWhenTheLastFrameIsDue)
{
    // Three seconds at 10 frames a second, a key frame every fourth: late calls jump across key
    // frames and land between them.
    static const std::vector<uint8_t> clip = EncodeClip(ClipSettings(), 30, PaintTestFrame);
    TheoraStream reference;
    ASSERT_TRUE(reference.Open(clip.data(), clip.size()));
    std::vector<std::vector<uint8_t>> inOrder;
    while (reference.DecodeNextFrame())
    {
        inOrder.push_back(CopyPlanes(reference));
    }
    ASSERT_EQ(inOrder.size(), 30u);

    player->OpenMemory(clip.data(), clip.size());
    player->Play();
    // Shows frame 0 at time zero, so the clock of the loop below starts with the Play.
    player->Advance();
    // Frame times of a loaded machine, in microseconds: a fast frame, stalls, a stall over a second.
    const int64_t gaps[] = {16700, 250300, 903100, 33300, 1700900, 51100, 16700, 16700};
    int64_t elapsed = 0;
    for (size_t step = 0; player->IsPlaying(); ++step)
    {
        // Ends the test if the player never stops by itself.
        ASSERT_LT(step, 1000u);
        // The running times are 16700, 267000, 1170100, 1203400 and 2904300 us, so the frames due
        // are 0, 2, 11, 12 and 29, and the fifth step ends the clip.
        elapsed += gaps[step % std::size(gaps)];
        At(static_cast<double>(elapsed) / 1000000.0);
        player->Advance();
        // A frame lasts 100000 us; the limit of 29 holds a late call on the last of the 30 frames.
        const int64_t due = std::min<int64_t>(elapsed / 100000, 29);
        ASSERT_EQ(Frame(), due) << elapsed << " us";
        // The frame number alone would not show a picture decoded from the wrong starting point.
        EXPECT_EQ(CopyPlanes(player->GetStream()), inOrder[static_cast<size_t>(due)]) << elapsed << " us";
        // The last frame is due at 2.9 s, and playing must end with it, neither earlier nor a
        // frame time later.
        EXPECT_EQ(player->IsPlaying(), elapsed < 2900000) << elapsed << " us";
    }
}

TEST_F(VideoPlayerFixture, GotoFrameCountsFromTheOriginInTheDirectionAndStaysInTheClip)
{
    player->OpenMemory(TwelveFrameClip().data(), TwelveFrameClip().size());
    struct Case
    {
        int32_t offset, direction, origin;
        int64_t frame;
    };
    // Each case starts where the one before left off.
    const Case cases[] = {
        {5, 0, 0, 5}, {2, 0, 1, 7}, {3, 1, 1, 4}, {1, 1, 2, 10}, {0, 0, 2, 11}, {4, 7, 1, 0},
        {40, 0, 0, 11}, {40, 1, 1, 0}, {2, 1, 0, 0},
    };
    // Traced: 0 + 5 = 5, 5 + 2 = 7, 7 - 3 = 4, 11 - 1 = 10, 11 + 0 = 11, then the unknown
    // direction 7 gives 0. The last three leave the clip and are held at its ends: 40 at 11, 11 -
    // 40 at 0, 0 - 2 at 0.
    for (const Case& c : cases)
    {
        backend->Calls().clear();
        player->GotoFrame(c.offset, c.direction, c.origin);
        EXPECT_EQ(Frame(), c.frame) << c.offset << " " << c.direction << " " << c.origin;
        // One write for each plane, even in the last case, which goes from frame 0 to frame 0.
        EXPECT_EQ(Count("WriteTargetTexture"), 3u) << "the frame reached is shown";
    }
    // From a goto the clock runs on from that frame.
    player->GotoFrame(3, 0, 0);
    // The clock has not moved in this test: frame 4 comes because Play makes the frame after the
    // current one due at once.
    player->Play();
    player->Advance();
    EXPECT_EQ(Frame(), 4);
}

TEST_F(VideoPlayerFixture, AMissingOrDamagedFileLeavesAPlayerThatNeverPlaysOrDraws)
{
    // Enough for the first page but not for all three headers, so opening fails after the track
    // has been found.
    const std::vector<uint8_t> damaged(TwelveFrameClip().begin(), TwelveFrameClip().begin() + 100);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (attempt == 0)
        {
            player->Open("no such folder/missing.ogv");
        }
        else
        {
            player->OpenMemory(damaged.data(), damaged.size());
        }
        // Opening may touch the device; from here on no call at all may reach it, not even the
        // clear of a Draw.
        backend->Calls().clear();
        player->Play();
        player->Advance();
        player->GotoFrame(3, 0, 0);
        player->Draw();
        EXPECT_FALSE(player->IsPlaying());
        // The message is only evaluated when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(backend->Calls().empty()) << backend->Calls().front();
    }
}

TEST_F(VideoPlayerFixture, DrawsTheFittedQuadWithTheStatedStatesAndThreePlanes)
{
    player->OpenMemory(TwelveFrameClip().data(), TwelveFrameClip().size());
    // Before the first picture the planes hold nothing: the screen is only cleared to black.
    player->Draw();
    EXPECT_EQ(Count("DrawIndexed"), 0u);
    player->Play();
    player->Advance();
    player->Draw();
    // The expected words are written out here instead of taken from the player's constants, so a
    // change to those shows up.
    EXPECT_EQ(device->GetRenderStateWord(), 136u);
    for (uint32_t sampler = 0; sampler < 3; ++sampler)
    {
        EXPECT_EQ(device->GetSamplerShadow(sampler).word, 0xA495u);
        // An assertion that ends the test, because the lines below use these textures.
        ASSERT_NE(device->GetSamplerShadow(sampler).texture, nullptr);
    }
    EXPECT_EQ(device->GetSamplerShadow(0).texture->GetWidth(), 64u);
    // Samplers 1 and 2 hold the colour planes, half the picture's size each way.
    EXPECT_EQ(device->GetSamplerShadow(1).texture->GetWidth(), 32u);
    EXPECT_EQ(device->GetSamplerShadow(2).texture->GetHeight(), 24u);
    EXPECT_EQ(device->GetSamplerShadow(1).texture->GetFormat(), uint32_t(kTargetFormatAlpha8));
    // 160 x 90 with 64 x 48: s = 90 / 48, so sx = 120 / 160 and sy = 1.
    const std::array<float, 4> adjust = backend->vertexConstants[0];
    EXPECT_FLOAT_EQ(adjust[0], 0.0f);
    EXPECT_FLOAT_EQ(adjust[1], 0.0f);
    EXPECT_FLOAT_EQ(adjust[2], 0.75f);
    EXPECT_FLOAT_EQ(adjust[3], 1.0f);
    EXPECT_EQ(backend->pixelConstants[0], (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    // Nothing was cleared in this test, so this also confirms that the early Draw added none.
    EXPECT_EQ(Count("DrawIndexed"), 1u);
}

// A reset takes the textures away but not the decoder's place, while opening another file replaces
// both.
TEST_F(VideoPlayerFixture, ADeviceResetRemakesThePlanesWithTheCurrentFrameAndASecondOpenReplacesThem)
{
    player->OpenMemory(TwelveFrameClip().data(), TwelveFrameClip().size());
    player->Play();
    player->Advance();
    backend->Calls().clear();
    // No Advance follows before the counts, so the three writes are the current frame put back by
    // the reset itself.
    device->Reset();
    EXPECT_EQ(Count("DestroyTexture"), 3u);
    EXPECT_EQ(Count("CreateTargetTexture"), 3u);
    EXPECT_EQ(Count("WriteTargetTexture"), 3u);
    EXPECT_TRUE(player->IsPlaying());
    // Frame 1 arrives at its usual time: the reset has not moved the start of the clock.
    At(0.1);
    player->Advance();
    EXPECT_EQ(Frame(), 1);

    backend->Calls().clear();
    ClipSettings wide;
    wide.width = 96;
    // Not a multiple of the 16 pixels in which Theora codes a picture, so the textures must take
    // the picture's 40 rows and not the coded 48.
    wide.height = 40;
    const std::vector<uint8_t> second = EncodeClip(wide, 2, PaintTestFrame);
    player->OpenMemory(second.data(), second.size());
    // The planes of the first clip must go when the second is opened, without a Close from the
    // caller.
    EXPECT_EQ(Count("DestroyTexture"), 3u);
    EXPECT_EQ(Count("CreateTargetTexture 96 40 7"), 1u);
    EXPECT_EQ(Count("CreateTargetTexture 48 20 7"), 2u);
    EXPECT_FALSE(player->IsPlaying()) << "a new file waits for Play";
    player->Close();
    EXPECT_FALSE(player->GetStream().IsOpen());
}
} // namespace
