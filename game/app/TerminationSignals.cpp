/*
 * Turns SIGTERM and SIGINT into a flag to poll, backed by a watcher thread that ends a process
 * still running later. The handler stores the signal and posts a semaphore; the watcher wakes,
 * sleeps through the grace period and sends the same signal again under its default action.
 */
#include "app/TerminationSignals.h"

#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <thread>

namespace
{
volatile sig_atomic_t g_signal = 0;
sem_t g_raised;
double g_grace = kTerminationGraceSeconds;

void EndByDefault(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    kill(getpid(), signal);
}

// Only async-signal-safe calls.
void OnSignal(int signal)
{
    if (g_signal != 0)
    {
        EndByDefault(signal);
        return;
    }
    g_signal = signal;
    sem_post(&g_raised);
}

void Watch()
{
    while (sem_wait(&g_raised) != 0 && errno == EINTR)
    {
    }
    timespec wait = {};
    // nanosleep takes whole seconds and a remainder below one second: 2.5 becomes 2 s and
    // 500000000 ns.
    wait.tv_sec = static_cast<time_t>(std::floor(g_grace));
    wait.tv_nsec = static_cast<long>((g_grace - std::floor(g_grace)) * 1e9);
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
    EndByDefault(g_signal);
}
} // namespace

void InstallTerminationSignals(double graceSeconds)
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;
    g_grace = graceSeconds > 0.0 ? graceSeconds : 0.0;
    // The semaphore has to exist before the watcher waits on it and before a handler can post it.
    sem_init(&g_raised, 0, 0);
    std::thread(Watch).detach();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool IsTerminationRequested()
{
    return g_signal != 0;
}
