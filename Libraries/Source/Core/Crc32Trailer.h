#pragma once

#include "Core/DataBlock.h"

#include <cstdint>

// The standard CRC-32 (reflected polynomial 0xEDB88320, all-ones start, final complement) and the
// trailer form every stored file and datagram carries: payload, then its CRC-32 least significant
// byte first.
uint32_t Crc32(const void* data, uint32_t length);

// A new block: a copy of the payload followed by the 4 trailer bytes.
DataBlock AppendCrc32(const DataBlock& payload);
DataBlock AppendCrc32(const void* data, uint32_t size);

// When the block ends in the right trailer, replaces it by its payload and returns true;
// otherwise returns false and leaves the block as it was.
bool VerifyCrc32(DataBlock& block);
