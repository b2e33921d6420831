/*
 * Tests the text scripts that stand in for a player: first the parser and its error messages, then
 * the playback. Parsing turns lines into events, or fails with file, line and reason.
 * ScriptedInput then plays the events one script frame per BeginFrame(), and a wait holds back the
 * lines after it until a host reports its condition. FlagHost plays that host with fields a test
 * sets directly, and a fake clock drives the time limits of waits, so no test has to wait for real
 * time to pass.
 */
#include "Input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The text also holds a comment, an empty line and a line ending in CR LF, all of which must be
// accepted.
TEST(InputScript, ReadsEveryKindOfLine)
{
    const std::string text = "# a comment\n\nframetime 0.05\r\nsize 800 600\nframe 1 key down Escape\n"
                             "frame 1 key up NumpadEnter\nframe 2 button down right\nframe 2 wheel -240\n"
                             "frame 3 pointer -5 20\nframe 3 focus out\nframe 3 char 0x41\nframe 4 pad 3 connect\n"
                             "frame 4 pad 3 buttons 4096\nframe 4 pad 3 righty -32768\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "t", script, error)) << error;
    EXPECT_EQ(script.frameTime, 0.05f);
    EXPECT_EQ(script.width, 800);
    // Ten lines begin with "frame". The comment, the empty line, frametime and size make no
    // events.
    ASSERT_EQ(script.events.size(), 10u);
    // For a key event, a is the virtual key, 27 for Escape, and b tells whether it is an extended
    // key.
    EXPECT_EQ(script.events[0].a, 27);
    EXPECT_EQ(script.events[1].b, 1); // extended
    EXPECT_FALSE(script.events[1].down);
    EXPECT_EQ(script.events[3].a, -240);
    EXPECT_EQ(script.events[6].a, 0x41);
    // For a stick, b is the axis, counted as the pad's axes are, with 5 for the right stick's y.
    // The position is in value.
    EXPECT_EQ(script.events[9].b, 5);
    EXPECT_EQ(script.events[9].value, -32768);
}

