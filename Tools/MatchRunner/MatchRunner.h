#pragma once
// Computer-only matches played headless through the real match controller, with simulated frame
// times, reported one JSON object per line.
#include "Core/String.h"
#include "app/MatchTranscript.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct SimOptions
{
    int32_t level = 0;
    std::vector<int32_t> ai = {2, 2};
    uint64_t seed = 1;
    bool online = false;
    float fps = 30.0f;
    bool jitter = false;
    uint32_t games = 1;
    // Match g plays identifier SpreadSeed(seed + g) rather than seed + g.
    bool spread = false;
    uint32_t maxTurns = 200;
    bool watch = false;
    bool help = false;
    // Empty: the root package beside the tool (../data/).
    String package;
    // A recorded online match to play again instead (MatchReplay.h); maxTurns then applies only when
    // given.
    String replay;
    bool maxTurnsGiven = false;
};

// A bijection on 32-bit numbers (the MurmurHash3 finaliser). A room's identifier is a clock reading,
// as good as uniform over 32 bits, and the computer's coin is a weak hash of it: spread seeds sample
// the identifiers real matches play, where consecutive small numbers sample one corner of them.
uint32_t SpreadSeed(uint32_t seed);

// False with a message for an unknown option, a missing or malformed value, or one out of range.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, String& error);
const char* GetSimUsage();

// What the matches cost, for the timing report.
using SimPlan = TranscriptPlan;
struct SimStats
{
    std::vector<SimPlan> plans;
    std::vector<double> matchSeconds;
};

// Exit code: 0 after the matches, 1 when the package or the level cannot be used, 2 for a level
// that is not in the list or a seat list that does not match the level's players.
int RunSimulation(const SimOptions& options, const char* programPath, std::FILE* out, std::FILE* err,
                  SimStats* stats = nullptr);
