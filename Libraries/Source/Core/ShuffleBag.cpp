/*
 * Keeps a queue of shuffled integers, deals from its front and refills it when a call finds it
 * empty. Each cycle holds every value of the range once, so a value can come twice running only
 * where two cycles meet. The bounds may be given in either order.
 */
#include "Core/ShuffleBag.h"

#include "Core/Random.h"

#include <ctime>

namespace
{

// RandomInt reaches every value only of ranges up to this size.
constexpr int64_t kLargestDrawnRange = 32768;

} // namespace

ShuffleBag::ShuffleBag(int low, int high, bool seedFromTime) : m_low(low), m_high(high)
{
    if (seedFromTime)
    {
        Core::srand(static_cast<uint32_t>(std::time(nullptr)));
    }
    Refill();
}

int ShuffleBag::Next()
{
    if (m_remaining.IsEmpty())
    {
        Refill();
    }
    const int value = m_remaining.At(0);
    m_remaining.Erase(m_remaining.Begin());
    return value;
}

bool ShuffleBag::Contains(int value) const
{
    for (int remaining : m_remaining)
    {
        if (remaining == value)
        {
            return true;
        }
    }
    return false;
}

void ShuffleBag::Refill()
{
    // Sorted and widened to 64 bits, since the full int range has 4294967296 values, more than an
    // int can count.
    const int64_t low = m_low < m_high ? m_low : m_high;
    const int64_t high = m_low < m_high ? m_high : m_low;
    int64_t count = high - low + 1;

    if (count <= kLargestDrawnRange)
    {
        // Values in the order they are first drawn.
        while (count > 0)
        {
            const int value = RandomInt(m_low, m_high);
            if (!Contains(value))
            {
                m_remaining.PushBack(value);
                --count;
            }
        }
        return;
    }

    // Drawing could never complete here: shuffle the whole range, indices from two 15-bit draws.
    for (int64_t value = low; value <= high; ++value)
    {
        m_remaining.PushBack(static_cast<int>(value));
    }
    // Swaps each position with one drawn from 0 to i, itself included, hence the divisor i + 1;
    // position 0 needs no step.
    for (std::size_t i = m_remaining.Size() - 1; i > 0; --i)
    {
        const uint64_t draw =
            (static_cast<uint64_t>(Core::rand()) << 15) | static_cast<uint64_t>(Core::rand());
        const std::size_t j = static_cast<std::size_t>(draw % (i + 1));
        const int held = m_remaining.At(i);
        m_remaining.At(i) = m_remaining.At(j);
        m_remaining.At(j) = held;
    }
}