TEST(InputScript, BadLinesStopWithFileLineAndWhat)
{
    struct Row
    {
        // A std::string because one row contains a zero byte, which would end a plain C string
        // early.
        std::string text;
        const char* error;
    };
    // Messages read name:line: reason, with lines counted from 1. Most rows sit just past a limit:
    // trigger 256 against 255, screen 22 against 21, a clip name of 65 characters against 64.
    // Names must match exactly, so Esc, F13 and F01 are all unknown. Extra words are errors too,
    // as in "pointer tile 3 4". Changing a limit or a message in the parser means changing its row
    // here.
    const Row rows[] = {
        {"frame 1 key down Escape\nframe x key down A\n", "s:2: frame needs a number (1 to 100000000) and an event"},
        {"frame 2 key down A\nframe 1 key up A\n", "s:2: frame numbers go back"},
        {"frame 1 key down Esc\n", "s:1: unknown key name"},
        {"frame 1 key sideways A\n", "s:1: key needs down or up and a key name"},
        {"frame 1 wheel 40000\n", "s:1: wheel needs units (-32768 to 32767)"},
        {"frame 1 pad 4 connect\n", "s:1: pad needs an index (0 to 3) and an event"},
        {"frame 1 pad 0 lefttrigger 256\n", "s:1: trigger needs a byte (0 to 255)"},
        {"frame 1 pad 0 leftx 1.5\n", "s:1: stick needs a value (-32768 to 32767)"},
        {"frame 1 jump\n", "s:1: unknown event"},
        {"press A\n", "s:1: unknown line"},
        {"frametime 0\n", "s:1: frametime needs seconds (0.0001 to 10)"},
        {"size 0 10\n", "s:1: size needs a width and a height (1 to 65535)"},
        {std::string("frame 1 char 65\nframe 1 ") + std::string(300, 'a') + "\n", "s:2: line too long"},
        {std::string("frame 1 key down A") + '\0' + "\n", "s:1: zero byte"},
        {"frame 1 key down F13\n", "s:1: unknown key name"},
        {"frame 1 key down F01\n", "s:1: unknown key name"},
        {"frame 100000001 key down A\n", "s:1: frame needs a number (1 to 100000000) and an event"},
        {"frame 1 wait forever\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait screen\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait online 1\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait started\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait screen 22\n", "s:1: wait screen needs a menu screen (0 to 21)"},
        {"frame 1 wait turn 1\n", "s:1: wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number"},
        {"frame 1 wait idle within 0\n", "s:1: within needs seconds (1 to 86400)"},
        {"frame 1 pointer clip btnA within\n", "s:1: pointer clip needs a clip name (letters, digits, _ and ., at most 64)"},
        {"frame 1 pointer 3 4 within 9\n", "s:1: pointer needs x and y (-65535 to 65535)"},
        {"frame 1 pointer tile -1\n", "s:1: pointer tile needs a tile index (0 to 65535)"},
        {"frame 1 pointer tile 65536\n", "s:1: pointer tile needs a tile index (0 to 65535)"},
        {"frame 1 pointer clip btn-End\n", "s:1: pointer clip needs a clip name (letters, digits, _ and ., at most 64)"},
        {"frame 1 pointer clip " + std::string(65, 'b') + "\n",
         "s:1: pointer clip needs a clip name (letters, digits, _ and ., at most 64)"},
        {"frame 1 pointer 10\n", "s:1: pointer needs x and y (-65535 to 65535)"},
        {"frame 1 pointer tile\n", "s:1: pointer tile needs a tile index (0 to 65535)"},
        {"frame 1 pointer tile 99999999999999999999\n", "s:1: pointer tile needs a tile index (0 to 65535)"},
        {"frame 1 pointer tile 3 4\n", "s:1: pointer tile needs a tile index (0 to 65535)"},
        {"frame 1 pointer clip\n", "s:1: pointer clip needs a clip name (letters, digits, _ and ., at most 64)"},
        {"frame 1 wait text a.txt 6/6\n", "s:1: wait text needs a clip path and a text in double quotes"},
        {"frame 1 wait text a.txt \"6/6\n", "s:1: wait text needs a clip path and a text in double quotes"},
        {"frame 1 wait text \"6/6\"\n", "s:1: wait text needs a clip path and a text in double quotes"},
        {"frame 1 wait text a-b \"6/6\"\n", "s:1: wait text needs a clip path and a text in double quotes"},
        {"frame 1 wait text a.txt \"6\" later\n", "s:1: wait text needs a clip path and a text in double quotes"},
        {"frame 1 wait text a.txt \"6\" within 0\n", "s:1: within needs seconds (1 to 86400)"},
        {"frame 1 wait frame storyPopup\n", "s:1: wait frame needs a clip path and a frame label"},
        {"frame 1 wait frame story-Popup Intro\n", "s:1: wait frame needs a clip path and a frame label"},
        {"frame 1 wait frame storyPopup Intro Outro\n", "s:1: wait frame needs a clip path and a frame label"},
    };
    for (const Row& row : rows)
    {
        // Shortened because one row holds a line of 300 characters.
        SCOPED_TRACE(row.text.substr(0, 40));
        InputScript script;
        // A marker: if the parser wrote into the caller's script before it failed, the 7 would be
        // gone.
        script.width = 7;
        std::string error;
        EXPECT_FALSE(ParseInputScript(row.text.data(), row.text.size(), "s", script, error));
        EXPECT_EQ(error, row.error);
        // Nothing is kept of a script that fails.
        EXPECT_EQ(script.width, 7);
    }
}

TEST(InputScript, TooManyLinesStop)
{
    // Each line break ends a line, so this is one line above the limit of 100000, and the error
    // names that extra line.
    const std::string text(100001, '\n');
    InputScript script;
    std::string error;
    EXPECT_FALSE(ParseInputScript(text.data(), text.size(), "s", script, error));
    EXPECT_EQ(error, "s:100001: too many lines");
}

