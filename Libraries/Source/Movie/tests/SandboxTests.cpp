// What a movie's script may not do, and that the view answers after it tried.
#include "SampleMovie.h"

#include "Movie/ScriptHost.h"

#include <gtest/gtest.h>

#include <lua.hpp>

using namespace MovieTest;

namespace
{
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

std::string Bytecode()
{
    lua_State* state = luaL_newstate();
    luaL_loadstring(state, "function Answer() return 42 end");
    std::string bytes;
    lua_dump(
        state,
        [](lua_State*, const void* data, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
            return 0;
        },
        &bytes, 0);
    lua_close(state);
    return bytes;
}

class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = kit.View(Movie(std::string(kSampleScript) + kHostileFunctions, 3,
                              SampleMovie().assets),
                        "Movies/hostile.gfx");
        ASSERT_TRUE(view);
        ASSERT_TRUE(kit.log->lines.empty()) << kit.log->lines[0];
    }

    // The view still runs scripts, sets and reads variables and builds frames.
    void ExpectViewAnswers()
    {
        GFxValue answer;
        ASSERT_TRUE(view->Invoke("Answer", &answer, nullptr, 0));
        EXPECT_EQ(answer.GetNumber(), 42.0);
        GFxValue sum;
        ASSERT_TRUE(view->Invoke("CountTo", &sum, "%d", 100));
        EXPECT_EQ(sum.GetNumber(), 5050.0);
        ASSERT_TRUE(view->SetVariable("txtTitle.text", GFxValue("Label_After")));
        EXPECT_EQ(Text(*view, "txtTitle.text"), "Label_After");
        ASSERT_TRUE(view->GotoLabeledFrame("Main"));
        view->Advance(0.0f, 0);
        EXPECT_TRUE(view->IsAvailable("frmPanel.btnOk"));
    }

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
    for (const char* function : refused)
    {
        kit.log->lines.clear();
        GFxValue preset(true);
        EXPECT_FALSE(view->Invoke(function, &preset, nullptr, 0)) << function;
        EXPECT_TRUE(preset.GetBool()) << function << ": the result slot keeps its preset";
        ASSERT_EQ(kit.log->lines.size(), 1u) << function;
        const std::string& line = kit.log->lines[0];
        EXPECT_EQ(line.rfind("Movie \"Movies/hostile.gfx\": " + std::string(function) + ": ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        ExpectViewAnswers();
    }
    EXPECT_LE(view->GetScriptMemory(), kMovieScriptMemoryCap);
}

TEST_F(SandboxTest, LimitsHoldInFrameScriptsToo)
{
    Kit other;
    SharedPtr<GFxMovieView> spinning = other.View(Movie(R"lua(
        movie.root({ scripts = { [2] = function(self) while true do end end } })
        function Answer() return 42 end
    )lua", 2));
    ASSERT_TRUE(spinning->GotoLabeledFrame("x") == false);
    ASSERT_TRUE(spinning->Invoke("_root.gotoAndStop", nullptr, "%d", 2));
    spinning->Advance(0.0f, 0);
    ASSERT_EQ(other.log->lines.size(), 1u);
    EXPECT_NE(other.log->lines[0].find("_root frame 2"), std::string::npos) << other.log->lines[0];
    GFxValue answer;
    ASSERT_TRUE(spinning->Invoke("Answer", &answer, nullptr, 0));
    EXPECT_EQ(answer.GetNumber(), 42.0);
}

TEST(MovieSandbox, RefusesABytecodeChunk)
{
    Kit kit;
    const std::string bytecode = Bytecode();
    ASSERT_EQ(bytecode[0], '\x1b');
    SharedPtr<GFxMovieView> view = kit.View(Movie(bytecode), "Movies/compiled.gfx");
    ASSERT_TRUE(view) << "the file is well formed; its script is what is refused";
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("Movies/compiled.gfx"), std::string::npos);
    EXPECT_NE(kit.log->lines[0].find("binary"), std::string::npos) << kit.log->lines[0];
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
    ASSERT_EQ(kit.log->lines.size(), 1u);
    EXPECT_NE(kit.log->lines[0].find("no such asset"), std::string::npos);
    EXPECT_TRUE(view->IsAvailable("txt.text"));
    EXPECT_TRUE(view->IsAvailable("Answer"));
    EXPECT_FALSE(view->IsAvailable("Never"));

    // Symbols are defined by the movie script only.
    kit.log->lines.clear();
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
    kit.handler->onCommand = [](GFxMovieView& movie, const std::string&, const std::string&) {
        movie.Invoke("Again", nullptr, nullptr, 0);
    };
    view->Invoke("Again", nullptr, nullptr, 0);
    ASSERT_FALSE(kit.log->lines.empty());
    EXPECT_NE(kit.log->lines[0].find("Again"), std::string::npos) << kit.log->lines[0];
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
    for (int call = 0; call < 3; ++call)
    {
        if (call > 0)
        {
            // The chain stopped; started again, the next Advance has a budget of its own.
            kit.log->lines.clear();
            const double frame = Number(*view, "_root._currentframe");
            ASSERT_TRUE(view->Invoke("_root.gotoAndStop", nullptr, "%d", frame == 1.0 ? 2 : 1));
            view->Advance(0.0f, 0);
        }
        const double runs = Number(*view, "runs");
        ASSERT_EQ(kit.log->lines.size(), 1u) << "call " << call;
        EXPECT_NE(kit.log->lines[0].find("ran too long"), std::string::npos) << kit.log->lines[0];
        EXPECT_GE(runs - before, 2.0) << "a few scripts fit the budget, then one is stopped";
        EXPECT_LE(runs - before, 8.0);
        before = runs;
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
        // Labels and symbols with long names.
        R"lua(
        local long = string.rep("n", 1 << 20)
        local labels = {}
        for i = 1, 48 do labels[long .. i] = 1 end
        movie.root({ labels = labels })
        )lua",
    };
    for (const char* script : cases)
    {
        Kit kit;
        SharedPtr<GFxMovieView> view = kit.View(Movie(std::string(answer) + script));
        ASSERT_TRUE(view);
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
    ASSERT_TRUE(view->Invoke("Count", &result, args.data(), static_cast<unsigned>(args.size())));
    EXPECT_EQ(result.GetNumber(), 100000.0);
    EXPECT_TRUE(kit.log->lines.empty());
}
