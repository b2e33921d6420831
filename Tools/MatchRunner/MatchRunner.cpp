/*
 * Turns a command line into SimOptions and plays the computer matches it asks for, with results on
 * out and complaints on err. RunSimulation loads the content, checks the level against the seats,
 * and gives PlayMatch a new Game for each match. PlayMatch drives the controller one update at a
 * time with frame lengths from FrameClock, while a MatchTranscript follows each update and decides
 * when the turn cap is reached. A match's last JSON object is closed by RunSimulation, which adds
 * the timings, so the two must change together.
 */
#include "MatchRunner/MatchRunner.h"

#include "MatchRunner/FixedFrameController.h"
#include "MatchRunner/HeadlessContent.h"

#include "Core/PausableTimer.h"
#include "Input/GameInput.h"
#include "ai/AiWorldState.h"
#include "ai/MotherBrain.h"
#include "app/Game.h"
#include "app/MatchTranscript.h"
#include "events/EventQueue.h"
#include "lobby/OnlineSystem.h"
#include "model/Board.h"
#include "model/GameProperties.h"
#include "model/LevelRecords.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "online/GameSetup.h"
#include "progress/GameEventListener.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace
{
// The ranges and defaults here are written by hand: they repeat the limits in ParseSimOptions and
// the initial values in SimOptions, and have to be changed with them.
const char kUsage[] =
    "Usage: vellmoor-sim [options]\n"
    "Plays matches between computer players on a level of the root package, without a window,\n"
    "sound or network, and prints one JSON object per line.\n"
    "\n"
    "  --level N       index of the level in the level list (default 0): 0-11 are for two players,\n"
    "                  12-23 for three, 24-35 for four; 36-59 are maps no menu offers and 60-71\n"
    "                  the tutorial's, each played here as a plain match for its own players\n"
    "  --ai L,L,...    a computer level 0, 1 or 2 per seat, one seat per player of the level\n"
    "                  (default 2,2)\n"
    "  --seed S        match identifier and AI seed (default 1)\n"
    "  --online        plans of exactly 1300 evaluations, as in an online match; without it a plan\n"
    "                  runs to its end, never cut by the time it takes\n"
    "  --fps F         simulated frames per second, 1 to 1000 (default 30)\n"
    "  --jitter        vary the simulated frame times (seeded)\n"
    "  --games K       K matches with seeds S, S+1, ... and a summary of wins (default 1)\n"
    "  --spread        play each seed's spread identifier (a bijection on 32 bits) in its place:\n"
    "                  consecutive seeds then sample the identifiers a room draws from its clock\n"
    "  --max-turns T   stop a match after T turns (default 200)\n"
    "  --watch         draw the board as text after each turn (on standard error)\n"
    "  --package PATH  the root package (default: ../data/ beside the tool, or ../share/vellmoor/)\n"
    "  --replay FILE   play the recorded online match FILE again and print its turns and result as\n"
    "                  its peers did (with --max-turns, --package and --watch only); exit status 3\n"
    "                  for a damaged record, 4 for a replay that departs from it, 5 for one that\n"
    "                  refused commands sent outside their sender's turn, as the peers did\n"
    "  --help          this text\n";

// Accepts plain decimal digits only, so a sign, a space or an empty text is refused, while leading
// zeros pass. On failure value keeps what it held.
bool ParseUnsigned(const char* text, uint64_t maximum, uint64_t& value)
{
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    uint64_t result = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        // The result is at most maximum before each step, so with the limits used here (0xFFFFFFFF
        // at most) ten times it plus a digit cannot overflow 64 bits. With maximum 2, "12" goes 1,
        // then 12, and is refused at the second digit.
        result = result * 10 + static_cast<uint64_t>(*c - '0');
        if (result > maximum)
        {
            return false;
        }
    }
    value = result;
    return true;
}

