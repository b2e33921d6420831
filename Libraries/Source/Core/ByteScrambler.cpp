#include "Core/ByteScrambler.h"

namespace
{
// Running state step: t = state × M + K (mod 2^32); key byte = (t >> Q) & 0xFF; then
// state = t xor (plain byte << P), so each key byte depends on every byte handled before it.
constexpr uint32_t kMultiplier = 1664525u;
constexpr uint32_t kIncrement = 1013904223u;
constexpr uint32_t kKeyShift = 21;
constexpr uint32_t kAbsorbShift = 11;

uint32_t Step(uint32_t state)
{
    return state * kMultiplier + kIncrement;
}

uint8_t KeyByte(uint32_t t)
{
    return static_cast<uint8_t>(t >> kKeyShift);
}

} // namespace

ByteScrambler::ByteScrambler(uint32_t seedA, uint32_t seedB) : m_seedA(seedA & 0xFFFFu), m_seedB(seedB) {}

ByteScrambler ByteScrambler::FromKey(uint64_t key)
{
    return ByteScrambler(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
}

DataBlock ByteScrambler::Scramble(const void* data, uint32_t size)
{
    DataBlock block(data, size);
    // Backward from seed A, then forward from seed B over the result.
    RunPass(block.GetData(), size, m_seedA, Direction::Backward, Mode::Scramble);
    RunPass(block.GetData(), size, m_seedB, Direction::Forward, Mode::Scramble);
    return block;
}

DataBlock ByteScrambler::Descramble(const void* data, uint32_t size)
{
    DataBlock block(data, size);
    RunPass(block.GetData(), size, m_seedB, Direction::Forward, Mode::Descramble);
    RunPass(block.GetData(), size, m_seedA, Direction::Backward, Mode::Descramble);
    return block;
}

DataBlock ByteScrambler::Scramble(const DataBlock& block)
{
    return Scramble(block.GetData(), block.GetSize());
}

DataBlock ByteScrambler::Descramble(const DataBlock& block)
{
    return Descramble(block.GetData(), block.GetSize());
}

void ByteScrambler::RunPass(uint8_t* bytes, uint32_t size, uint32_t seed, Direction direction, Mode mode)
{
    m_state = seed;
    for (uint32_t k = 0; k < size; ++k)
    {
        uint8_t& byte = bytes[direction == Direction::Backward ? size - 1 - k : k];
        const uint32_t t = Step(m_state);
        const uint8_t before = byte;
        byte = static_cast<uint8_t>(before ^ KeyByte(t));
        // The state absorbs the plain byte of the pass: the input when scrambling, the output when not.
        const uint8_t plain = mode == Mode::Scramble ? before : byte;
        m_state = t ^ (static_cast<uint32_t>(plain) << kAbsorbShift);
    }
}
