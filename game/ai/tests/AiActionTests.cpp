/*
 * Checks the action rules on small hand-made states: prices, legality, the effect on tiles and
 * players, and the change of turn. Most tests start from the line built by MakeLine, alter a few
 * tile or player fields directly, apply one or more actions and compare the result with numbers
 * worked out by hand from that layout. Because fields are written directly, a test that changes a
 * state whose analysis may already have been used resets the analysis before asking again.
 */
#include "ai/AiAction.h"

#include "AiFixtures.h"
#include "ai/AiTileSetAnalysis.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A line of eight tiles, player 1 to move, three players:
//   t0: 3 layers, P1, 5 soldiers, active barrack and cannon with 2 shells ready
//   t1: 2 layers, P1, 2 soldiers, active harvester
//   t2: 1 layer,  P2, 3 soldiers
//   t3: 1 layer,  nobody
//   t4: 2 layers, P2, empty
//   t5..t7: 3 layers, nobody; t7 holds a soldier of P3
AiWorldState MakeLine()
{
    // In a line the hop distance between two tiles is the difference of their numbers, which the
    // range cases below rely on.
    AiWorldState state(MakeAiLine(8));
    // The first three values are credits, taxis usable this turn and taxis owned. Player 2 owns
    // two but is not to move, so none of them is usable.
    state.SetPlayer(1, AiPlayer{100, 1, 1, 2});
    state.SetPlayer(2, AiPlayer{50, 0, 2, 2});
    state.SetPlayer(3, AiPlayer{30, 0, 0, 2});
    // After the state come tile, layers, owner and soldiers; a tile given no soldier count stays
    // empty.
    SetAiTile(state, 0, 3, 1, 5);
    AiTile& t0 = state.GetTile(0);
    t0.hasBarrack = t0.barrackActive = 1;
    t0.hasCannon = t0.cannonActive = 1;
    t0.shells = t0.shellsReady = 2;
    SetAiTile(state, 1, 2, 1, 2);
    state.GetTile(1).hasHarvester = state.GetTile(1).harvesterActive = 1;
    SetAiTile(state, 2, 1, 2, 3);
    SetAiTile(state, 3, 1, 0);
    SetAiTile(state, 4, 2, 2);
    SetAiTile(state, 5, 3, 0);
    SetAiTile(state, 6, 3, 0);
    SetAiTile(state, 7, 3, 3, 1);
    return state;
}

// One row of the legality table. The optional setUp alters a fresh line before the question is
// asked, and the text names the row when it fails.
struct LegalCase
{
    const char* what;
    AiAction action;
    bool legal;
    std::function<void(AiWorldState&)> setUp = nullptr;
};
} // namespace

TEST(AiAction, NamesAndPrices)
{
    EXPECT_STREQ(AiAction::GetName(0), "BuildBarrack");
    EXPECT_STREQ(AiAction::GetName(5), "BuildTaxies");
    EXPECT_STREQ(AiAction::GetName(10), "EndTurn");
    EXPECT_STREQ(AiAction::GetName(11), "n/a");
    // Seven soldiers at 2 credits each make 14 and two taxis at 50 each make 100, while moving
    // costs nothing.
    EXPECT_EQ(AiAction::GetCost(AiAction{kAiBuildSoldiers, 7, 0, 0}), 14);
    EXPECT_EQ(AiAction::GetCost(AiAction{kAiBuildTaxies, 2, 0, 0}), 100);
    EXPECT_EQ(AiAction::GetCost(AiAction{kAiMoveSoldiers, 9, 0, 1}), 0);
    EXPECT_TRUE(AiAction::IsTravelling(kAiUseShells));
    EXPECT_FALSE(AiAction::IsTravelling(kAiEndTurn));
}

