// vellmoor-balance: plays computer-only matches on every level and pairing of computer levels with
// vellmoor-sim, several processes at a time, and reports each seat's wins (JSON lines on standard
// output, a table on standard error).
#include "BalanceReport/BalanceReport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Each level and pairing becomes one report row, and its matches are cut into jobs of at most ten
// seeds. Worker threads draw jobs from a shared counter, and each job starts a runner process and
// captures its standard output through a pipe. After the threads are joined, the main thread
// parses the outputs in job order, groups the matches by row, summarises each row and flags the
// rows together. A failed job loses its matches and makes the exit code 1, but the other results
// are still reported.
extern char** environ;

namespace
{
const char kUsage[] =
    "Usage: vellmoor-balance [options]\n"
    "Plays matches between computer players with vellmoor-sim in its online mode on each level and\n"
    "pairing, and prints per level and pairing each seat's wins, the matches without a winner, the\n"
    "distinct games and the top seat's share with its p-value against an equal share: one JSON\n"
    "object per line on standard output, a table on standard error.\n"
    "\n"
    "  --levels A-B,C  levels to play, 0 to 35 (default 0-35)\n"
    "  --pairings P,.. 1 and 2: every seat at that computer level; 2v1: one seat at 2 and the\n"
    "                  others at 1, the strong seat in each place in turn, pooled (default 1,2,2v1)\n"
    "  --seeds N       matches per setup, seeds S to S+N-1 (default 40)\n"
    "  --seeds A-B     seeds A to B (tune on one range, judge on another)\n"
    "  --seed S        first seed (default 1)\n"
    "                  each seed is played as its spread identifier (vellmoor-sim --spread), so\n"
    "                  that any range samples the identifiers real matches draw\n"
    "  --max-turns T   turn cap of a match (default 400)\n"
    "  --jobs J        matches played at once, one process each (default: the processors)\n"
    "  --sim PATH      the match runner (default: vellmoor-sim beside this tool)\n"
    "  --package PATH  the root package, passed to the runner\n"
    "  --table FILE    also write the table to FILE\n"
    "  --help          this text\n";

// Seeds played by one process of the match runner.
constexpr uint32_t kSeedsPerJob = 10;

// Empty levels, an empty sim and zero jobs mean "not given"; main fills them in after parsing.
struct Options
{
    std::vector<int32_t> levels;
    std::vector<std::string> pairings = {"1", "2", "2v1"};
    uint32_t seeds = 40;
    uint64_t seed = 1;
    // seedRange and seedGiven record which option set the first seed, so that a range and --seed
    // are refused together in either order.
    bool seedRange = false;
    bool seedGiven = false;
    uint32_t maxTurns = 400;
    uint32_t jobs = 0;
    std::string sim;
    std::string package;
    std::string table;
};

// Accepts plain decimal digits up to maximum, and leaves value untouched on failure.
bool ParseCount(const char* text, uint64_t maximum, uint64_t& value)
{
    // strtoull would skip leading spaces and accept a sign, so the first character must be a
    // digit. This also turns away an empty string.
    if (text == nullptr || *text < '0' || *text > '9')
    {
        return false;
    }
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text, &end, 10);
    // Trailing characters fail here, as in "12x", where end stops at the x. A number too long for
    // the type comes back as the largest value and so exceeds the limits passed in this tool.
    if (*end != '\0' || number > maximum)
    {
        return false;
    }
    value = number;
    return true;
}

// Keeps empty items: "1,,2" gives three and an empty text gives one, so the result is never empty.
// The callers reject an empty item as a bad level or pairing.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (true)
    {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
        {
            return items;
        }
        start = comma + 1;
    }
}

