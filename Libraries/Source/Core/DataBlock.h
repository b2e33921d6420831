#pragma once

#include <cstdint>

// An owned byte block on the heap, handed between the datagram stack, saved-data storage,
// the CRC-32 trailer and the byte scrambler. An empty block holds no data (null pointer).
class DataBlock
{
public:
    DataBlock() = default;
    // A copy of size bytes of data.
    DataBlock(const void* data, uint32_t size);
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    DataBlock(DataBlock&& other) noexcept;
    DataBlock& operator=(DataBlock&& other) noexcept;
    ~DataBlock();

    // size bytes, contents zero.
    static DataBlock Allocate(uint32_t size);

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    void Free();

private:
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};
