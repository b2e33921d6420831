// What a movie's script may not do, and that the view answers after it tried.
#include "HostileScripts.h"
#include "SampleMovie.h"

#include "Movie/ScriptHost.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <stdexcept>
#include <string>

using namespace MovieTest;

namespace
{
// Each function but the last tries one thing the sandbox must stop, such as reaching the system,
// running without end or filling the heap. The tests call them by name and expect that name in the
// log line. SpinCaught wraps its endless loop in pcall, so a limit that raised only an error the
// script can catch would not end it. Answer is the counterpart and returns 42 only if its asserts
// hold: its words become x, a, bb, ccc after the insert, a, bb, ccc, x after the sort, and a, bb,
// ccc once the last is removed.
const char* const kHostileFunctions = R"lua(
function OpenFile() return io.open("/etc/passwd") end
function RunCommand() return os.execute("true") end
function Require() return require("os") end
function LoadText() return load("return 1")() end
function ReadFile() return dofile("/etc/passwd") end
function Debug() return debug.getinfo(1) end
function Dump() return string.dump(OpenFile) end
function Spin() while true do end end
function SpinCaught() while true do pcall(function() while true do end end) end end
function Hog()
    local parts = {}
    for index = 1, 1e9 do parts[index] = string.rep("x", 1024 * 1024) .. index end
end
function HugeString() return string.rep("x", 1 << 30) end
function Recurse(n) n = n or 0 return Recurse(n + 1) + 1 end
function Fail() error("broken on purpose") end
function EmptyRep() return string.rep("", 1 << 40) end
function Backtrack() return string.rep("a", 100000):find(".-.-.-b") end
function Words() for word in string.rep("a", 100000):gmatch("a*a*b") do end end
function Move() table.move({}, 1, 1 << 50, 1) end
function Insert() table.insert(setmetatable({}, { __len = function() return 1 << 50 end }), 1, "x") end
function Sort() table.sort(setmetatable({}, { __len = function() return (1 << 31) - 2 end, __index = rawlen })) end
function Concat() return table.concat(setmetatable({}, { __index = rawlen }), "", 1, 1 << 50) end
function Finalizer() setmetatable({}, { __gc = function() while true do end end }) end
function Answer()
    -- The limited library calls still work on ordinary arguments.
    local words = {}
    for word in ("a bb ccc"):gmatch("%a+") do words[#words + 1] = word end
    table.insert(words, 1, "x") table.sort(words) table.remove(words)
    assert(table.concat(table.move(words, 1, 3, 1, {}), ",", 1, 3) == "a,bb,ccc")
    assert(("x"):rep(3, "-") == "x-x-x" and ("abc"):find("b", 1, true) == 2 and ("k=v"):match("(%w+)=(%w+)") == "k")
    assert(select(2, ("aaa"):gsub("a", "b")) == 3)
    return setmetatable({}, { __index = function() return 42 end }).any
end
)lua";

// Compiles a one-line script in a throwaway Lua state and returns its binary form. The function is
// compiled but not run, so the state needs no standard libraries.
std::string Bytecode()
{
    lua_State* state = luaL_newstate();
    luaL_loadstring(state, "function Answer() return 42 end");
    std::string bytes;
    // lua_dump writes the function that luaL_loadstring left on top of the stack, and hands it
    // over in several pieces. The writer therefore appends, and its 0 tells Lua to go on. The last
    // argument keeps the debug information.
    lua_dump(
        state,
        [](lua_State*, const void* data, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
            return 0;
        },
        &bytes, 0);
    // The bytes were copied into the string, so they outlive the state they came from.
    lua_close(state);
    return bytes;
}

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hostile functions join the sample script in one chunk, so ExpectViewAnswers can use
        // CountTo, txtTitle and the Main label beside them. The assets must be the sample's own,
        // because its symbols name buttonFace, panel and glass.
        view = kit.View(Movie(std::string(kSampleScript) + kHostileFunctions, 3,
                              SampleMovie().assets),
                        "Movies/hostile.gfx");
        ASSERT_TRUE(view);
        // A fatal failure in SetUp keeps the test body from running. The streamed lines[0] is
        // evaluated only when the check fails, which is when a line exists.
        ASSERT_TRUE(kit.log->lines.empty()) << kit.log->lines[0];
    }

    // The view still runs scripts, sets and reads variables and builds frames.
    void ExpectViewAnswers()
    {
        GFxValue answer;
        // An ASSERT that fails here leaves this helper only; the calling test goes on with its
        // next step.
        ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0));
        EXPECT_EQ(answer.GetNumber(), 42.0);
        GFxValue sum;
        ASSERT_TRUE(view->Invoke("CountTo", &sum, "%d", 100));
        // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050, so the script loop ran to its end and was not
        // cut short by what an earlier call had used up.
        EXPECT_EQ(sum.GetNumber(), 5050.0);
        ASSERT_TRUE(view->SetVariable("txtTitle.text", GFxValue("Label_After")));
        EXPECT_EQ(Text(*view, "txtTitle.text"), "Label_After");
        // The panel is placed from frame 2, which Main labels, so btnOk can be found only once
        // that frame's children are built. The root does not play, so it stays on Main and later
        // rounds start from there.
        ASSERT_TRUE(view->GotoLabeledFrame("Main"));
        view->Advance(0.0f, 0);
        EXPECT_TRUE(view->IsAvailable("frmPanel.btnOk"));
    }

    // Members are destroyed in reverse order, so the view goes before the kit that made it and
    // holds its log. Keep this order.
    Kit kit;
    SharedPtr<GFxMovieView> view;
};
} // namespace

