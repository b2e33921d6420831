// The rule queries and clamps as they answer for a session the match controller holds.

#include "match/MatchController.h"
#include "model/Rules.h"
#include "model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs the rule functions on sessions held by a MatchController. The clamps receive only the
// session and a player index, so the tiles and the chosen amount must be set on the player first;
// each returns the allowed amount, and the checks on the player show that it is stored there too.
// The second test covers ranked play, tile ownership and the lowest computer level.
TEST(RulesWithController, ClampAppliedAmounts)
{
    RulesConfig config;
    MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
    TestMatch* match = new TestMatch(1, 3, 2, controller.GetGameMode());
    // The controller takes the session, while the TestMatch stays in use for its player and tile
    // helpers until it is deleted at the end.
    controller.SetMatchSession(match->Release());
    Player& player = match->GetPlayer(0);
    player.SetCredits(9);
    Tile& tile = match->Land(0, 0);
    tile.AddBarrack();
    tile.SetBarrackActive(true);
    tile.AddCannon();
    tile.SetCannonActive(true);
    tile.SetNumActiveSoldiers(6);
    Tile& target = match->Land(1, 0);
    target.SetNumTotalSoldiers(12);

    player.SetFocussedTile(&tile, 0);
    player.SetChosenSoldiersToBuild(5);
    EXPECT_EQ(ClampSoldiersToBuild(*controller.GetMatchSession(), 0), 3u);
    EXPECT_EQ(player.GetNumSoldiersToBuild(), 3u);
    player.SetChosenSoldiersToBuild(2);
    // An amount below the limit passes unchanged: 2 stays 2, where 5 was cut to 3.
    EXPECT_EQ(ClampSoldiersToBuild(*controller.GetMatchSession(), 0), 2u);
    player.SetChosenShellsToBuild(9);
    EXPECT_EQ(ClampShellsToBuild(*controller.GetMatchSession(), 0), 3u);
    EXPECT_EQ(player.GetNumShellsToBuild(), 3u);

    player.SetSourceTile(&tile);
    player.SetTargetTile(&target);
    player.SetChosenSoldiersToMove(6);
    // Six are chosen and six are active on the source, yet only 4 may go to a target that already
    // holds 12.
    EXPECT_EQ(ClampUnitsToMove(*controller.GetMatchSession(), 0), 4u);
    EXPECT_EQ(player.GetNumSoldiersToMove(), 4u);
    player.SetChosenSoldiersToMove(1);
    EXPECT_EQ(ClampUnitsToMove(*controller.GetMatchSession(), 0), 1u);

    // Without a target nothing can move, so the chosen 1 becomes 0.
    player.SetTargetTile(nullptr);
    EXPECT_EQ(ClampUnitsToMove(*controller.GetMatchSession(), 0), 0u);
    delete match;
}

TEST(RulesWithController, ControllerAndComputerQueries)
{
    RulesConfig config;
    MatchController online(MatchSetupRecord{kGameModeOnline, 0, 0.0f});
    EXPECT_FALSE(IsRankedMatch(online.GetGameMode(), online.GetGameType()));
    online.SetGameType(1);
    EXPECT_TRUE(IsRankedMatch(online.GetGameMode(), online.GetGameType()));
    MatchController local(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
    local.SetGameType(1);
    // The same game type that made the online match ranked has no such effect in a local one.
    EXPECT_FALSE(IsRankedMatch(local.GetGameMode(), local.GetGameType()));

    MatchSession* session = new MatchSession(online.GetGameMode(), 3);
    session->AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
    session->AddPlayer(1, WideString(u"b"), kFactionPirates, kPlayerComputer, false, false, 1);
    session->AddPlayer(2, WideString(u"c"), kFactionKartel, kPlayerComputer, false, false, 2);
    session->SetBoard(new Board(1, 2, nullptr));
    online.SetMatchSession(session);
    ComputerLevel level = kComputerNone;
    session->GetPlayer(1)->SetComputerLevel(kComputerExpert);
    session->GetPlayer(2)->SetComputerLevel(kComputerSkilled);
    EXPECT_TRUE(GetLowestComputerLevel(*session, level));
    // The human in seat 0 does not count; of the two computers, skilled ranks below expert.
    EXPECT_EQ(level, kComputerSkilled);

    Tile& tile = *session->GetBoard()->GetTile(0);
    // A tile without an owner belongs to nobody, so the answer is false even for the player whose
    // turn it is.
    EXPECT_FALSE(IsTileOwnedByCurrentPlayer(*online.GetMatchSession(), tile));
    tile.SetOwner(0);
    EXPECT_TRUE(IsTileOwnedByCurrentPlayer(*online.GetMatchSession(), tile));
    // The tile still belongs to player 0; only the turn has changed.
    session->SetCurrentPlayer(2);
    EXPECT_FALSE(IsTileOwnedByCurrentPlayer(*online.GetMatchSession(), tile));

    TestMatch humans(1, 1);
    EXPECT_FALSE(GetLowestComputerLevel(humans.Session(), level));
    // The level held skilled from the earlier call, so expert here shows that the output is
    // written even when the function returns false.
    EXPECT_EQ(level, kComputerExpert);
}
} // namespace
