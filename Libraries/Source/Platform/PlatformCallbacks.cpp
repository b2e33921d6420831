/*
 * Delivers queued events along two routes: an event with a call id goes to that call's one-time
 * handler, any other to the registrations for its event id. Run takes the whole queue into a local
 * deque and lists it in m_passes, which lets Drop and Clear reach undelivered events while
 * handlers run.
 */
#include "Platform/PlatformCallbacks.h"

#include <algorithm>
#include <utility>

uint32_t PlatformCallbacks::Register(int32_t id, Handler handler)
{
    if (!handler)
    {
        // Tokens start at 1, so 0 can mean that nothing was registered.
        return 0;
    }
    m_registrations.push_back({m_nextRegistration, id, std::move(handler)});
    return m_nextRegistration++;
}

void PlatformCallbacks::Unregister(uint32_t registration)
{
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [&](const Registration& r) { return r.token == registration; }),
                          m_registrations.end());
}

void PlatformCallbacks::SetCallResult(PlatformCall call, Handler handler)
{
    if (call != 0 && handler)
    {
        m_callResults[call] = std::move(handler);
    }
}

void PlatformCallbacks::CancelCallResult(PlatformCall call)
{
    m_callResults.erase(call);
}

void PlatformCallbacks::Run()
{
    std::deque<PlatformEvent> raised;
    // Handlers raise into the emptied member queue, so this loop ends even if each event raises
    // another.
    raised.swap(m_queue);
    m_passes.push_back(&raised);
    struct PassEnd
    {
        std::vector<std::deque<PlatformEvent>*>& passes;
        // Removes the pointer to the local deque even when a handler throws; nested runs end
        // innermost first, so the last entry is this one.
        ~PassEnd() { passes.pop_back(); }
    } passEnd{m_passes};
    while (!raised.empty())
    {
        const PlatformEvent event = raised.front();
        raised.pop_front();
        if (event.call != 0)
        {
            const auto found = m_callResults.find(event.call);
            if (found != m_callResults.end())
            {
                Handler handler = std::move(found->second);
                // Erased before the call, so the handler runs once and may set or cancel results
                // itself.
                m_callResults.erase(found);
                handler(event);
            }
            continue;
        }
        // A handler may unregister itself or another: each registration is looked up afresh.
        std::vector<uint32_t> tokens;
        for (const Registration& registration : m_registrations)
        {
            if (registration.id == event.id)
            {
                tokens.push_back(registration.token);
            }
        }
        for (uint32_t token : tokens)
        {
            const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                            [&](const Registration& r) { return r.token == token; });
            if (found != m_registrations.end())
            {
                // A copy keeps the running handler alive if it unregisters itself or a new
                // registration reallocates the vector.
                Handler handler = found->handler;
                handler(event);
            }
        }
    }
}

void PlatformCallbacks::Drop(const std::function<bool(const PlatformEvent&)>& which)
{
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), which), m_queue.end());
    for (std::deque<PlatformEvent>* pass : m_passes)
    {
        pass->erase(std::remove_if(pass->begin(), pass->end(), which), pass->end());
    }
}

void PlatformCallbacks::Clear()
{
    for (std::deque<PlatformEvent>* pass : m_passes)
    {
        // Emptied but left listed, since each Run removes its own entry.
        pass->clear();
    }
    m_registrations.clear();
    m_callResults.clear();
    m_queue.clear();
    m_nextRegistration = 1;
    m_nextCall = 1;
}