TEST_F(SandboxTest, RefusedCallsEndWithOneLineNamingMovieAndFunction)
{
    const char* const refused[] = {"OpenFile", "RunCommand", "Require", "LoadText", "ReadFile",
                                   "Debug",    "Dump",       "Spin",    "SpinCaught", "Hog",
                                   "HugeString", "Recurse",  "Fail", "Finalizer", "EmptyRep", "Backtrack", "Words",
                                   "Move", "Insert", "Sort", "Concat"};
    // All the functions run in one view, one after the other, so whatever a stopped call leaves
    // behind must not disturb the next. The log is emptied each round, which is what makes the
    // count of one line hold.
    for (const char* function : refused)
    {
        kit.log->lines.clear();
        // The slot starts as true so that a refused call that overwrote it, for example with an
        // undefined value, would show.
        GFxValue preset(true);
        EXPECT_FALSE(view->Invoke(function, &preset, nullptr, 0)) << function;
        EXPECT_TRUE(preset.GetBool()) << function << ": the result slot keeps its preset";
        ASSERT_EQ(kit.log->lines.size(), 1u) << function;
        const std::string& line = kit.log->lines[0];
        // rfind with position 0 can match only at the start, so a result of 0 means the line
        // begins with this prefix.
        EXPECT_EQ(line.rfind("Movie \"Movies/hostile.gfx\": " + std::string(function) + ": ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        ExpectViewAnswers();
    }
    // Read after the last round, so it covers what Hog, HugeString and the others left in the
    // shared view.
    EXPECT_LE(view->GetScriptMemory(), kMovieScriptMemoryCap);
}

TEST_F(SandboxTest, LimitsHoldInFrameScriptsToo)
{
    // This movie needs a kit of its own: the fixture's log and view belong to the hostile movie
    // that SetUp has already loaded.
    Kit other;
    SharedPtr<GFxMovieView> spinning = other.View(Movie(R"lua(
        movie.root({ scripts = { [2] = function(self) while true do end end } })
        function Answer() return 42 end
    )lua", 2));
    // The movie defines no labels, so going to one fails. The single line expected below also
    // means that this failure writes nothing to the log.
    ASSERT_TRUE(spinning->GotoLabeledFrame("x") == false);
    // The call only moves the root and succeeds; the endless script of frame 2 is stopped during
    // the Advance that follows.
    ASSERT_TRUE(spinning->Invoke("_root.gotoAndStop", nullptr, "%d", 2));
    spinning->Advance(0.0f, 0);
    ASSERT_EQ(other.log->lines.size(), 1u);
    // No function was invoked by name here, so the line names the clip and the frame whose script
    // was stopped.
    EXPECT_NE(other.log->lines[0].find("_root frame 2"), std::string::npos) << other.log->lines[0];
    GFxValue answer;
    ASSERT_TRUE(spinning->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

TEST(MovieSandbox, RefusesABytecodeChunk)
{
    Kit kit;
    const std::string bytecode = Bytecode();
    // Precompiled Lua chunks begin with the escape character, which source text does not. This
    // confirms that the movie really carries a binary chunk before its refusal is tested.
    ASSERT_EQ(bytecode[0], '\x1b');
    SharedPtr<GFxMovieView> view = kit.View(Movie(bytecode), "Movies/compiled.gfx");
    ASSERT_TRUE(view) << "the file is well formed; its script is what is refused";
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("Movies/compiled.gfx"), std::string::npos);
    EXPECT_NE(kit.log->lines[0].find("binary"), std::string::npos) << kit.log->lines[0];
    // The chunk would have defined Answer had it run. The root clip exists all the same, though no
    // script called movie.root.
    EXPECT_FALSE(view->IsAvailable("Answer"));
    EXPECT_TRUE(view->IsAvailable("_root"));
}

TEST(MovieSandbox, AScriptFailingWhileDefiningKeepsWhatItDefined)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        movie.root({ children = { { name = "txt", text = "kept" } } })
        function Answer() return 42 end
        movie.symbol("Bad", { shapes = { "no such asset" } })
        function Never() end
    )lua"));
    // No asset is passed to Movie, so the shape of Bad cannot be found and the chunk stops at that
    // call. The root and Answer were defined above it and stay; Never comes after it and is not
    // reached.
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("no such asset"), std::string::npos);
    EXPECT_TRUE(view->IsAvailable("txt.text"));
    EXPECT_TRUE(view->IsAvailable("Answer"));
    EXPECT_FALSE(view->IsAvailable("Never"));

    // Symbols are defined by the movie script only.
    kit.log->lines.clear();
    // The count passed to Invoke is 1, so only the name Late reaches movie.symbol; the second
    // value is not sent.
    const GFxValue args[] = {GFxValue("Late"), GFxValue()};
    EXPECT_FALSE(view->Invoke("movie.symbol", nullptr, args, 1));
    EXPECT_EQ(kit.log->lines.size(), 1u);
}

TEST(MovieSandbox, AHandlerCallingBackWithoutEndStopsAtTheNestingLimit)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        depth = 0
        function Again() depth = depth + 1 fscommand("Again", depth) end
        function Answer() return 42 end
    )lua"));
    // Each level goes from Lua through fscommand into this handler and back into Lua by Invoke, so
    // both the C++ stack and the Lua stack grow. The handler ignores the result, so a refusal at
    // the deepest level does not by itself fail the levels above.
    kit.handler->onCommand = [](GFxMovieView& movie, const std::string&, const std::string&) {
        movie.Invoke("Again", nullptr, nullptr, 0);
    };
    view->Invoke("Again", nullptr, nullptr, 0);
    ASSERT_FALSE(kit.log->lines.empty());
    EXPECT_NE(kit.log->lines[0].find("Again"), std::string::npos) << kit.log->lines[0];
    // Again raises depth before it sends its command, so depth counts the levels entered. More
    // than 10 shows that ordinary nesting is allowed before the limit is met.
    EXPECT_GT(Number(*view, "depth"), 10.0);
    GFxValue answer;
    ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

