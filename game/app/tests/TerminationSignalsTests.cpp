// SIGTERM ends the game whatever it is doing: a child process stands for the game, busy in a
// frame that never ends or in a main loop that looks for the request; SDL is started after the
// signals are taken, as the game does.
#include "app/TerminationSignals.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1)
    {
        return -1;
    }
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGTERM);
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
