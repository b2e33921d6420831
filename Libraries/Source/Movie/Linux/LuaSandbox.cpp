#include "Movie/Linux/LuaSandbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace
{
// Instructions between two looks at the budget and the clock, while no large block is alive.
constexpr int kHookInterval = 1000;
// Bytes one instruction may scan at most between two looks: comparing two long strings or copying
// a long vararg list is one instruction, so the interval shrinks with the largest block.
constexpr size_t kScanBytesPerLook = 1u << 20;
// Strings are compared byte by byte (slowly where they hold zero bytes); other blocks (stacks,
// tables) cost about a sixteenth of that per byte when an instruction walks them.
constexpr size_t kOtherBlockWeight = 16;
constexpr size_t kTrackedBytes = kScanBytesPerLook / kHookInterval;
// While a stopped call unwinds, only allocations this small (error messages) are granted.
constexpr size_t kUnwindAllocation = 512;
// A full collection walks every object; charged per byte of the heap.
constexpr double kCollectionBytesPerInstruction = 16.0;
constexpr size_t kLongestMessage = 400;

const char kStopKey = 0;

double ThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int ThreadInterval(lua_State* thread)
{
    int interval = 0;
    std::memcpy(&interval, lua_getextraspace(thread), sizeof interval);
    return interval;
}

// Lengths of the string arguments together.
double StringBytes(lua_State* state)
{
    double bytes = 0.0;
    for (int index = 1, top = lua_gettop(state); index <= top; ++index)
    {
        if (lua_type(state, index) == LUA_TSTRING)
        {
            size_t length = 0;
            lua_tolstring(state, index, &length);
            bytes += static_cast<double>(length);
        }
    }
    return bytes;
}

double IntegerArgument(lua_State* state, int index, double fallback)
{
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(state, index, &isInteger);
    return isInteger ? static_cast<double>(value) : fallback;
}

// The length of the table at index, which may come from a metamethod (script code, metered).
double TableLength(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        return 0.0;
    }
    lua_len(state, index);
    const double length = IntegerArgument(state, -1, 0.0);
    lua_pop(state, 1);
    return length;
}

// The most steps Lua's matcher may take: every backtracking item (a quantified single item or a
// balance) may try each position of the subject, and an unanchored pattern each start.
double PatternSteps(const char* pattern, size_t length, double subject)
{
    bool special = false;
    for (size_t index = 0; index < length && !special; ++index)
    {
        special = std::strchr("^$*+?.([%-", pattern[index]) != nullptr && pattern[index] != '\0';
    }
    if (!special)
    {
        return subject * static_cast<double>(length + 1);
    }
    int backtracking = 0;
    size_t index = 0;
    const bool anchored = length > 0 && pattern[0] == '^';
    index += anchored ? 1 : 0;
    while (index < length)
    {
        size_t end = index + 1;
        const char c = pattern[index];
        if (c == '(' || c == ')')
        {
            ++index;
            continue;
        }
        if (c == '%' && index + 1 < length && (pattern[index + 1] == 'b' || pattern[index + 1] == 'f'))
        {
            backtracking += pattern[index + 1] == 'b' ? 1 : 0;
            index += pattern[index + 1] == 'b' ? 4 : 2;
            continue;
        }
        if (c == '%')
        {
            end = index + 2;
        }
        else if (c == '[')
        {
            end = index + 1;
            if (end < length && pattern[end] == '^')
            {
                ++end;
            }
            do
            {
                end += end < length && pattern[end] == '%' ? 2 : 1;
            } while (end < length && pattern[end] != ']');
            ++end;
        }
        if (end < length && std::strchr("*+-?", pattern[end]) != nullptr && pattern[end] != '\0')
        {
            ++backtracking;
            ++end;
        }
        index = end;
    }
    double steps = static_cast<double>(length + 1);
    for (int power = 0; power < backtracking + (anchored ? 0 : 1) && steps < 1e30; ++power)
    {
        steps *= subject + 1.0;
    }
    return steps;
}