TEST(MovieSandbox, FrameScriptsOfOneAdvanceShareOneBudget)
{
    // Each frame's script stays well inside a budget of its own; two frames that send each other
    // back and forth would run for ever, a round at a time, if each had one.
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        runs = 0
        local function work() runs = runs + 1 local n = 0 for i = 1, 1500000 do n = n + i end end
        movie.root({ playing = false, scripts = {
            [1] = function(self) work() self.gotoAndStop(2) end,
            [2] = function(self) work() self.gotoAndStop(1) end,
        } })
        function Answer() return 42 end
    )lua", 2));
    ASSERT_TRUE(view);
    double before = 0.0;
    // Round 0 advances nothing before it checks: the chain that starts on frame 1 must already
    // have run and been stopped by the time View returned. Rounds 1 and 2 start it again by hand.
    for (int call = 0; call < 3; ++call)
    {
        if (call > 0)
        {
            // The chain stopped; started again, the next Advance has a budget of its own.
            kit.log->lines.clear();
            const double frame = Number(*view, "_root._currentframe");
            // Goes to whichever of the two frames the root is not on, so that a frame is entered
            // and its script starts the chain anew.
            ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", frame == 1.0 ? 2 : 1));
            view->Advance(0.0f, 0);
        }
        const double runs = Number(*view, "runs");
        ASSERT_EQ(kit.log->lines.size(), 1u) << "call " << call;
        EXPECT_NE(kit.log->lines[0].find("ran too long"), std::string::npos) << kit.log->lines[0];
        // work raises runs before its loop, so the script that was cut off is counted too. Taking
        // the difference from before gives the count for this round alone.
        EXPECT_GE(runs - before, 2.0) << "a few scripts fit the budget, then one is stopped";
        EXPECT_LE(runs - before, 8.0);
        before = runs;
        // A whole second passes, and still no script may run: the stopped chain must not leave a
        // frame script waiting for a later Advance.
        view->Advance(1.0f, 0);
        EXPECT_EQ(Number(*view, "runs"), runs) << "nothing is left running";
    }
    GFxValue answer;
    ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