TEST(AiAction, LegalityOfEveryType)
{
    // An action's braces hold type, amount, tile and target tile. The limits are probed from both
    // sides: t0 has 2 shells, so 7 more reach nine and 8 more pass it. Soldiers stop at eight
    // bought per tile and turn and at sixteen standing, so 10 + 7 is refused. The sixteen also
    // binds a move onto an own tile (12 + 5), but not one onto an enemy tile, where the two sides
    // fight instead of adding up.
    const LegalCase cases[] = {
        {"barrack on own tile without one", {kAiBuildBarrack, 1, 1, 0}, true},
        {"barrack where there is one", {kAiBuildBarrack, 1, 0, 0}, false},
        {"barrack on enemy tile", {kAiBuildBarrack, 1, 2, 0}, false},
        {"cannon on own tile", {kAiBuildCannon, 1, 1, 0}, true},
        {"second cannon", {kAiBuildCannon, 1, 0, 0}, false},
        {"harvester on own tile", {kAiBuildHarvester, 1, 0, 0}, true},
        {"second harvester", {kAiBuildHarvester, 1, 1, 0}, false},
        {"shells up to nine", {kAiBuildShells, 7, 0, 0}, true},
        {"shells past nine", {kAiBuildShells, 8, 0, 0}, false},
        {"shells without cannon", {kAiBuildShells, 1, 1, 0}, false},
        {"shells at an inactive cannon",
         {kAiBuildShells, 1, 0, 0},
         false,
         [](AiWorldState& s) { s.GetTile(0).cannonActive = 0; }},
        {"eight soldiers", {kAiBuildSoldiers, 8, 0, 0}, true},
        {"nine soldiers", {kAiBuildSoldiers, 9, 0, 0}, false},
        {"after eight bought",
         {kAiBuildSoldiers, 1, 0, 0},
         false,
         [](AiWorldState& s) { s.GetTile(0).soldiersBought = 8; }},
        {"past sixteen on the tile",
         {kAiBuildSoldiers, 7, 0, 0},
         false,
         [](AiWorldState& s) { s.GetTile(0).soldiers = 10; }},
        {"soldiers without barrack", {kAiBuildSoldiers, 1, 1, 0}, false},
        {"taxis up to three", {kAiBuildTaxies, 2, 0, 0}, true},
        {"taxis past three", {kAiBuildTaxies, 3, 0, 0}, false},
        {"taxis without barrack", {kAiBuildTaxies, 1, 1, 0}, false},
        {"power harvest", {kAiPowerHarvest, 0, 1, 0}, true},
        {"power harvest without harvester", {kAiPowerHarvest, 0, 0, 0}, false},
        {"power harvest of an inactive harvester",
         {kAiPowerHarvest, 0, 1, 0},
         false,
         [](AiWorldState& s) { s.GetTile(1).harvesterActive = 0; }},
        {"move onto own neighbour", {kAiMoveSoldiers, 5, 0, 1}, true},
        {"move more than active", {kAiMoveSoldiers, 6, 0, 1}, false},
        {"move onto enemy neighbour", {kAiMoveSoldiers, 2, 1, 2}, true},
        {"move onto itself", {kAiMoveSoldiers, 1, 0, 0}, false},
        {"move onto own neighbour past sixteen",
         {kAiMoveSoldiers, 5, 0, 1},
         false,
         [](AiWorldState& s) { s.GetTile(1).soldiers = 12; }},
        {"move onto enemy neighbour past sixteen",
         {kAiMoveSoldiers, 2, 1, 2},
         true,
         [](AiWorldState& s) { s.GetTile(2).soldiers = 15; }},
        {"move onto a sunk tile",
         {kAiMoveSoldiers, 1, 1, 2},
         false,
         [](AiWorldState& s) { s.GetTile(2) = AiTile{}; }},
        {"move two steps over enemy land", {kAiMoveSoldiers, 1, 1, 3}, false},
        {"move two steps over own land",
         {kAiMoveSoldiers, 1, 0, 2},
         true,
         [](AiWorldState& s) { s.GetTile(2).owner = 1; }},
        {"move four steps over own land",
         {kAiMoveSoldiers, 1, 0, 4},
         false,
         [](AiWorldState& s) { s.GetTile(2).owner = s.GetTile(3).owner = s.GetTile(4).owner = 1; }},
        {"move three steps over own land",
         {kAiMoveSoldiers, 1, 0, 3},
         true,
         [](AiWorldState& s) { s.GetTile(2).owner = s.GetTile(3).owner = 1; }},
        {"move from an enemy tile", {kAiMoveSoldiers, 1, 2, 3}, false},
        {"shell at distance 2", {kAiUseShells, 1, 0, 2}, true},
        {"shell at distance 5", {kAiUseShells, 2, 0, 5}, true},
        {"shell at distance 1", {kAiUseShells, 1, 0, 1}, false},
        {"shell at distance 6", {kAiUseShells, 1, 0, 6}, false},
        {"more shells than ready", {kAiUseShells, 3, 0, 2}, false},
        {"shell at a sunk tile",
         {kAiUseShells, 1, 0, 2},
         false,
         [](AiWorldState& s) { s.GetTile(2) = AiTile{}; }},
        {"taxi two tiles away", {kAiUseTaxi, 2, 1, 3}, true},
        {"taxi to a neighbour", {kAiUseTaxi, 2, 1, 2}, false},
        {"taxi without an active taxi",
         {kAiUseTaxi, 2, 1, 3},
         false,
         [](AiWorldState& s) { s.GetPlayer(1).activeTaxis = 0; }},
        {"taxi onto a full own tile",
         {kAiUseTaxi, 2, 0, 2},
         false,
         [](AiWorldState& s) { s.GetTile(2).owner = 1, s.GetTile(2).soldiers = 15; }},
        {"end turn", {kAiEndTurn, 1, 0, 0}, true},
        {"end turn with nobody in play",
         {kAiEndTurn, 1, 0, 0},
         false,
         [](AiWorldState& s)
         {
             // With each tile cleared no player has anything on the board, so there is nobody to
             // pass the turn to.
             for (uint32_t t = 0; t < 8; ++t)
             {
                 s.GetTile(t) = AiTile{};
             }
         }},
        {"unknown type", {11, 1, 0, 0}, false},
        {"tile beyond the tables", {kAiBuildBarrack, 1, 121, 0}, false},
        {"target beyond the tables", {kAiMoveSoldiers, 1, 0, 200}, false},
    };
    for (const LegalCase& c : cases)
    {
        // Each row gets its own line, so one setUp cannot affect the next row.
        AiWorldState state = MakeLine();
        if (c.setUp)
        {
            c.setUp(state);
        }
        // The setUp may have changed owners or soldiers, and legality must be judged on the
        // changed tiles.
        state.ResetAnalysis();
        EXPECT_EQ(AiAction::IsLegal(c.action, state), c.legal) << c.what;
    }
}