// Reads the options in pairs of name and value, and returns false with a message in error at the
// first bad one. A numeric option whose value fails its check falls through the chain to the
// shared "whole number in range" message near the end.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        const char* const known[] = {"--levels", "--pairings", "--seeds",   "--seed", "--max-turns",
                                     "--jobs",   "--sim",      "--package", "--table"};
        // Checked before the value is fetched, so a mistyped last option is reported as unknown
        // and not as lacking a value.
        if (std::find(std::begin(known), std::end(known), option) == std::end(known))
        {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc)
        {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        uint64_t number = 0;
        if (option == "--levels")
        {
            // A repeated --levels replaces the earlier list instead of adding to it.
            options.levels.clear();
            for (const std::string& item : Split(value))
            {
                // Without a dash, substr(0, npos) is the whole item and both ends parse the same
                // text, so "5" becomes 5 to 5. "0-11" splits into "0" and "11".
                const size_t dash = item.find('-');
                uint64_t first = 0;
                uint64_t last = 0;
                if (!ParseCount(item.substr(0, dash).c_str(), 35, first) ||
                    !ParseCount(dash == std::string::npos ? item.c_str() : item.c_str() + dash + 1, 35, last) ||
                    last < first)
                {
                    error = "--levels takes levels 0 to 35 and ranges such as 0-11, not '" + value + "'";
                    return false;
                }
                // Overlapping items are not merged: "0-2,2" yields 0, 1, 2, 2, and level 2 then
                // gets two rows per pairing.
                for (uint64_t l = first; l <= last; ++l)
                {
                    options.levels.push_back(static_cast<int32_t>(l));
                }
            }
        }
        else if (option == "--pairings")
        {
            options.pairings = Split(value);
            for (const std::string& pairing : options.pairings)
            {
                if (pairing != "0" && pairing != "1" && pairing != "2" && pairing != "2v1")
                {
                    error = "--pairings takes 0, 1, 2 and 2v1, not '" + pairing + "'";
                    return false;
                }
            }
        }
        else if (option == "--seeds" && value.find('-') != std::string::npos && options.seedGiven)
        {
            error = "--seed and a range of --seeds both name the first seed";
            return false;
        }
        else if (option == "--seeds" && value.find('-') != std::string::npos)
        {
            // Both ends are included: 41-100 gives first seed 41 and 60 seeds. The first seed
            // stays 100000 below the 32-bit maximum and at most 100000 seeds are taken, so the
            // last seed still fits in 32 bits; --seed has the same limit.
            const size_t dash = value.find('-');
            uint64_t last = 0;
            if (!ParseCount(value.substr(0, dash).c_str(), 0xFFFFFFFFull - 100000, number) ||
                !ParseCount(value.substr(dash + 1).c_str(), 0xFFFFFFFFull, last) || last < number ||
                last - number >= 100000)
            {
                error = "--seeds takes a count or a range such as 41-100, not '" + value + "'";
                return false;
            }
            options.seed = number;
            options.seeds = static_cast<uint32_t>(last - number + 1);
            options.seedRange = true;
        }
        else if (option == "--seeds" && ParseCount(value.c_str(), 100000, number) && number > 0)
        {
            options.seeds = static_cast<uint32_t>(number);
        }
        else if (option == "--seed" && options.seedRange)
        {
            error = "--seed and a range of --seeds both name the first seed";
            return false;
        }
        else if (option == "--seed" && ParseCount(value.c_str(), 0xFFFFFFFFull - 100000, number))
        {
            options.seedGiven = true;
            options.seed = number;
        }
        else if (option == "--max-turns" && ParseCount(value.c_str(), 1000000, number) && number > 0)
        {
            options.maxTurns = static_cast<uint32_t>(number);
        }
        else if (option == "--jobs" && ParseCount(value.c_str(), 256, number) && number > 0)
        {
            options.jobs = static_cast<uint32_t>(number);
        }
        else if (option == "--sim")
        {
            options.sim = value;
        }
        else if (option == "--package")
        {
            options.package = value;
        }
        else if (option == "--table")
        {
            options.table = value;
        }
        else if (option == "--seeds" || option == "--seed" || option == "--max-turns" || option == "--jobs")
        {
            error = option + " takes a whole number in range, not '" + value + "'";
            return false;
        }
        else
        {
            error = "unknown option '" + option + "'";
            return false;
        }
    }
    return true;
}

// One run of the match runner: a level, a computer level per seat, and the seeds.
struct Job
{
    // The index into main's rows that this job's matches are counted under.
    size_t row;
    // Which seat list of the row was played; main passes it to SetupKey so that equal moves from
    // different setups stay distinct games.
    uint32_t setup;
    // The number of matches the output must hold for the job to be accepted.
    uint32_t games;
    std::vector<std::string> arguments;
    std::string out = {};
    // Stays -1 if the runner was never started, which main treats as a failure like any other
    // status but 0.
    int status = -1;
};

