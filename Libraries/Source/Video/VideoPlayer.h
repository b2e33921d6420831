// Full-screen videos: the player interface the game drives, and the fit of a video to the screen.
// Files are Ogg Theora ("name.ogv"); the player decodes on the wall clock, not the game's frame time.
#pragma once

#include <cstdint>

class RenderDevice;

// The video's picture at the largest size that keeps its proportions, centred: sx and sy scale the
// full-screen quad.
struct VideoFit
{
    float scale = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
};
VideoFit ComputeVideoFit(uint32_t targetWidth, uint32_t targetHeight, uint32_t videoWidth, uint32_t videoHeight);

// The YCbCr to RGB conversion of the draw's pixel shader (studio range, the 16/128 offsets folded
// in), for references; each result is clamped to 0..1 as the back buffer stores it.
void ConvertVideoColour(uint8_t y, uint8_t cr, uint8_t cb, float (&rgb)[3]);

class VideoPlayer
{
public:
    virtual ~VideoPlayer() = default;
    // Closes an open file first. A missing or unreadable file leaves the player closed, so it never
    // reports playing.
    virtual void Open(const char* path) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    // Turns false by itself once the last frame is decoded.
    virtual bool IsPlaying() const = 0;
    // Only holds Advance; the file stays open and the current frame drawable.
    virtual void Stop() = 0;
    // origin 0 frame 0, 1 the current frame, 2 the last; direction 0 adds the offset, 1 takes it away,
    // any other goes to frame 0. Nothing without a file.
    virtual void GotoFrame(int32_t offset, int32_t direction, int32_t origin) = 0;
    // Clears the bound target to black and draws the current frame over it. Nothing without a file.
    virtual void Draw() = 0;
    // Decodes the next frame when it is due, dropping late ones until caught up.
    virtual void Advance() = 0;
};

// A player without a file to play: it never plays and draws nothing (no device, headless runs).
class NullVideoPlayer final : public VideoPlayer
{
public:
    void Open(const char*) override {}
    void Close() override {}
    void Play() override {}
    bool IsPlaying() const override { return false; }
    void Stop() override {}
    void GotoFrame(int32_t, int32_t, int32_t) override {}
    void Draw() override {}
    void Advance() override {}
};

// Theora decoding through the render device; owned by the caller.
VideoPlayer* CreateVideoPlayer(RenderDevice& device);
