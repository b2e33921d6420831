// Starting a function on a thread of its own. Nothing joins or waits for a started thread: it runs
// its function once and ends.
#pragma once

#include <cstdint>

class String;

using ThreadFunction = void (*)(void* argument);
using ThreadId = uint64_t;

class Thread
{
public:
    // The stack every thread is asked for; Linux threads get at least kLinuxMinimumStackSize, since
    // sanitised builds need far more than 64 KB for the same code.
    static constexpr uint32_t kStackSize = 65536;
    static constexpr uint32_t kLinuxMinimumStackSize = 1024 * 1024;

    // Priority: 0 normal; negative below normal, positive above (raising may be refused and is then
    // ignored). The name is not used. Returns false when no thread could be made.
    static bool Start(ThreadId* outThreadId, const char* name, ThreadFunction function, void* argument,
                      int priority);

    // The new thread's id (never 0), or 0 when no thread could be made.
    static ThreadId StartOrZero(const char* name, ThreadFunction function, void* argument, int priority);

    static bool Start(ThreadId* outThreadId, const String& name, ThreadFunction function, void* argument,
                      int priority);
    static ThreadId StartOrZero(const String& name, ThreadFunction function, void* argument, int priority);
};
