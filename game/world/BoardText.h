#pragma once
// The board of a running match as text: a row of five-character cells per board row (owner letter,
// layers, structure, soldiers; "." for sea), then each remaining player's credits and carriers.

#include <string>

class MatchSession;

std::string DescribeBoard(const MatchSession& session);
