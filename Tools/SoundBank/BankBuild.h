#pragma once
// Builds a wave bank from WAVE files: each becomes one Ogg Vorbis sub-sound, in the order given.
// The same inputs always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

struct BankBuildOptions
{
    // A bank of 3-D waves: every input must be mono.
    bool threeD = false;
    float quality = 0.4f;
};

// The bank's bytes, or false with a message naming the input at fault.
bool BuildWaveBank(const std::vector<std::string>& inputs, const BankBuildOptions& options,
                   std::vector<uint8_t>& bank, std::string& error);
