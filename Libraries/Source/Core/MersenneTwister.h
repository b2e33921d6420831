// MT19937 generator for identifiers and simulated network loss: its sequence depends only on its seed
// and on how many outputs were drawn, never on the rest of the program's random draws.
#pragma once

#include "Core/OwnedPtr.h"

#include <cstdint>

class RandomGenerator
{
public:
    virtual ~RandomGenerator() = default;
    virtual void Seed(uint32_t seed) = 0;
    virtual uint32_t Next() = 0;
};

class MersenneTwister final : public RandomGenerator
{
public:
    static constexpr int kStateSize = 624;

    // Never seeded: the first Next seeds with 5489, as the reference implementation does.
    MersenneTwister() = default;

    void Seed(uint32_t seed) override;
    uint32_t Next() override;

private:
    static constexpr int kNeverSeeded = kStateSize + 1;

    void Regenerate();

    uint32_t m_state[kStateSize] = {};
    int m_index = kNeverSeeded;
};

OwnedPtr<MersenneTwister> CreateMersenneTwister(uint32_t seed);

// The process-wide generator of run-time resource ids: made before main with seed 633, deleted at exit.
MersenneTwister& GetRandomIdGenerator();
