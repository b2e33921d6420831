#pragma once

#include <cstdint>

// Game stopwatches: time accumulates in float seconds, only in Tick and only while running.

class Timer
{
public:
    virtual ~Timer() = default;

    // Accumulated seconds as of the last Tick.
    virtual float GetTime() const;
    // The step of the last Tick, or the jump of the last SetTime.
    virtual float GetDelta() const;
    // When running, advances by the real seconds since the last advance; returns the running flag.
    virtual bool Tick();
    // Starting restarts the baseline, so stopped time is never counted.
    virtual void SetRunning(bool run);
    virtual bool IsRunning() const;
    virtual void SetTime(float time);

protected:
    Timer() = default;
    virtual void RestartBaseline() = 0;
    // t plus the seconds since the baseline; moves the baseline to now.
    virtual float Advance(float t) = 0;

private:
    float m_time = 0.0f;
    float m_previousTime = 0.0f;
    bool m_running = false;
};

// A Timer on the performance counter.
class HighResolutionTimer : public Timer
{
public:
    HighResolutionTimer();

protected:
    void RestartBaseline() override;
    float Advance(float t) override;

private:
    int64_t m_frequency;
    int64_t m_baseline = 0;
};

HighResolutionTimer* CreateHighResolutionTimer();
// A new timer owned by the caller, running unless createStopped.
Timer* CreateTimer(bool createStopped);
