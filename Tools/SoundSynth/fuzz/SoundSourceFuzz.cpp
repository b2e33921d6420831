// Sound sources and the loudness table are the generator's outside input.
#include "SoundSynth/SoundSource.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SoundSource source;
    LoudnessTable table;
    std::string error;
    ParseSoundSource(text, source, error);
    ParseLoudnessTable(text, table, error);
    return 0;
}
