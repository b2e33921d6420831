// Outside bytes (datagrams, stored files) through the receive path: descramble, verify and strip
// the CRC-32 trailer, then decode bit fields of widths chosen by the input itself.
#include "Core/BitStream.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
    {
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);

    for (uint64_t key : {kStoredFileKey, kNetworkKey})
    {
        ByteScrambler scrambler = ByteScrambler::FromKey(key);
        DataBlock block = scrambler.Descramble(data, length);
        if (block.GetSize() != length)
        {
            std::abort();
        }
        const bool verified = VerifyCrc32(block);
        if (verified && block.GetSize() != length - 4)
        {
            std::abort();
        }
    }

    // The raw bytes as a verified payload too, so the bit reader sees fuzzer-shaped contents.
    DataBlock framed = AppendCrc32(data, length);
    if (!VerifyCrc32(framed) || framed.GetSize() != length)
    {
        std::abort();
    }

    if (size == 0)
    {
        return 0;
    }
    // The first byte trims the stream length, so the reader also ends inside a byte.
    const uint32_t bits = length * 8 - data[0] % 8;
    BitReader reader(data, bits);
    uint32_t consumed = 0;
    for (size_t i = 0; i < size && !reader.HasFailed(); ++i)
    {
        const uint32_t width = data[i] % 34;
        const uint32_t value = reader.Read(width);
        if (!reader.HasFailed())
        {
            consumed += width;
            if (width < 32 && (value >> width) != 0)
            {
                std::abort();
            }
        }
        else if (value != 0)
        {
            std::abort();
        }
    }
    if (reader.GetPosition() != consumed || consumed > bits)
    {
        std::abort();
    }
    return 0;
}
