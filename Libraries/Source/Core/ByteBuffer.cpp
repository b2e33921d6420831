/*
 * Builds a byte block in little-endian order, whatever the order of the host. The typed appends
 * all end in AppendBytes, which makes room before it copies. Three pointers mark the start, the
 * end of the data and the end of the capacity.
 */
#include "Core/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "Core/String.h"

ByteBuffer::~ByteBuffer()
{
    std::free(m_begin);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other)
    : m_begin(other.m_begin), m_end(other.m_end), m_capacityEnd(other.m_capacityEnd)
{
    // Nulled so that the other buffer's destructor frees nothing.
    other.m_begin = other.m_end = other.m_capacityEnd = nullptr;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other)
{
    // A self-move would otherwise free the block it is about to keep.
    if (this != &other)
    {
        std::free(m_begin);
        m_begin = other.m_begin;
        m_end = other.m_end;
        m_capacityEnd = other.m_capacityEnd;
        other.m_begin = other.m_end = other.m_capacityEnd = nullptr;
    }
    return *this;
}

void ByteBuffer::AppendBytes(const void* bytes, size_t count)
{
    if (count == 0)
        return;
    const size_t size = GetSize();
    if (count > GetCapacity() - size)
    {
        Reserve(size + count);
        // Reserve reports nothing, so the capacity shows whether it worked; if not, the append is
        // dropped and the contents stay as they were.
        if (GetCapacity() < size + count)
            return;
    }
    std::memcpy(m_end, bytes, count);
    m_end += count;
}

void ByteBuffer::AppendByte(uint8_t value)
{
    AppendBytes(&value, 1);
}

void ByteBuffer::AppendU16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    AppendBytes(bytes, sizeof bytes);
}

void ByteBuffer::AppendU32(uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    AppendBytes(bytes, sizeof bytes);
}

void ByteBuffer::AppendUInt64(uint64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    AppendBytes(bytes, sizeof bytes);
}

void ByteBuffer::AppendFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendU32(bits);
}

void ByteBuffer::AppendDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendUInt64(bits);
}

void ByteBuffer::AppendString(const String& text)
{
    // The count includes the closing zero: "abc" is written as 4 and then four bytes, 8 in all.
    const size_t withZero = text.Length() + 1;
    AppendU32(static_cast<uint32_t>(withZero));
    AppendBytes(text.Text(), withZero);
}

void ByteBuffer::Reserve(size_t n)
{
    if (GetCapacity() >= n)
        return;
    // The old block is freed only after the copy, so a failed allocation loses nothing.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(n));
    if (block == nullptr)
        return;
    const size_t size = GetSize();
    if (size > 0)
        std::memcpy(block, m_begin, size);
    std::free(m_begin);
    m_begin = block;
    m_end = block + size;
    m_capacityEnd = block + n;
}

void ByteBuffer::SetSize(size_t n)
{
    // Never allocates: with a capacity of 16, a size of 20 becomes 16. Bytes gained by growing are
    // not cleared.
    m_end = m_begin + (n < GetCapacity() ? n : GetCapacity());
}
