/*
 * Decodes little-endian values from a byte range it does not own. The fixed-size reads go through
 * ReadBytes to Take, which checks the length and moves the cursor for them; wider types are
 * assembled from narrower reads, so the zeros of a short read carry up to the caller's value.
 * ReadString and ReadCount also test a length that came from the data before anything relies on
 * it.
 */
#include "Core/ByteReader.h"

#include <cstring>

#include "Core/String.h"

const uint8_t* ByteReader::Take(size_t count)
{
    if (!CanRead(count))
    {
        m_failed = true;
        return nullptr;
    }
    const uint8_t* at = m_data + m_cursor;
    m_cursor += count;
    return at;
}

bool ByteReader::ReadBytes(void* bytes, size_t count)
{
    const uint8_t* at = Take(count);
    if (at == nullptr)
    {
        if (count > 0)
            std::memset(bytes, 0, count);
        return false;
    }
    if (count > 0)
        std::memcpy(bytes, at, count);
    return true;
}

bool ByteReader::Skip(size_t count)
{
    return Take(count) != nullptr;
}

bool ByteReader::ReadByte(uint8_t& value)
{
    return ReadBytes(&value, 1);
}

bool ByteReader::ReadU16(uint16_t& value)
{
    uint8_t b[2];
    const bool ok = ReadBytes(b, sizeof b);
    // Built by shifts, so the host's byte order does not matter: bytes 34 12 (hex) give 0x1234.
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return ok;
}

bool ByteReader::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    const bool ok = ReadBytes(b, sizeof b);
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
            static_cast<uint32_t>(b[3]) << 24;
    return ok;
}

bool ByteReader::ReadI32(int32_t& value)
{
    uint32_t bits;
    const bool ok = ReadU32(bits);
    value = static_cast<int32_t>(bits);
    return ok;
}

bool ByteReader::ReadUInt64(uint64_t& value)
{
    uint32_t low;
    uint32_t high;
    const bool ok = ReadU32(low) && ReadU32(high);
    // A failed low word skips the second read and leaves high unset, so ok must be tested before
    // the halves are joined.
    value = ok ? (static_cast<uint64_t>(high) << 32 | low) : 0;
    return ok;
}

bool ByteReader::ReadFloat(float& value)
{
    uint32_t bits;
    const bool ok = ReadU32(bits);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
}

bool ByteReader::ReadDouble(double& value)
{
    uint64_t bits;
    const bool ok = ReadUInt64(bits);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
}

bool ByteReader::ReadString(String& text)
{
    uint32_t n;
    if (!ReadU32(n))
        return false;
    // The length word is already consumed, so n is measured from the first text byte. With n = 0
    // memchr finds nothing and the read fails: even an empty text is stored with n = 1.
    if (!CanRead(n) || std::memchr(m_data + m_cursor, 0, n) == nullptr)
    {
        m_failed = true;
        return false;
    }
    text = String(reinterpret_cast<const char*>(m_data + m_cursor));
    m_cursor += n;
    return true;
}

bool ByteReader::ReadCount(uint32_t& count, uint32_t maxCount, size_t minimumElementSize)
{
    if (!ReadU32(count))
        return false;
    const size_t perElement = minimumElementSize == 0 ? 1 : minimumElementSize;
    // Dividing avoids the overflow that count times perElement could cause. With 100 bytes left
    // and 8 per element, 12 passes and 13 fails.
    if (count > maxCount || count > Remaining() / perElement)
    {
        m_failed = true;
        count = 0;
        return false;
    }
    return true;
}

bool ByteReader::SetCursor(size_t cursor)
{
    // A cursor equal to the size is allowed and means the end of the data. A refused move does not
    // mark the reader failed.
    if (cursor > m_size)
        return false;
    m_cursor = cursor;
    return true;
}
