#pragma once

// The performance counter on Linux: CLOCK_MONOTONIC in nanoseconds.
// Provides: a steadily rising 64-bit count and its frequency (counts per second).
// Does not: follow wall-clock changes (by design), or count time the machine spends suspended.
// Needs: POSIX clock_gettime. Tests, and a development run in fixed steps, may replace the reading
// to drive timers without sleeping.

#include <cstdint>

int64_t ReadPerformanceCounter();
int64_t GetPerformanceFrequency();

// Replaces the counter reading (nullptr restores the clock).
using PerformanceCounterReader = int64_t (*)();
void SetPerformanceCounterReader(PerformanceCounterReader reader);