// Library functions whose work grows with an argument run in C, where the instruction hook does
// not reach; each is charged the most work its arguments allow before it runs.
enum LimitedKind : int
{
    kLimitRep,
    kLimitMove,
    kLimitConcat,
    kLimitLength,
    kLimitSort,
    kLimitUnpack,
    kLimitFind,
    kLimitPattern,
    // Scans its string arguments: charged by their bytes.
    kLimitBytes,
    // A range of its first argument, from the second argument to the third (by default the
    // second, or the end).
    kLimitRangeToStart,
    kLimitRangeToEnd,
    // utf8.offset: up to four bytes for each character it moves by.
    kLimitOffset,
    // string.unpack: its format, and the rest of the data where a zero-terminated string is read.
    kLimitUnpackString,
};

size_t StringLength(lua_State* state, int index)
{
    size_t length = 0;
    if (lua_type(state, index) == LUA_TSTRING)
    {
        lua_tolstring(state, index, &length);
    }
    return length;
}

// A string position as the string library reads it: negative from the end, clamped to the string.
double Position(lua_State* state, int index, double fallback, double length)
{
    double position = IntegerArgument(state, index, fallback);
    if (position < 0.0)
    {
        position = std::max(length + position + 1.0, 1.0);
    }
    return std::min(position, length);
}

// Pattern and plain-search steps are far cheaper than script instructions; a step over a table
// element (a lookup and a store, or a comparison) costs about one.
constexpr double kMatchStepsPerInstruction = 64.0;
} // namespace

// The library replacements below reach the sandbox's own state.
struct LuaSandboxAccess
{
    static double Cost(lua_State* state, int kind)
    {
        switch (kind)
        {
        case kLimitRep:
            return IntegerArgument(state, 2, 0.0) / kMatchStepsPerInstruction;
        case kLimitMove:
            return IntegerArgument(state, 3, 0.0) - IntegerArgument(state, 2, 0.0);
        case kLimitConcat:
            return (lua_isnoneornil(state, 4) ? TableLength(state, 1) : IntegerArgument(state, 4, 0.0)) -
                   IntegerArgument(state, 3, 1.0);
        case kLimitLength:
            return TableLength(state, 1);
        case kLimitSort:
        {
            const double length = TableLength(state, 1);
            return length * std::log2(std::max(length, 2.0));
        }
        case kLimitUnpack:
            return (lua_isnoneornil(state, 3) ? TableLength(state, 1) : IntegerArgument(state, 3, 0.0)) -
                   IntegerArgument(state, 2, 1.0);
        case kLimitBytes:
            return StringBytes(state) / LuaSandbox::kBytesPerInstruction;
        case kLimitRangeToStart:
        case kLimitRangeToEnd:
        {
            const double length = static_cast<double>(StringLength(state, 1));
            const double start = Position(state, 2, 1.0, length);
            const double end = Position(state, 3, kind == kLimitRangeToStart ? start : -1.0, length);
            return std::max(end - start + 1.0, 0.0) / LuaSandbox::kBytesPerInstruction;
        }
        case kLimitOffset:
            return std::min(static_cast<double>(StringLength(state, 1)),
                            4.0 * std::fabs(IntegerArgument(state, 2, 0.0)) + 4.0) /
                   LuaSandbox::kBytesPerInstruction;
        case kLimitUnpackString:
        {
            size_t format = 0;
            const char* text = lua_type(state, 1) == LUA_TSTRING ? lua_tolstring(state, 1, &format) : "";
            const bool zero = std::memchr(text, 'z', format) != nullptr;
            const double data = static_cast<double>(StringLength(state, 2));
            return (static_cast<double>(format) + (zero ? data - Position(state, 3, 1.0, data) + 1.0 : 0.0)) /
                   LuaSandbox::kBytesPerInstruction;
        }
        default:
            if (lua_type(state, 1) == LUA_TSTRING && lua_type(state, 2) == LUA_TSTRING)
            {
                size_t subject = 0;
                size_t length = 0;
                lua_tolstring(state, 1, &subject);
                const char* pattern = lua_tolstring(state, 2, &length);
                const bool plain = kind == kLimitFind && lua_toboolean(state, 4);
                const double steps = plain ? static_cast<double>(subject) * static_cast<double>(length + 1)
                                           : PatternSteps(pattern, length, static_cast<double>(subject));
                return steps / kMatchStepsPerInstruction;
            }
            return 0.0;
        }
    }

