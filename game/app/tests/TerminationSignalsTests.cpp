// SIGTERM ends the game whatever it is doing: a child process stands for the game, busy in a
// frame that never ends or in a main loop that looks for the request; SDL is started after the
// signals are taken, as the game does.
#include "app/TerminationSignals.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace
{
// Forks a child that takes the signals with the given grace, starts SDL's events and runs body;
// returns its wait status after a SIGTERM. A child that outlives the signal by a minute is
// killed, and the test fails on its status.
template <typename Body> int StatusAfterTerm(double grace, Body body)
{
    int ready[2];
    if (pipe(ready) != 0)
    {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        InstallTerminationSignals(grace);
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
        {
            _exit(90);
        }
        body();
        _exit(91);
    }
    // Our end of the pipe closed first: a child that dies before it is ready ends the read.
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!started)
    {
        int status = 0;
        waitpid(child, &status, 0);
        return -1;
    }
    // Woken by the child's end, not by polling it.
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    kill(child, SIGTERM);
    pollfd ended = {handle, POLLIN, 0};
    int woken = -1;
    do
    {
        woken = handle >= 0 ? poll(&ended, 1, 60'000) : 0;
    } while (woken < 0 && errno == EINTR);
    int status = 0;
    if (woken != 1)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        status = -2;
    }
    else
    {
        waitpid(child, &status, 0);
    }
    if (handle >= 0)
    {
        close(handle);
    }
    return status;
}
} // namespace

TEST(TerminationSignals, EndAFrameThatNeverEnds)
{
    const int status = StatusAfterTerm(0.0, []() {
        std::atomic<unsigned long> spin{0};
        while (true)
        {
            spin.fetch_add(1, std::memory_order_relaxed);
        }
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(TerminationSignals, AskAMainLoopThatLooksToQuitInOrder)
{
    const int status = StatusAfterTerm(600.0, []() {
        while (!IsTerminationRequested())
        {
        }
        _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
