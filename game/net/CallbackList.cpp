/*
 * Holds delayed callbacks, each entry carrying its own stopwatch, and runs them when the owner
 * calls Update. Add either invokes at once or appends an entry; Update ticks the stopwatches,
 * takes due entries out and invokes them.
 */
#include "net/CallbackList.h"

CallbackList::CallbackList(StopwatchSource& stopwatches) : m_stopwatches(stopwatches) {}

void CallbackList::Add(float seconds, const Callback& callback)
{
    if (seconds == 0.0f)
    {
        callback->Invoke();
        return;
    }
    m_entries.PushBack(SharedPtr<CallbackListEntry>(
        new CallbackListEntry{seconds, callback, m_stopwatches.CreateStopwatch()}));
}

void CallbackList::Remove(const Callback& callback)
{
    for (SharedPtr<CallbackListEntry>* entry = m_entries.Begin(); entry != m_entries.End(); ++entry)
    {
        if ((*entry)->callback.Get() == callback.Get())
        {
            // Erasing disturbs the iterator, so the walk ends here.
            m_entries.Erase(entry);
            return;
        }
    }
}

void CallbackList::Update()
{
    // A copy: callbacks may add or remove entries.
    const Vector<SharedPtr<CallbackListEntry>> walk(m_entries);
    for (const SharedPtr<CallbackListEntry>& entry : walk)
    {
        entry->stopwatch->Tick();
        if (entry->stopwatch->GetTime() <= entry->delay)
        {
            continue;
        }
        // Looked up afresh, since an earlier callback may have shifted the entries.
        SharedPtr<CallbackListEntry>* position = m_entries.Begin();
        while (position != m_entries.End() && position->Get() != entry.Get())
        {
            ++position;
        }
        if (position == m_entries.End())
        {
            continue; // removed by an earlier callback of this walk
        }
        // Taken out before the call, so a callback that walks the list again cannot run it twice;
        // the copy keeps the entry alive.
        m_entries.Erase(position);
        entry->callback->Invoke();
    }
}
