#pragma once
// The wall-clock time of each main-loop pass of one match, summed up when the match ends.

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

class FrameTimes
{
public:
    using Clock = std::chrono::steady_clock;

    // One pass began at this time; the first of a match only starts the count.
    void OnPass(Clock::time_point now);
    // In seconds, as if passes had begun that far apart.
    void Add(double seconds) { m_seconds.push_back(seconds); }
    size_t GetCount() const { return m_seconds.size(); }
    // The smallest time that at least percent % of the passes took no longer than (0 without passes).
    double GetPercentile(int percent) const;
    // "Frame time over N frames: p50 X ms, p95 Y ms" on a line of its own, then starts again for
    // the next match; a match without two passes prints nothing.
    void PrintAndReset(std::FILE* out);

private:
    std::vector<double> m_seconds;
    std::optional<Clock::time_point> m_last;
};