TEST(MovieSandbox, TextsAndDefinitionsCountAgainstTheMemoryCap)
{
    // Each case keeps far more than the cap outside the script's own strings: in text fields, in
    // the children of a definition, or in the clips made from them. Fill is called when defined.
    const char* const answer = "function Answer() return 42 end\n";
    // What each case asks for: 8 fields of 4 MiB make 32 MiB from one Lua string; 64 uses of a 1
    // MiB child make 64 MiB from one table; 8 placings of a 3 MiB text make 24 MiB; and 17 label
    // names make a little over 17 MiB. Counting only the script's own heap would miss most of the
    // first three.
    const char* const cases[] = {
        // One string shown by many text fields.
        R"lua(
        local children = {}
        for i = 1, 8 do children[i] = { name = "f" .. i, text = "" } end
        movie.root({ children = children })
        function Fill() local big = string.rep("x", 4 << 20) for i = 1, 8 do _root["f" .. i].text = big end end
        )lua",
        // One child table, with a large text, listed many times in a definition.
        R"lua(
        local child = { name = "c", text = string.rep("x", 1 << 20) }
        local children = {}
        for i = 1, 64 do children[i] = child end
        movie.root({ children = children })
        )lua",
        // One large text in a symbol that is placed many times.
        R"lua(
        movie.symbol("Big", { children = { { name = "t", text = string.rep("x", 3 << 20) } } })
        local children = {}
        for i = 1, 8 do children[i] = { name = "b" .. i, symbol = "Big" } end
        movie.root({ children = children })
        )lua",
        // Labels and symbols with long names (as many as the budget lets a call make).
        R"lua(
        local long = string.rep("n", 1 << 20)
        local labels = {}
        for i = 1, 17 do labels[long .. i] = 1 end
        movie.root({ labels = labels })
        )lua",
    };
    for (const char* script : cases)
    {
        Kit kit;
        // Answer comes first so that it is already defined when the rest of the chunk is stopped.
        SharedPtr<GFxMovieView> view = kit.View(Movie(std::string(answer) + script));
        ASSERT_TRUE(view);
        // Only the first case defines Fill, and its movie loads without a line because its fields
        // start empty. The other cases go over the cap while the view is being made, so their
        // lines are already in the log.
        if (view->IsAvailable("Fill"))
        {
            EXPECT_TRUE(kit.log->lines.empty());
            EXPECT_FALSE(view->Invoke("Fill", nullptr, nullptr, 0)) << script;
        }
        // The script stops, and the frame's clips that no longer fit are not made.
        ASSERT_GE(kit.log->lines.size(), 1u) << script;
        ASSERT_LE(kit.log->lines.size(), 2u) << script;
        for (const std::string& line : kit.log->lines)
        {
            EXPECT_NE(line.find("memory"), std::string::npos) << line;
        }
        EXPECT_LE(view->GetScriptMemory(), kMovieScriptMemoryCap) << script;
        GFxValue result;
        ASSERT_TRUE(view->Invoke("Answer", &result, nullptr, 0)) << script;
        EXPECT_EQ(result.GetNumber(), 42.0);
    }
}

