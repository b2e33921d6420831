/*
 * Wraps malloc and free so that callers need not test for null, and copies memory only when the
 * count fits the destination. A request that cannot be met ends in OutOfMemory, which aborts the
 * process.
 */
#include "Core/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
[[noreturn]] void OutOfMemory(std::size_t bytes)
{
    std::fprintf(stderr, "Out of memory: an allocation of %zu bytes failed.\n", bytes);
    std::abort();
}
} // namespace

void* HeapAllocate(std::size_t bytes)
{
    // malloc(0) may answer null; a one-byte block keeps "never null" true.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
    {
        OutOfMemory(bytes);
    }
    return block;
}

void* HeapAllocateArray(std::size_t count, std::size_t elementSize)
{
    // Dividing tests the product without computing it: with a 64-bit size_t, 2^61 elements of 8
    // bytes would wrap to 0 and yield a one-byte block. The first test avoids dividing by zero.
    if (elementSize != 0 && count > SIZE_MAX / elementSize)
    {
        OutOfMemory(SIZE_MAX);
    }
    return HeapAllocate(count * elementSize);
}

void HeapFree(void* block)
{
    std::free(block);
}

void MemZero(void* buffer, std::size_t /*bufferSize*/, std::size_t count)
{
    if (count != 0)
    {
        std::memset(buffer, 0, count);
    }
}

int MemCopy(void* destination, std::size_t destinationSize, const void* source, std::size_t /*sourceSize*/,
            std::size_t count)
{
    if (count == 0)
    {
        return 0;
    }
    // Null pointers are accepted when count is 0, which returned above. Failure clears all
    // destinationSize bytes, not just count.
    if (destination == nullptr || source == nullptr || count > destinationSize)
    {
        if (destination != nullptr)
        {
            std::memset(destination, 0, destinationSize);
        }
        return 1;
    }
    // memcpy requires ranges that do not overlap; MemMove takes those that may.
    std::memcpy(destination, source, count);
    return 0;
}

int MemMove(void* destination, std::size_t destinationSize, const void* source, std::size_t /*sourceSize*/,
            std::size_t count)
{
    if (count == 0)
    {
        return 0;
    }
    if (destination == nullptr || source == nullptr || count > destinationSize)
    {
        if (destination != nullptr)
        {
            std::memset(destination, 0, destinationSize);
        }
        return 1;
    }
    std::memmove(destination, source, count);
    return 0;
}
