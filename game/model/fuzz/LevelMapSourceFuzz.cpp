// Map sources are edited by hand; the reader must turn any text into a map or a message.
#include <cstddef>
#include <cstdint>

#include "model/LevelMapSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LevelMapSource source;
    String error;
    source.Parse(reinterpret_cast<const char*>(data), size, error);
    return 0;
}
