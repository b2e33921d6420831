#pragma once

// Gives back to the system the freed memory the allocator keeps in every arena for reuse. For a
// quiet moment after a large working set was freed: the next allocations fault their pages in again.
void ReturnFreedHeap();
