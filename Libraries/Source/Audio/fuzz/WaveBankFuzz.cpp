// Wave banks come from files next to the game: the index and every sub-sound must be refused
// cleanly, never read out of bounds.
#include "Audio/Linux/VorbisCodec.h"
#include "Audio/WaveBankFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveBankIndex index;
    if (!index.Read(data, size))
    {
        return 0;
    }
    for (uint32_t i = 0; i < index.GetCount(); ++i)
    {
        const WaveBankEntry& entry = index.GetEntry(i);
        DecodeVorbis(data + entry.offset, entry.size);
    }
    return 0;
}
