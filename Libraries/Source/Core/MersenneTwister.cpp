/*
 * Produces 32-bit pseudo-random numbers in batches of 624. Seed fills the state and marks it as
 * used up; Next renews it when the index reaches the end, then scrambles one word per call.
 */
#include "Core/MersenneTwister.h"

namespace
{

constexpr int kShift = 397;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kDefaultSeed = 5489u;
constexpr uint32_t kIdGeneratorSeed = 633u;

} // namespace

void MersenneTwister::Seed(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < kStateSize; ++i)
    {
        const uint32_t previous = m_state[i - 1];
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    m_index = kStateSize;
}

void MersenneTwister::Regenerate()
{
    for (int i = 0; i < kStateSize; ++i)
    {
        // Joins the top bit of one word to the low 31 bits of the next. The state is renewed in
        // place, and from i = 227 the index i + 397 wraps round to words already renewed, so the
        // upward order matters.
        const uint32_t y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % kStateSize] & kLowerMask);
        m_state[i] = m_state[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrix : 0u);
    }
    m_index = 0;
}

uint32_t MersenneTwister::Next()
{
    if (m_index >= kStateSize)
    {
        // kNeverSeeded is 625 and so passes the test above as well; an index of 624 means a spent
        // batch.
        if (m_index == kNeverSeeded)
        {
            Seed(kDefaultSeed);
        }
        Regenerate();
    }
    uint32_t y = m_state[m_index++];
    // Only the copy is scrambled; the next Regenerate works from the stored word.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

OwnedPtr<MersenneTwister> CreateMersenneTwister(uint32_t seed)
{
    OwnedPtr<MersenneTwister> generator(new MersenneTwister);
    generator->Seed(seed);
    return generator;
}

MersenneTwister& GetRandomIdGenerator()
{
    static OwnedPtr<MersenneTwister> generator = CreateMersenneTwister(kIdGeneratorSeed);
    return *generator;
}

namespace
{

// Made during static initialisation, so its sequence does not depend on when it is first used.
[[maybe_unused]] const MersenneTwister& g_idGeneratorAtStart = GetRandomIdGenerator();

} // namespace
