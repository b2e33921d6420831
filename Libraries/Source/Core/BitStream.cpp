/*
 * Packs and unpacks values of up to 32 bits at any bit position, lowest bit first. Writer and
 * reader split a value alike: bits that fill up a partly used byte, then whole bytes, then the
 * rest in the low bits of the last byte. The writer enlarges its buffer as the length grows, while
 * the reader works on its own copy.
 */
#include "Core/BitStream.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kMaximumWidth = 32;
}

BitStream::~BitStream()
{
    std::free(m_bytes);
}

BitWriter::BitWriter()
{
    m_bytes = static_cast<uint8_t*>(std::calloc(1, 1));
    m_capacity = 1;
}

void BitWriter::SetPosition(uint32_t position)
{
    // Held at the length, so no gap of unwritten bits can arise.
    m_position = position <= m_length ? position : m_length;
}

void BitWriter::Write(uint32_t value, uint32_t n)
{
    // The last test keeps position + n from wrapping around.
    if (n > kMaximumWidth || n == 0 || m_position > UINT32_MAX - n)
    {
        return;
    }
    const uint32_t end = m_position + n;
    // Overwriting earlier bits leaves the length as it is.
    if (end > m_length)
    {
        m_length = end;
    }
    const uint32_t needed = ByteSize();
    if (needed > m_capacity)
    {
        // Grown to the exact size; new bytes are cleared so that spare bits never carry old memory.
        m_bytes = static_cast<uint8_t*>(std::realloc(m_bytes, needed));
        std::memset(m_bytes + m_capacity, 0, needed - m_capacity);
        m_capacity = needed;
    }

    uint64_t bits = value;
    uint32_t left = n;
    uint32_t position = m_position;
    const uint32_t offset = position % 8;
    if (offset != 0)
    {
        // At position 5 with n = 6, count is 3 and the mask 0xE0; the other 3 bits go to the next
        // byte.
        const uint32_t count = left < 8 - offset ? left : 8 - offset;
        const uint32_t mask = ((1u << count) - 1u) << offset;
        uint8_t& byte = m_bytes[position / 8];
        byte = static_cast<uint8_t>((byte & ~mask) | ((static_cast<uint32_t>(bits) << offset) & mask));
        bits >>= count;
        left -= count;
        position += count;
    }
    while (left >= 8)
    {
        m_bytes[position / 8] = static_cast<uint8_t>(bits);
        bits >>= 8;
        left -= 8;
        position += 8;
    }
    if (left > 0)
    {
        const uint32_t mask = (1u << left) - 1u;
        uint8_t& byte = m_bytes[position / 8];
        byte = static_cast<uint8_t>((byte & ~mask) | (static_cast<uint32_t>(bits) & mask));
    }
    m_position = end;
}

BitReader::BitReader(const void* data, uint32_t lengthInBits)
{
    m_length = lengthInBits;
    const uint32_t size = ByteSize();
    // At least one byte, so an empty stream still has a buffer; its data pointer is not read.
    m_capacity = size > 0 ? size : 1;
    m_bytes = static_cast<uint8_t*>(std::calloc(m_capacity, 1));
    if (size > 0)
    {
        std::memcpy(m_bytes, data, size);
    }
}

uint32_t BitReader::Read(uint32_t n)
{
    // The position never passes the length, so the subtraction cannot wrap. A failed read does not
    // move the position.
    if (m_failed || n > kMaximumWidth || n > m_length - m_position)
    {
        m_failed = true;
        return 0;
    }
    uint64_t result = 0;
    uint32_t done = 0;
    uint32_t position = m_position;
    const uint32_t offset = position % 8;
    if (offset != 0 && n > 0)
    {
        const uint32_t count = n < 8 - offset ? n : 8 - offset;
        result = (m_bytes[position / 8] >> offset) & ((1u << count) - 1u);
        done = count;
        position += count;
    }
    while (n - done >= 8)
    {
        result |= static_cast<uint64_t>(m_bytes[position / 8]) << done;
        done += 8;
        position += 8;
    }
    if (n > done)
    {
        const uint32_t count = n - done;
        result |= static_cast<uint64_t>(m_bytes[position / 8] & ((1u << count) - 1u)) << done;
    }
    m_position += n;
    return static_cast<uint32_t>(result);
}
