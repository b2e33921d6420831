#pragma once
// Whether a tutorial lesson's map holds what its lesson and its opponent's script name: each
// named tile on the board, standing, with the owner, soldiers and structures the script expects.

#include <cstdint>
#include <string>
#include <vector>

class MatchSession;

// One line per fault; empty when the map fits. Lessons without named tiles always fit.
std::vector<std::string> CheckLessonMapFit(int32_t lesson, const MatchSession& session, int32_t learner);
