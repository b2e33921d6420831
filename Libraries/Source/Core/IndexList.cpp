/*
 * Fills the list with 0 to count - 1 in order, then on request reorders it by swaps through
 * element 0.
 */
#include "Core/IndexList.h"

#include "Core/Random.h"

IndexList::IndexList(std::size_t count, bool shuffle)
{
    Reserve(count);
    for (std::size_t i = 0; i != count; ++i)
    {
        PushBack(static_cast<int32_t>(i));
    }
    if (shuffle)
    {
        Shuffle();
    }
}

void IndexList::Shuffle()
{
    std::size_t count = Size();
    for (std::size_t i = 0; i != count; ++i)
    {
        // An empty list never gets here, so the upper bound is never -1.
        std::size_t j = static_cast<std::size_t>(RandomInt(0, static_cast<int>(count) - 1));
        int32_t held = At(0);
        At(0) = At(j);
        At(j) = held;
    }
}
