#include "Core/Linux/PerformanceCounter.h"

#include <atomic>

#include <time.h>

namespace
{
constexpr int64_t kNanosecondsPerSecond = 1000000000;

int64_t ReadMonotonicClock()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Timers on other threads read it while the main thread may replace it.
std::atomic<PerformanceCounterReader> g_reader{&ReadMonotonicClock};
} // namespace

int64_t ReadPerformanceCounter()
{
    return g_reader.load(std::memory_order_relaxed)();
}

int64_t GetPerformanceFrequency()
{
    return kNanosecondsPerSecond;
}

void SetPerformanceCounterReader(PerformanceCounterReader reader)
{
    g_reader = reader != nullptr ? reader : &ReadMonotonicClock;
}
