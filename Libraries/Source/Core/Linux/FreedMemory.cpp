#include "Core/Linux/FreedMemory.h"

#include <malloc.h>

void ReturnFreedHeap()
{
    // Unlike the allocator's own trimming, this also releases free pages inside the heaps, not
    // only at their tops.
    malloc_trim(0);
}