TEST(AiAction, UnaffordableOrIllegalActionsChangeNothing)
{
    AiWorldState state = MakeLine();
    // One credit short of a cannon, which costs 25.
    state.GetPlayer(1).credits = 24;
    const AiWorldState before(state);
    EXPECT_FALSE(AiAction::IsAffordable(AiAction{kAiBuildCannon, 1, 1, 0}, state));
    EXPECT_FALSE(AiAction::Apply(AiAction{kAiBuildCannon, 1, 1, 0}, state));
    // Nine soldiers would cost 18, which the 24 credits cover, so this refusal comes from the
    // limit of eight and not from the price.
    EXPECT_FALSE(AiAction::Apply(AiAction{kAiBuildSoldiers, 9, 0, 0}, state));
    EXPECT_TRUE(state.Equals(before));
    // A copy shares the analysis of the state it was made from. The same address after the
    // refusals shows that they did not even replace the analysis.
    EXPECT_EQ(&state.GetAnalysis(), &before.GetAnalysis());
    EXPECT_TRUE(AiAction::IsAffordable(AiAction{kAiBuildHarvester, 4, 0, 0}, state));
}

// Spends through one turn and checks that what is bought is owned at once but not usable yet, with
// the credits followed step by step.
TEST(AiAction, BuildingAndBuying)
{
    AiWorldState state = MakeLine();
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildBarrack, 1, 1, 0}, state));
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildCannon, 1, 1, 0}, state));
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildHarvester, 1, 0, 0}, state));
    EXPECT_EQ(state.GetTile(1).hasBarrack, 1);
    EXPECT_EQ(state.GetTile(1).barrackActive, 0); // not before the next turn
    EXPECT_EQ(state.GetTile(1).hasCannon, 1);
    EXPECT_EQ(state.GetTile(0).hasHarvester, 1);
    EXPECT_EQ(state.GetPlayer(1).credits, 100 - 10 - 25 - 5);

    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildShells, 3, 0, 0}, state));
    EXPECT_EQ(state.GetTile(0).shells, 5);
    // The three new shells join the stock but are not ready to fire this turn.
    EXPECT_EQ(state.GetTile(0).shellsReady, 2);
    // Three shells at 20 credits take the 60 left after the buildings, down to zero.
    EXPECT_EQ(state.GetPlayer(1).credits, 60 - 60);

    // Refilled because the shells used up everything.
    state.GetPlayer(1).credits = 200;
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildSoldiers, 3, 0, 0}, state));
    // Together with the three before, this reaches the limit of eight bought on one tile in one
    // turn.
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildSoldiers, 5, 0, 0}, state));
    EXPECT_EQ(state.GetTile(0).soldiers, 13);
    EXPECT_EQ(state.GetTile(0).activeSoldiers, 5);
    EXPECT_EQ(state.GetTile(0).soldiersBought, 8);
    // With 13 soldiers the tile has room below sixteen and the credits suffice, so only the count
    // of eight bought refuses this one.
    EXPECT_FALSE(AiAction::Apply(AiAction{kAiBuildSoldiers, 1, 0, 0}, state));
    EXPECT_EQ(state.GetPlayer(1).credits, 200 - 16);

    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildTaxies, 2, 0, 0}, state));
    EXPECT_EQ(state.GetPlayer(1).taxis, 3);
    // The one taxi usable before the purchase stays the only one until a later turn.
    EXPECT_EQ(state.GetPlayer(1).activeTaxis, 1);
    EXPECT_EQ(state.GetPlayer(1).credits, 184 - 100);
}