// Simulated frame lengths: fixed, or jittered by our own generator so runs repeat.
class FrameClock
{
public:
    // The fps must not be zero, which the parser ensures. The generator keeps only the low 32 bits
    // of the seed, with the lowest bit set.
    FrameClock(float fps, bool jitter, uint64_t seed) : m_step(1.0f / fps), m_jitter(jitter), m_state(static_cast<uint32_t>(seed) | 1u) {}
    float Next()
    {
        if (!m_jitter)
        {
            return m_step;
        }
        m_state = m_state * 1664525u + 1013904223u;
        // The upper 24 bits are taken because the low bits of such a generator repeat after short
        // periods, and because a float holds 24 bits exactly. Dividing by 2^24 gives a number from
        // 0 up to, but not including, 1.
        const float unit = static_cast<float>(m_state >> 8) / 16777216.0f;
        // Lengths spread evenly from a quarter to one and three quarters of the step, so the
        // average stays the step: at 30 fps, about 8.3 to 58.3 ms around 33.3 ms.
        return m_step * (0.25f + 1.5f * unit);
    }

private:
    float m_step;
    bool m_jitter;
    uint32_t m_state;
};

// A winner of 0 or more is a seat and -1 means none. PlayMatch also returns -2 when the match
// could not be set up, which RunSimulation turns into exit code 1.
struct MatchResult
{
    int32_t winner = -1;
    uint32_t turns = 0;
};

} // namespace

// Each step can be undone: a shift folded in by exclusive or, or a product with an odd constant
// modulo 2^32. Different seeds therefore never meet in one identifier. An even constant would
// break this. Seed 0 stays 0.
uint32_t SpreadSeed(uint32_t seed)
{
    uint32_t h = seed;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

const char* GetSimUsage()
{
    return kUsage;
}

// Writes into options as it goes, so after a failure they may be partly changed. A repeated option
// takes its last value, and --help does not end the parsing: a mistake after it still fails.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, String& error)
{
    auto fail = [&error](const std::string& text) {
        error = String(text.c_str());
        return false;
    };
    // The first option that sets up a computer match, which a replay takes from its record.
    std::string matchOption;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Only looked up here; the index moves past it once the option is known to take a value.
        // Whatever follows is then taken as the value, even a word that begins with dashes.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t number = 0;
        // Options missing from this list count as setting up a match and are refused beside
        // --replay, so a new option that suits a replay has to be added here.
        if (matchOption.empty() && option != "--help" && option != "-h" && option != "--watch" &&
            option != "--package" && option != "--max-turns" && option != "--replay")
        {
            matchOption = option;
        }
        if (option == "--help" || option == "-h")
        {
            options.help = true;
        }
        else if (option == "--online")
        {
            options.online = true;
        }
        else if (option == "--jitter")
        {
            options.jitter = true;
        }
        else if (option == "--spread")
        {
            options.spread = true;
        }
        else if (option == "--watch")
        {
            options.watch = true;
        }
        else if (option == "--level" || option == "--seed" || option == "--games" || option == "--max-turns" ||
                 option == "--fps" || option == "--ai" || option == "--package" || option == "--replay")
        {
            if (value == nullptr)
            {
                return fail(option + " needs a value");
            }
            ++i;
            if (option == "--package")
            {
                options.package = String(value);
            }
            else if (option == "--replay")
            {
                if (*value == '\0')
                {
                    return fail("--replay needs a file");
                }
                options.replay = String(value);
            }
            else if (option == "--ai")
            {
                // The given list replaces the default two seats rather than adding to them.
                options.ai.clear();
                std::string list = value;
                size_t start = 0;
                while (true)
                {
                    const size_t comma = list.find(',', start);
                    // An empty item is refused by ParseUnsigned, so "2,,1" and "2," both fail. For
                    // "2,0", the first pass takes "2" and moves start to 2, and the second takes
                    // "0" and ends the loop.
                    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    if (!ParseUnsigned(item.c_str(), 2, number))
                    {
                        return fail("--ai takes computer levels 0, 1 or 2 separated by commas, not '" + list + "'");
                    }
                    options.ai.push_back(static_cast<int32_t>(number));
                    if (comma == std::string::npos)
                    {
                        break;
                    }
                    start = comma + 1;
                }
                if (options.ai.size() < 2 || options.ai.size() > 4)
                {
                    return fail("--ai needs 2 to 4 seats");
                }
            }
            else if (option == "--level")
            {
                // Only a rough bound: the level list is not loaded yet, so RunSimulation checks
                // the index against its real size.
                if (!ParseUnsigned(value, 1000, number))
                {
                    return fail("--level takes a level index, not '" + std::string(value) + "'");
                }
                options.level = static_cast<int32_t>(number);
            }
            else if (option == "--seed")
            {
                if (!ParseUnsigned(value, 0xFFFFFFFFull, number))
                {
                    return fail("--seed takes a number 0 to 4294967295, not '" + std::string(value) + "'");
                }
                options.seed = number;
            }
            else if (option == "--games")
            {
                if (!ParseUnsigned(value, 100000, number) || number == 0)
                {
                    return fail("--games takes a count 1 to 100000, not '" + std::string(value) + "'");
                }
                options.games = static_cast<uint32_t>(number);
            }
            else if (option == "--max-turns")
            {
                if (!ParseUnsigned(value, 1000000, number) || number == 0)
                {
                    return fail("--max-turns takes a count 1 to 1000000, not '" + std::string(value) + "'");
                }
                options.maxTurns = static_cast<uint32_t>(number);
                options.maxTurnsGiven = true;
            }
            else
            {
                // Zero is refused because FrameClock divides by this number.
                if (!ParseUnsigned(value, 1000, number) || number == 0)
                {
                    return fail("--fps takes a whole number 1 to 1000, not '" + std::string(value) + "'");
                }
                options.fps = static_cast<float>(number);
            }
        }
        else
        {
            return fail("unknown option '" + option + "'");
        }
    }
    // Checked after the loop so that the order does not matter: "--seed 3 --replay f" and
    // "--replay f --seed 3" fail alike.
    if (!options.replay.IsEmpty() && !matchOption.empty())
    {
        return fail(matchOption + " does not go with --replay: the record sets up the match");
    }
    return true;
}

