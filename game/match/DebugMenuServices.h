#pragma once
// What the in-match debug menu changes of the program above the match: whether the menu may open
// at all, the remote-logging switch and the observer's address, and the debug value the scene reads
// as the visual theme. They keep their values for the rest of the process. The null form keeps the
// menu shut and remembers nothing.

#include "Core/String.h"

#include <cstdint>

class DebugMenuServices
{
public:
    virtual ~DebugMenuServices() = default;

    // A debug build, or the debug option on the command line.
    virtual bool IsDebugMenuAllowed() const { return false; }
    virtual bool IsRemoteLogging() const { return false; }
    virtual void SetRemoteLogging(bool on) { (void)on; }
    // IPv4 in dotted form.
    virtual String GetObserverAddress() const { return String(); }
    virtual void SetObserverAddress(const String& address) { (void)address; }
    virtual int32_t GetDebugValue() const { return 0; }
    virtual void SetDebugValue(int32_t value) { (void)value; }

    static DebugMenuServices& Null();
};
