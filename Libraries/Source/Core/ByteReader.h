#pragma once

// Read cursor over a byte range with little-endian values, made for data from outside (packets,
// save files, packages). Every read checks the remaining length first; a read that does not fit
// takes nothing, leaves its output zeroed and marks the reader failed, and every later read then
// fails too, so a caller may read a whole record and test HasFailed once at the end.

#include <cstddef>
#include <cstdint>

class String;

class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool ReadByte(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    // Low word first.
    bool ReadUInt64(uint64_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);
    bool ReadBytes(void* bytes, size_t count);
    bool Skip(size_t count);

    // The stored String form: u32 n, then n bytes holding the text and a zero byte. The text ends at
    // the first zero byte and the cursor moves past all n bytes; a count running past the data, or
    // n bytes without a zero byte, fails.
    bool ReadString(String& text);

    // An element count that is about to size an allocation: fails unless count <= maxCount and the
    // remaining bytes could hold count elements of at least minimumElementSize bytes each.
    bool ReadCount(uint32_t& count, uint32_t maxCount, size_t minimumElementSize);

    // Marks the reader failed (for checks of content the caller makes itself).
    void Fail() { m_failed = true; }
    bool HasFailed() const { return m_failed; }
    bool CanRead(size_t count) const { return !m_failed && count <= Remaining(); }

    const uint8_t* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }
    size_t GetCursor() const { return m_cursor; }
    size_t Remaining() const { return m_size - m_cursor; }
    bool AtEnd() const { return m_cursor == m_size; }
    // Moves the cursor back or forth inside the range (a failed reader stays failed).
    bool SetCursor(size_t cursor);

private:
    const uint8_t* Take(size_t count);

    const uint8_t* m_data = nullptr;
    size_t m_cursor = 0;
    size_t m_size = 0;
    bool m_failed = false;
};
