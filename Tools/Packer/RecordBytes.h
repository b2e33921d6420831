// Little-endian appends for the records the packer writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Appends values lowest byte first by shifting, so host byte order does not matter: 0x01020304
// becomes 04 03 02 01. PutFloat passes the float's bits through PutU32 unchanged.
inline void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

inline void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

inline void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}