TEST(InputScript, MissingFilesAndPipesAreErrors)
{
    InputScript script;
    std::string error;
    EXPECT_FALSE(LoadInputScript("/nonexistent/input.txt", script, error));
    EXPECT_EQ(error, "/nonexistent/input.txt:0: cannot open");
    // A pipe with no writer is refused at once, not waited on; so is a folder.
    std::string folder = (std::filesystem::temp_directory_path() / "vellmoor-script-XXXXXX").string();
    // mkdtemp replaces the X letters inside the string itself, so from here on folder holds the
    // real name.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string pipe = folder + "/script";
    // Opening a pipe to read normally blocks until a writer appears. A reader that did so would
    // hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, folder})
    {
        EXPECT_FALSE(LoadInputScript(path.c_str(), script, error));
        EXPECT_EQ(error, path + ":0: not a regular file");
    }
    std::filesystem::remove_all(folder);
}

TEST(InputScript, KeyNames)
{
    // Starts as true so that the check after "Q" shows the flag being cleared, not merely left
    // alone.
    bool extended = true;
    EXPECT_EQ(VirtualKeyOfName("Q", extended), 'Q');
    EXPECT_FALSE(extended);
    // The F keys count up from 112 for F1, so F12 is 112 + 11 = 123; the numeric pad counts from
    // 96, so Numpad9 is 105.
    EXPECT_EQ(VirtualKeyOfName("F12", extended), 123);
    EXPECT_EQ(VirtualKeyOfName("Numpad9", extended), 105);
    EXPECT_EQ(VirtualKeyOfName("RightControl", extended), 163);
    EXPECT_TRUE(extended);
    // Names are case-sensitive, and an unknown or empty name gives -1.
    EXPECT_EQ(VirtualKeyOfName("q", extended), -1);
    EXPECT_EQ(VirtualKeyOfName("", extended), -1);
}

namespace
{

// Answers the waits from a flag the test sets; tile i lies at (10 i, 20), clip "btnA" at (5, 6)
// and "btnHidden" is there but never shown; menu screen `screen` shows.
class FlagHost final : public InputScriptHost
{
public:
    // Notes each question before answering, so tests can check what was asked and how often. The
    // condition in met wins; after that only turn, full and idle have flags, and any other
    // condition reads as not met.
    bool IsConditionMet(InputScriptCondition condition) override
    {
        asked.push_back(condition);
        if (condition == met)
        {
            return true;
        }
        return condition == kScriptWaitTurn       ? turn
               : condition == kScriptWaitRoomFull ? full
                                                  : condition == kScriptWaitIdle && idle;
    }
    bool IsScreenShown(int32_t id) override { return id == screen; }
    bool IsClipText(const std::string& path, const std::string& text, std::string& held) override
    {
        // held is filled whether or not the text matches, because the error of a failed text wait
        // quotes what the clip really holds.
        held = path == "a.txt" ? shownText : "";
        return path == "a.txt" && text == shownText;
    }
    bool IsClipOnFrame(const std::string& path, const std::string& label) override
    {
        return path == "storyPopup" && label == frameLabel;
    }
    // Differs from FindClipPoint for "btnHidden". A clip that does not exist fails the script at
    // once, while one that exists but is not shown is waited for.
    bool HasClip(const std::string& clip) override { return clip == "btnA" || clip == "btnHidden"; }
    bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) override
    {
        // The point is written even for tiles from 100 up; the return value decides whether it
        // counts.
        x = 10 * tile;
        y = 20;
        return tile < 100;
    }
    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override
    {
        x = 5;
        y = 6;
        return clip == "btnA";
    }

    // This text ends up in brackets behind the error of a failed wait. While it is empty, the
    // error has no brackets.
    std::string DescribeState() override { return state; }

    bool turn = false;
    bool idle = false;
    bool full = false;
    std::string state;
    std::string shownText;
    std::string frameLabel;
    // A further condition that is met.
    int32_t met = -1;
    int32_t screen = -1;
    std::vector<InputScriptCondition> asked;
};

// Seconds for the time limits of waits. It is global because the clock is handed over as a plain
// function, and its value carries over from one test to the next.
double g_boundNow = 0.0;
double BoundNow()
{
    return g_boundNow;
}

// Reads the script under the name "t", which is why the expected errors below begin with "t:" and
// a line number.
InputScript ReadScript(const std::string& text)
{
    InputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text.data(), text.size(), "t", script, error)) << error;
    return script;
}

} // namespace

