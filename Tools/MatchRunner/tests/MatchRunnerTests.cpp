// The runner's options, and whole computer-only matches through the built tool: pinned per-turn
// hashes in the deterministic online mode, the same from run to run and at any frame rate.
#include "MatchRunner/MatchRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kTool = std::string(VELLMOOR_BINARY_DIR) + "/bin/vellmoor-sim";
const std::string kGolden = std::string(VELLMOOR_SOURCE_DIR) + "/Tools/MatchRunner/tests/golden/";

struct ToolRun
{
    int code = -1;
    std::string out;
};

enum class Streams
{
    OutputOnly,
    ErrorsToo,
    ErrorsOnly,
};

ToolRun RunTool(const std::string& arguments, Streams streams = Streams::OutputOnly)
{
    ToolRun run;
    const char* redirect = streams == Streams::ErrorsToo    ? " 2>&1"
                           : streams == Streams::ErrorsOnly ? " 2>&1 >/dev/null"
                                                            : " 2>/dev/null";
    const std::string command = kTool + " " + arguments + redirect;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return run;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string HashLines(const std::string& out)
{
    std::istringstream in(out);
    std::string line;
    std::string lines;
    while (std::getline(in, line))
    {
        if (line.find("\"hash\"") != std::string::npos)
        {
            lines += line + "\n";
        }
    }
    return lines;
}

// The whole file; empty when it cannot be read.
std::string ReadGolden(const std::string& name)
{
    std::ifstream golden(kGolden + name);
    return std::string((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
}

bool Parse(std::vector<const char*> arguments, SimOptions& options, String& error)
{
    arguments.insert(arguments.begin(), "vellmoor-sim");
    return ParseSimOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}
} // namespace

TEST(SimOptions, GoodOptions)
{
    SimOptions options;
    String error;
    ASSERT_TRUE(Parse({"--level", "35", "--ai", "0,1,2,2", "--seed", "4294967295", "--online", "--fps", "60",
                       "--jitter", "--games", "3", "--max-turns", "50", "--watch"},
                      options, error));
    EXPECT_EQ(options.level, 35);
    EXPECT_EQ(options.ai, (std::vector<int32_t>{0, 1, 2, 2}));
    EXPECT_EQ(options.seed, 4294967295ull);
    EXPECT_TRUE(options.online && options.jitter && options.watch);
    EXPECT_EQ(options.fps, 60.0f);
    EXPECT_EQ(options.games, 3u);
    EXPECT_EQ(options.maxTurns, 50u);
    EXPECT_FALSE(options.spread);
    ASSERT_TRUE(Parse({"--spread"}, options, error));
    EXPECT_TRUE(options.spread);
}

// The finaliser's values; 0 is its fixed point.
TEST(SimOptions, SpreadSeedsAreTheFinalisersValues)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0u, 0u}, {1u, 0x514E28B7u}, {2u, 0x30F4C306u}, {4294967295u, 0x81F16F39u}};
    for (const auto& [seed, spread] : cases)
    {
        EXPECT_EQ(SpreadSeed(seed), spread) << seed;
    }
}