// Each block starts from a fresh line and shows one outcome of moving soldiers: joining own ones,
// an even fight, a lost fight and a flight by taxi.
TEST(AiAction, MovesReinforceCaptureAndFight)
{
    {
        AiWorldState state = MakeLine();
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiMoveSoldiers, 4, 0, 1}, state));
        EXPECT_EQ(state.GetTile(0).soldiers, 1);
        EXPECT_EQ(state.GetTile(0).activeSoldiers, 1);
        EXPECT_EQ(state.GetTile(1).soldiers, 6);
        EXPECT_EQ(state.GetTile(1).activeSoldiers, 2); // moved soldiers do not move again
    }
    {
        // Five onto five: the mover owns an empty tile.
        AiWorldState state = MakeLine();
        // A move takes active soldiers only, so the active count has to be raised along with the
        // total.
        state.GetTile(1).soldiers = state.GetTile(1).activeSoldiers = 5;
        state.GetTile(2).soldiers = 5;
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiMoveSoldiers, 5, 1, 2}, state));
        EXPECT_EQ(state.GetTile(2).owner, 1);
        EXPECT_EQ(state.GetTile(2).soldiers, 0);
        EXPECT_EQ(state.GetTile(1).soldiers, 0);
    }
    {
        // Two against three: the defender keeps one.
        AiWorldState state = MakeLine();
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiMoveSoldiers, 2, 1, 2}, state));
        EXPECT_EQ(state.GetTile(2).owner, 2);
        // Losses are one for one: 3 - 2 leaves one defender, and the tile does not change hands.
        EXPECT_EQ(state.GetTile(2).soldiers, 1);
    }
    {
        // A carrier to an empty tile two steps away uses up the taxi.
        AiWorldState state = MakeLine();
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiUseTaxi, 2, 1, 3}, state));
        EXPECT_EQ(state.GetTile(3).owner, 1);
        EXPECT_EQ(state.GetTile(3).soldiers, 2);
        EXPECT_EQ(state.GetPlayer(1).activeTaxis, 0);
        // The taxi is gone for good, not just used for this turn: the owned count drops as well.
        EXPECT_EQ(state.GetPlayer(1).taxis, 0);
        // The flight of three steps would be far enough and t0 still has soldiers, so it is the
        // missing taxi that refuses it.
        EXPECT_FALSE(AiAction::Apply(AiAction{kAiUseTaxi, 1, 0, 3}, state));
    }
}