TEST(InputScript, AWaitHoldsTheScriptFramesUntilTheHostSaysItIsOver)
{
    FlagHost host;
    ScriptedInput source(ReadScript("frametime 0.5\nframe 1 wait turn\nframe 2 pointer tile 3\n"
                                    "frame 2 wait idle\nframe 3 pointer clip btnA\n"),
                         nullptr);
    // Must be set before the first frame, since without a host waits do not hold.
    source.SetHost(&host);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        source.BeginFrame();
    }
    // Four frames went by on the clock, none of them on the script's count.
    EXPECT_TRUE(source.IsWaiting());
    EXPECT_EQ(source.GetFrame(), 1u);
    // The clock runs on during a wait. The first frame stands at 0, so four frames of 0.5 s give 3
    // * 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(source.GetClock(), 1.5);
    // The host is asked once in each frame, including the one in which the wait begins.
    EXPECT_EQ(host.asked, std::vector<InputScriptCondition>(4, kScriptWaitTurn));

    host.turn = true;
    source.BeginFrame(); // the wait ends; frame 2 is the next one
    EXPECT_FALSE(source.IsWaiting());
    source.BeginFrame();
    source.GetPointer(nullptr, x, y, width, height);
    EXPECT_EQ(source.GetFrame(), 2u);
    // Tile 3 lies at 10 * 3 = 30. The pointer line comes before the wait of the same frame, so it
    // has already taken effect while the script waits again.
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 20);
    EXPECT_TRUE(source.IsWaiting());

    host.idle = true;
    // The first of these frames ends the wait and the second plays frame 3.
    source.BeginFrame();
    source.BeginFrame();
    source.GetPointer(nullptr, x, y, width, height);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_TRUE(source.IsFinished());
    EXPECT_EQ(source.GetMissedTargets(), 0u);
}

// Without a host nobody can answer, so both waits are passed over, and the tile and the clip count
// as two missed targets. The script still reaches its end in two frames.
TEST(InputScript, WithoutAHostWaitsPassAndTargetsAreMissed)
{
    ScriptedInput source(ReadScript("size 100 80\nframe 1 wait turn\nframe 1 pointer tile 1\n"
                                    "frame 2 pointer clip btnEndTurn\nframe 2 wait idle\n"),
                         nullptr);
    source.BeginFrame();
    source.BeginFrame();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    source.GetPointer(nullptr, x, y, width, height);
    EXPECT_TRUE(source.IsFinished());
    EXPECT_EQ(source.GetFrame(), 2u);
    EXPECT_EQ(source.GetMissedTargets(), 2u);
    // The pointer stays at the centre it started at.
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 40);
}

// Two frames have gone by when the lines are added, so the appended "frame 2" plays in the fourth
// frame overall. The third still shows the old pointer.
TEST(InputScript, AppendedLinesCountTheirFramesFromNow)
{
    ScriptedInput source(ReadScript("frame 1 pointer 1 1\n"), nullptr);
    source.BeginFrame();
    source.BeginFrame();
    source.Append(ReadScript("frame 2 pointer 7 8\n"));
    // A script that had ended is unfinished again once lines are added.
    EXPECT_FALSE(source.IsFinished());
    source.BeginFrame();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    source.GetPointer(nullptr, x, y, width, height);
    EXPECT_EQ(x, 1);
    source.BeginFrame();
    source.GetPointer(nullptr, x, y, width, height);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_TRUE(source.IsFinished());
}

// A wait that fails says what the game showed, so a log tells a lost press from a stuck screen.
TEST(InputScript, AFailedWaitNamesWhatTheHostShows)
{
    FlagHost host;
    host.state = "screen 0, reading input";
    ScriptedInput source(ReadScript("frame 1 wait screen 1 within 5\n"), nullptr);
    source.SetHost(&host);
    // Time limits run on this clock and not on the script's own, so a test can pass seconds
    // without playing frames.
    source.SetBoundClock(BoundNow);
    g_boundNow = 100.0;
    source.BeginFrame();
    // The limit counts from the frame in which the wait began: 106 - 100 = 6 s, which is more than
    // 5.
    g_boundNow += 6.0;
    source.BeginFrame();
    EXPECT_EQ(source.GetError(), "t:1: menu screen 1 not shown within 5 s (screen 0, reading input)");
}

