/*
 * Rates a finished match with the game's own skill update and lists the new board scores.
 * RateMatch collects the users of the human seats and hands the store a callback; inside it,
 * ComputeMatchRatings converts stored ratings to the game's type, updates them in the order
 * OrderMatchResults gives, and converts them back.
 */
#include "LobbyService/MatchRatings.h"

#include "online/SkillRating.h"

namespace
{
SkillRating ToGame(const StoredRating& rating)
{
    return SkillRating(rating.points, rating.certainty, rating.games);
}

StoredRating FromGame(const SkillRating& rating)
{
    return StoredRating{rating.GetPoints(), rating.GetCertainty(), rating.GetGames()};
}

SkillRatings ToGameRatings(const StoredRatings& ratings)
{
    SkillRatings game;
    for (uint32_t size = 0; size < SkillRatings::kNumBoards; ++size)
        game.Set(size, ToGame(ratings.sizes[size]));
    return game;
}
} // namespace

bool ComputeMatchRatings(const std::vector<RatedSeat>& seats, std::map<uint64_t, StoredRatings>& ratings,
                         const RatingBoards& boards, std::vector<RatedScore>& scores)
{
    // The seat count picks both the slot within each user's ratings and the board; for an unrated
    // count the index is out of range and nothing is touched.
    const uint32_t size = PlayerCountToBoard(static_cast<int32_t>(seats.size()));
    if (size >= SkillRatings::kNumBoards)
        return false;
    Vector<MatchStanding> standings;
    for (uint32_t i = 0; i < seats.size(); ++i)
        standings.PushBack(MatchStanding{i, seats[i].eliminated, seats[i].placing});
    OrderMatchResults(standings);
    SkillUpdateParameters update;
    for (const MatchStanding& standing : standings)
    {
        const uint64_t user = seats[standing.playerIndex].user;
        // Results are read back by position, so ratings are added in standings order, not seat
        // order. A user missing from the map gets a default entry here.
        update.Add(user != 0 ? ToGame(ratings[user].sizes[size]) : SkillRating());
    }
    const Vector<SkillRating>& results = update.GetResults();
    for (uint32_t i = 0; i < standings.Size(); ++i)
    {
        const uint64_t user = seats[standings[i].playerIndex].user;
        if (user == 0)
            continue;
        StoredRatings& held = ratings[user];
        held.sizes[size] = FromGame(results[i]);
        // Built after the new rating is stored in held, so the combined score and total games
        // include this match.
        const SkillRatings game = ToGameRatings(held);
        scores.push_back(RatedScore{boards.sizes[size], user, results[i].GetEffectiveRating(), {results[i].GetGames()}});
        scores.push_back(RatedScore{boards.combined, user, game.GetCombinedRating(), {game.GetTotalGames()}});
    }
    return true;
}

bool RateMatch(LobbyStore& store, const std::vector<RatedSeat>& seats, const RatingBoards& boards)
{
    std::vector<uint64_t> users;
    for (const RatedSeat& seat : seats)
    {
        if (seat.user != 0)
            users.push_back(seat.user);
    }
    return store.ApplyMatchRatings(users,
                                   [&](std::map<uint64_t, StoredRatings>& ratings, std::vector<RatedScore>& scores)
                                   {
                                       // If the callback runs again, the same scores are not
                                       // appended twice.
                                       scores.clear();
                                       return ComputeMatchRatings(seats, ratings, boards, scores);
                                   });
}
