// Heap storage for the engine's own containers and texts, and the bounds-tested memory copies.
#pragma once

#include <cstddef>

// malloc that never returns null: the program assumes every allocation succeeds, so running out
// of memory ends the process with a message rather than continuing with a null buffer.
void* HeapAllocate(std::size_t bytes);

// HeapAllocate for count elements of elementSize bytes, stopping on a size that overflows.
void* HeapAllocateArray(std::size_t count, std::size_t elementSize);

void HeapFree(void* block);

// Sets count bytes to zero; bufferSize is not used.
void MemZero(void* buffer, std::size_t bufferSize, std::size_t count);

// Bounds-tested copies: when count exceeds destinationSize (or a pointer is null) the destination is
// cleared, nothing is copied and the result is nonzero; otherwise 0. sourceSize is not used.
int MemCopy(void* destination, std::size_t destinationSize, const void* source, std::size_t sourceSize,
            std::size_t count);
int MemMove(void* destination, std::size_t destinationSize, const void* source, std::size_t sourceSize,
            std::size_t count);
