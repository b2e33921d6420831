#pragma once
// Verification of a recorded ranked match: the service writes the record from what it kept, a
// replay worker plays it with the game's own code, and only a replay that ends with placings rates
// the match, with the service's own ratings. A tampered match, one over its limits, one with a
// member of another build, or a replay that fails or is killed is kept and rates nobody.

#include "LobbyService/MatchRatings.h"
#include "LobbyService/MatchRecorder.h"
#include "LobbyService/ReplayWorker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VerifierSettings
{
    // The replay program (vellmoor-sim); it is run as PROGRAM --replay RECORD.
    std::string replayProgram;
    // Where records and the workers' output are kept.
    std::string folder;
    ReplayLimits limits;
    // The build every member must have run for its match to be verified.
    uint32_t serviceBuild = 0;
    // The newest matches whose record and output are kept (0: all).
    uint32_t keptMatches = 0;
};

enum class Verdict
{
    Running,
    Rated,
    // Kept, rating nobody, for the reason given.
    Tampered,
    OverLimit,
    OtherBuild,
    Unreadable,
    ReplayFailed,
    ReplayKilled,
    StoreFailed,
};
const char* VerdictName(Verdict verdict);

// The placings of the worker's "MatchEnd" line, in the session's player order (0 the winner, else
// the place it was eliminated at); false without one whole line naming a winner.
bool ReadReplayPlacings(const std::string& output, std::vector<int32_t>& placings);
// The seats in the session's player order (the start's turn order), users from the set-up (0 for a
// computer), standing from the placings; false when they do not fit each other.
bool SeatsOfReplayedMatch(const std::vector<uint8_t>& startData, const std::vector<int32_t>& placings,
                          std::vector<RatedSeat>& seats);

// A match's files in the folder: DIR/match-LOBBY-SERIAL.record and .log.
struct KeptMatchFiles
{
    uint64_t serial = 0;
    std::string record;
    std::string output;
};
// The match files an earlier run left in the folder, the oldest (lowest serial) first; a serial is
// never used twice in one folder, whatever the lobby ids of each run.
std::vector<KeptMatchFiles> FindKeptMatchFiles(const std::string& folder);

// One match's verification, from its recording to its verdict.
class MatchVerification
{
public:
    MatchVerification(const VerifierSettings& settings, std::unique_ptr<MatchRecording> recording, uint64_t serial);
    // Writes the record and starts the worker, or decides at once (Running while the worker runs).
    Verdict Start();
    // Without blocking; once the worker has ended, rates the match in the store.
    Verdict Check(LobbyStore& store, const RatingBoards& boards);
    // True once the worker has ended (or none was started): Finish does not wait.
    bool IsReplayDone();
    // Blocks until the verdict.
    Verdict Finish(LobbyStore& store, const RatingBoards& boards);
    Verdict GetVerdict() const { return m_verdict; }
    const MatchRecording& GetRecording() const { return *m_recording; }
    // The users whose ratings wait for this verdict.
    const std::vector<uint64_t>& GetUsers() const { return m_users; }
    int GetEndHandle() const { return m_worker.GetEndHandle(); }
    const std::string& GetRecordPath() const { return m_recordPath; }
    const std::string& GetOutputPath() const { return m_outputPath; }

private:
    Verdict Conclude(ReplayOutcome outcome, LobbyStore& store, const RatingBoards& boards);

    VerifierSettings m_settings;
    std::unique_ptr<MatchRecording> m_recording;
    std::vector<uint64_t> m_users;
    std::string m_recordPath;
    std::string m_outputPath;
    ReplayWorker m_worker;
    Verdict m_verdict = Verdict::Running;
};
