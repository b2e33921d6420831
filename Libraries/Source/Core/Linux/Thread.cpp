// Threads on POSIX threads: detached, with a stack of at least Thread::kLinuxMinimumStackSize.
// Priorities map to the thread's nice value (5 steps per priority level).
#include "Core/Thread.h"

#include "Core/String.h"

#include <atomic>
#include <climits>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// What a new thread needs, on the heap because Start may return before the thread reads it. Once
// pthread_create succeeds, Entry owns the block and frees it.
struct StartBlock
{
    ThreadFunction function;
    void* argument;
    int priority;
};

// Incremented before use, so the first id is 1 and 0 stays free to mean failure in StartOrZero.
std::atomic<ThreadId> g_lastThreadId{0};

void ApplyPriority(int priority)
{
    if (priority == 0)
    {
        return;
    }
    // A higher priority means a lower nice value: 2 gives -10, while 5 gives -25, which is clamped
    // to -20, and -4 gives 20, clamped to 19.
    int nice = -priority * 5;
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    // Raising needs privileges; a refusal leaves the thread at normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

void* Entry(void* parameter)
{
    StartBlock* block = static_cast<StartBlock*>(parameter);
    ApplyPriority(block->priority);
    block->function(block->argument);
    delete block;
    return nullptr;
}

} // namespace

bool Thread::Start(ThreadId* outThreadId, const char*, ThreadFunction function, void* argument, int priority)
{
    size_t stackSize = kStackSize < kLinuxMinimumStackSize ? kLinuxMinimumStackSize : kStackSize;
    // pthread_attr_setstacksize refuses a size below this minimum.
    if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
    {
        stackSize = PTHREAD_STACK_MIN;
    }

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        return false;
    }
    // Nobody joins these threads; detached, their resources are released when they end.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, stackSize);

    StartBlock* block = new StartBlock{function, argument, priority};
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, Entry, block);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        // No thread was created, so Entry will not free the block.
        delete block;
        return false;
    }
    // The new thread may already be running, or even finished, before the id is stored here.
    if (outThreadId != nullptr)
    {
        *outThreadId = ++g_lastThreadId;
    }
    return true;
}

ThreadId Thread::StartOrZero(const char* name, ThreadFunction function, void* argument, int priority)
{
    ThreadId id = 0;
    if (!Start(&id, name, function, argument, priority))
    {
        return 0;
    }
    return id;
}

bool Thread::Start(ThreadId* outThreadId, const String& name, ThreadFunction function, void* argument,
                   int priority)
{
    return Start(outThreadId, name.Text(), function, argument, priority);
}

ThreadId Thread::StartOrZero(const String& name, ThreadFunction function, void* argument, int priority)
{
    return StartOrZero(name.Text(), function, argument, priority);
}
