// Random numbers for presentation variety: our own per-thread rand()/srand() with a 15-bit range,
// and the helpers that draw from it.
#pragma once

#include <cstdint>

namespace Core
{

constexpr int kRandMax = 0x7FFF;

// Linear congruential generator: state = state * 214013 + 2531011 (mod 2^32), output bits 16-30.
// Every thread starts from state 1, as if srand(1) had been called on it.
int rand();
void srand(uint32_t seed);

} // namespace Core

// a + rand()/32767 * (b - a); both ends reachable.
float RandomFloat(float a, float b);

// a + trunc(rand() * 2^-15 * (b - a + 1)); both ends included. Bounds given the wrong way round
// are swapped.
int RandomInt(int a, int b);
