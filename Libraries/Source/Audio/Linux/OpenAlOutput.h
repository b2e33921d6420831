#pragma once
// Audio output on OpenAL Soft.
// Provides: one source per voice, gains, pause, 3-D placement with inverse distance clamped
//   (reference = minimum distance, rolloff 1), head- or world-relative sources, a 48 kHz mix.
// Does not: hardware voice counts, driver selection (the default device is used). A wave is handed
//   over whole; only a stream voice queues buffers, one source of its own each.
// Needs: libopenal. Tests use the ALC_SOFT_loopback device, whose mix is rendered into memory.

#include "Audio/Linux/AudioOutput.h"

#include <memory>

// A loopback device: nothing reaches a sound card; RenderLoopback pulls the mix.
class LoopbackOutput : public AudioOutput
{
public:
    // Interleaved stereo 32-bit float frames of the current mix.
    virtual void Render(float* frames, uint32_t count) = 0;
};

// Null when the OpenAL library has no loopback extension.
std::unique_ptr<LoopbackOutput> CreateLoopbackOutput();