TEST(MovieSandbox, InvokeTakesManyArgumentsAndRefusesMoreThanTheStackHolds)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie("function Count(...) return select('#', ...) end"));
    std::vector<GFxValue> args(100'000, GFxValue(1));
    GFxValue result;
    // 100,000 arguments are far above the 20 free stack slots Lua guarantees a C function, so the
    // call works only if the stack is grown before they are pushed.
    ASSERT_TRUE(view->Invoke("Count", &result, args.data(), static_cast<unsigned>(args.size())));
    EXPECT_EQ(result.GetNumber(), 100000.0);
    EXPECT_TRUE(kit.log->lines.empty());
}

namespace
{
// Adds nothing to the base class; it gives the suite its name and hands each test one entry of the
// table.
class HostileFrameScript : public ::testing::TestWithParam<HostileScript>
{
};
} // namespace

// Each hostile frame script ends its call by the budget (on a clock that stands still) or, for
// work the budget cannot count, by the deadline (on a clock that moves a millisecond a reading);
// one line names it, and the movie goes on to its next frame.
TEST_P(HostileFrameScript, EndsItsCallWithOneLineAndTheMovieGoesOn)
{
    const HostileScript& hostile = GetParam();
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(HostileMovieScript(hostile), 2), "Movies/hostile.gfx");
    ASSERT_TRUE(view);
    // The preparing functions are numbered from 1 and run as separate calls, so that work too
    // large for one call's budget can be spread over several.
    for (int call = 1; call <= hostile.setupCalls; ++call)
    {
        ASSERT_TRUE(view->Invoke(("Setup" + std::to_string(call)).c_str(), nullptr, nullptr, 0))
            << (kit.log->lines.empty() ? "" : kit.log->lines[0]);
    }
    ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", 2));
    ASSERT_TRUE(kit.log->lines.empty()) << kit.log->lines[0];

    // The expected message also chooses the clock. With a step of 0 time stands still and only the
    // budget can end the script; with 0.001 each reading moves it on.
    const bool byDeadline = std::string(hostile.ends) == "past its deadline";
    kit.clock.state->step = byDeadline ? 0.001 : 0.0;
    view->Advance(0.0f, 0);
    // The clock stands still again, so the calls below cannot run into a deadline.
    kit.clock.state->step = 0.0;
    ASSERT_EQ(kit.log->lines.size(), 1u);
    const std::string& line = kit.log->lines[0];
    EXPECT_EQ(line.rfind("Movie \"Movies/hostile.gfx\": _root frame 2: ", 0), 0u) << line;
    EXPECT_NE(line.find(hostile.ends), std::string::npos) << line;
    // An error message can carry text of the script's own making, so its length in the log must be
    // bounded.
    EXPECT_LT(line.size(), 600u);

    // The time of one frame at 30 a second. The count stays at one, so the stopped script is
    // neither run again nor reported twice.
    view->Advance(1.0f / 30.0f, 0);
    EXPECT_EQ(kit.log->lines.size(), 1u) << kit.log->lines.back();
    GFxValue answer;
    ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0)) << kit.log->lines.back();
    EXPECT_EQ(answer.GetNumber(), 42.0);
    ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", 1));
    view->Advance(0.0f, 0);
    EXPECT_EQ(Number(*view, "_root._currentframe"), 1.0);
    EXPECT_LE(view->GetScriptMemory(), kMovieScriptMemoryCap);
}

