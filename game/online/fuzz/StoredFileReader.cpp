// Stored files are the user's: any bytes must unframe or be refused without fault, and a payload
// framed again must unframe to itself.
#include "online/SaveStorage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    DataBlock payload;
    if (UnframeStoredFile(data, static_cast<uint32_t>(size), payload))
    {
        if (payload.GetSize() + 4 != size)
        {
            std::abort();
        }
    }
    const DataBlock framed = FrameStoredFile(data, static_cast<uint32_t>(size));
    DataBlock back;
    if (!UnframeStoredFile(framed.GetData(), framed.GetSize(), back) || back.GetSize() != size ||
        (size > 0 && std::memcmp(back.GetData(), data, size) != 0))
    {
        std::abort();
    }
    return 0;
}
