#pragma once
// One line telling a started quick match, equal on every machine of it but for the seat and the
// host flag: the seed, the turn order and a hash of the set-up. The headless peer and the game
// print it, so that scripts can compare the machines' matches.

#include <string>

class PendingMatchStart;

// {"event":"MatchStart","seed":S,"order":"A,B,..","seat":N,"host":0|1,"setup":H}, no line end.
std::string DescribeMatchStart(const PendingMatchStart& start);
