#pragma once
// The callbacks and call results of one user's PlatformServices: registrations, the events raised
// and their delivery inside Run, in the order they were raised.
// A handler may register, unregister, cancel, raise or run again; what it raises waits for the next
// pass, and a registration it removes gets nothing more in this one.

#include "Platform/PlatformServices.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class PlatformCallbacks
{
public:
    using Handler = PlatformServices::Handler;

    uint32_t Register(int32_t id, Handler handler);
    void Unregister(uint32_t registration);
    void SetCallResult(PlatformCall call, Handler handler);
    void CancelCallResult(PlatformCall call);
    // A new call's id (from 1).
    PlatformCall NextCall() { return m_nextCall++; }
    void Raise(const PlatformEvent& event) { m_queue.push_back(event); }
    void Run();
    // Drops the events raised and not delivered yet, those of passes under way too, that match.
    void Drop(const std::function<bool(const PlatformEvent&)>& which);
    // Forgets everything; a pass under way ends with nothing more to deliver.
    void Clear();

private:
    struct Registration
    {
        uint32_t token;
        int32_t id;
        Handler handler;
    };

    std::vector<Registration> m_registrations;
    std::map<PlatformCall, Handler> m_callResults;
    std::deque<PlatformEvent> m_queue;
    // The events of the passes under way (a handler may run again).
    std::vector<std::deque<PlatformEvent>*> m_passes;
    uint32_t m_nextRegistration = 1;
    PlatformCall m_nextCall = 1;
};
