/*
 * Checks the state a player holds by itself: the values it starts with, the caps applied when
 * credits and taxis are set, the copy it keeps of its skill ratings, and its search of a board for
 * harvesters. Most of the tests build a Player directly, without a session; the taxi cap needs
 * installed rule records, and the harvester search needs a board.
 */
#include "ModelTestSupport.h"
#include "model/Player.h"

#include <gtest/gtest.h>

namespace
{
TEST(Player, StartsWithTheDefaults)
{
    // The two flags are local user and host, in that order. A computer player can still be flagged
    // as the local user, so the flag is separate from the player kind.
    Player player(2, WideString(u"Ann"), kFactionPirates, kPlayerComputer, true, false, 3);
    EXPECT_EQ(player.GetIndex(), 2);
    EXPECT_TRUE(player.GetName() == u"Ann");
    EXPECT_EQ(player.GetFaction(), kFactionPirates);
    EXPECT_TRUE(player.IsComputer());
    EXPECT_FALSE(player.IsLocalHuman() || player.IsRemoteHuman());
    EXPECT_TRUE(player.IsLocalUser());
    EXPECT_FALSE(player.IsHost());
    EXPECT_EQ(player.GetFriendNumber(), 3);
    EXPECT_EQ(player.GetCredits(), 0u);
    EXPECT_EQ(player.GetChosenSoldiersToMove(), 1u);
    EXPECT_EQ(player.GetChosenSoldiersToBuild(), 1u);
    EXPECT_EQ(player.GetChosenShellsToBuild(), 1u);
    EXPECT_EQ(player.GetNumSoldiersToMove(), 0u);
    EXPECT_EQ(player.GetNumSoldiersToBuild(), 0u);
    EXPECT_EQ(player.GetNumShellsToBuild(), 0u);
    // Rank 26 stands for having no title, which is why HasRankTitle is false on the next check.
    EXPECT_EQ(player.GetRankTitle(), 26);
    EXPECT_FALSE(player.HasRankTitle());
    EXPECT_EQ(player.GetComputerLevel(), kComputerNone);
    EXPECT_EQ(player.GetEliminationReason(), kEliminationNone);
    EXPECT_EQ(player.GetTileFocusType(), 5);
    EXPECT_FALSE(player.HasFocussedTile() || player.HasSourceTile() || player.HasTargetTile());
    EXPECT_FALSE(player.HasSkillRatings());
    EXPECT_EQ(player.GetNetworkId(), 0u);
    EXPECT_FALSE(player.IsKilled() || player.IsEliminated() || player.HasLeft() || player.IsDisconnected());
}

TEST(Player, CreditsAndTaxisAreCapped)
{
    RulesConfig config;
    Player player(0, WideString(u"p"), kFactionEmpire, kPlayerLocalHuman, false, false, 0);
    // Pairs of the value set and the value read back. Credits stop at 999, and even UINT32_MAX is
    // clamped rather than wrapped.
    const uint32_t credits[][2] = {{998, 998}, {999, 999}, {1200, 999}, {0, 0}, {UINT32_MAX, 999}};
    for (const auto& c : credits)
    {
        player.SetCredits(c[0]);
        EXPECT_EQ(player.GetCredits(), c[1]) << c[0];
    }
    // The cap of 3 comes from the installed session record, unlike the fixed 999 for credits.
    const uint32_t taxis[][2] = {{2, 2}, {3, 3}, {5, 3}};
    for (const auto& c : taxis)
    {
        player.SetNumTaxis(c[0]);
        EXPECT_EQ(player.GetNumTaxis(), c[1]) << c[0];
    }
    // The maximum is read at every call.
    config.session.m_maximumTaxies = 1;
    player.SetNumTaxis(5);
    EXPECT_EQ(player.GetNumTaxis(), 1u);
}

TEST(Player, SkillRatingsAreCopied)
{
    Player player(0, WideString(u"p"), kFactionEmpire, kPlayerLocalHuman, false, false, 0);
    SkillRatings ratings;
    ratings.Set(1, SkillRating(1234, 90, 7));
    player.SetSkillRatings(ratings);
    // Overwriting the local entry after the call shows that the player holds its own copy: a kept
    // reference would now read the default rating instead of 1234.
    ratings.Set(1, SkillRating());
    ASSERT_TRUE(player.HasSkillRatings());
    EXPECT_EQ(player.GetSkillRatings().Get(1).GetPoints(), 1234);
    // An entry that was never set reads as 1000 points, not zero.
    EXPECT_EQ(player.GetSkillRatings().Get(0).GetPoints(), 1000);
}

TEST(Player, CollectHarvesterTiles)
{
    // Two columns of three rows give tiles 0 to 5. Ownership and a harvester decide the list, so
    // inactive tile 1 and collapsing tile 4 are both in it, in index order, while tile 5 with just
    // a cannon is not.
    TestMatch match(2, 3);
    match.Land(1, 0).AddHarvester(); // inactive, still listed
    match.Land(2, 1).AddHarvester(); // another player's
    match.Land(4, 0).AddHarvester();
    match.At(4).SetHarvesterActive(true);
    match.At(4).SetCollapsing();
    match.Land(5, 0).AddCannon();
    Vector<Tile*> tiles;
    match.GetPlayer(0).CollectHarvesterTiles(match.GetBoard(), tiles);
    ASSERT_EQ(tiles.Size(), 2u);
    EXPECT_EQ(tiles.At(0)->GetIndex(), 1u);
    EXPECT_EQ(tiles.At(1)->GetIndex(), 4u);
}
} // namespace
