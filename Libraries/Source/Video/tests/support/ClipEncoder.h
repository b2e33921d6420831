// Short Ogg Theora clips made from synthetic frames, for the tests and the benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct ClipSettings
{
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t framesPerSecondNumerator = 10;
    uint32_t framesPerSecondDenominator = 1;
    // A key frame at least every this many frames.
    uint32_t keyFrameInterval = 4;
    // Rewrites the identification header's bytes before they are written (damaged-file tests).
    std::function<void(std::vector<uint8_t>&)> patchIdentification;
    // A Vorbis sound track of these interleaved frames; none when empty.
    std::vector<int16_t> sound;
    uint32_t soundRate = 44100;
    uint32_t soundChannels = 1;
    // Rewrites the sound's identification header, as patchIdentification does the video's.
    std::function<void(std::vector<uint8_t>&)> patchSoundIdentification;
};

// A sine of the frequency at the amplitude (0 to 1) on every channel.
std::vector<int16_t> MakeTone(uint32_t frames, uint32_t rate, uint32_t channels, float frequency, float amplitude);

// The picture's planes at their full sizes: Y width x height, Cr and Cb half that, rounded up.
struct ClipFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> cr;
    std::vector<uint8_t> cb;

    uint32_t ChromaWidth() const { return (width + 1) / 2; }
    uint32_t ChromaHeight() const { return (height + 1) / 2; }
};

using ClipPainter = std::function<void(uint32_t frame, ClipFrame& picture)>;

// The Ogg file's bytes; empty when the encoder refused the settings.
std::vector<uint8_t> EncodeClip(const ClipSettings& settings, uint32_t frameCount, const ClipPainter& paint);

// The tests' usual picture: a grey ramp left to right, four chroma quadrants, and a bright bar that
// moves one twelfth of the width a frame, so the first twelve frames differ.
void PaintTestFrame(uint32_t frame, ClipFrame& picture);