    static int Limited(lua_State* state)
    {
        const int kind = static_cast<int>(lua_tointeger(state, lua_upvalueindex(2)));
        LuaSandbox::Of(state).Charge(state, Cost(state, kind));
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
        return lua_gettop(state);
    }

    static void Limit(lua_State* state, int table, const char* name, LimitedKind kind)
    {
        lua_getfield(state, table, name);
        lua_pushinteger(state, kind);
        lua_pushcclosure(state, Limited, 2);
        lua_setfield(state, table, name);
    }

    // table.sort's own comparison of two strings walks them in C: without a comparator of the
    // script's, this one charges each comparison by the bytes it may compare.
    static int Less(lua_State* state)
    {
        LuaSandbox::Of(state).Charge(state, 1.0 + StringBytes(state) / LuaSandbox::kBytesPerInstruction);
        lua_pushboolean(state, lua_compare(state, 1, 2, LUA_OPLT));
        return 1;
    }

    static int Sort(lua_State* state)
    {
        if (lua_isnoneornil(state, 2))
        {
            lua_settop(state, 1);
            lua_pushcfunction(state, Less);
        }
        return Limited(state);
    }

    // utf8.codes' step skips continuation bytes from the position it is given, as far as they go.
    static int CodeStep(lua_State* state)
    {
        size_t length = 0;
        const char* text = lua_type(state, 1) == LUA_TSTRING ? lua_tolstring(state, 1, &length) : nullptr;
        const double start = std::max(IntegerArgument(state, 2, 0.0), 0.0);
        size_t scanned = 0;
        if (text != nullptr && start < static_cast<double>(length))
        {
            LuaSandbox& box = LuaSandbox::Of(state);
            const size_t most = static_cast<size_t>(std::max(box.m_budget, 0L) * LuaSandbox::kBytesPerInstruction) + 8;
            for (size_t at = static_cast<size_t>(start) + 1; at < length && scanned <= most; ++at, ++scanned)
            {
                if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                {
                    break;
                }
            }
        }
        LuaSandbox::Of(state).Charge(state, 1.0 + static_cast<double>(scanned) / LuaSandbox::kBytesPerInstruction);
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
        return lua_gettop(state);
    }

    static int Codes(lua_State* state)
    {
        const int arguments = lua_gettop(state);
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, arguments, LUA_MULTRET);
        if (lua_gettop(state) >= 1)
        {
            lua_pushvalue(state, 1);
            lua_pushcclosure(state, CodeStep, 1);
            lua_replace(state, 1);
        }
        return lua_gettop(state);
    }

    // xpcall whose handler runs after the protected call has returned, as ordinary script code
    // under the budget: Lua runs a handler from inside the raise, where the instruction hook
    // (which raises the budget's error) is off.
    static int FinishXpcall(lua_State* state, int status, lua_KContext /*extra*/)
    {
        if (status == LUA_OK || status == LUA_YIELD)
        {
            return lua_gettop(state) - 2;
        }
        // [function, handler, true, error]
        lua_pushvalue(state, 2);
        lua_insert(state, -2);
        lua_pcall(state, 1, 1, 0);
        lua_pushboolean(state, 0);
        lua_insert(state, -2);
        return 2;
    }

    static int Xpcall(lua_State* state)
    {
        const int count = lua_gettop(state);
        luaL_checktype(state, 2, LUA_TFUNCTION);
        lua_pushboolean(state, 1);
        lua_pushvalue(state, 1);
        lua_rotate(state, 3, 2);
        const int status = lua_pcallk(state, count - 2, LUA_MULTRET, 0, 0, FinishXpcall);
        return FinishXpcall(state, status, 0);
    }

    // setmetatable without finalizers: they would run script code whenever memory is collected,
    // inside the program's own calls and while the engine is being closed.
    static int SetMetatable(lua_State* state)
    {
        if (lua_type(state, 2) == LUA_TTABLE)
        {
            lua_pushliteral(state, "__gc");
            if (lua_rawget(state, 2) != LUA_TNIL)
            {
                return luaL_error(state, "finalizers are not available to movie scripts");
            }
            lua_pop(state, 1);
        }
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
        return lua_gettop(state);
    }

    // The coroutine calls that switch threads keep track of the running one, so that a stop
    // reaches it at its next instruction.
    static int Switched(lua_State* state, lua_State* thread)
    {
        LuaSandbox& box = LuaSandbox::Of(state);
        lua_State* const previous = box.m_current;
        if (thread != nullptr)
        {
            box.SetCurrent(thread);
        }
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        const int status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
        box.SetCurrent(previous);
        return status == LUA_OK ? lua_gettop(state) : lua_error(state);
    }

    static int Resume(lua_State* state) { return Switched(state, lua_tothread(state, 1)); }

    static int Close(lua_State* state) { return Switched(state, lua_tothread(state, 1)); }

    // The function coroutine.wrap made, with its coroutine as its first up-value.
    static int WrapCall(lua_State* state)
    {
        lua_getupvalue(state, lua_upvalueindex(1), 1);
        lua_State* thread = lua_tothread(state, -1);
        lua_pop(state, 1);
        return Switched(state, thread);
    }

    static int Create(lua_State* state)
    {
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, 1);
        if (lua_State* thread = lua_tothread(state, -1))
        {
            LuaSandbox::Of(state).Apply(thread);
        }
        return 1;
    }

    static int Wrap(lua_State* state)
    {
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_insert(state, 1);
        lua_call(state, lua_gettop(state) - 1, 1);
        lua_getupvalue(state, -1, 1);
        if (lua_State* thread = lua_tothread(state, -1))
        {
            LuaSandbox::Of(state).Apply(thread);
        }
        lua_pop(state, 1);
        lua_pushcclosure(state, WrapCall, 1);
        return 1;
    }

    static void Replace(lua_State* state, int table, const char* name, lua_CFunction replacement)
    {
        lua_getfield(state, table, name);
        lua_pushcclosure(state, replacement, 1);
        lua_setfield(state, table, name);
    }
};

