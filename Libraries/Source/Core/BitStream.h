#pragma once

#include <cstdint>

// Bit-packed message fields of up to 32 bits with no padding. Bit i of the stream is bit i mod 8
// (from the least significant) of byte i / 8; the spare bits of the last byte carry nothing.
class BitStream
{
public:
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    uint32_t ByteSize() const { return (m_length + 7) / 8; }
    const uint8_t* GetData() const { return m_bytes; }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetLength() const { return m_length; }

protected:
    BitStream() = default;
    ~BitStream();

    uint32_t m_position = 0;
    uint32_t m_length = 0;
    uint8_t* m_bytes = nullptr;
    uint32_t m_capacity = 0;
};

class BitWriter : public BitStream
{
public:
    BitWriter();

    // Writes the low n bits (n up to 32) of value at the position; only those bits change.
    // A width above 32 is a caller's error and writes nothing.
    void Write(uint32_t value, uint32_t n);
    // Moves the position (not the length) so that earlier bits can be overwritten in place.
    void SetPosition(uint32_t position);
};

// Reads a copy of a received stream. Every read is tested against the length: a read past the end
// sets the failure flag and yields 0, and every read after that yields 0 too, so a decoder may read
// a whole message and test the flag once.
class BitReader : public BitStream
{
public:
    BitReader(const void* data, uint32_t lengthInBits);

    // The next n bits, the first read becoming the least significant bit of the result.
    uint32_t Read(uint32_t n);
    bool HasFailed() const { return m_failed; }
    // Marks the reader failed (for checks of content the caller makes itself).
    void Fail() { m_failed = true; }
    uint32_t BitsLeft() const { return m_length - m_position; }

private:
    bool m_failed = false;
};
