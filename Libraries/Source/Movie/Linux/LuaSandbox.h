#pragma once
// The rules every movie script runs under, in the game's views and in the movie builder alike:
// text chunks only; no files, processes, debug interface, modules, printing or collection; a
// memory cap; an instruction budget per call from the program that the script's own pcall cannot
// catch; work done in C (string and table calls, allocations, collections) charged to the same
// budget by the bytes it touches; and a deadline on the processor time of the script's thread for
// work the budget cannot see (comparing two long strings is one instruction). Processor time, not
// the wall clock: a loaded machine must not stop a script that does its usual work.
//
// Once a call is stopped, by its budget or its deadline, every further instruction of any of the
// script's coroutines fails at once, so no handler, pcall or to-be-closed variable runs on; an
// xpcall's handler runs after its protected call has returned, under the same budget.
//
// Functions that Lua may leave by an error keep no object with a destructor alive across a Lua
// call: Lua errors unwind by longjmp.

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>

struct LuaSandboxLimits
{
    size_t memoryCap = 32u << 20;
    long instructionBudget = 10'000'000;
    // Seconds of script time one call from the program may take (callbacks into the program, between
    // PauseClock and ResumeClock, do not count).
    double deadline = 0.05;
    // Seconds, increasing; empty for the processor time of the calling thread.
    std::function<double()> clock;
};

class LuaSandbox
{
public:
    // Bytes of work charged as one instruction (allocations, scans of strings by library calls).
    static constexpr double kBytesPerInstruction = 2.0;
    // The longest string a script may make; comparing two of them is one instruction.
    static constexpr size_t kLongestString = 8u << 20;

    explicit LuaSandbox(const LuaSandboxLimits& limits, void* owner = nullptr);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // Null when the engine could not be made.
    lua_State* State() const { return m_state; }
    void* Owner() const { return m_owner; }
    static LuaSandbox& Of(lua_State* state);

    // Opens the libraries under the rules above; runs inside a protected call (it allocates).
    void OpenLibraries(lua_State* state);

    // Runs body(state, context) as a protected call from the program. A call that is not nested in
    // another and not inside a shared budget starts with a full budget and deadline. False when
    // the call failed; then error holds one line: the stop's reason with the script's position, or
    // the error value as text.
    bool Call(lua_CFunction body, void* context, std::string& error);

    // Every call between these two draws on one budget and one deadline.
    void BeginShared();
    void EndShared();
    // The call was stopped, or has overdrawn its budget and stops at its next instruction.
    bool IsSpent() const { return m_stop != Stop::None || m_budget < 0; }

    double GetDeadline() const { return m_limits.deadline; }
    void SetDeadline(double seconds) { m_limits.deadline = seconds; }

    // The program's own work inside a call (a command sent to the program) is not the script's time.
    void PauseClock();
    void ResumeClock();

    // Charges work done in C; when it does not fit, stops the call and raises its error.
    void Charge(lua_State* state, double instructions);

    // Counts bytes kept outside the engine against the cap (after a collection if need be); false
    // when they do not fit. A collection is charged to the call.
    bool Hold(size_t bytes);
    void Unhold(size_t bytes);
    size_t GetMemoryInUse() const { return m_used; }

private:
    enum class Stop : unsigned char
    {
        None,
        Budget,
        Deadline,
    };

    static void* Allocate(void* context, void* block, size_t oldSize, size_t newSize);
    static void CountHook(lua_State* state, lua_Debug* debug);
    static int Panic(lua_State* state);

    void Refill();
    // Charges work about to be done: false, with the call stopped, when it does not fit.
    bool Spend(double instructions);
    // Charges work already done; a budget overdrawn stops the call at its next instruction.
    void Debit(double instructions);
    void StopCall(Stop reason);
    [[noreturn]] void Raise(lua_State* state, lua_Debug* debug);
    bool ClockPassed();
    double Now() const;

    // The hook interval of a thread follows the largest block a single instruction may scan.
    void Track(void* block, size_t size, bool string);
    void Untrack(void* block);
    int WantedInterval() const;
    void Apply(lua_State* thread);
    void Sync(lua_State* thread);
    void SetCurrent(lua_State* thread);
    friend struct LuaSandboxAccess;

    LuaSandboxLimits m_limits;
    void* m_owner;
    lua_State* m_state = nullptr;
    // The thread running now: the main thread, or a coroutine it resumed.
    lua_State* m_current = nullptr;
    size_t m_used = 0;
    long m_budget = 0;
    int m_depth = 0;
    int m_shared = 0;
    int m_interval = 1;
    Stop m_stop = Stop::None;
    char m_stopWhere[96] = {};
    // Script time of the current call: what ran before the last pause, and since when it runs.
    double m_elapsed = 0.0;
    double m_mark = 0.0;
    // On the processor clock: its time since m_mark as last read, and the steady clock then.
    double m_known = 0.0;
    double m_steadyMark = 0.0;
    bool m_timing = false;
    std::unordered_map<void*, size_t> m_blocks;
    std::multiset<size_t> m_blockSizes;
};
