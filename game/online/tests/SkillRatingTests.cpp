/*
 * Checks the rating arithmetic that follows a ranked match: effective ratings, expected scores,
 * the update of each player and the order of the standings. Players are added to
 * SkillUpdateParameters in finishing order, and GetResults gives the new ratings in the same
 * order. PowerOfTen lies beneath the expected scores, so it is tested on its own for accuracy and
 * for its ends. One test pins the exact bits of many results, since peers that disagree on a
 * rounding would disagree on a rating.
 */
#include "online/SkillRating.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
struct RatingUpdateCase
{
    const char* name;
    std::vector<SkillRating> inputs;
    std::vector<SkillRating> outputs;
};

// The order of inputs is the result of the match, best first; the copy into a std::vector outlives
// the local update object.
std::vector<SkillRating> Update(const std::vector<SkillRating>& inputs)
{
    SkillUpdateParameters update;
    for (const SkillRating& rating : inputs)
    {
        update.Add(rating);
    }
    const Vector<SkillRating>& results = update.GetResults();
    return std::vector<SkillRating>(results.begin(), results.end());
}

TEST(SkillRating, UpdatesEveryPlayerFromTheStandings)
{
    const SkillRating fresh;
    // Each player is scored against every other. Between equals a win adds 10 and a loss takes 10:
    // the first of four gains 30, and the second, with two wins and one loss, gains 10. In the
    // unequal case the second player counts as 800 and beats one who counts as 900, so he gains 9
    // despite losing to the first.
    const RatingUpdateCase cases[] = {
        {"two new players", {fresh, fresh}, {{1010, 81, 1}, {990, 81, 1}}},
        {"four equal players", {fresh, fresh, fresh, fresh}, {{1030, 81, 1}, {1010, 82, 1}, {990, 82, 1}, {970, 81, 1}}},
        // Expected scores from the effective ratings, the gain added to the raw points.
        {"three unequal players",
         {{1200, 90, 10}, {1000, 80, 0}, {900, 100, 50}},
         {{1209, 91, 11}, {1009, 82, 1}, {882, 100, 51}}},
        {"no points to lose", {fresh, {0, 80, 0}}, {{1000, 81, 1}, {0, 81, 1}}},
        {"certainty stops at 100", {fresh, {1000, 99, 0}, fresh}, {{1025, 81, 1}, {990, 100, 1}, {985, 81, 1}}},
        {"one player", {{1234, 50, 7}}, {{1234, 51, 8}}},
        {"games wrap at the top of the range",
         {{1000, 80, std::numeric_limits<int32_t>::max()}},
         {{1000, 81, std::numeric_limits<int32_t>::min()}}},
    };
    for (const RatingUpdateCase& c : cases)
    {
        const std::vector<SkillRating> results = Update(c.inputs);
        // Stops before the loop if the sizes differ, since the loop indexes both lists.
        ASSERT_EQ(results.size(), c.outputs.size()) << c.name;
        for (size_t i = 0; i < results.size(); ++i)
        {
            EXPECT_EQ(results[i].GetPoints(), c.outputs[i].GetPoints()) << c.name << " player " << i;
            EXPECT_EQ(results[i].GetCertainty(), c.outputs[i].GetCertainty()) << c.name << " player " << i;
            EXPECT_EQ(results[i].GetGames(), c.outputs[i].GetGames()) << c.name << " player " << i;
        }
    }
}

TEST(SkillRating, ResultsAreComputedAgainOnlyAfterAnInputIsAdded)
{
    SkillUpdateParameters update;
    update.Add(SkillRating());
    // Copied, not referenced, because the results are computed anew after the next Add.
    const SkillRating first = update.GetResults()[0];
    EXPECT_EQ(first.GetPoints(), 1000);
    update.Add(SkillRating());
    ASSERT_EQ(update.GetResults().Size(), 2u);
    // The second result starts from the inputs, not from the earlier result, so one game is
    // counted and not two. Asking several times does not add up either.
    EXPECT_EQ(update.GetResults()[0].GetPoints(), 1010);
    EXPECT_EQ(update.GetResults()[0].GetGames(), 1);
}

TEST(SkillRating, EffectiveAndCombinedRatings)
{
    // Effective is points times certainty over 100: 1000 at 80 gives 800.
    EXPECT_EQ(SkillRating().GetEffectiveRating(), 800);
    // 999.54 rounds up.
    EXPECT_EQ(SkillRating(1234, 81, 0).GetEffectiveRating(), 1000);
    EXPECT_EQ(SkillRating(65535, 100, 0).GetEffectiveRating(), 65535);
    EXPECT_EQ(SkillRating(1000, 0, 0).GetEffectiveRating(), 0);

    SkillRatings ratings;
    ratings.Set(0, SkillRating(1000, 80, 2));
    ratings.Set(1, SkillRating(1000, 80, 3));
    ratings.Set(2, SkillRating(1001, 80, 4));
    // 1001 at 80 is 800.8, rounded up to 801; together with 800 and 800 the combined rating is
    // still 800.
    EXPECT_EQ(ratings.Get(2).GetEffectiveRating(), 801);
    EXPECT_EQ(ratings.GetCombinedRating(), 800);
    EXPECT_EQ(ratings.GetTotalGames(), 9);

    // Two, three and four players map to boards 0, 1 and 2. Other counts give 3, one past the last
    // board, so the result must be checked before it is used as an index.
    const int32_t boards[][2] = {{2, 0}, {3, 1}, {4, 2}, {1, 3}, {5, 3}, {0, 3}};
    for (const auto& b : boards)
    {
        EXPECT_EQ(PlayerCountToBoard(b[0]), static_cast<uint32_t>(b[1])) << b[0];
    }
}

