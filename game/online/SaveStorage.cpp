#include "online/SaveStorage.h"

#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

DataBlock FrameStoredFile(const void* payload, uint32_t size)
{
    const DataBlock framed = AppendCrc32(payload, size);
    // A fresh scrambler per file: no state carries from one file to the next.
    return ByteScrambler::FromKey(kStoredFileKey).Scramble(framed);
}

bool UnframeStoredFile(const void* bytes, uint32_t size, DataBlock& payload)
{
    payload = ByteScrambler::FromKey(kStoredFileKey).Descramble(bytes, size);
    return VerifyCrc32(payload);
}
