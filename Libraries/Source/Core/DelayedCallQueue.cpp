#include "Core/DelayedCallQueue.h"

DelayedCallQueue::Entry::Entry(float seconds, const Callback& function)
    : delay(seconds), callback(function), timer(CreateTimer(false))
{
}

void DelayedCallQueue::Schedule(float seconds, const Callback& callback)
{
    if (seconds == 0.0f)
    {
        if (callback)
        {
            callback->Invoke();
        }
        return;
    }
    m_entries.PushBack(SharedPtr<Entry>(new Entry(seconds, callback)));
}

void DelayedCallQueue::Update()
{
    std::size_t index = m_entries.Size();
    while (index > 0)
    {
        --index;
        // Held here, so a callback that cancels entries cannot delete the one being called.
        const SharedPtr<Entry> entry = m_entries[index];
        entry->timer.Tick();
        if (!(entry->delay < entry->timer.GetTime()))
        {
            continue;
        }
        if (entry->callback)
        {
            entry->callback->Invoke();
        }
        // The callback may have scheduled or cancelled calls: remove this entry by identity and go
        // on with the entry just below where it now is.
        bool found = false;
        for (std::size_t i = 0; i < m_entries.Size(); ++i)
        {
            if (m_entries[i].Get() == entry.Get())
            {
                m_entries.Erase(m_entries.Begin() + i);
                index = i;
                found = true;
                break;
            }
        }
        if (!found && index > m_entries.Size())
        {
            index = m_entries.Size();
        }
    }
}

void DelayedCallQueue::Cancel(const Callback& callback)
{
    for (std::size_t i = 0; i < m_entries.Size(); ++i)
    {
        if (m_entries[i]->callback.Get() == callback.Get())
        {
            m_entries.Erase(m_entries.Begin() + i);
            return;
        }
    }
}

bool DelayedCallQueue::IsScheduled(const Callback& callback) const
{
    for (const SharedPtr<Entry>& entry : m_entries)
    {
        if (entry->callback.Get() == callback.Get())
        {
            return true;
        }
    }
    return false;
}
