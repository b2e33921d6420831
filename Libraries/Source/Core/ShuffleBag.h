// Deals the integers of [low, high] in a random order without repeats, cycle after cycle.
#pragma once

#include "Core/Vector.h"

class ShuffleBag
{
public:
    // seedFromTime seeds this thread's Core::rand with the current time.
    ShuffleBag(int low, int high, bool seedFromTime);

    int Next();
    bool Contains(int value) const;

private:
    void Refill();

    int m_low;
    int m_high;
    Vector<int> m_remaining; // values not yet dealt this cycle, in dealing order
};