LuaSandbox::LuaSandbox(const LuaSandboxLimits& limits, void* owner) : m_limits(limits), m_owner(owner)
{
    m_interval = kHookInterval;
    m_state = lua_newstate(Allocate, this);
    if (m_state != nullptr)
    {
        lua_atpanic(m_state, Panic);
        m_current = m_state;
        Apply(m_state);
    }
}

LuaSandbox::~LuaSandbox()
{
    if (m_state != nullptr)
    {
        lua_close(m_state);
    }
}

LuaSandbox& LuaSandbox::Of(lua_State* state)
{
    void* context = nullptr;
    lua_getallocf(state, &context);
    return *static_cast<LuaSandbox*>(context);
}

int LuaSandbox::Panic(lua_State* state)
{
    std::fprintf(stderr, "Movie script engine failed: %s\n", lua_tostring(state, -1));
    std::abort();
}

double LuaSandbox::Now() const
{
    return m_limits.clock ? m_limits.clock() : ThreadSeconds();
}

void* LuaSandbox::Allocate(void* context, void* block, size_t oldSize, size_t newSize)
{
    auto& box = *static_cast<LuaSandbox*>(context);
    const size_t old = block != nullptr ? oldSize : 0;
    if (newSize == 0)
    {
        if (old >= kTrackedBytes)
        {
            box.Untrack(block);
        }
        std::free(block);
        box.m_used -= old;
        return nullptr;
    }
    // A new object's allocation names its type in place of the old size.
    const bool string = block == nullptr && oldSize == LUA_TSTRING;
    if (newSize > old)
    {
        if (string && newSize > kLongestString + 64)
        {
            return nullptr;
        }
        if (box.m_used - old + newSize > box.m_limits.memoryCap)
        {
            // Lua collects everything before it gives up; the collection is charged.
            box.Debit(static_cast<double>(box.m_used) / kCollectionBytesPerInstruction);
            return nullptr;
        }
        if (!box.Spend(static_cast<double>(newSize - old) / kBytesPerInstruction))
        {
            return nullptr;
        }
    }
    if (old >= kTrackedBytes)
    {
        box.Untrack(block);
    }
    void* grown = std::realloc(block, newSize);
    if (grown == nullptr)
    {
        if (old >= kTrackedBytes)
        {
            box.Track(block, old, false);
        }
        return nullptr;
    }
    box.m_used = box.m_used - old + newSize;
    if (newSize >= kTrackedBytes)
    {
        box.Track(grown, newSize, string);
    }
    return grown;
}

