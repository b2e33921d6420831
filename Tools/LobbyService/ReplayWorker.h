#pragma once
// One verification of a recorded match: a process of its own with CPU and memory limits, killed
// with everything it started when it outlives its wall-clock limit. Its standard output and error
// go to a file the service keeps.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct ReplayLimits
{
    uint64_t cpuSeconds = 30;
    // 0 for none: a sanitised build reserves far more address space than it uses.
    uint64_t memoryBytes = 2ull << 30;
    uint64_t wallMilliseconds = 60000;
};

enum class ReplayOutcome
{
    Running,
    // Ended by itself; the exit status says how.
    Ended,
    // Killed at the wall limit, or ended by a signal (the CPU limit's, or a failed allocation's).
    OverLimit,
};

class ReplayWorker
{
public:
    ReplayWorker() = default;
    ~ReplayWorker();
    ReplayWorker(const ReplayWorker&) = delete;
    ReplayWorker& operator=(const ReplayWorker&) = delete;

    // Runs program (a path) with the arguments, output to outputPath (made with mode 0600), its
    // environment only what the replay needs. False, with error said, when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputPath,
               const ReplayLimits& limits, std::string& error);
    // Readable once the process has ended: for a poll set. -1 before Start.
    int GetEndHandle() const { return m_handle; }
    // Without blocking: Running until the process ends; past the wall limit it is killed.
    ReplayOutcome Check();
    // Blocks until the process ends or is killed at the wall limit.
    ReplayOutcome Wait();
    // The exit status of a process that Ended.
    int GetExitStatus() const { return m_exitStatus; }

private:
    ReplayOutcome Reap(bool block);
    void Kill();

    pid_t m_pid = -1;
    int m_handle = -1;
    uint64_t m_deadline = 0;
    int m_exitStatus = -1;
    bool m_killed = false;
    ReplayOutcome m_outcome = ReplayOutcome::Running;
};
