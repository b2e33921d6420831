/*
 * Passes lines while an allowance lasts: each written line spends one, and time restores it up to
 * a ceiling.
 */
#include "ui/UiLog.h"

#include <algorithm>
#include <chrono>
#include <utility>

UiLog::UiLog(std::FILE* out, std::function<double()> clock) : m_out(out), m_clock(std::move(clock))
{
    if (!m_clock)
    {
        m_clock = []()
        { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    }
}

void UiLog::LogMessage(const char* line)
{
    const double now = m_clock();
    if (m_started)
    {
        // From 0.5, a gap of 2.5 seconds gives 3.0; a long gap stops at 10. The first line has no
        // earlier time to measure from.
        m_allowance = std::min(kBurstLines, m_allowance + (now - m_last) * kLinesPerSecond);
    }
    m_started = true;
    m_last = now;
    if (m_allowance < 1.0)
    {
        ++m_dropped;
        return;
    }
    m_allowance -= 1.0;
    if (m_dropped > 0)
    {
        std::fprintf(m_out, "vellmoor: movie: (%lu dropped) %s\n", m_dropped, line);
        m_dropped = 0;
    }
    else
    {
        std::fprintf(m_out, "vellmoor: movie: %s\n", line);
    }
    std::fflush(m_out);
}
