/*
 * Computes CRC-32 with a byte-indexed table and uses it to seal and check blocks. AppendCrc32
 * copies the payload and writes the checksum behind it; VerifyCrc32 recomputes the checksum over
 * all but the last four bytes and strips them on a match.
 */
#include "Core/Crc32Trailer.h"

#include <array>
#include <cstring>

namespace
{
constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr uint32_t kTrailerSize = 4;

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
        {
            c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

// Evaluated at compile time, so checksums work even during static initialisation.
constexpr std::array<uint32_t, 256> kTable = MakeTable();
} // namespace

uint32_t Crc32(const void* data, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i)
    {
        crc = kTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

DataBlock AppendCrc32(const void* data, uint32_t size)
{
    DataBlock block = DataBlock::Allocate(size + kTrailerSize);
    if (size != 0)
    {
        std::memcpy(block.GetData(), data, size);
    }
    const uint32_t crc = Crc32(data, size);
    for (uint32_t i = 0; i < kTrailerSize; ++i)
    {
        // Least significant byte first: 0xCBF43926 is stored as 26 39 F4 CB.
        block.GetData()[size + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return block;
}

DataBlock AppendCrc32(const DataBlock& payload)
{
    return AppendCrc32(payload.GetData(), payload.GetSize());
}

bool VerifyCrc32(DataBlock& block)
{
    // Keeps the subtraction below from wrapping. A block of exactly four bytes has an empty
    // payload, whose CRC is 0, so four zero bytes verify.
    if (block.GetSize() < kTrailerSize)
    {
        return false;
    }
    const uint32_t payloadSize = block.GetSize() - kTrailerSize;
    const uint32_t crc = Crc32(block.GetData(), payloadSize);
    const uint8_t* trailer = block.GetData() + payloadSize;
    for (uint32_t i = 0; i < kTrailerSize; ++i)
    {
        if (trailer[i] != static_cast<uint8_t>(crc >> (8 * i)))
        {
            return false;
        }
    }
    // The shorter copy is complete before the move assignment frees the old bytes it was read
    // from.
    block = DataBlock(block.GetData(), payloadSize);
    return true;
}
