#pragma once
// A recorded online match played again headless, as every peer of it played it: the match built from
// the host's match-start data, the members' commands and departures in the host's order, computer
// seats planned by the game's own brain in online mode. Its turns and result are printed as the
// peers print them ("MatchTranscript" and "MatchEnd" events); the result line adds "entries", the
// record's entries played, and "of", how many it holds.
#include "MatchRunner/MatchRunner.h"

#include <cstdio>

// Exit statuses beside RunSimulation's 0, 1 (content) and 2 (usage); 5, kReplayRefusedCommands, is the
// record's own (ReplayRecord.h), as the service reads it.
constexpr int kReplayRecordError = 3;
constexpr int kReplayDiverged = 4;

class Game;
class OnlineSystem;

int RunReplay(const SimOptions& options, const char* programPath, std::FILE* out, std::FILE* err);
// A game that serves a headless online match in fixed steps, as the replay's: in the match already,
// its plans made within the frame and never cut by the clock.
void PrepareHeadlessOnlineGame(Game& game, OnlineSystem& online);
