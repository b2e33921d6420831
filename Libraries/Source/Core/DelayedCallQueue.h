#pragma once

#include "Core/Delegate.h"
#include "Core/PausableTimer.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"

// Callbacks called once after some seconds of pausable game time, checked once per frame.
class DelayedCallQueue
{
public:
    using Callback = SharedPtr<Delegate<void()>>;

    DelayedCallQueue() = default;
    DelayedCallQueue(const DelayedCallQueue&) = delete;
    DelayedCallQueue& operator=(const DelayedCallQueue&) = delete;
    // Drops every entry without calling it.
    ~DelayedCallQueue() = default;

    // 0 seconds calls at once; any other delay, a negative one included, waits for an Update.
    void Schedule(float seconds, const Callback& callback);
    // Calls and removes every entry whose timer has passed its delay (strictly), from the most
    // recently scheduled to the oldest. Calls scheduled by a callback wait for the next Update.
    void Update();
    // Removes the first entry holding the same callback object.
    void Cancel(const Callback& callback);
    bool IsScheduled(const Callback& callback) const;

private:
    struct Entry
    {
        Entry(float seconds, const Callback& function);

        float delay;
        Callback callback;
        PausableTimer timer;
    };

    Vector<SharedPtr<Entry>> m_entries;
};