// Runs one job to its end on the calling thread and fills in out and status. It touches no other
// job, so workers can call it at the same time on different ones.
void RunJob(Job& job)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the two original descriptors are
    // then closed in the child because it needs neither.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // The runner's notes would bury the progress lines; a failed run names its command to rerun.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // These pointers refer into job.arguments, so those strings must not change before posix_spawn
    // returns. The list must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : job.arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading, or read would never report the end
    // of the output.
    close(pipeEnds[1]);
    if (spawned == 0)
    {
        char buffer[65536];
        ssize_t n = 0;
        // The pipe is drained before waitpid: a child with more output than the pipe holds would
        // block on writing while the parent waited for it to exit. A read interrupted by a signal
        // is tried again.
        while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
        {
            if (n > 0)
            {
                job.out.append(buffer, static_cast<size_t>(n));
            }
        }
    }
    close(pipeEnds[0]);
    if (spawned == 0)
    {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
        // Death by a signal is reported as 128 plus its number, as shells do: signal 11 gives 139.
        job.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

// Levels 0 to 11 have two seats, 12 to 23 three and 24 to 35 four.
uint32_t SeatsOf(int32_t level)
{
    return level < 12 ? 2u : level < 24 ? 3u : 4u;
}

// Builds the runner's --ai value, one computer level per seat. Three seats with strong 1, level
// '2' and others '1' give "1,2,1"; a strong of -1 matches no seat, so every seat gets others.
std::string SeatList(uint32_t seats, int32_t strong, char level, char others)
{
    std::string list;
    for (uint32_t s = 0; s < seats; ++s)
    {
        list.append(s == 0 ? "" : ",");
        list.push_back(static_cast<int32_t>(s) == strong ? level : others);
    }
    return list;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "vellmoor-balance: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    // An accepted --levels adds at least one level, so an empty list means the option was absent.
    if (options.levels.empty())
    {
        for (int32_t l = 0; l < 36; ++l)
        {
            options.levels.push_back(l);
        }
    }
    if (options.sim.empty())
    {
        const std::string self = argv[0];
        const size_t slash = self.rfind('/');
        // The runner is looked for in the directory part of argv[0]: "bin/vellmoor-balance" leads
        // to "bin/vellmoor-sim". Without a slash it is the current directory.
        options.sim = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vellmoor-sim";
    }
    // Tested once here, so that a wrong path gives one message instead of a failure for each job.
    if (access(options.sim.c_str(), X_OK) != 0)
    {
        std::fprintf(stderr, "vellmoor-balance: cannot run the match runner '%s' (--sim)\n", options.sim.c_str());
        return 1;
    }
    if (options.jobs == 0)
    {
        // hardware_concurrency may return 0 when the count is unknown; one worker is used then.
        const unsigned processors = std::thread::hardware_concurrency();
        options.jobs = processors == 0 ? 1u : processors;
    }

    struct RowPlan
    {
        int32_t level;
        std::string pairing;
    };
    std::vector<RowPlan> rows;
    std::vector<Job> jobs;
    for (const int32_t level : options.levels)
    {
        const uint32_t seats = SeatsOf(level);
        for (const std::string& pairing : options.pairings)
        {
            std::vector<std::string> seatLists;
            if (pairing == "2v1")
            {
                // One setup per place of the strong seat: on a three-seat level "2,1,1", "1,2,1"
                // and "1,1,2", all pooled in one row.
                for (uint32_t strong = 0; strong < seats; ++strong)
                {
                    seatLists.push_back(SeatList(seats, static_cast<int32_t>(strong), '2', '1'));
                }
            }
            else
            {
                seatLists.push_back(SeatList(seats, -1, pairing[0], pairing[0]));
            }
            for (uint32_t setup = 0; setup < seatLists.size(); ++setup)
            {
                // Short runs of seeds keep every process busy to the end when few setups are asked for.
                for (uint32_t first = 0; first < options.seeds; first += kSeedsPerJob)
                {
                    // The last job takes the remainder: 25 seeds make jobs of 10, 10 and 5.
                    const uint32_t games = std::min(kSeedsPerJob, options.seeds - first);
                    // The progress and failure messages read the level, seat list and seed at
                    // positions 2, 4 and 6 of this list, so new arguments belong at the end, as
                    // --package does. rows.size() is the index of the row pushed after this loop.
                    Job job{rows.size(),
                            setup,
                            games,
                            {options.sim, "--level", std::to_string(level), "--ai", seatLists[setup],
                             "--seed", std::to_string(options.seed + first), "--games", std::to_string(games),
                             "--spread", "--online", "--max-turns", std::to_string(options.maxTurns)}};
                    if (!options.package.empty())
                    {
                        job.arguments.push_back("--package");
                        job.arguments.push_back(options.package);
                    }
                    jobs.push_back(std::move(job));
                }
            }
            rows.push_back({level, pairing});
        }
    }

    // The workers share this counter, and each increment hands out a different index, so no job
    // runs twice. The jobs vector must not grow or shrink while they run.
    std::atomic<size_t> next{0};
    std::mutex progress;
    size_t done = 0;
    std::vector<std::thread> workers;
    for (uint32_t w = 0; w < options.jobs && w < jobs.size(); ++w)
    {
        workers.emplace_back([&] {
            for (size_t j = next++; j < jobs.size(); j = next++)
            {
                RunJob(jobs[j]);
                // Guards done and keeps the progress numbers in order; the match itself runs
                // outside the lock.
                const std::lock_guard<std::mutex> lock(progress);
                std::fprintf(stderr, "[%zu/%zu] level %s --ai %s --seed %s\n", ++done, jobs.size(),
                             jobs[j].arguments[2].c_str(), jobs[j].arguments[4].c_str(), jobs[j].arguments[6].c_str());
            }
        });
    }
    for (std::thread& worker : workers)
    {
        // After the joins every job's result is visible to this thread, so the code below needs no
        // lock.
        worker.join();
    }

    std::vector<std::vector<MatchOutcome>> outcomes(rows.size());
    int code = 0;
    // Goes by job order, not by order of completion, so the report does not depend on how the
    // processes were scheduled.
    for (const Job& job : jobs)
    {
        std::vector<MatchOutcome> read;
        std::string fault;
        // A bad status skips the parsing, so fault is then empty. A wrong match count also rejects
        // the job, even if every line was readable.
        if (job.status != 0 || !ReadMatchOutcomes(job.out, read, fault) || read.size() != job.games)
        {
            std::string command;
            for (const std::string& argument : job.arguments)
            {
                command += (command.empty() ? "" : " ") + argument;
            }
            std::fprintf(stderr, "vellmoor-balance: level %s --ai %s --seed %s failed (exit %d%s%s): %s\n",
                         job.arguments[2].c_str(), job.arguments[4].c_str(), job.arguments[6].c_str(), job.status,
                         fault.empty() ? "" : ", ", fault.c_str(), command.c_str());
            code = 1;
            continue;
        }
        for (MatchOutcome& match : read)
        {
            match.game = SetupKey(match.game, job.setup);
            outcomes[job.row].push_back(match);
        }
    }
    std::vector<BalanceRow> summaries;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        summaries.push_back(SummariseMatches(rows[r].level, rows[r].pairing, SeatsOf(rows[r].level), outcomes[r]));
    }
    // Judges the rows against each other, so it needs all the summaries, and it must run before
    // they are printed because it sets a flag in them.
    FlagByDiscoveryRate(summaries);
    for (const BalanceRow& row : summaries)
    {
        std::fputs(FormatRowJson(row).c_str(), stdout);
    }
    // Labels the table with the first and last seed: seed 41 with 60 seeds reads "41-100 spread".
    const std::string table =
        FormatTable(summaries, std::to_string(options.seed) + "-" +
                                   std::to_string(options.seed + options.seeds - 1) + " spread");
    std::fputs(table.c_str(), stderr);
    if (!options.table.empty())
    {
        std::ofstream file(options.table);
        file << table;
        if (!file)
        {
            std::fprintf(stderr, "vellmoor-balance: cannot write '%s'\n", options.table.c_str());
            code = 1;
        }
    }
    return code;
}
