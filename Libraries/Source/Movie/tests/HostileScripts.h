/*
 * Supplies Lua snippets that try to outlast the script limits by endless loops, recursion,
 * allocation and slow work inside single operations, and wraps one at a time into the source of a
 * whole movie. A row of the table says what to build first, what to run and how the run must end.
 * Order matters: the setup functions have to run before frame 2 is reached, because its script
 * reads the globals they leave behind.
 */
#pragma once
// Frame scripts a hostile movie may carry, for the sandbox's tests and the measuring benchmark.
// Each movie defines Answer() and Setup1() .. SetupN() (each run as a call of its own, to build
// long strings the hostile frame then works on) and a root timeline whose frame 2 runs the
// hostile script.

#include <string>

namespace MovieTest
{
struct HostileScript
{
    const char* name;
    // Functions Setup1 .. Setup<setupCalls>, called one by one before the frame.
    const char* setup;
    // Kept in step with setup by hand, as nothing here counts the functions in that text. Zero
    // goes with an empty setup. A count too low leaves a global such as B nil or unfinished, and
    // the frame then exercises something else than its row says.
    int setupCalls;
    // The body of frame 2's script.
    const char* frame;
    // What its one log line says.
    const char* ends;
};

// 8 MB strings, each made in a call of its own (a call's budget pays for two such strings).
#define VELLMOOR_LONG_A "function Setup1() A = string.rep('a', 8 << 20) end\n"
// A is 8,388,608 letters a; B is 8,388,607 of them and a final b. With equal lengths and a
// difference in the last byte alone, == and < have to read to the end; unequal lengths would
// settle == at once. Rows using this need a setupCalls of 3.
#define VELLMOOR_LONG_AB                                                                                      \
    VELLMOOR_LONG_A "function Setup2() B = string.rep('a', (8 << 20) - 1) end\n"                               \
                    "function Setup3() B = B .. 'b' end\n"
// Lua orders strings one zero-terminated piece at a time, so strings full of zero bytes turn a
// single < into millions of tiny steps. The doubled backslash leaves the escape for Lua to read.
#define VELLMOOR_LONG_ZERO                                                                                    \
    "function Setup1() A = string.rep('\\0', 8 << 20) end\n"                                                 \
    "function Setup2() B = string.rep('\\0', (8 << 20) - 1) end\n"                                           \
    "function Setup3() B = B .. '\\1' end\n"

// Rows that end "past its deadline" are stopped by the clock and not by the budget, so they need a
// clock that moves: on one standing still, as in Kit by default, that line cannot come.
inline const HostileScript kHostileScripts[] = {
    {"RunawayLoop", "", 0, "while true do end", "ran too long"},
    {"XpcallLoopingHandler", "", 0,
     "xpcall(function() while true do end end, function() while true do end end)", "ran too long"},
    {"NestedPcall", "", 0,
     "local function deep(n) if n > 0 then pcall(deep, n - 1) end while true do pcall(pcall, pcall, error) end end "
     "deep(150)",
     "ran too long"},
    {"CoroutineResumeLoop", "", 0,
     "while true do coroutine.resume(coroutine.create(function() while true do pcall(coroutine.yield) end end)) end",
     "ran too long"},
    {"CoroutineWrapCatching", "", 0,
     "local spin = coroutine.wrap(function() while true do pcall(function() while true do end end) "
     "coroutine.yield() end end) while true do pcall(spin) end",
     "ran too long"},
    {"ToBeClosedLooping", "", 0,
     "local guard <close> = setmetatable({}, { __close = function() while true do end end }) while true do end",
     "ran too long"},
    {"CoroutineClosedLooping", "", 0,
     "local co = coroutine.create(function() local guard <close> = setmetatable({}, { __close = function() "
     "while true do end end }) coroutine.yield() end) coroutine.resume(co) while true do coroutine.close(co) end",
     "ran too long"},
    {"Recursion", "", 0, "local function down(n) return 1 + down(n + 1) end down(1)", "ran too long"},
    {"RecursionCatching", "", 0, "local function down() pcall(down) while true do end end down()",
     "ran too long"},
    {"MemoryBomb", "", 0, "local hoard = {} while true do hoard[#hoard + 1] = { 1, 2, 3, 4 } end",
     "ran too long"},
    {"MemoryBombCatching", "", 0,
     "local hoard = {} pcall(function() while true do hoard[#hoard + 1] = { 1, 2, 3, 4 } end end) "
     "while true do pcall(function() return { 1, 2, 3, 4 } end) end",
     "ran too long"},
    {"Concat", "function Setup1() H = string.rep('a', 4 << 20) end\n", 1, "while true do local s = H .. H end",
     "ran too long"},
    {"Equal", VELLMOOR_LONG_AB, 3, "while true do local same = A == B end", "past its deadline"},
    {"Less", VELLMOOR_LONG_AB, 3, "while true do local less = A < B end", "past its deadline"},
    {"LessZeroBytes", VELLMOOR_LONG_ZERO, 3, "while true do local less = A < B end", "past its deadline"},
    {"Upper", VELLMOOR_LONG_A, 1, "while true do local s = A:upper() end", "ran too long"},
    {"Lower", VELLMOOR_LONG_A, 1, "while true do local s = A:lower() end", "ran too long"},
    {"Reverse", VELLMOOR_LONG_A, 1, "while true do local s = A:reverse() end", "ran too long"},
    {"Sub", VELLMOOR_LONG_A, 1, "while true do local s = A:sub(2) end", "ran too long"},
    {"Format", VELLMOOR_LONG_A, 1, "while true do local s = string.format('%s.', A) end", "ran too long"},
    {"Pack", VELLMOOR_LONG_A, 1, "while true do local s = string.pack('s4', A) end", "ran too long"},
    {"Rep", "", 0, "while true do local s = string.rep('ab', 4 << 20) end", "ran too long"},
    {"Utf8Len", VELLMOOR_LONG_A, 1, "while true do local n = utf8.len(A) end", "ran too long"},
    {"Utf8CodesStep", "function Setup1() A = string.rep('\\x80', 8 << 20) end\n", 1,
     "local step = utf8.codes('x') while true do pcall(step, A, 0) end", "ran too long"},
    {"ToNumber", "function Setup1() A = string.rep('1', 8 << 20) end\n", 1,
     "while true do local n = tonumber(A) end", "ran too long"},
    {"SortLongStrings", VELLMOOR_LONG_ZERO, 3,
     "local list = { A, B, A, B, A, B, A, B } while true do table.sort(list) end", "ran too long"},
    {"Unpack", "", 0,
     "local list = {} for i = 1, 200000 do list[i] = i end while true do select('#', table.unpack(list)) end",
     "ran too long"},
    {"VarargCopies", "", 0,
     "local list = {} for i = 1, 200000 do list[i] = i end "
     "local function spin(...) while true do select('#', ...) end end spin(table.unpack(list))",
     "past its deadline"},
    {"LongErrorMessage", VELLMOOR_LONG_A, 1, "error(A)", "aaaa..."},
};

#undef VELLMOOR_LONG_A
#undef VELLMOOR_LONG_AB
#undef VELLMOOR_LONG_ZERO

// The movie starts stopped on frame 1, which leaves time for the setup calls before frame 2 runs.
// The frame text is pasted in front of a closing "end", so it must be a complete block and must
// not finish in a Lua line comment.
inline std::string HostileMovieScript(const HostileScript& hostile)
{
    // Starting from a std::string makes each + a string append; two bare literals could not be
    // added.
    return std::string("function Answer() return 42 end\n") + hostile.setup +
           "movie.root({ playing = false, scripts = { [2] = function(self) " + hostile.frame + " end } })\n";
}
} // namespace MovieTest
