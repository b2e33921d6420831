/*
 * Keeps a stopwatch whose time moves forward only when Tick is called while it runs. Tick saves
 * the old time, then Advance adds the counter steps since the baseline and moves the baseline up,
 * so no interval is counted twice.
 */
#include "Core/Timer.h"

#include "Core/Linux/PerformanceCounter.h"

float Timer::GetTime() const
{
    return m_time;
}

float Timer::GetDelta() const
{
    return m_time - m_previousTime;
}

bool Timer::Tick()
{
    if (m_running)
    {
        m_previousTime = m_time;
        m_time = Advance(m_time);
    }
    return m_running;
}

void Timer::SetRunning(bool run)
{
    if (run == m_running)
    {
        return;
    }
    if (run)
    {
        RestartBaseline();
    }
    m_running = run;
}

bool Timer::IsRunning() const
{
    return m_running;
}

void Timer::SetTime(float time)
{
    // The old time is kept so that GetDelta reports the jump: from 2 to 10 gives 8 until the next
    // running Tick.
    m_previousTime = m_time;
    m_time = time;
    if (m_running)
    {
        RestartBaseline();
    }
}

HighResolutionTimer::HighResolutionTimer() : m_frequency(GetPerformanceFrequency()) {}

void HighResolutionTimer::RestartBaseline()
{
    m_baseline = ReadPerformanceCounter();
}

float HighResolutionTimer::Advance(float t)
{
    const int64_t now = ReadPerformanceCounter();
    const int64_t elapsed = now - m_baseline;
    m_baseline = now;
    // The sum is made in double and rounded to float once.
    return static_cast<float>(static_cast<double>(t) +
                              static_cast<double>(elapsed) / static_cast<double>(m_frequency));
}

HighResolutionTimer* CreateHighResolutionTimer()
{
    return new HighResolutionTimer();
}

Timer* CreateTimer(bool createStopped)
{
    Timer* timer = CreateHighResolutionTimer();
    if (!createStopped)
    {
        timer->SetRunning(true);
    }
    return timer;
}