namespace
{
// Plays one match to its end, the turn cap or the frame limit. On a failed setup it returns winner
// -2 and leaves aiSecondsMax and stats untouched; stats may be null.
MatchResult PlayMatch(const SimOptions& options, uint32_t gameIndex, uint64_t seed, Game& game,
                      const ResourceScope* scope, std::FILE* out, std::FILE* err, double& aiSecondsMax,
                      SimStats* stats)
{
    MatchResult result;
    Vector<int32_t> order;
    GameSetup* setup = CreateComputerMatchSetup(options.level, options.ai, order);
    // The --online option acts on the match only through this mode; the setup and the Game are
    // prepared the same way for both.
    FixedFrameController controller(MatchSetupRecord{options.online ? kGameModeOnline : kGameModeLocal, 0, 0.0f});
    controller.SetResourceScope(scope);
    if (!controller.SetUpFromGameSetup(&game, setup, order, -1, true, seed, 0, 0))
    {
        std::fprintf(err, "vellmoor-sim: level %d does not make a match for %zu players\n", options.level,
                     options.ai.size());
        result.winner = -2;
        return result;
    }
    controller.SetAiPausesEnabled(false);
    MatchSession& session = *controller.GetMatchSession();
    MatchTranscript transcript(controller, options.ai, gameIndex, options.watch, out, err);

    FrameClock clock(options.fps, options.jitter, seed);
    // Generous: a turn's frames are few, but a plan may think for seconds of real time.
    const uint64_t frameLimit = 2000000ull * options.maxTurns;
    // The limit ends a match that stops making turns. The default 200 turns allow 400 million
    // updates; the product is 64-bit, since the largest cap, a million turns, gives 2 million
    // million.
    for (uint64_t frame = 0; frame < frameLimit; ++frame)
    {
        // Set before the update, which is to run with this simulated length and not with real
        // time.
        controller.SetFrameSeconds(clock.Next());
        controller.Update();
        if (transcript.AfterUpdate(game, options.maxTurns))
        {
            break;
        }
        // A finished match is still updated until the event queue reports the current player idle,
        // so the loop does not stop in the middle of its last events.
        if (IsMatchOver(session) && controller.GetEventQueue()->IsCurrentPlayerIdle())
        {
            break;
        }
        // Waiting on a thread that plans: give it the processor rather than spin.
        if (!session.GetPlayer(session.GetCurrentPlayer())->IsLocalHuman())
        {
            std::this_thread::yield();
        }
    }
    // Reached from each way out of the loop, the frame limit included, and before the totals are
    // read.
    transcript.Finish();
    result.turns = transcript.GetTurns();
    result.winner = transcript.GetWinner();
    aiSecondsMax = transcript.GetAiSecondsMax();
    if (stats != nullptr)
    {
        stats->plans.insert(stats->plans.end(), transcript.GetPlans().begin(), transcript.GetPlans().end());
    }
    return result;
}
} // namespace

