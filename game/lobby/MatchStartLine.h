#pragma once
// One line telling a started online match, equal on every machine of it but for the seat and the
// host flag: the seed, the turn order and a hash of the set-up. The headless peer and the game
// print it, so that scripts can compare the machines' matches.

#include "Core/Vector.h"

#include <cstdint>
#include <string>

class GameSetup;
class PendingMatchStart;

// {"event":"MatchStart","seed":S,"order":"A,B,..","seat":N,"host":0|1,"setup":H}, no line end.
std::string DescribeMatchStart(const PendingMatchStart& start);
// The same line for a match a game room starts: order holds the seats in turn.
std::string DescribeMatchStart(uint64_t seed, const GameSetup& setup, const Vector<int32_t>& order, uint32_t seat,
                               bool host);
