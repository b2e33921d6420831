// WAVE files are the bank builder's outside input.
#include "SoundBank/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioPcm pcm;
    std::string error;
    ReadWaveFile(data, size, pcm, error);
    return 0;
}