void LuaSandbox::Track(void* block, size_t size, bool string)
{
    const size_t weighted = string ? size : size / kOtherBlockWeight;
    if (weighted < kTrackedBytes)
    {
        return;
    }
    m_blocks[block] = weighted;
    m_blockSizes.insert(weighted);
    const int wanted = m_stop != Stop::None ? 1 : WantedInterval();
    if (wanted < m_interval)
    {
        // At once, for the thread running now: its next instructions may walk the new block.
        m_interval = wanted;
        if (m_current != nullptr)
        {
            Apply(m_current);
        }
    }
}

void LuaSandbox::Untrack(void* block)
{
    auto found = m_blocks.find(block);
    if (found == m_blocks.end())
    {
        return;
    }
    m_blockSizes.erase(m_blockSizes.find(found->second));
    m_blocks.erase(found);
    // Threads take a longer interval at their next look.
    m_interval = m_stop != Stop::None ? 1 : WantedInterval();
}

int LuaSandbox::WantedInterval() const
{
    if (m_blockSizes.empty())
    {
        return kHookInterval;
    }
    const size_t largest = *m_blockSizes.rbegin();
    return static_cast<int>(std::clamp<size_t>(kScanBytesPerLook / largest, 1, kHookInterval));
}

void LuaSandbox::Apply(lua_State* thread)
{
    lua_sethook(thread, CountHook, LUA_MASKCOUNT, m_interval);
    std::memcpy(lua_getextraspace(thread), &m_interval, sizeof m_interval);
}

void LuaSandbox::Sync(lua_State* thread)
{
    if (ThreadInterval(thread) != m_interval)
    {
        Apply(thread);
    }
}

void LuaSandbox::SetCurrent(lua_State* thread)
{
    m_current = thread;
    Sync(thread);
}

void LuaSandbox::Refill()
{
    m_budget = m_limits.instructionBudget;
    m_stop = Stop::None;
    m_stopWhere[0] = '\0';
    m_elapsed = 0.0;
    m_timing = false;
    m_interval = WantedInterval();
}

bool LuaSandbox::Spend(double instructions)
{
    if (m_depth == 0)
    {
        return true;
    }
    if (m_stop != Stop::None || m_budget < 0)
    {
        // Stopped, or about to be: error messages, nothing more.
        return instructions * kBytesPerInstruction <= kUnwindAllocation;
    }
    if (!(instructions <= static_cast<double>(m_budget)))
    {
        m_budget = -1;
        StopCall(Stop::Budget);
        return false;
    }
    m_budget -= static_cast<long>(instructions);
    return true;
}

void LuaSandbox::Debit(double instructions)
{
    if (m_depth == 0 || m_stop != Stop::None)
    {
        return;
    }
    m_budget -= static_cast<long>(std::min(instructions, static_cast<double>(m_limits.instructionBudget) + 1.0));
    if (m_budget < 0)
    {
        // Whatever failed now reports its own error; the next instruction stops the call.
        m_interval = 1;
        if (m_current != nullptr)
        {
            Apply(m_current);
        }
    }
}

void LuaSandbox::StopCall(Stop reason)
{
    m_stop = reason;
    m_interval = 1;
    if (m_current != nullptr)
    {
        Apply(m_current);
    }
}

void LuaSandbox::Raise(lua_State* state, lua_Debug* debug)
{
    lua_Debug caller;
    if (debug == nullptr && lua_getstack(state, 1, &caller) != 0)
    {
        debug = &caller;
    }
    if (m_stopWhere[0] == '\0' && debug != nullptr && lua_getinfo(state, "Sl", debug) != 0 && debug->currentline > 0)
    {
        std::snprintf(m_stopWhere, sizeof m_stopWhere, "%s:%d:", debug->short_src, debug->currentline);
    }
    // A message made in advance: raising it needs no memory.
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kStopKey);
    lua_error(state);
    std::abort();
}

void LuaSandbox::Charge(lua_State* state, double instructions)
{
    if (m_stop != Stop::None || !Spend(std::max(instructions, 0.0)))
    {
        Raise(state, nullptr);
    }
}

