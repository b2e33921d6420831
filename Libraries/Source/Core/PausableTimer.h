#pragma once

#include "Core/Timer.h"
#include "Core/Vector.h"

// A game timer that stops while the game is paused. Every wrapper sits in one global list, in order
// of creation, so PauseAll stops and restarts them together. Main thread only.
class PausableTimer
{
public:
    // Takes ownership of the timer. A wrapper made during a pause is not stopped by it.
    explicit PausableTimer(Timer* timer);
    PausableTimer(const PausableTimer&) = delete;
    PausableTimer& operator=(const PausableTimer&) = delete;
    ~PausableTimer();

    // A start during a pause only notes that the timer must run once the pause ends.
    void SetRunning(bool run);
    bool IsRunning() const { return m_timer->IsRunning(); }
    bool Tick() { return m_timer->Tick(); }
    float GetTime() const { return m_timer->GetTime(); }
    void SetTime(float time) { m_timer->SetTime(time); }
    // 0 when stopped, else the last step capped at 1 second.
    float GetClampedDelta() const;
    // The one-timer step of PauseAll.
    void Pause(bool pause);

    // Pausing records which timers ran and stops them; resuming restarts those (their baseline
    // restarts, so the paused interval is not counted).
    static void PauseAll(bool pause);
    static bool IsPaused();

private:
    Timer* m_timer;
    bool m_resumeOnUnpause = false;
};