TEST(AiAction, ShellsSinkTilesAndKillSoldiers)
{
    {
        // A shell on a one-layer tile collapses it with its chain of one-layer neighbours.
        AiWorldState state = MakeLine();
        // Sinking spreads from t2 to t3, which also has one layer, and stops at t1 and t4, which
        // have two and lose nothing.
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiUseShells, 1, 0, 2}, state));
        EXPECT_EQ(state.GetTile(2).layers, 0);
        EXPECT_EQ(state.GetTile(2).owner, 0);
        EXPECT_EQ(state.GetTile(2).soldiers, 0);
        EXPECT_EQ(state.GetTile(3).layers, 0);
        EXPECT_EQ(state.GetTile(4).layers, 2);
        EXPECT_EQ(state.GetTile(1).layers, 2);
        EXPECT_EQ(state.GetTile(0).shells, 1);
        // Firing lowers both the stock and the ready count.
        EXPECT_EQ(state.GetTile(0).shellsReady, 1);
    }
    {
        // Two shells on a three-layer tile with seven soldiers, one of them still active.
        AiWorldState state = MakeLine();
        AiTile& target = state.GetTile(5);
        target.owner = 2;
        target.soldiers = 7;
        target.activeSoldiers = 1;
        // Each shell takes one layer, 3 - 2 = 1, so the tile still stands. It keeps its owner
        // although all its soldiers are gone.
        ASSERT_TRUE(AiAction::Apply(AiAction{kAiUseShells, 2, 0, 5}, state));
        EXPECT_EQ(state.GetTile(5).layers, 1);
        EXPECT_EQ(state.GetTile(5).soldiers, 0);
        EXPECT_EQ(state.GetTile(5).activeSoldiers, 0);
        EXPECT_EQ(state.GetTile(5).owner, 2);
        EXPECT_EQ(state.GetTile(0).shells, 0);
    }
}

// The harvested tile sinks whole whatever its layers, and each direct neighbour loses one. The
// tile t4 does not touch t1, but it has one layer and hangs on t0, so it goes down with it. The
// three layers of t2 become two and its soldier survives.
TEST(AiAction, PowerHarvestRemovesItsTileAndSinksTheNeighbours)
{
    // t1 in the middle of a star: t0 (1 layer, chained to t4), t2 (3 layers), t3 (1 layer).
    AiWorldState state(MakeAiMap(5, {{1, 0}, {1, 2}, {1, 3}, {0, 4}}));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    SetAiTile(state, 1, 4, 1, 2);
    state.GetTile(1).hasHarvester = state.GetTile(1).harvesterActive = 1;
    SetAiTile(state, 0, 1, 0);
    SetAiTile(state, 4, 1, 2, 1);
    SetAiTile(state, 2, 3, 1, 1);
    SetAiTile(state, 3, 1, 2, 1);
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiPowerHarvest, 0, 1, 0}, state));
    EXPECT_EQ(state.GetTile(1).layers, 0);
    EXPECT_EQ(state.GetTile(1).hasHarvester, 0);
    EXPECT_EQ(state.GetTile(0).layers, 0);
    EXPECT_EQ(state.GetTile(4).layers, 0); // the chain through t0
    EXPECT_EQ(state.GetTile(3).layers, 0);
    EXPECT_EQ(state.GetTile(2).layers, 2);
    EXPECT_EQ(state.GetTile(2).soldiers, 1);
}

