// Whole package files: header, sections, directories and records.
#include "Core/fuzz/PackageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackageFuzz::LoadBytes(nullptr, 0, data, size);
    return 0;
}