void LuaSandbox::CountHook(lua_State* state, lua_Debug* debug)
{
    LuaSandbox& box = Of(state);
    box.m_current = state;
    box.m_budget -= ThreadInterval(state);
    if (box.m_stop == Stop::None && box.m_depth > 0)
    {
        if (box.m_budget < 0)
        {
            box.StopCall(Stop::Budget);
        }
        else if (box.ClockPassed())
        {
            box.StopCall(Stop::Deadline);
        }
    }
    if (box.m_stop != Stop::None)
    {
        box.Raise(state, debug);
    }
    box.Sync(state);
}

bool LuaSandbox::ClockPassed()
{
    if (!m_timing)
    {
        return false;
    }
    const double left = m_limits.deadline - m_elapsed;
    if (m_limits.clock)
    {
        return Now() - m_mark > left;
    }
    // A thread's processor time grows no faster than the steady clock, whose reading costs no
    // system call: the hook may look at every instruction while long strings are alive.
    const double steady = SteadySeconds();
    if (m_known + (steady - m_steadyMark) <= left)
    {
        return false;
    }
    m_known = Now() - m_mark;
    m_steadyMark = steady;
    return m_known > left;
}

void LuaSandbox::PauseClock()
{
    if (m_timing)
    {
        m_elapsed += Now() - m_mark;
        m_timing = false;
    }
}

void LuaSandbox::ResumeClock()
{
    if (!m_timing)
    {
        // The steady mark first: processor time since the other mark then cannot exceed it.
        m_steadyMark = SteadySeconds();
        m_known = 0.0;
        m_mark = Now();
        m_timing = true;
    }
}

void LuaSandbox::BeginShared()
{
    if (m_shared++ == 0 && m_depth == 0)
    {
        Refill();
    }
}

void LuaSandbox::EndShared()
{
    --m_shared;
}

bool LuaSandbox::Call(lua_CFunction body, void* context, std::string& error)
{
    if (m_state == nullptr)
    {
        error = "no memory for the script engine";
        return false;
    }
    // Entered again from a command handler deep inside a script, the stack may be short.
    if (!lua_checkstack(m_state, 4))
    {
        error = "no room on the script stack";
        return false;
    }
    const int top = lua_gettop(m_state);
    if (m_depth == 0 && m_shared == 0)
    {
        Refill();
    }
    lua_State* const previous = m_current;
    ++m_depth;
    SetCurrent(m_state);
    ResumeClock();
    lua_pushcfunction(m_state, body);
    lua_pushlightuserdata(m_state, context);
    const int status = lua_pcall(m_state, 1, 0, 0);
    PauseClock();
    --m_depth;
    SetCurrent(previous != nullptr ? previous : m_state);
    if (status != LUA_OK)
    {
        // Text from the error value without calling into the engine: it may have no memory left.
        char text[kLongestMessage + 8];
        if (m_stop != Stop::None)
        {
            std::snprintf(text, sizeof text, "%s%s%s", m_stopWhere, m_stopWhere[0] != '\0' ? " " : "",
                          m_stop == Stop::Budget ? "the script ran too long" : "the script ran past its deadline");
        }
        else if (lua_type(m_state, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* message = lua_tolstring(m_state, -1, &length);
            std::snprintf(text, sizeof text, "%.*s%s", static_cast<int>(std::min(length, kLongestMessage)), message,
                          length > kLongestMessage ? "..." : "");
        }
        else if (lua_type(m_state, -1) == LUA_TNUMBER)
        {
            if (lua_isinteger(m_state, -1))
            {
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(lua_tointeger(m_state, -1)));
            }
            else
            {
                std::snprintf(text, sizeof text, "%.14g", static_cast<double>(lua_tonumber(m_state, -1)));
            }
        }
        else
        {
            std::snprintf(text, sizeof text, "error without a message");
        }
        error = text;
    }
    lua_settop(m_state, top);
    return status == LUA_OK;
}

bool LuaSandbox::Hold(size_t bytes)
{
    auto fits = [this, bytes]()
    { return bytes <= m_limits.memoryCap - std::min(m_used, m_limits.memoryCap); };
    if (!fits() && m_state != nullptr)
    {
        // Scripts have no finalizers, so a collection runs no script code.
        Debit(static_cast<double>(m_used) / kCollectionBytesPerInstruction);
        lua_gc(m_state, LUA_GCCOLLECT);
    }
    if (!fits())
    {
        return false;
    }
    m_used += bytes;
    return true;
}

