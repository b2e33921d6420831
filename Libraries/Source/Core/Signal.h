// Event delivery: a signal keeps weak references to its listener delegates, in connection order.
// Connecting never keeps a listener alive; owners disconnect a listener before releasing it.
#pragma once

#include "Core/Delegate.h"
#include "Core/Vector.h"
#include "Core/WeakPtr.h"

#include <cstddef>

template <typename... Args> using SignalListener = SharedPtr<Delegate<void(Args...)>>;

// What owners of a signal hand out: connecting and disconnecting only.
template <typename... Args> class SignalBase
{
public:
    virtual ~SignalBase() = default;
    virtual void Connect(SignalListener<Args...> listener) = 0;
    virtual void Disconnect(SignalListener<Args...> listener) = 0;
};

template <typename... Args> class Signal final : public SignalBase<Args...>
{
public:
    using Listener = SignalListener<Args...>;
    using Entry = WeakPtr<Delegate<void(Args...)>>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Drops the weak references only; the listeners are not touched. A live-list walk still running
    // (a listener destroyed the signal's owner) stops at its next step.
    ~Signal() override
    {
        for (DirectWalk* walk = m_walks; walk != nullptr; walk = walk->outer)
        {
            walk->signalGone = true;
        }
    }

    // No duplicate check: a listener connected twice is called twice.
    void Connect(Listener listener) override { m_listeners.PushBack(Entry(listener)); }

    // Removes the first entry that locks to the same delegate; a listener not connected changes nothing.
    void Disconnect(Listener listener) override
    {
        const Entry wanted(listener);
        Entry* position = Vector<Entry>::Find(m_listeners.Begin(), m_listeners.End(), wanted);
        if (position != m_listeners.End())
        {
            RemoveAt(static_cast<std::size_t>(position - m_listeners.Begin()));
        }
    }

    // Walks a copy taken at the start: listeners connected or disconnected meanwhile do not change
    // this emission. Nothing of the signal is touched after the first call, so a listener may
    // destroy it.
    void Emit(Args... args)
    {
        DropExpired();
        const Vector<Entry> copy(m_listeners);
        for (const Entry& entry : copy)
        {
            // A listener that died while still connected is skipped.
            if (entry.IsExpired())
            {
                continue;
            }
            const Listener listener = entry.Lock();
            listener->Invoke(args...);
        }
    }

    // Walks the live list without allocating: a listener connected meanwhile is called in this same
    // emission, one disconnected before its turn is not, and no other entry is skipped or repeated.
    void EmitDirect(Args... args)
    {
        DropExpired();
        DirectWalk walk{0, m_walks, false};
        // Unlinked again below; only a destroyed signal keeps it, and then nothing reads it. Optimised
        // g++ builds cannot see that and warn.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        m_walks = &walk;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        while (!walk.signalGone && walk.next < m_listeners.Size())
        {
            const Entry& entry = m_listeners.At(walk.next);
            ++walk.next;
            if (entry.IsExpired())
            {
                continue;
            }
            const Listener listener = entry.Lock();
            listener->Invoke(args...);
        }
        if (!walk.signalGone)
        {
            m_walks = walk.outer;
        }
    }

    const Vector<Entry>& GetListeners() const { return m_listeners; }

private:
    // One per EmitDirect in progress (they nest when a listener emits the same signal again).
    struct DirectWalk
    {
        std::size_t next;
        DirectWalk* outer;
        bool signalGone;
    };

    void RemoveAt(std::size_t index)
    {
        m_listeners.Erase(m_listeners.Begin() + index);
        for (DirectWalk* walk = m_walks; walk != nullptr; walk = walk->outer)
        {
            if (index < walk->next)
            {
                --walk->next;
            }
        }
    }

    void DropExpired()
    {
        for (std::size_t index = m_listeners.Size(); index > 0; --index)
        {
            if (m_listeners.At(index - 1).IsExpired())
            {
                RemoveAt(index - 1);
            }
        }
    }

    Vector<Entry> m_listeners;
    DirectWalk* m_walks = nullptr;
};
