// The balance statistics: the exact binomial test against counts worked out by hand, and reading
// the runner's lines into matches, with repeated games counted once.
#include "BalanceReport/BalanceReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Turn(int game, int turn, int player, const char* hash)
{
    return "{\"game\":" + std::to_string(game) + ",\"turn\":" + std::to_string(turn) +
           ",\"player\":" + std::to_string(player) + ",\"hash\":\"" + hash + "\"}\n";
}

std::string Result(int game, int winner)
{
    return "{\"game\":" + std::to_string(game) + ",\"winner\":" + std::to_string(winner) +
           ",\"placings\":[0,1],\"turns\":2,\"seconds\":0.100,\"ai_seconds_max\":0.010}\n";
}

const char kA[] = "00000000000000a1";
const char kB[] = "00000000000000b2";
const char kC[] = "00000000000000c3";
} // namespace

TEST(BalanceStatistics, BinomialPValueMatchesHandCounts)
{
    struct Case
    {
        uint32_t k, n;
        double p, expected;
    };
    const Case cases[] = {
        // 17 of 20 at a half: 2 (C(20,17) + C(20,18) + C(20,19) + C(20,20)) / 2^20.
        {17, 20, 0.5, 2.0 * 1351.0 / 1048576.0},
        {3, 20, 0.5, 2.0 * 1351.0 / 1048576.0},
        {10, 20, 0.5, 1.0},
        // Three of three at a third: only 1/27 is as unlikely; two of three adds 6/27 but not 8/27.
        {3, 3, 1.0 / 3.0, 1.0 / 27.0},
        {2, 3, 1.0 / 3.0, 7.0 / 27.0},
        // Four seats, none of four games: 81/256 is the likeliest count, so everything counts.
        {1, 4, 0.25, 1.0},
        {0, 0, 0.5, 1.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(BinomialPValue(c.k, c.n, c.p), c.expected, 1e-12) << c.k << " of " << c.n << " at " << c.p;
    }
}

TEST(BalanceStatistics, RepeatedGamesCountOnceInShareAndPValue)
{
    // Seeds 0, 1 and 3 play the same game; seed 2 another that seat 1 wins; seed 4 reaches no winner.
    std::string text;
    for (int game : {0, 1})
    {
        text += Turn(game, 1, 0, kA) + Turn(game, 2, 1, kB) + Result(game, 0);
    }
    text += Turn(2, 1, 0, kA) + Turn(2, 2, 1, kC) + Result(2, 1);
    text += Turn(3, 1, 0, kA) + Turn(3, 2, 1, kB) + Result(3, 0);
    text += Turn(4, 1, 0, kC) + "{\"game\":4,\"winner\":-1,\"placings\":[1,1],\"turns\":1,\"repeat\":[1,1]}\n";
    text += "{\"games\":5,\"wins\":[3,1]}\n";

    std::vector<MatchOutcome> matches;
    std::string error;
    ASSERT_TRUE(ReadMatchOutcomes(text, matches, error)) << error;
    ASSERT_EQ(matches.size(), 5u);
    EXPECT_EQ(matches[0].game, matches[1].game);
    EXPECT_EQ(matches[0].game, matches[3].game);
    EXPECT_NE(matches[0].game, matches[2].game);

    const BalanceRow row = SummariseMatches(3, "2", 2, matches);
    EXPECT_EQ(row.matches, 5u);
    EXPECT_EQ(row.wins, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(row.noWinner, 1u);
    EXPECT_EQ(row.distinct, 3u);
    EXPECT_EQ(row.distinctDecided, 2u);
    EXPECT_EQ(row.topSeat, 0);
    EXPECT_DOUBLE_EQ(row.topShare, 0.5);
    EXPECT_DOUBLE_EQ(row.pValue, 1.0);
    // One match in five without a winner is over the limit.
    EXPECT_TRUE(row.flagged);

    // The same moves from another setup (the strong seat elsewhere) are another game.
    std::vector<MatchOutcome> pooled = {matches[0], matches[1]};
    pooled[1].game = SetupKey(pooled[1].game, 1);
    EXPECT_EQ(SummariseMatches(3, "2v1", 2, pooled).distinct, 2u);
}

TEST(BalanceStatistics, FlagsAFavouredSeatOnlyWhenTheShareIsUnlikely)
{
    auto decided = [](std::vector<int> winsBySeat) {
        std::vector<MatchOutcome> matches;
        uint64_t game = 1;
        for (size_t seat = 0; seat < winsBySeat.size(); ++seat)
        {
            for (int i = 0; i < winsBySeat[seat]; ++i)
            {
                matches.push_back({static_cast<int32_t>(seat), game++});
            }
        }
        return matches;
    };
    struct Case
    {
        std::vector<int> wins;
        bool flagged;
    };
    const Case cases[] = {
        {{17, 3}, true},          // 85 %, p 0.003
        {{13, 7}, false},         // 65 % of 20: p 0.26
        {{30, 10}, true},         // 75 % of 40: p 0.002
        {{24, 16}, false},        // 60 %: not above the limit
        {{10, 6, 4}, false},      // 50 % of 20 on three seats: p 0.10
        {{15, 3, 2}, true},       // 75 % of 20 on three seats
        {{9, 4, 4, 3}, false},    // 45 % of 20 on four seats: p 0.06
        {{12, 3, 3, 2}, true},    // 60 % of 20 on four seats
    };
    for (const Case& c : cases)
    {
        const BalanceRow row = SummariseMatches(0, "1", static_cast<uint32_t>(c.wins.size()), decided(c.wins));
        EXPECT_EQ(row.flagged, c.flagged) << c.wins[0] << " of " << row.matches << ", p " << row.pValue;
        EXPECT_EQ(row.topSeat, 0);
    }
}

// Benjamini-Hochberg at 5 % over five rows: the cut is the largest p(i) <= i/5 x 0.05, and every
// smaller p-value is a discovery with it (step-up), even one above its own rank's bound. A row
// without decided games is no test, and a share at or below the limit is never flagged.
TEST(BalanceStatistics, FalseDiscoveryRateFlagsStepUpAcrossRows)
{
    auto rowsOf = [](std::vector<double> pValues) {
        std::vector<BalanceRow> rows;
        for (const double p : pValues)
        {
            BalanceRow row;
            row.seats = 2;
            row.distinctDecided = 40;
            row.topShare = 0.8;
            row.pValue = p;
            rows.push_back(row);
        }
        return rows;
    };
    struct Case
    {
        std::vector<double> pValues;
        std::vector<bool> flagged;
    };
    const Case cases[] = {
        // Bounds 0.01, 0.02, 0.03, 0.04, 0.05: only the first two hold.
        {{0.039, 0.001, 0.2, 0.008, 0.041}, {false, true, false, true, false}},
        // 0.025 misses its bound of 0.02, but 0.035 holds at rank 4, so the first four are found.
        {{0.005, 0.025, 0.029, 0.035, 0.5}, {true, true, true, true, false}},
        // Nothing holds: 0.012 misses 0.01, 0.03 misses 0.02 and so on.
        {{0.012, 0.03, 0.04, 0.045, 0.06}, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        std::vector<BalanceRow> rows = rowsOf(c.pValues);
        FlagByDiscoveryRate(rows);
        for (size_t r = 0; r < rows.size(); ++r)
        {
            EXPECT_EQ(rows[r].rateFlagged, c.flagged[r]) << "p " << c.pValues[r];
        }
    }

    // A sixth row without decided games leaves m at five; a discovery at the limit's share is not flagged.
    std::vector<BalanceRow> rows = rowsOf({0.005, 0.025, 0.029, 0.035, 0.5, 0.001});
    rows[5].distinctDecided = 0;
    rows[0].topShare = 0.6;
    FlagByDiscoveryRate(rows);
    EXPECT_FALSE(rows[0].rateFlagged);
    EXPECT_TRUE(rows[3].rateFlagged);
    EXPECT_FALSE(rows[5].rateFlagged);
}

// By hand, two seats and a seat winning 90 %: with 8 games only 8 of 8 is rare enough (power
// 0.43); 9 games take 8 or 9 (0.77); 10 take 9 or 10 (0.74); 11 need 10 or 11 (0.70): 9 of 11 is
// p 0.065; 12 take 10 to 12 (0.89), the first count to reach 0.8.
TEST(BalanceStatistics, GamesForPowerIsTheFirstCountThatReachesIt)
{
    EXPECT_EQ(DecidedGamesForPower(2, 0.9, 0.8), 12u);
    EXPECT_EQ(DecidedGamesForPower(2, 0.9, 0.75), 9u);
    EXPECT_EQ(DecidedGamesForPower(2, 0.5, 0.8), 0u);
    // The table's counts for shares of 60/45/35 % grow as the edge over an equal share shrinks.
    const uint32_t two = DecidedGamesForPower(2, 0.60, 0.8);
    EXPECT_GT(two, 150u);
    EXPECT_LT(two, 250u);
}

TEST(BalanceStatistics, RejectsLinesThatAreNotTheRunners)
{
    const std::string cases[] = {
        "not json\n",
        Turn(0, 1, 0, kA),                                     // no result
        Turn(0, 1, 0, kA) + Turn(1, 1, 0, kB) + Result(1, 0),  // game 0 never ends
        Turn(0, 1, 0, "12") + Result(0, 0),                    // a short hash
        Result(0, 7),                                          // no such seat
    };
    for (const std::string& text : cases)
    {
        std::vector<MatchOutcome> matches;
        std::string error;
        EXPECT_FALSE(ReadMatchOutcomes(text, matches, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}