void LuaSandbox::Unhold(size_t bytes)
{
    m_used -= std::min(bytes, m_used);
}

void LuaSandbox::OpenLibraries(lua_State* state)
{
    using Access = LuaSandboxAccess;
    lua_pushliteral(state, "the script was stopped");
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kStopKey);

    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},  {LUA_COLIBNAME, luaopen_coroutine},
    };
    for (const luaL_Reg& library : libraries)
    {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
    // Nothing that reaches files, processes, the debug interface, modules or compiled chunks.
    lua_pushglobaltable(state);
    const int globals = lua_gettop(state);
    const char* const removed[] = {"dofile", "loadfile", "load", "require", "print", "collectgarbage"};
    for (const char* name : removed)
    {
        lua_pushnil(state);
        lua_setfield(state, globals, name);
    }
    Access::Replace(state, globals, "setmetatable", Access::SetMetatable);
    Access::Replace(state, globals, "xpcall", Access::Xpcall);
    Access::Limit(state, globals, "tonumber", kLimitBytes);
    Access::Limit(state, globals, "rawequal", kLimitBytes);

    lua_getfield(state, globals, LUA_STRLIBNAME);
    const int strings = lua_gettop(state);
    lua_pushnil(state);
    lua_setfield(state, strings, "dump");
    const std::pair<const char*, LimitedKind> stringCalls[] = {
        {"rep", kLimitRep},       {"find", kLimitFind},         {"match", kLimitPattern},
        {"gmatch", kLimitPattern}, {"gsub", kLimitPattern},      {"upper", kLimitBytes},
        {"lower", kLimitBytes},   {"reverse", kLimitBytes},     {"format", kLimitBytes},
        {"pack", kLimitBytes},    {"packsize", kLimitBytes},    {"byte", kLimitRangeToStart},
        {"unpack", kLimitUnpackString},
    };
    for (const auto& [name, kind] : stringCalls)
    {
        Access::Limit(state, strings, name, kind);
    }
    // Arithmetic on strings converts them to numbers first.
    lua_pushliteral(state, "");
    lua_getmetatable(state, -1);
    const int stringMeta = lua_gettop(state);
    for (const char* name : {"__add", "__sub", "__mul", "__div", "__mod", "__pow", "__unm", "__idiv"})
    {
        Access::Limit(state, stringMeta, name, kLimitBytes);
    }
    lua_settop(state, globals);

    lua_getfield(state, globals, LUA_UTF8LIBNAME);
    const int utf8 = lua_gettop(state);
    Access::Limit(state, utf8, "len", kLimitRangeToEnd);
    Access::Limit(state, utf8, "codepoint", kLimitRangeToStart);
    Access::Limit(state, utf8, "offset", kLimitOffset);
    Access::Replace(state, utf8, "codes", Access::Codes);
    lua_settop(state, globals);

    lua_getfield(state, globals, LUA_TABLIBNAME);
    const int tables = lua_gettop(state);
    const std::pair<const char*, LimitedKind> tableCalls[] = {
        {"move", kLimitMove},     {"concat", kLimitConcat}, {"insert", kLimitLength},
        {"remove", kLimitLength}, {"unpack", kLimitUnpack},
    };
    for (const auto& [name, kind] : tableCalls)
    {
        Access::Limit(state, tables, name, kind);
    }
    lua_getfield(state, tables, "sort");
    lua_pushinteger(state, kLimitSort);
    lua_pushcclosure(state, Access::Sort, 2);
    lua_setfield(state, tables, "sort");
    lua_settop(state, globals);

    lua_getfield(state, globals, LUA_COLIBNAME);
    const int coroutines = lua_gettop(state);
    Access::Replace(state, coroutines, "create", Access::Create);
    Access::Replace(state, coroutines, "wrap", Access::Wrap);
    Access::Replace(state, coroutines, "resume", Access::Resume);
    Access::Replace(state, coroutines, "close", Access::Close);
    lua_settop(state, globals - 1);
}