TEST(SimOptions, BadOptionsAreRefusedWithAMessage)
{
    const std::vector<std::vector<const char*>> cases = {
        {"--level"},           {"--level", "x"},      {"--level", "-1"},    {"--ai", "2"},
        {"--ai", "2,2,2,2,2"}, {"--ai", "3,1"},       {"--ai", "1,,2"},     {"--seed", "4294967296"},
        {"--fps", "0"},        {"--fps", "2.5"},      {"--games", "0"},     {"--max-turns", "0"},
        {"--frobnicate"},      {"level"},
        // A replay's record sets its match up.
        {"--replay"}, {"--replay", ""}, {"--replay", "m.rec", "--level", "3"}, {"--ai", "1,1", "--replay", "m.rec"},
        {"--spread", "--replay", "m.rec"},
    };
    for (const auto& arguments : cases)
    {
        SimOptions options;
        String error;
        EXPECT_FALSE(Parse(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.IsEmpty()) << arguments[0];
    }
}

TEST(SimTool, ABadOptionLevelOrSeatListIsRefusedWithAMessageAndTwo)
{
    const struct
    {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--ai 7,7", "--ai takes computer levels 0, 1 or 2"},
        {"--level 72", "--level 72 is not a level (there are 72)"},
        {"--level 9999", "--level takes a level index, not '9999'"},
        {"--level 0 --ai 2,2,2", "level 0 is for 2 players, but --ai gives 3 seats"},
        {"--level 12 --ai 2,2", "level 12 is for 3 players, but --ai gives 2 seats"},
        {"--level 35 --ai 1,1,1", "level 35 is for 4 players, but --ai gives 3 seats"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = RunTool(c.arguments, Streams::ErrorsToo);
        EXPECT_EQ(run.code, 2) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
        EXPECT_EQ(run.out.find("\"game\""), std::string::npos) << c.arguments;
    }
    const ToolRun help = RunTool("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* text : {"--online", "36-59 are maps no menu offers", "the tutorial's"})
    {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
}

TEST(SimTool, OnlineMatchHashesArePinnedAndRepeatAtAnyFrameRate)
{
    const std::string expected = ReadGolden("level0-ai21-seed7-online.jsonl");
    ASSERT_FALSE(expected.empty());

    const ToolRun first = RunTool("--level 0 --ai 2,1 --seed 7 --online --max-turns 8");
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(HashLines(first.out), expected);
    const ToolRun again = RunTool("--level 0 --ai 2,1 --seed 7 --online --max-turns 8 --fps 9 --jitter");
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(HashLines(again.out), expected);
}

// Spread seeds play the spread identifiers, match by match, as if each were given alone.
TEST(SimTool, SpreadSeedsPlayTheirIdentifiers)
{
    const std::string options = " --level 0 --ai 2,1 --online --max-turns 4";
    const ToolRun spread = RunTool("--seed 1 --games 2 --spread" + options);
    ASSERT_EQ(spread.code, 0);
    std::string alone;
    for (uint32_t g = 0; g < 2; ++g)
    {
        const ToolRun run = RunTool("--seed " + std::to_string(SpreadSeed(1 + g)) + options);
        ASSERT_EQ(run.code, 0);
        std::string lines = HashLines(run.out);
        for (size_t at = lines.find("\"game\":0"); at != std::string::npos;
             at = lines.find("\"game\":0", at + 1))
        {
            lines[at + 7] = static_cast<char>('0' + g);
        }
        alone += lines;
    }
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(HashLines(spread.out), alone);
    EXPECT_NE(HashLines(RunTool("--seed 1 --games 2" + options).out), alone);
}

// The headless match of scripts/run: its board has tiles but nothing to pick them with, and no
// collision object is missed out loud.
TEST(SimTool, AMatchWithoutWatchingWritesNothingOnTheErrorStream)
{
    const ToolRun run = RunTool("--level 24 --ai 2,1,2,0 --online --max-turns 2", Streams::ErrorsOnly);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
}

// A plain run (local plans, run to their end) is the same on every machine and under any load. Frames
// that went on while a plan was made, as many as the machine's speed allowed, once changed a turn's
// line (turn 38 of this level's match on the map of the time, in about one run of eight).
TEST(SimWholeMatch, PlainMatchHashesArePinned)
{
    const std::string expected = ReadGolden("level6-ai00-seed45.jsonl");
    ASSERT_FALSE(expected.empty());
    const ToolRun run = RunTool("--level 6 --ai 0,0 --seed 45");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(HashLines(run.out), expected);
}

// A player whose last tiles sank in the turn before gets a turn start and is eliminated without
// playing: no line reports that turn, "turns" counts only the played ones, and the last line is
// the winner's.
TEST(SimTool, OnlyPlayedTurnsAreReported)
{
    // Both lost a turn line so before, on the maps of the time: the three-player match in its middle,
    // the two-player one at its end.
    for (const char* arguments : {"--level 0 --ai 2,2 --seed 1", "--level 13 --ai 2,2,2 --seed 1"})
    {
        const ToolRun run = RunTool(std::string(arguments) + " --online --max-turns 400");
        ASSERT_EQ(run.code, 0) << arguments;
        const std::string lines = HashLines(run.out);
        const size_t summary = run.out.rfind("{\"game\"");
        int winner = -1;
        int turns = -1;
        ASSERT_EQ(std::sscanf(run.out.c_str() + summary, "{\"game\":0,\"winner\":%d", &winner), 1) << arguments;
        ASSERT_GE(winner, 0) << arguments;
        const size_t count = run.out.find("\"turns\":", summary);
        ASSERT_EQ(std::sscanf(run.out.c_str() + count, "\"turns\":%d", &turns), 1) << arguments;
        EXPECT_EQ(static_cast<size_t>(turns), static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')))
            << arguments;
        const size_t last = lines.rfind("{\"game\"");
        int player = -1;
        ASSERT_EQ(std::sscanf(lines.c_str() + lines.find("\"player\"", last), "\"player\":%d", &player), 1);
        EXPECT_EQ(player, winner) << arguments;
        // A match that is won goes round no position: the circling match below is the other case.
        if (std::string(arguments) == "--level 0 --ai 2,2 --seed 1")
        {
            EXPECT_EQ(run.out.find("\"repeat\""), std::string::npos);
        }
    }
}

// A representative few of the levels and computer levels (all of them: the sim-all label).
class SimMatch : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(SimMatch, ReachesAWinnerWithinTheTurnCap)
{
    const auto [level, ai] = GetParam();
    // Levels 0-11 are for two players, 12-23 for three, 24-35 for four.
    // Appended piece by piece: GCC 12's optimiser misreads "," + a temporary as an overlapping copy.
    std::string seats = std::to_string(ai);
    for (int more = level / 12 + 1; more > 0; --more)
    {
        seats.append(",").append(std::to_string(ai));
    }
    const std::string arguments = "--level " + std::to_string(level) + " --ai " + seats + " --seed " + std::to_string(level + 1) +
                                  " --online --max-turns 400";
    const ToolRun run = RunTool(arguments);
    ASSERT_EQ(run.code, 0);
    const size_t last = run.out.rfind("{\"game\"");
    ASSERT_NE(last, std::string::npos);
    const std::string summary = run.out.substr(last);
    EXPECT_NE(summary.find("\"winner\":"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("\"winner\":-"), std::string::npos) << summary;
}

INSTANTIATE_TEST_SUITE_P(Levels, SimMatch,
                         testing::Values(std::make_pair(0, 2), std::make_pair(17, 1), std::make_pair(35, 0)));

std::string TurnLine(const std::string& out, int turn)
{
    const std::string key = "\"turn\":" + std::to_string(turn) + ",";
    const size_t at = out.find(key);
    if (at == std::string::npos)
    {
        return "";
    }
    // From the player on, so lines of two turns compare equal when the position is the same.
    const size_t player = out.find("\"player\"", at);
    return out.substr(player, out.find('\n', at) - player);
}

// Two expert computers that take each other's tiles back and forth for ever: the runner names the
// first turn whose position had been seen, and the match goes round from there.
TEST(SimTool, ACirclingMatchReportsItsFirstRepeatedPosition)
{
    const int cap = 160;
    const ToolRun run = RunTool("--level 4 --ai 2,2 --seed 32 --online --max-turns " + std::to_string(cap));
    ASSERT_EQ(run.code, 0);
    const size_t repeat = run.out.find("\"repeat\":[");
    ASSERT_NE(repeat, std::string::npos) << run.out.substr(run.out.rfind("{\"game\""));
    int first = 0;
    int again = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + repeat, "\"repeat\":[%d,%d]", &first, &again), 2);
    ASSERT_LT(first, again);
    const int period = again - first;
    for (int turn = first; turn + period <= cap; ++turn)
    {
        EXPECT_FALSE(TurnLine(run.out, turn).empty());
        EXPECT_EQ(TurnLine(run.out, turn), TurnLine(run.out, turn + period)) << "turn " << turn;
    }
    for (int turn = 1; turn < again; ++turn)
    {
        if (turn != first)
        {
            EXPECT_NE(TurnLine(run.out, turn), TurnLine(run.out, again)) << "turn " << turn;
        }
    }
}
