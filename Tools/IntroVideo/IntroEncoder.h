#pragma once
// Writes an Ogg file of one Theora video track (4:2:0, BT.601 studio range, the colours the game's
// video player turns back into RGB) and, when there is sound, one Vorbis track, their pages
// interleaved by time. The same pictures and samples always give the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IntroEncoderSettings
{
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t framesPerSecond = 30;
    // Theora's quality scale, 0-63.
    int32_t quality = 48;
    // A key frame at least this often, so that a jump to a frame decodes little (at most 64).
    uint32_t keyFrameInterval = 60;
    // Vorbis's quality scale, -0.1 to 1.
    float soundQuality = 0.4f;
};

// Interleaved 16-bit samples.
struct IntroSound
{
    uint32_t sampleRate = 48000;
    uint32_t channels = 2;
    std::vector<int16_t> samples;
};

// Fills a picture of width x height RGBA pixels, row 0 at the top; false stops the encoding.
using IntroFramePainter = std::function<bool(uint32_t frame, std::vector<uint8_t>& rgba)>;

// One pixel in the studio range: Y 16-235, Cb and Cr 16-240 around 128.
struct StudioColour
{
    uint8_t y = 16;
    uint8_t cb = 128;
    uint8_t cr = 128;
};
StudioColour RgbToStudioYCbCr(uint8_t r, uint8_t g, uint8_t b);

// The file's bytes in out; false with a reason when the settings or the sound are refused, the
// encoder fails or the painter stops. A sound of no samples leaves the file without a sound track.
bool EncodeIntro(const IntroEncoderSettings& settings, uint32_t frameCount, const IntroFramePainter& paint,
                 const IntroSound& sound, std::vector<uint8_t>& out, std::string& error);
