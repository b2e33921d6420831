#pragma once
// vellmoor-lobbyd's own work: its options, the service key in the data folder, and the run that
// prints "ready ADDR:PORT KEY" once listening and its counters each minute and on SIGUSR1.

#include "Platform/AuthTicket.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct LobbyDaemonOptions
{
    std::string address;
    uint16_t port = 0;
    std::string dataFolder;
    // "sqlite:DIR" (lobby.sqlite3 in DIR; the data folder when not given) or "postgresql".
    std::string store;
    uint16_t node = 1;
    bool printKey = false;
    uint64_t graceMilliseconds = 0; // 0: the service's own
    // Ranked matches verified by this replay program ("" for vellmoor-sim beside the service), with
    // the network key of the games' online settings file given ("" for the games' default key).
    std::string replayProgram;
    // For development only: without a replay program the boards take the games' uploads unverified.
    bool unverifiedBoards = false;
    std::string onlineSettings;
    uint32_t build = 1;
    uint32_t keptMatches = 1000;
    // The replay's address space in MiB; 0 for no limit (a sanitised build reserves terabytes).
    uint32_t replayMemoryMiB = 2048;
    // Removes the users not seen for this many days who hold nothing, then ends (0: serves).
    uint32_t purgeUnusedDays = 0;
    bool help = false;
};

const char* GetLobbyDaemonUsage();
// False, with error said, for an unknown or malformed option or a missing --data.
bool ParseLobbyDaemonOptions(int argc, const char* const* argv, LobbyDaemonOptions& options, std::string& error);
// Reads <folder>/service.key, or makes one (mode 0600) when there is none. False, with error said,
// for a file that is not a key or cannot be written.
bool LoadServiceKey(const std::string& folder, TicketKeys& keys, std::string& error);
std::string KeyText(const TicketPublicKey& key);
// The replay program the service verifies with when --verify is not given: vellmoor-sim in the
// folder of the running program, "" when there is none to run.
std::string FindBesideReplayProgram();
// Runs until SIGTERM or SIGINT; the exit status (0, or 1 when the service cannot start).
int RunLobbyDaemon(const LobbyDaemonOptions& options, FILE* out, FILE* err);
