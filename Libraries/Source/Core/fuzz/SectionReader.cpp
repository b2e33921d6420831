// Section headers, directories and records behind a valid file header announcing one section.
#include "Core/fuzz/PackageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t header[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    PackageFuzz::LoadBytes(header, sizeof(header), data, size);
    return 0;
}
