#include "Core/Random.h"

namespace
{

// Each thread has its own state, like the runtime library's generator the game was written against.
thread_local uint32_t t_randState = 1;

} // namespace

namespace Core
{

int rand()
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void srand(uint32_t seed)
{
    t_randState = seed;
}

} // namespace Core

float RandomFloat(float a, float b)
{
    const float range = b - a;
    const double fraction = static_cast<double>(Core::rand()) / static_cast<double>(Core::kRandMax);
    return static_cast<float>(static_cast<double>(a) + fraction * static_cast<double>(range));
}

int RandomInt(int a, int b)
{
    if (a > b)
    {
        const int swap = a;
        a = b;
        b = swap;
    }
    // The span can exceed the int range (b - a + 1 up to 2^32), so it is computed in 64 bits.
    const int64_t span = static_cast<int64_t>(b) - static_cast<int64_t>(a) + 1;
    const double scaled = static_cast<double>(Core::rand()) * (1.0 / 32768.0) * static_cast<double>(span);
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(scaled));
}
