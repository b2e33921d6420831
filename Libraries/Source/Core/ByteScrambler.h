#pragma once

#include "Core/DataBlock.h"

#include <cstdint>

// The program's own keyed, reversible byte scrambler, applied after the CRC-32 trailer to stored
// files and datagrams. It hides data from casual reading; it is not protection against anyone who
// has the program. The constants and keys below are fixed: every copy of the program must use the
// same values, or stored files and peers no longer agree.
class ByteScrambler
{
public:
    // Only the low 16 bits of seedA are kept.
    ByteScrambler(uint32_t seedA, uint32_t seedB);
    // A 64-bit key: its lower half is seed A, its upper half seed B.
    static ByteScrambler FromKey(uint64_t key);

    // A new block of the same size; an empty input gives an empty block. Calls are independent.
    DataBlock Scramble(const DataBlock& block);
    DataBlock Scramble(const void* data, uint32_t size);
    DataBlock Descramble(const DataBlock& block);
    DataBlock Descramble(const void* data, uint32_t size);

private:
    enum class Direction
    {
        Forward,
        Backward
    };
    enum class Mode
    {
        Scramble,
        Descramble
    };
    void RunPass(uint8_t* bytes, uint32_t size, uint32_t seed, Direction direction, Mode mode);

    uint32_t m_seedA;
    uint32_t m_seedB;
    uint32_t m_state = 0;
};

// The key of every stored file (saved data, cloud files, ranking files).
constexpr uint64_t kStoredFileKey = 0x5E11A7C93B0D4F62ull;
// The key of the datagrams of every peer connection.
constexpr uint64_t kNetworkKey = 0x0C7B9A13E4D2586Full;
