#include "Core/PausableTimer.h"

namespace
{
Vector<PausableTimer*>& TimerList()
{
    // Never destroyed: wrappers in static objects may leave the list during exit.
    static Vector<PausableTimer*>* list = new Vector<PausableTimer*>();
    return *list;
}

bool g_paused = false;
} // namespace

PausableTimer::PausableTimer(Timer* timer) : m_timer(timer)
{
    TimerList().PushBack(this);
}

PausableTimer::~PausableTimer()
{
    Vector<PausableTimer*>& list = TimerList();
    for (PausableTimer** entry = list.Begin(); entry != list.End(); ++entry)
    {
        if (*entry == this)
        {
            list.Erase(entry);
            break;
        }
    }
    delete m_timer;
}

void PausableTimer::SetRunning(bool run)
{
    if (run && g_paused)
    {
        m_resumeOnUnpause = true;
        return;
    }
    m_timer->SetRunning(run);
}

float PausableTimer::GetClampedDelta() const
{
    if (!m_timer->IsRunning())
    {
        return 0.0f;
    }
    const float delta = m_timer->GetDelta();
    return delta < 1.0f ? delta : 1.0f;
}

void PausableTimer::Pause(bool pause)
{
    if (pause)
    {
        m_resumeOnUnpause = m_timer->IsRunning();
        m_timer->SetRunning(false);
    }
    else if (m_resumeOnUnpause)
    {
        // The flag is kept: a later resume without a pause in between starts the timer again too.
        m_timer->SetRunning(true);
    }
}

void PausableTimer::PauseAll(bool pause)
{
    Vector<PausableTimer*>& list = TimerList();
    for (PausableTimer* timer : list)
    {
        timer->Pause(pause);
    }
    g_paused = pause;
}

bool PausableTimer::IsPaused()
{
    return g_paused;
}
