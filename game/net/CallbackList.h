#pragma once
// Callbacks to run after some seconds, each timed by a plain stopwatch of its own, so the delays
// keep running while the match's timers are paused. Main thread only.

#include "net/DatagramConnection.h"

#include "Core/Delegate.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Timer.h"
#include "Core/Vector.h"

struct CallbackListEntry
{
    float delay;
    SharedPtr<Delegate<void()>> callback;
    // Running from the moment the entry was made.
    OwnedPtr<Timer> stopwatch;
};

class CallbackList
{
public:
    using Callback = SharedPtr<Delegate<void()>>;

    explicit CallbackList(StopwatchSource& stopwatches = GetRealStopwatches());
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    // Drops every entry without calling it.
    ~CallbackList() = default;

    // 0 seconds calls at once and keeps nothing; any other delay waits for the owner's walk.
    void Add(float seconds, const Callback& callback);
    // Removes the first entry, in order of scheduling, holding the same callback object.
    void Remove(const Callback& callback);
    // The owner's walk: calls and removes, in order of scheduling, each entry whose stopwatch has
    // passed its delay (strictly). Entries added by a callback wait for the next walk.
    void Update();

    const Vector<SharedPtr<CallbackListEntry>>& GetEntries() const { return m_entries; }

private:
    StopwatchSource& m_stopwatches;
    Vector<SharedPtr<CallbackListEntry>> m_entries;
};
