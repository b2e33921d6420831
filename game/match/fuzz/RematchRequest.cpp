// A rematch request as any member could send it: the first 8 bytes stand for the sender's checked
// id, the rest is the payload. Only a payload of exactly the sender's id is taken.
#include "match/RematchRequest.h"

#include "Core/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
    {
        return 0;
    }
    uint64_t sender = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        sender |= static_cast<uint64_t>(data[i]) << (8 * i);
    }
    ByteReader payload(data + 8, size - 8);
    const bool taken = ReadRematchRequest(sender, payload);
    const bool same = size == 16 && std::memcmp(data, data + 8, 8) == 0;
    if (taken != same)
    {
        std::abort();
    }
    return 0;
}
