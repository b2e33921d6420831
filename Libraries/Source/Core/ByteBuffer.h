#pragma once

// Growable byte array that property blobs and packets are written to. An append that does not fit
// reallocates to exactly the size needed; there is no geometric growth.

#include <cstddef>
#include <cstdint>

class String;

class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other);
    ByteBuffer& operator=(ByteBuffer&& other);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void AppendByte(uint8_t value);
    void AppendU16(uint16_t value);
    // Little-endian.
    void AppendU32(uint32_t value);
    // Low word first.
    void AppendUInt64(uint64_t value);
    void AppendFloat(float value);
    void AppendDouble(double value);
    // u32 (length + 1), then the text and its zero byte.
    void AppendString(const String& text);
    void AppendBytes(const void* bytes, size_t count);

    // Nothing when the capacity is already at least n; otherwise moves the contents into a block of
    // exactly n bytes. The new bytes are not cleared; the caller sets the size with SetSize.
    void Reserve(size_t n);
    // n must not exceed the capacity; larger values are held to it.
    void SetSize(size_t n);

    const uint8_t* GetData() const { return m_begin; }
    uint8_t* GetData() { return m_begin; }
    size_t GetSize() const { return static_cast<size_t>(m_end - m_begin); }
    size_t GetCapacity() const { return static_cast<size_t>(m_capacityEnd - m_begin); }

private:
    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_capacityEnd = nullptr;
};
