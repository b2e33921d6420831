/*
 * Turns the gaps between successive passes into samples in seconds, ranks a sorted copy for
 * percentiles, and empties itself after reporting a match.
 */
#include "app/FrameTimes.h"

#include <algorithm>

void FrameTimes::OnPass(Clock::time_point now)
{
    if (m_last.has_value())
    {
        Add(std::chrono::duration<double>(now - *m_last).count());
    }
    m_last = now;
}

double FrameTimes::GetPercentile(int percent) const
{
    if (m_seconds.empty())
    {
        return 0.0;
    }
    std::vector<double> sorted = m_seconds;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: the ceiling of percent % of the count, counted from 1.
    const size_t rank = (static_cast<size_t>(std::max(percent, 0)) * sorted.size() + 99) / 100;
    // Ten samples at 95 % give rank (950 + 99) / 100 = 10, the largest; the clamp turns 0 % into
    // rank 1.
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void FrameTimes::PrintAndReset(std::FILE* out)
{
    if (!m_seconds.empty() && out != nullptr)
    {
        std::fprintf(out, "Frame time over %zu frames: p50 %.1f ms, p95 %.1f ms\n", m_seconds.size(),
                     GetPercentile(50) * 1000.0, GetPercentile(95) * 1000.0);
        std::fflush(out);
    }
    m_seconds.clear();
    // Without this the pause between two matches would count as a frame.
    m_last.reset();
}
