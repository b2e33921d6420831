// The indices 0 .. n-1, optionally shuffled; the match keeps its turn order in one.
#pragma once

#include "Core/Vector.h"

#include <cstddef>
#include <cstdint>

class IndexList : public Vector<int32_t>
{
public:
    // Storage for exactly count elements (none when 0).
    IndexList(std::size_t count, bool shuffle);

    // count times: swap element 0 with element RandomInt(0, count - 1). Not a Fisher-Yates shuffle;
    // the order follows Core::rand's sequence.
    void Shuffle();
};