// The help and replay options are not looked at here, so the caller has to act on them first. With
// stats given, plans and times are appended to what it already holds, match after match.
int RunSimulation(const SimOptions& options, const char* programPath, std::FILE* out, std::FILE* err,
                  SimStats* stats)
{
    const std::string package =
        !options.package.IsEmpty() ? std::string(options.package.Text()) : DefaultRootPackage(programPath);
    HeadlessContent content;
    int code = 0;
    // Loading comes first because the checks below read the level list.
    if (!content.Load(package, "vellmoor-sim", err))
    {
        code = 1;
    }
    else if (options.level < 0 || static_cast<size_t>(options.level) >= GetLevels().Size())
    {
        std::fprintf(err, "vellmoor-sim: --level %d is not a level (there are %zu)\n", options.level,
                     GetLevels().Size());
        code = 2;
    }
    else if (const LevelMapProperties* level = GetLevels()[static_cast<uint32_t>(options.level)];
             level != nullptr && static_cast<size_t>(level->GetNumPlayers()) != options.ai.size())
    {
        std::fprintf(err, "vellmoor-sim: level %d is for %d players, but --ai gives %zu seats\n", options.level,
                     static_cast<int>(level->GetNumPlayers()), options.ai.size());
        code = 2;
    }
    else
    {
        // These outlive every Game of the loop, which is given their addresses; only the Game is
        // made anew for each match. A null level entry also gets this far and is left to the setup
        // in PlayMatch.
        UiSystem ui;
        ScreenManager screens;
        GameInput input(1280, 720);
        OnlineSystem online;
        std::vector<uint32_t> wins(options.ai.size(), 0);
        for (uint32_t g = 0; g < options.games && code == 0; ++g)
        {
            Game game;
            game.SetUiSystem(&ui);
            game.SetScreenManager(&screens);
            game.SetGameInput(&input);
            game.SetOnlineSystem(&online);
            game.SetState(kGameStateInMatch);
            // The lines must not depend on how fast this machine plans: no plan is cut by the clock,
            // and each is made within the frame that asks for it, so no frames pass while it is made.
            game.SetUntimedPlans(true);
            game.SetPlansWithinTheFrame(true);
            double aiSecondsMax = 0.0;
            const auto start = std::chrono::steady_clock::now();
            // With --spread the sum is cut to 32 bits first, so seed 4294967295 is followed by 0.
            const uint64_t seed =
                options.spread ? SpreadSeed(static_cast<uint32_t>(options.seed + g)) : options.seed + g;
            const MatchResult result =
                PlayMatch(options, g, seed, game, content.GetScope(), out, err, aiSecondsMax, stats);
            // Leaves before the timings are printed, as there is no match line to complete, and
            // skips the remaining matches and the summary.
            if (result.winner == -2)
            {
                code = 1;
                break;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Begins with a comma and ends with the brace because it completes the object the
            // transcript left open. Both figures are real time, so they differ from run to run
            // even when the match repeats exactly.
            std::fprintf(out, ",\"seconds\":%.3f,\"ai_seconds_max\":%.3f}\n", seconds, aiSecondsMax);
            if (stats != nullptr)
            {
                stats->matchSeconds.push_back(seconds);
            }
            std::fflush(out);
            // A match without a winner counts for no seat, so the wins can add up to less than the
            // number of games.
            if (result.winner >= 0 && static_cast<size_t>(result.winner) < wins.size())
            {
                ++wins[static_cast<size_t>(result.winner)];
            }
            PausableTimer::PauseAll(false);
        }
        if (code == 0 && options.games > 1)
        {
            // Three two-seat matches won by seat 1, seat 1 and nobody give "wins":[0,2].
            std::string list;
            for (size_t i = 0; i < wins.size(); ++i)
            {
                list.append(i == 0 ? "" : ",");
                list.append(std::to_string(wins[i]));
            }
            std::fprintf(out, "{\"games\":%u,\"wins\":[%s]}\n", options.games, list.c_str());
        }
    }
    return code;
}
