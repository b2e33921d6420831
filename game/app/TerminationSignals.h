#pragma once
// SIGTERM and SIGINT end the game at any moment. Left to SDL, they became a quit message that only
// the main loop reads, so a frame that never ended (a script, a load) kept the process running.
// Here the first signal asks the main loop to quit in order, and a process still alive after the
// grace period (or at a second signal) ends at once by the signal's default action.

constexpr double kTerminationGraceSeconds = 3.0;

// Before anything starts SDL: SDL takes the signals only where nothing else has.
void InstallTerminationSignals(double graceSeconds = kTerminationGraceSeconds);
bool IsTerminationRequested();