TEST(InputScript, MenuWaitsAndClipsAndTheirBounds)
{
    struct Case
    {
        const char* script;
        const char* error; // empty: the script plays to its end once screen 1 shows
    };
    const Case cases[] = {
        {"frame 1 wait screen 1\nframe 2 pointer clip btnA\n", ""},
        {"frame 1 wait screen 1 within 5\nframe 2 pointer 1 1\n", ""},
        {"frame 1 pointer 1 1\n\nframe 2 pointer clip btnB\n", "t:3: no interface has a clip btnB"},
        {"frame 1 pointer clip btnHidden within 5\n", "t:1: clip btnHidden not shown within 5 s"},
        {"frame 1 wait screen 2 within 5\n", "t:1: menu screen 2 not shown within 5 s"},
        {"frame 1 wait turn within 5\n", "t:1: no turn of a local player within 5 s"},
        {"frame 1 wait idle\n", "t:1: the game did not read input again within 300 s"},
        {"frame 1 wait full within 5\n", "t:1: no full room within 5 s"},
        {"frame 1 wait online within 5\n", "t:1: no online game room within 5 s"},
        {"frame 1 wait room within 5\n", "t:1: no seat in an online game room within 5 s"},
        {"frame 1 wait ready within 5\n", "t:1: the other players were not ready within 5 s"},
        {"frame 1 wait start within 5\n", "t:1: no online match started within 5 s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        FlagHost host;
        ScriptedInput source(ReadScript(c.script), nullptr);
        source.SetHost(&host);
        source.SetBoundClock(BoundNow);
        g_boundNow = 100.0;
        source.BeginFrame();
        EXPECT_FALSE(source.IsFinished());
        EXPECT_FALSE(source.HasFailed()) << "a wait is not over before its bound";
        // Set after the first frame, so the two waits for screen 1 have to hold once before they
        // end.
        host.screen = 1;
        // Past the default bound: every wait still open has failed by now.
        for (int frame = 0; frame < 4; ++frame)
        {
            // One step of 100 s is already past every 5 s limit. The row "wait screen 1 within 5"
            // still passes, because a condition that is met counts even when its time has run out
            // by the same frame.
            g_boundNow += 100.0;
            source.BeginFrame();
        }
        EXPECT_EQ(source.GetError(), c.error);
        EXPECT_EQ(source.IsFinished(), *c.error == 0);
        if (*c.error != 0)
        {
            // A failure freezes the script's frame count, so later lines cannot act on a game in
            // an unexpected state.
            const uint32_t frame = source.GetFrame();
            source.BeginFrame();
            EXPECT_EQ(source.GetFrame(), frame) << "nothing plays after a failure";
        }
    }
}

// Each game room wait asks the game its own condition and goes on once that alone is met.
TEST(InputScript, RoomWaitsAskTheirConditions)
{
    const std::pair<const char*, InputScriptCondition> cases[] = {
        {"online", kScriptWaitRoomOnline},
        {"room", kScriptWaitSeatedInRoom},
        {"ready", kScriptWaitOthersReady},
        {"start", kScriptWaitMatchStart},
        {"rematch", kScriptWaitRematchAsked},
    };
    for (const auto& [word, condition] : cases)
    {
        SCOPED_TRACE(word);
        FlagHost host;
        // Sets every flag that belongs to another wait, so a room wait that asked the wrong
        // condition would end too early.
        host.turn = host.idle = host.full = true;
        ScriptedInput source(ReadScript(std::string("frame 1 wait ") + word + "\nframe 2 pointer 1 1\n"), nullptr);
        source.SetHost(&host);
        source.BeginFrame();
        source.BeginFrame();
        EXPECT_FALSE(source.IsFinished()) << "the other conditions end no wait";
        // Must hold before back() is called, which needs at least one entry.
        ASSERT_FALSE(host.asked.empty());
        EXPECT_EQ(host.asked.back(), condition);
        host.met = condition;
        // One frame ends the wait and the next plays frame 2; the third is to spare.
        for (int frame = 0; frame < 3; ++frame)
        {
            source.BeginFrame();
        }
        EXPECT_TRUE(source.IsFinished());
        EXPECT_FALSE(source.HasFailed());
    }
}

// The texts the game shows hold double spaces, quotes and line breaks: a text wait keeps them all.
TEST(InputScript, TextAndFrameWaitsReadTheirWholeTextAndHoldUntilTheGameShowsIt)
{
    // The text runs to the last quote that closes it, so quotes inside are kept. In the script,
    // backslash and n become a line break and two backslashes become one, while backslash and t
    // stay as they are. An empty text is allowed.
    const struct
    {
        const char* line;
        const char* text;
        int32_t bound;
    } cases[] = {
        {"frame 1 wait text a.txt \"$6/6  (+6)\"\n", "$6/6  (+6)", 300},
        {"frame 1 wait text a.txt \"New map unlocked!\\n\\nHourglass\" within 20\n", "New map unlocked!\n\nHourglass", 20},
        {"frame 1 wait text a.txt \"say \"so\"\"\n", "say \"so\"", 300},
        {"frame 1 wait text a.txt \"back\\\\slash \\t\"\n", "back\\slash \\t", 300},
        {"frame 1 wait text a.txt \"\"\n", "", 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const InputScript script = ReadScript(c.line);
        ASSERT_EQ(script.events.size(), 1u);
        EXPECT_EQ(script.events[0].kind, ScriptEvent::kWait);
        EXPECT_EQ(script.events[0].a, kScriptWaitText);
        EXPECT_EQ(script.events[0].name, "a.txt");
        EXPECT_EQ(script.events[0].text, c.text);
        // For a wait, value holds its limit in seconds.
        EXPECT_EQ(script.events[0].value, c.bound);
    }

    FlagHost host;
    ScriptedInput source(ReadScript("frame 1 wait frame storyPopup PirateIntro within 5\n"
                                    "frame 2 wait text a.txt \"$0/6  (+0)\" within 5\n"),
                         nullptr);
    source.SetHost(&host);
    source.SetBoundClock(BoundNow);
    g_boundNow = 100.0;
    source.BeginFrame();
    host.frameLabel = "PirateOuttro";
    source.BeginFrame();
    EXPECT_TRUE(source.IsWaiting()) << "another frame of the clip";
    host.frameLabel = "PirateIntro";
    // Set before the text wait begins, with one space where the script has two. Texts are compared
    // exactly, so this must not end the wait.
    host.shownText = "$0/6 (+0)";
    // This frame ends the first wait. The next one begins the text wait, and its 5 s count from
    // there.
    source.BeginFrame();
    source.BeginFrame();
    EXPECT_EQ(source.GetFrame(), 2u);
    EXPECT_TRUE(source.IsWaiting()) << "one space short";
    g_boundNow += 6.0;
    source.BeginFrame();
    EXPECT_EQ(source.GetError(), "t:2: clip a.txt does not show \"$0/6  (+0)\" (it holds \"$0/6 (+0)\") within 5 s");

    FlagHost shown;
    ScriptedInput passing(ReadScript("frame 1 wait text a.txt \"$0/6  (+0)\"\nframe 2 pointer 1 1\n"), nullptr);
    passing.SetHost(&shown);
    shown.shownText = "$0/6  (+0)";
    // The text is right from the start, so this wait ends within its own frame and the very next
    // frame plays frame 2.
    passing.BeginFrame();
    passing.BeginFrame();
    EXPECT_TRUE(passing.IsFinished());
    EXPECT_FALSE(passing.HasFailed());

    FlagHost stuck;
    ScriptedInput framed(ReadScript("frame 1 wait frame storyPopup EmpireOuttro within 5\n"), nullptr);
    framed.SetHost(&stuck);
    framed.SetBoundClock(BoundNow);
    // The clock is not set back here. The limit counts from the moment the wait begins, so the
    // value left by the earlier script does not matter.
    framed.BeginFrame();
    g_boundNow += 6.0;
    framed.BeginFrame();
    EXPECT_EQ(framed.GetError(), "t:1: clip storyPopup not on frame EmpireOuttro within 5 s");
}
