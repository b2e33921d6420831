/*
 * Runs one program as a child process under CPU, memory and wall-clock limits and records how it
 * ended. Start forks, and RunChild sets the limits and executes the program in a process group of
 * its own. Check and Wait learn of the end through Reap, which kills what is left of the group and
 * stores the outcome for later calls. The owner has to keep calling one of them after a successful
 * Start, because the wall limit is enforced there and not by a timer.
 */
#include "LobbyService/ReplayWorker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
uint64_t WorkerClockMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Between fork and exec only async-signal-safe calls: a failure ends the child with 127.
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp, int output,
                           const ReplayLimits& limits)
{
    ::setpgid(0, 0);
    // At the soft limit the kernel sends SIGXCPU; the hard limit a second later kills a program
    // that handles it.
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
    const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
    const rlimit noCore{0, 0};
    const int in = ::open("/dev/null", O_RDONLY);
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || (limits.memoryBytes != 0 && ::setrlimit(RLIMIT_AS, &memory) != 0) ||
        ::setrlimit(RLIMIT_CORE, &noCore) != 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::dup2(output, 2) < 0)
        ::_exit(127);
    ::execve(program, argv, envp);
    ::_exit(127);
}
} // namespace

ReplayWorker::~ReplayWorker()
{
    // Before a start m_pid is -1, and kill with -1 signals every process the caller may reach,
    // hence the check.
    if (m_outcome == ReplayOutcome::Running && m_pid > 0)
    {
        Kill();
        Reap(true);
    }
    if (m_handle >= 0)
        ::close(m_handle);
}

bool ReplayWorker::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputPath, const ReplayLimits& limits, std::string& error)
{
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0)
    {
        error = outputPath + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    // Built before the fork, as the child must not allocate. The pointers lead into words, which
    // must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // None of the service's environment (its database settings among it) reaches the worker.
    std::string path = "PATH=/usr/bin:/bin";
    char* envp[] = {path.data(), nullptr};
    m_pid = ::fork();
    if (m_pid == 0)
        RunChild(program.c_str(), argv.data(), envp, output, limits);
    ::close(output);
    if (m_pid < 0)
    {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Both sides set the group, so a kill right after the start reaches it whichever runs first.
    ::setpgid(m_pid, m_pid);
    // Stays -1 when the system call fails; Wait then checks at short intervals.
    m_handle = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    m_deadline = WorkerClockMilliseconds() + limits.wallMilliseconds;
    m_outcome = ReplayOutcome::Running;
    return true;
}

void ReplayWorker::Kill()
{
    m_killed = true;
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
}

ReplayOutcome ReplayWorker::Reap(bool block)
{
    // Seen ended but left a zombie, so its id still names its group: what it started goes with it.
    siginfo_t info{};
    int seen = 0;
    do
        seen = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    while (seen < 0 && errno == EINTR);
    // With WNOHANG waitid also returns 0 when nothing has ended; the zeroed si_pid tells the two
    // apart.
    if (seen == 0 && info.si_pid == 0)
        return ReplayOutcome::Running;
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    pid_t ended = 0;
    do
        ended = ::waitpid(m_pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    // After Kill the outcome is OverLimit even if the process exited by itself in the meantime. A
    // failed waitpid leaves no status to read and counts the same.
    if (ended < 0 || m_killed || WIFSIGNALED(status))
        m_outcome = ReplayOutcome::OverLimit;
    else
    {
        m_exitStatus = WEXITSTATUS(status);
        m_outcome = ReplayOutcome::Ended;
    }
    return m_outcome;
}

ReplayOutcome ReplayWorker::Check()
{
    if (m_outcome != ReplayOutcome::Running || m_pid <= 0)
        return m_outcome;
    // Comes before the deadline test, so a process that has already exited by itself is Ended even
    // when noticed late.
    if (Reap(false) != ReplayOutcome::Running)
        return m_outcome;
    if (WorkerClockMilliseconds() >= m_deadline)
    {
        Kill();
        return Reap(true);
    }
    return ReplayOutcome::Running;
}

ReplayOutcome ReplayWorker::Wait()
{
    while (Check() == ReplayOutcome::Running)
    {
        const uint64_t now = WorkerClockMilliseconds();
        // At most a second at a time: 2500 ms left gives 1000. Past the deadline it is 0, as the
        // unsigned subtraction would wrap round.
        const int timeout = now >= m_deadline ? 0 : static_cast<int>(std::min<uint64_t>(m_deadline - now, 1000));
        // Without a handle to wait on, a short nap between checks.
        pollfd ended{m_handle, POLLIN, 0};
        ::poll(m_handle >= 0 ? &ended : nullptr, m_handle >= 0 ? 1 : 0, m_handle >= 0 ? timeout : std::min(timeout, 10));
    }
    return m_outcome;
}