// The table's names become the test names, so each must be unique and made of characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Table, HostileFrameScript, ::testing::ValuesIn(kHostileScripts),
                         [](const ::testing::TestParamInfo<HostileScript>& info) { return info.param.name; });

TEST(MovieSandbox, TheDeadlineCountsTheScriptsTimeNotTheProgramsCommands)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"lua(
        function Work() fscommand("slow") local n = 0 for i = 1, 100000 do n = n + i end return n end
        function Spin() while true do end end
    )lua"));
    // Each command takes the program a minute; the script's own time stays far below the deadline.
    kit.handler->onCommand = [&kit](GFxMovieView&, const std::string&, const std::string&)
    { kit.clock.state->now += 60.0; };
    GFxValue result;
    ASSERT_TRUE(view->Invoke("Work", &result, nullptr, 0)) << kit.log->lines[0];
    // 100000 * 100001 / 2 = 5000050000. The loop finished although the handler had moved the clock
    // on by 60 seconds in the middle of the call.
    EXPECT_EQ(result.GetNumber(), 5000050000.0);

    // A second of script time per reading: the first look ends the call.
    kit.clock.state->step = 1.0;
    EXPECT_FALSE(view->Invoke("Spin", nullptr, nullptr, 0));
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("movie:3: the script ran past its deadline"), std::string::npos)
        << kit.log->lines[0];
    kit.clock.state->step = 0.0;
    // The same view runs a full call again, so the deadline that ended Spin does not carry over.
    ASSERT_TRUE(view->Invoke("Work", &result, nullptr, 0));
}

namespace
{
struct BindingRaise
{
    // Used as the test's name, and compared in the test body to pick out the case that needs a
    // full heap. Renaming that case means changing both places.
    const char* name;
    // Lua source that defines a global F without parameters. It is appended to the shared script
    // of the test, so it may use txt and Nested.
    const char* script;
    // Text that must appear in the last log line. Where a case raises more than once, it is the
    // error that finally leaves F: Xpcall expects after, not handler.
    const char* says;
};

// Calls into the bindings that raise from C, from inside a command handler that holds C++
// objects, and from nested calls; the tests of this binary run with ASan's fake stacks (below),
// so a frame left behind with a live object, or a skipped destructor (a leak), shows.
const BindingRaise kBindingRaises[] = {
    {"ClipSetterNumber", "function F() _root.txt._x = {} end", "number expected"},
    {"ClipSetterText", "function F() _root.txt.text = setmetatable({}, { __tostring = function() error('no text') end }) end",
     "no text"},
    {"ClipMethod", "function F() _root.gotoAndStop(setmetatable({}, { __index = function() error('x') end })) error('after') end",
     "after"},
    {"Symbol", "function F() movie.symbol('Late', {}) end", "defined only by the movie script"},
    {"Root", "function F() movie.root({}) end", "defined once"},
    {"CommandArgument", "function F() fscommand('x', setmetatable({}, { __tostring = function() error('no argument') end })) end",
     "no argument"},
    {"CommandThrowing", "function F() fscommand('throw') end", "failed in the program"},
    {"CommandNestedFailing", "function F() fscommand('nested') error('outer') end", "outer"},
    {"LimitedCall", "function F() return string.rep('x', 1 << 40) end", "ran too long"},
    {"LimitedWrongArgument", "function F() return utf8.len({}) end", "bad argument"},
    {"Xpcall", "function F() xpcall(error, function() error('handler') end) error('after') end", "after"},
    {"Finalizer", "function F() setmetatable({}, { __gc = function() end }) end", "finalizers"},
    {"CoroutineWrap", "function F() coroutine.wrap(function() error('inside') end)() end", "inside"},
    // The error value must become text without memory: the heap is full (Fill runs first).
    {"NumberAtTheMemoryCap", "function F() error(0.5) end", "0.5"},
};

class BindingRaises : public ::testing::TestWithParam<BindingRaise>
{
};
} // namespace

