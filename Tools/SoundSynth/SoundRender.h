#pragma once
// Renders a parsed source to 16-bit PCM at its category's loudness, and measures the result.

#include "SoundSynth/SoundSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct RenderedSound
{
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    bool loops = false;
    // Interleaved.
    std::vector<int16_t> samples;

    uint32_t GetFrames() const { return channels == 0 ? 0 : static_cast<uint32_t>(samples.size() / channels); }
};

// What a listener would check by ear, in numbers.
struct SoundMeasure
{
    double seconds = 0.0;
    // dB below full scale.
    double peak = -200.0;
    // The loudest 100 ms stretch, as RMS in dB below full scale.
    double loudness = -200.0;
    // Samples at either end of the 16-bit range.
    uint32_t clipped = 0;
    // Largest step between the last frame and the first (a loop's seam), and between neighbours
    // anywhere inside; a seam no larger than the inner steps cannot click.
    int32_t seamStep = 0;
    int32_t largestStep = 0;
};

// The ceiling every sound is kept under, so a codec's overshoot cannot clip.
constexpr double kPeakCeiling = -1.0;

// Renders the source and scales it to the level; false with a reason when the sound is silent.
bool RenderSound(const SoundSource& source, double level, RenderedSound& sound, std::string& error);
SoundMeasure MeasureSound(const RenderedSound& sound);

// A RIFF WAVE file of 16-bit PCM.
std::vector<uint8_t> WriteWave(const RenderedSound& sound);