// Follows one full round. Ending a turn picks the next player, runs that player's harvest, pays
// the income and makes only that player's units usable.
TEST(AiAction, EndTurnPassesHarvestsPaysAndRefreshes)
{
    AiWorldState state = MakeLine();
    // Player 2 gets a harvester on t4 (2 layers; neighbours t3 with 1 layer, t5 with 3).
    state.GetTile(4).hasHarvester = 1;
    state.GetTile(4).soldiers = 2;
    state.GetTile(2).soldiersBought = 3; // left over from an earlier turn
    state.GetTile(0).soldiersBought = 4;
    // Differs from the two taxis owned on purpose, so the check for 2 below shows that the count
    // is set afresh from the owned taxis.
    state.GetPlayer(2).activeTaxis = 1;
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));

    EXPECT_EQ(state.GetCurrentPlayer(), 2);
    // Harvest of t4, t3 and t5: three tiles, t3 sinks away.
    EXPECT_EQ(state.GetTile(4).layers, 1);
    // Unlike a shell hit, a harvest does not spread: t2 also has one layer and touches t3, yet it
    // stands and is among the seven tiles counted below.
    EXPECT_EQ(state.GetTile(3).layers, 0);
    EXPECT_EQ(state.GetTile(5).layers, 2);
    // Standing after the harvest: t0, t1, t2, t4, t5, t6, t7 = 7; income 6 + 23 + 10.
    EXPECT_EQ(state.GetPlayer(2).credits, 50 + 6 + 23 + 10);
    // The player who ends the turn is paid nothing; income goes to the one whose turn begins.
    EXPECT_EQ(state.GetPlayer(1).credits, 100);
    // Activity follows the new current player.
    EXPECT_EQ(state.GetTile(4).activeSoldiers, 2);
    EXPECT_EQ(state.GetTile(4).harvesterActive, 1);
    EXPECT_EQ(state.GetTile(2).activeSoldiers, 3);
    EXPECT_EQ(state.GetTile(2).soldiersBought, 0);
    // The bought count is cleared on the tiles of both players, not only on those of the one now
    // to move.
    EXPECT_EQ(state.GetTile(0).soldiersBought, 0);
    EXPECT_EQ(state.GetTile(0).activeSoldiers, 0);
    EXPECT_EQ(state.GetTile(0).barrackActive, 0);
    EXPECT_EQ(state.GetTile(0).cannonActive, 0);
    EXPECT_EQ(state.GetTile(0).shellsReady, 0);
    EXPECT_EQ(state.GetTile(1).harvesterActive, 0);
    // Carriers: only the new current player's are usable.
    EXPECT_EQ(state.GetPlayer(1).activeTaxis, 0);
    EXPECT_EQ(state.GetPlayer(2).activeTaxis, 2);

    // Round the list: 2 -> 3 -> 1.
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));
    EXPECT_EQ(state.GetCurrentPlayer(), 3);
    // Player 3 is in play through this single soldier, so the round does not skip the slot.
    EXPECT_EQ(state.GetTile(7).activeSoldiers, 1);
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));
    EXPECT_EQ(state.GetCurrentPlayer(), 1);
    EXPECT_EQ(state.GetTile(0).barrackActive, 1);
    // The whole stock of shells becomes ready again when the owner's turn comes round.
    EXPECT_EQ(state.GetTile(0).shellsReady, 2);
    EXPECT_EQ(state.GetTile(0).activeSoldiers, 5);
}

// The current slot need not be a player in play: the turn goes to the next higher slot that is, or
// to the lowest when there is none.
TEST(AiAction, EndTurnFromAPlayerOutOfPlayGoesToTheNextHigherSlot)
{
    AiWorldState state = MakeLine();
    state.GetTile(7) = AiTile{}; // player 3 has nothing left
    state.SetCurrentPlayer(3);
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));
    EXPECT_EQ(state.GetCurrentPlayer(), 1); // no member above 3: the first
    state.SetCurrentPlayer(0);
    // The Apply above may have left an analysis made for another current player.
    state.ResetAnalysis();
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));
    EXPECT_EQ(state.GetCurrentPlayer(), 1);
}

