/*
 * Checks scoring, ranking, placing points and the split of campaign maps among factions. The first
 * two tests set up a TestMatch and change its players before asking for a result; the last two
 * call functions of plain numbers and need no match. Scores are ordered from lowest to highest, so
 * in a ranking the better score comes later.
 */
#include "ModelTestSupport.h"
#include "model/Scores.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(Scores, PlayerScore)
{
    RulesConfig config;
    TestMatch match(4, 4);
    Player& player = match.GetPlayer(0);
    EXPECT_EQ(GetPlayerScore(match.Session(), player), 0u);
    player.SetNumTaxis(2);
    player.SetCredits(100);
    for (uint32_t i = 0; i < 10; ++i)
    {
        match.Land(i, 0);
    }
    // The tile stays among the ten counted below, while the one landed next belongs to player 1
    // and adds nothing to player 0.
    match.At(9).SetCollapsing(); // tiles in any state count
    match.Land(12, 1);
    EXPECT_EQ(CountOwnedTiles(match.Session(), player), 10u);
    EXPECT_EQ(GetPlayerScore(match.Session(), player), 220u);
    // A strict less-than: true when the first player scores lower, false for a player against
    // itself, as a sort needs.
    EXPECT_TRUE(ComparePlayerScores(match.Session(), match.GetPlayer(1), player));
    EXPECT_FALSE(ComparePlayerScores(match.Session(), player, player));
}

TEST(Scores, RankPlayers)
{
    struct Case
    {
        uint32_t credits[4];
        int32_t index;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{30, 10, 30, 5}, 2, {3, 1, 0, 2}},
        {{10, 10, 0, 5}, 2, {3, 0, 1, 2}}, // equal scores keep turn order
        {{0, 50, 40, 30}, 0, {3, 2, 1, 0}},
        {{1, 2, 3, 0}, 3, {0, 1, 2, 3}}, // the given player is last whatever its score
    };
    for (const Case& c : cases)
    {
        RulesConfig config;
        TestMatch match(1, 1, 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            match.GetPlayer(i).SetCredits(c.credits[i]);
        }
        Vector<SharedPtr<Player>> ranking;
        RankPlayers(match.Session(), c.index, ranking);
        std::vector<int32_t> order;
        for (const SharedPtr<Player>& player : ranking)
        {
            order.push_back(player.Get()->GetIndex());
        }
        EXPECT_EQ(order, c.expected);
        // Room is made for exactly the four players, with no spare growth.
        EXPECT_EQ(ranking.Capacity(), 4u);
    }
}

TEST(Scores, PlacingPoints)
{
    struct Case
    {
        uint32_t players;
        uint32_t points[5]; // placings 1..5
    };
    const Case cases[] = {
        {2, {6, 0, 0, 0, 0}}, {3, {6, 3, 0, 0, 0}}, {4, {6, 4, 2, 0, 0}},
        {1, {0, 0, 0, 0, 0}}, {5, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        for (uint32_t placing = 1; placing <= 5; ++placing)
        {
            EXPECT_EQ(GetPlacingPoints(placing, c.players), c.points[placing - 1])
                << "placing " << placing << " of " << c.players;
        }
        EXPECT_EQ(GetPlacingPoints(0, c.players), 0u);
    }
    EXPECT_EQ(GetMaxPlacingPoints(), 6u);
}

TEST(Scores, CampaignLayout)
{
    const Faction factions[] = {kFactionKangaroo, kFactionPirates, kFactionKartel, kFactionEmpire};
    for (int32_t map = 0; map < 24; ++map)
    {
        // Six consecutive maps belong to each faction, so map 17 gives 17 / 6 = 2 and map 18 gives
        // 3.
        EXPECT_EQ(GetCampaignFaction(map), factions[map / 6]) << map;
    }
    EXPECT_EQ(GetCampaignFaction(17), kFactionKartel);
    EXPECT_EQ(GetCampaignFaction(18), kFactionEmpire);
    // Past the last map the faction stays at the fourth: 40 / 6 would be 6, beyond the list.
    EXPECT_EQ(GetCampaignFaction(40), kFactionEmpire);
    EXPECT_EQ(GetFirstCampaignMap(kFactionKangaroo), 0);
    EXPECT_EQ(GetFirstCampaignMap(kFactionPirates), 6);
    EXPECT_EQ(GetFirstCampaignMap(kFactionKartel), 12);
    EXPECT_EQ(GetFirstCampaignMap(kFactionEmpire), 18);
    EXPECT_EQ(GetFirstCampaignMap(kFactionNeutral), 0);
    EXPECT_EQ(GetCampaignMapsPerFaction(), 6);
    EXPECT_EQ(GetMapsPerPlayerCount(), 12);
}
} // namespace
