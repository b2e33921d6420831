#pragma once
// Where the movies' diagnostic lines go (a script's error or limit, a symbol it does not know, a
// file that cannot be read): each becomes one line on standard error, "vellmoor: movie: ...". A
// movie that fails every frame must not flood it: a burst of lines passes, then one a second, and
// the next line that passes says how many were dropped before it: "(N dropped)".

#include "Movie/GFxState.h"

#include <cstdio>
#include <functional>

class UiLog final : public GFxLog
{
public:
    static constexpr double kBurstLines = 10.0;
    static constexpr double kLinesPerSecond = 1.0;

    // The clock gives seconds, increasing; empty for the steady clock.
    explicit UiLog(std::FILE* out = stderr, std::function<double()> clock = {});

    void LogMessage(const char* line) override;

private:
    std::FILE* m_out;
    std::function<double()> m_clock;
    double m_allowance = kBurstLines;
    double m_last = 0.0;
    bool m_started = false;
    unsigned long m_dropped = 0;
};
