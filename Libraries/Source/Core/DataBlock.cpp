/*
 * Manages one heap buffer with a single owner: construction copies or zero-fills, moves hand the
 * pointer over and empty the source, and Free returns the block to the empty state.
 */
#include "Core/DataBlock.h"

#include <cstdlib>
#include <cstring>

DataBlock::DataBlock(const void* data, uint32_t size)
{
    // Leaves the pointer null for an empty block and never touches data, which may then be null.
    if (size == 0)
    {
        return;
    }
    m_data = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(m_data, data, size);
    m_size = size;
}

DataBlock::DataBlock(DataBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
{
    other.m_data = nullptr;
    other.m_size = 0;
}

DataBlock& DataBlock::operator=(DataBlock&& other) noexcept
{
    // Without this test a self-move would free the very bytes it is about to keep.
    if (this != &other)
    {
        Free();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

DataBlock::~DataBlock()
{
    Free();
}

DataBlock DataBlock::Allocate(uint32_t size)
{
    DataBlock block;
    if (size != 0)
    {
        block.m_data = static_cast<uint8_t*>(std::calloc(size, 1));
        block.m_size = size;
    }
    return block;
}

void DataBlock::Free()
{
    std::free(m_data);
    // Clearing both fields makes a second Free, such as the destructor's, harmless.
    m_data = nullptr;
    m_size = 0;
}
