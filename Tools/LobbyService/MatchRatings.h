#pragma once
// The service's own rating of a verified ranked match: the game's update over the ratings the
// service keeps (never those a room's setup carries), written with the players' board scores in one
// store transaction.

#include "LobbyService/LobbyStore.h"

#include <cstdint>
#include <map>
#include <vector>

// One seat as the verified match ended it; user 0 is a computer seat, rated as a new player and
// never stored.
struct RatedSeat
{
    uint64_t user = 0;
    bool eliminated = false;
    int32_t placing = 0;
};

// The boards a match's scores go to: the combined board, then the two-, three- and four-player ones.
struct RatingBoards
{
    uint64_t combined = 0;
    uint64_t sizes[kRatedBoardSizes] = {};
};

// The change to every player's ratings, seats in their setup order; false for a seat count that is
// not rated (fewer than two or more than four). Pure: every call over the same ratings agrees.
bool ComputeMatchRatings(const std::vector<RatedSeat>& seats, std::map<uint64_t, StoredRatings>& ratings,
                         const RatingBoards& boards, std::vector<RatedScore>& scores);

// Reads, computes and writes in one transaction; false when nothing was written.
bool RateMatch(LobbyStore& store, const std::vector<RatedSeat>& seats, const RatingBoards& boards);