TEST_P(BindingRaises, EndTheCallWithOneLineAndLeaveNothingBehind)
{
    const BindingRaise& raise = GetParam();
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(
        Movie(std::string("movie.root({ children = { { name = 'txt', text = 'x' } } })\n"
                          "function Answer() return 42 end\nfunction Nested() error('nested') end\n"
                          "Hoard = {}\nfunction Fill() pcall(function() while true do Hoard[#Hoard + 1] = { 1, 2, 3, 4 } end end) end\n") +
              raise.script),
        "Movies/raise.gfx");
    ASSERT_TRUE(view);
    ASSERT_TRUE(kit.log->lines.empty()) << kit.log->lines[0];
    kit.handler->onCommand = [](GFxMovieView& movie, const std::string& command, const std::string&)
    {
        // 1000 characters do not fit a string's internal buffer, so this one owns heap memory and
        // a skipped destructor shows as a leak.
        const std::string held(1000, 'h');
        if (command == "throw")
        {
            throw std::runtime_error(held);
        }
        if (command == "nested")
        {
            // Nested fails and logs a line of its own, but the handler returns normally, so F goes
            // on to raise outer. That is why the checks below look at the last line and not at the
            // first.
            movie.Invoke("Nested", nullptr, nullptr, 0);
        }
    };
    if (std::string(raise.name) == "NumberAtTheMemoryCap")
    {
        // Each call's budget pays for part of the heap; the last stops at the cap.
        for (int call = 0; call < 3; ++call)
        {
            view->Invoke("Fill", nullptr, nullptr, 0);
        }
        ASSERT_GE(view->GetScriptMemory(), kMovieScriptMemoryCap - (1u << 20));
        // Drops what the Fill calls logged, so that the lines checked below come from F.
        kit.log->lines.clear();
    }
    EXPECT_FALSE(view->Invoke("F", nullptr, nullptr, 0));
    ASSERT_FALSE(kit.log->lines.empty());
    EXPECT_NE(kit.log->lines.back().find(raise.says), std::string::npos) << kit.log->lines.back();
    EXPECT_EQ(kit.log->lines.back().rfind("Movie \"Movies/raise.gfx\": F: ", 0), 0u) << kit.log->lines.back();
    // Replacing the global lets the collector free the table, which gives Answer memory to run in
    // after the case that filled the heap.
    view->SetVariable("Hoard", GFxValue());
    GFxValue answer;
    ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0)) << kit.log->lines.back();
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

INSTANTIATE_TEST_SUITE_P(Table, BindingRaises, ::testing::ValuesIn(kBindingRaises),
                         [](const ::testing::TestParamInfo<BindingRaise>& info) { return info.param.name; });

// Lua errors unwind by longjmp: with fake stacks, a frame it leaves while something still points
// into it is reported.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer's runtime looks this function up by its C name at start-up, hence the
    // extern "C". In a build without the sanitizer nothing here calls it.
    return "detect_stack_use_after_return=1";
}