TEST(AiAction, EndTurnIncomeOnALargeBoard)
{
    // 40 standing tiles: no land bonus, so 10 plus 2 per harvested tile.
    AiWorldState state(MakeAiLine(40));
    state.SetPlayer(1, AiPlayer{0, 0, 0, 2});
    state.SetPlayer(2, AiPlayer{0, 0, 0, 2});
    for (uint32_t t = 0; t < 40; ++t)
    {
        // Three layers everywhere, so the harvest sinks nothing and all 40 tiles still stand when
        // the income is worked out.
        SetAiTile(state, t, 3, 0);
    }
    SetAiTile(state, 0, 3, 1, 1);
    SetAiTile(state, 20, 3, 2);
    // The harvester alone keeps player 2 in play, as the tile has no soldiers.
    state.GetTile(20).hasHarvester = 1;
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiEndTurn, 1, 0, 0}, state));
    EXPECT_EQ(state.GetCurrentPlayer(), 2);
    // The harvest covers t20 and its neighbours t19 and t21, hence three tiles at 2 credits each.
    EXPECT_EQ(state.GetPlayer(2).credits, 10 + 2 * 3);
}

// An empty tile does not keep a player in play. Once t2 falls, player 2 has only the empty t4, so
// the tile, the 50 credits and both taxis pass to player 1, making 100 + 50 credits and 1 + 2
// taxis.
TEST(AiAction, EliminatedPlayersHandOverToTheCurrentPlayer)
{
    // Player 1 takes t2, player 2's only tile with units; player 3 stays in play.
    AiWorldState state = MakeLine();
    // Four attackers beat the three defenders; the two that normally stand on t1 would not take
    // the tile.
    state.GetTile(1).soldiers = state.GetTile(1).activeSoldiers = 4;
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiMoveSoldiers, 4, 1, 2}, state));
    EXPECT_EQ(state.GetTile(2).owner, 1);
    EXPECT_EQ(state.GetTile(4).owner, 1); // player 2's empty tile
    EXPECT_EQ(state.GetPlayer(1).credits, 150);
    EXPECT_EQ(state.GetPlayer(1).taxis, 3);
    EXPECT_EQ(state.GetPlayer(2).credits, 0);
    EXPECT_EQ(state.GetPlayer(2).taxis, 0);
    // Players 1 and 3 remain, and that is why the hand-over took place at all.
    EXPECT_EQ(state.GetAnalysis().GetPlayerList().Count(), 2u);
}

TEST(AiAction, TheLastEliminationSettlesNothing)
{
    // Without player 3 the capture leaves one player: no hand-over.
    AiWorldState state = MakeLine();
    // Takes player 3 out of play beforehand, so the same capture as in the test above now leaves
    // player 1 alone.
    state.GetTile(7) = AiTile{};
    state.GetTile(1).soldiers = state.GetTile(1).activeSoldiers = 4;
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiMoveSoldiers, 4, 1, 2}, state));
    // The beaten player keeps the empty tile, and both credit balances stay as they were.
    EXPECT_EQ(state.GetTile(4).owner, 2);
    EXPECT_EQ(state.GetPlayer(1).credits, 100);
    EXPECT_EQ(state.GetPlayer(2).credits, 50);
}

TEST(AiAction, ApplyListStopsAtTheFirstFailure)
{
    AiWorldState state = MakeLine();
    List<AiAction> list;
    list.PushBack(AiAction{kAiBuildBarrack, 1, 1, 0});
    // Fails because the entry before it has already put a barrack on t1.
    list.PushBack(AiAction{kAiBuildBarrack, 1, 1, 0});
    list.PushBack(AiAction{kAiBuildHarvester, 1, 0, 0});
    EXPECT_FALSE(AiAction::ApplyList(list, state));
    // Entries applied before the failure stay in force; the list is not undone.
    EXPECT_EQ(state.GetTile(1).hasBarrack, 1);
    // The third entry would be legal and affordable by itself, but it comes after the failure and
    // is not tried.
    EXPECT_EQ(state.GetTile(0).hasHarvester, 0);
    // Only the first barrack was paid for, 100 - 10.
    EXPECT_EQ(state.GetPlayer(1).credits, 90);
}