TEST(SkillRating, PowerOfTenIsCloseAndBoundedAtTheEnds)
{
    float worst = 0.0f;
    for (int32_t step = -30 * 256; step <= 30 * 256; ++step)
    {
        // Steps of 1/256 are exact in a float, so the error measured below comes from PowerOfTen
        // and not from its input.
        const float x = static_cast<float>(step) / 256.0f;
        const double exact = std::pow(10.0, static_cast<double>(x));
        worst = std::max(worst, static_cast<float>(std::fabs(PowerOfTen(x) - exact) / exact));
    }
    EXPECT_LT(worst, 4.0f * std::numeric_limits<float>::epsilon());
    EXPECT_EQ(PowerOfTen(0.0f), 1.0f);
    // The largest float is about 10 to the 38.53, so 38.6 overflows to infinity. At the other end
    // -40 gives plain 0, although a float could still hold that value as a subnormal.
    EXPECT_EQ(PowerOfTen(38.6f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(PowerOfTen(-40.0f), 0.0f);
    EXPECT_TRUE(std::isnan(PowerOfTen(std::numeric_limits<float>::quiet_NaN())));
    // The widest gap two ratings can have: the weaker side's expected score is 0, not a fault.
    EXPECT_EQ(ExpectedScore(SkillRating(0, 0, 0), SkillRating(65535, 100, 0)), 0.0f);
    EXPECT_EQ(ExpectedScore(SkillRating(65535, 100, 0), SkillRating(0, 0, 0)), 1.0f);
}

// Every peer and the lobby service must compute the same bits. The figure is pinned from one build
// and every tree (optimised, debug, sanitised; GCC and clang) must reproduce it.
TEST(SkillRating, EveryBuildComputesTheSameBits)
{
    uint64_t hash = 14695981039346656037ull;
    // Bytes are taken by shifting, low byte first, so the hash does not depend on the machine's
    // byte order.
    auto mix = [&hash](uint32_t value) {
        for (uint32_t shift = 0; shift < 32; shift += 8)
        {
            hash = (hash ^ ((value >> shift) & 0xFFu)) * 1099511628211ull;
        }
    };
    // Reaches past both ends of the float range, so the results of overflow and underflow are
    // pinned too.
    for (int32_t step = -40 * 64; step <= 40 * 64; ++step)
    {
        mix(std::bit_cast<uint32_t>(PowerOfTen(static_cast<float>(step) / 64.0f)));
    }
    uint32_t seed = 12345;
    // A generator written out here gives the same numbers everywhere, which the standard library's
    // distributions do not promise. The shift drops the lowest bits, which repeat soonest in this
    // kind of generator.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int32_t match = 0; match < 300; ++match)
    {
        SkillUpdateParameters update;
        const uint32_t players = 2 + next(3);
        for (uint32_t p = 0; p < players; ++p)
        {
            // One statement each: the order of a call's arguments is the compiler's.
            const uint16_t points = static_cast<uint16_t>(next(3000));
            const uint8_t certainty = static_cast<uint8_t>(next(101));
            // The games are not hashed below, yet their draw must stay: without it every later
            // draw would shift and the figure would change.
            update.Add(SkillRating(points, certainty, static_cast<int32_t>(next(500))));
        }
        for (const SkillRating& result : update.GetResults())
        {
            mix(result.GetPoints());
            mix(result.GetCertainty());
        }
    }
    // The figure also depends on the ranges, the number of matches and the order of the draws, so
    // changing any of these means pinning it again.
    EXPECT_EQ(hash, 2971331466894183329ull);
}

TEST(SkillRating, StandingsOrderStillStandingFirstThenPlacingThenPlayerIndex)
{
    // The fields are player index, whether the player is out, and placing. Players 1 and 4 are
    // still in and come first by placing, 0 before 9; then 2 and 3 share placing 2 and go by
    // index; player 0 with placing 4 is last.
    Vector<MatchStanding> standings;
    standings.PushBack(MatchStanding{3, true, 2});
    standings.PushBack(MatchStanding{0, true, 4});
    standings.PushBack(MatchStanding{4, false, 9});
    standings.PushBack(MatchStanding{2, true, 2});
    standings.PushBack(MatchStanding{1, false, 0});
    OrderMatchResults(standings);
    std::vector<uint32_t> order;
    for (const MatchStanding& s : standings)
    {
        order.push_back(s.playerIndex);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 2, 3, 0}));
    // Still standing outweighs placing: 9 goes ahead of 1 here.
    EXPECT_TRUE(CompareMatchResults(MatchStanding{5, false, 9}, MatchStanding{0, true, 1}));
    EXPECT_FALSE(CompareMatchResults(MatchStanding{0, true, 1}, MatchStanding{5, false, 9}));
    // Among those still standing, placing 0 beats placing 1 even though its player index is
    // higher.
    EXPECT_FALSE(CompareMatchResults(MatchStanding{0, false, 1}, MatchStanding{5, false, 0}));
}
} // namespace
