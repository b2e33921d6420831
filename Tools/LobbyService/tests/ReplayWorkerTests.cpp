/*
 * Runs small shell scripts through ReplayWorker to check how a worker ends and what it leaves in
 * its log. Each test starts a program with its output going to a file in a temporary folder, waits
 * for the end, then searches that file. The cases cover wall, CPU and memory limits, the
 * environment a worker sees, and starts that cannot succeed.
 */
#include "LobbyService/ReplayWorker.h"

#include "Platform/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <sstream>

namespace
{
// A file that cannot be opened reads as "", so a search in it finds nothing.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct WorkerCase
{
    const char* name;
    const char* script;
    ReplayLimits limits;
    ReplayOutcome outcome;
    // Compared only when 0 or more; -1 marks a worker killed at a limit.
    int exitStatus;
};

TEST(ReplayWorker, EndsOrIsKilledAtItsLimitsWithItsOutputKept)
{
    const WorkerCase cases[] = {
        {"ends by itself", "echo hashes; echo problems >&2; exit 3", {}, ReplayOutcome::Ended, 3},
        // The sleep is the worker's child: killed with it, or the wait below would hang.
        {"killed at the wall limit", "echo started; sleep 60 & wait", {30, 0, 200}, ReplayOutcome::OverLimit, -1},
        {"killed at the CPU limit", "echo started; while :; do :; done", {1, 0, 60000}, ReplayOutcome::OverLimit, -1},
    };
    for (const WorkerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string output = folder / "worker.log";
        ReplayWorker worker;
        std::string error;
        ASSERT_TRUE(worker.Start("/bin/sh", {"-c", c.script}, output, c.limits, error)) << error;
        EXPECT_NE(-1, worker.GetEndHandle());
        EXPECT_EQ(c.outcome, worker.Wait());
        if (c.exitStatus >= 0)
        {
            EXPECT_EQ(c.exitStatus, worker.GetExitStatus());
        }
        // A worker killed at a short wall limit may not have written yet; the others have.
        const std::string kept = ReadWhole(output);
        if (c.limits.wallMilliseconds >= 60000)
        {
            EXPECT_NE(std::string::npos, kept.find(c.outcome == ReplayOutcome::Ended ? "hashes" : "started")) << kept;
        }
        EXPECT_EQ(c.outcome, worker.Check()) << "the outcome stays";
    }
}

TEST(ReplayWorker, OverItsMemoryLimitItDoesNotSucceed)
{
    TemporaryFolder folder;
    ReplayWorker worker;
    std::string error;
    // tr turns the zero bytes into letters because a shell variable cannot hold them. The limit,
    // 32u << 20, is 33554432, well below the 100000000 characters asked for.
    ASSERT_TRUE(worker.Start("/bin/sh", {"-c", "x=$(head -c 100000000 /dev/zero | tr '\\0' a); echo ${#x}"},
                             folder / "worker.log", {30, 32u << 20, 60000}, error))
        << error;
    // The shell ends failed or by a signal, as its allocator goes.
    const ReplayOutcome outcome = worker.Wait();
    EXPECT_TRUE(outcome == ReplayOutcome::OverLimit || worker.GetExitStatus() != 0);
    // The script prints the length only once x holds the whole text, so this number in the log
    // would mean the limit did not bite.
    EXPECT_EQ(std::string::npos, ReadWhole(folder / "worker.log").find("100000000"));
}

TEST(ReplayWorker, ItsEnvironmentHoldsNoneOfTheService)
{
    TemporaryFolder folder;
    // A name of the test's own: the database's settings of the run must stay as they are.
    ::setenv("VELLMOOR_WORKER_TEST_SECRET", "/secret/pgpass", 1);
    ReplayWorker worker;
    std::string error;
    ASSERT_TRUE(worker.Start("/bin/sh", {"-c", "env"}, folder / "env.log", {}, error)) << error;
    EXPECT_EQ(ReplayOutcome::Ended, worker.Wait());
    ::unsetenv("VELLMOOR_WORKER_TEST_SECRET");
    EXPECT_EQ(std::string::npos, ReadWhole(folder / "env.log").find("VELLMOOR_WORKER_TEST_SECRET"));
    ReplayWorker missing;
    // A missing program does not fail Start: it shows as exit status 127, the shell's own for a
    // command not found. A log that cannot be created fails Start itself, with the reason in
    // error.
    ASSERT_TRUE(missing.Start("/no/such/program", {}, folder / "missing.log", {}, error));
    EXPECT_EQ(ReplayOutcome::Ended, missing.Wait());
    EXPECT_EQ(127, missing.GetExitStatus());
    EXPECT_FALSE(missing.Start("/bin/true", {}, folder / "no/such/folder/log", {}, error));
    EXPECT_FALSE(error.empty());
}
} // namespace
