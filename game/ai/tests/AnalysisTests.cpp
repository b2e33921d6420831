/*
 * Builds small boards by hand and checks what AiTileSetAnalysis derives from them: tile sets,
 * islands, threats, harvest yields and projected states. Sets are compared in walk order through
 * Members, so an expected list fixes the order as well as the members. Each test fills a state
 * first and then asks its GetAnalysis; a test that edits tiles afterwards calls ResetAnalysis
 * before asking again. The later tests use scattered boards from a seed and compare a projected
 * state's answers, one by one, with those of a copy whose analysis was reset.
 */
#include "ai/AiTileSetAnalysis.h"

#include "AiFixtures.h"
#include "ai/AiAction.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Tiles = std::vector<uint32_t>;

// A line of six: t0 1 layer P1 1 soldier; t1 3 layers P1 harvester; t2 2 layers nobody;
// t3 5 layers P2 2 soldiers; t4 sunk; t5 4 layers P2.
AiWorldState MakeSixLine()
{
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    // Player 1 is to move, so SetAiTile also makes this soldier active, while the two on t3 stay
    // inactive. Tests of the active-soldier sets rest on this difference.
    SetAiTile(state, 0, 1, 1, 1);
    SetAiTile(state, 1, 3, 1);
    state.GetTile(1).hasHarvester = 1;
    SetAiTile(state, 2, 2, 0);
    SetAiTile(state, 3, 5, 2, 2);
    SetAiTile(state, 5, 4, 2);
    return state;
}
} // namespace

TEST(AiTileSetAnalysis, BoardSets)
{
    AiWorldState state = MakeSixLine();
    AiTileSetAnalysis& a = state.GetAnalysis();
    // Tiles went in from t0 upwards and the walk starts at the newest, hence the falling order. t4
    // was given no layers and is left out.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesAlive)), (Tiles{5, 3, 2, 1, 0}));
    EXPECT_EQ(Members(a.GetBoardSet(kTilesCritical)), (Tiles{0}));
    EXPECT_EQ(Members(a.GetBoardSet(kTilesWithHarvester)), (Tiles{1}));
    // Widened once with the neighbours no higher than the harvester tile, newest first.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesDying)), (Tiles{2, 0, 1}));
    // The standing tiles less the dying ones, still in the order of the standing set. t3 stays in
    // because the widening goes one step from t1 and t3 is two steps away.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesNonDying)), (Tiles{5, 3}));
    EXPECT_EQ(Members(a.GetBoardSet(kTilesSafe)), (Tiles{5, 3}));
    // A kind that names no set answers with an empty set, so callers get something they can walk.
    EXPECT_TRUE(a.GetBoardSet(99).IsEmpty());
    EXPECT_EQ(a.GetBoardSet(kTilesWithHarvester).CountHarvesters(state), 1u);
    // Counts the harvesters on the members, not the members: five tiles stand, but only t1 carries
    // one.
    EXPECT_EQ(a.GetBoardSet(kTilesAlive).CountHarvesters(state), 1u);
}

TEST(AiTileSetAnalysis, SafeTilesAroundAHarvesterOfThreeLayers)
{
    // Five layers next to a three-layer harvester tile are within reach (5 <= 3 + 2); six are safe.
    AiWorldState state(MakeAiLine(3));
    state.SetPlayer(1, AiPlayer{});
    SetAiTile(state, 0, 5, 1);
    SetAiTile(state, 1, 3, 1);
    SetAiTile(state, 2, 6, 1);
    state.GetTile(1).hasHarvester = 1;
    // The limit is inclusive: t0 at 5 layers equals 3 + 2 and drops out, t2 at 6 passes. The
    // harvester tile itself is not safe either.
    EXPECT_EQ(Members(state.GetAnalysis().GetBoardSet(kTilesSafe)), (Tiles{2}));
}

TEST(AiTileSetAnalysis, IslandsRunFromTheirSeeds)
{
    AiWorldState state = MakeSixLine();
    AiTileSetAnalysis& a = state.GetAnalysis();
    // Each island's tiles stand together, led by its seed and in the order they were reached: 3,
    // 2, 1, 0 and then 5. The sunk t4 is what parts the two.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesIslands)), (Tiles{3, 2, 1, 0, 5}));
    EXPECT_EQ(Members(a.GetBoardSet(kTilesIslandSeeds)), (Tiles{3, 5}));
    for (uint32_t t : {0u, 1u, 2u, 3u})
    {
        EXPECT_EQ(a.GetIslandNumber(t), 1u) << t;
    }
    // Numbers follow the walk of the seed set, 3 and then 5, so t5's island is the second. Zero
    // means the tile is on no island, as for the sunk t4.
    EXPECT_EQ(a.GetIslandNumber(5), 2u);
    EXPECT_EQ(a.GetIslandNumber(4), 0u);
    // Player 2 has land on both islands, player 1 on one.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesIslandSeedsWith, 2)).size(), 2u);
    // Grown from t1, player 1's newest tile: reached 1, 0, 2, 3.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesIslandsWith, 1)), (Tiles{1, 0, 2, 3}));
}

TEST(AiTileSetAnalysis, IslandsKeptForEqualBoardsFollowTheMapTheyWereWalkedOn)
{
    // The same standing tiles on a line, on a rebuilt line and on a map of its own.
    SharedPtr<TileConnectivityMap> map = MakeAiLine(6);
    // Makes a new state with the same tiles each time, so that only the map passed in can change
    // the answer.
    const auto islandsOn = [](const SharedPtr<TileConnectivityMap>& on)
    {
        AiWorldState state(on);
        state.SetPlayer(1, AiPlayer{});
        // t2 is left sunk, which cuts the line between t1 and t3.
        for (uint32_t t : {0u, 1u, 3u, 4u, 5u})
        {
            SetAiTile(state, t, 2, 1);
        }
        return std::make_pair(Members(state.GetAnalysis().GetBoardSet(kTilesIslands)),
                              Members(state.GetAnalysis().GetBoardSet(kTilesIslandSeeds)));
    };
    const auto line = std::make_pair(Tiles{1, 0, 5, 4, 3}, Tiles{1, 5});
    // Asked twice on the unchanged map: an answer kept from the first state has to match the one
    // first walked.
    EXPECT_EQ(islandsOn(map), line);
    EXPECT_EQ(islandsOn(map), line);

    // The new edge leads past the sunk t2 and joins both islands. The map object and the standing
    // tiles are the same as before, so a kept answer recognised by those alone would wrongly still
    // show two islands. Distances are rebuilt because the neighbour lists changed.
    map->GetRecord(1).neighbours.PushBack(3);
    map->GetRecord(3).neighbours.PushBack(1);
    map->BuildDistances();
    const auto joined = std::make_pair(Tiles{5, 4, 3, 1, 0}, Tiles{5});
    EXPECT_EQ(islandsOn(map), joined);
    // Another map object with the same links between the standing tiles; t2 has no neighbours
    // here. Its single island is walked from t5 in the same order.
    EXPECT_EQ(islandsOn(MakeAiMap(6, {{0, 1}, {1, 3}, {3, 4}, {4, 5}})), joined);
    // Going back to a plain line must bring back two islands, not the joined answer just given for
    // equal tiles.
    EXPECT_EQ(islandsOn(MakeAiLine(6)), line);
}

TEST(AiTileSetAnalysis, PlayerAndUnitSets)
{
    AiWorldState state = MakeSixLine();
    SetAiTile(state, 2, 2, 0); // nobody's
    state.SetPlayer(2, AiPlayer{});
    AiTileSetAnalysis& a = state.GetAnalysis();
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesOwnedBy, 1)), (Tiles{1, 0}));
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesOwnedBy, 0)), (Tiles{2}));
    // The owned tiles plus their standing neighbours; t2 was added last and so comes first.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesGrownOwnedBy, 1)), (Tiles{2, 1, 0}));
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesCriticalOwnedBy, 1)), (Tiles{0}));
    // Keeps the order of the dying set 2, 0, 1 with t2 dropped, which is why it reads 0, 1 while
    // the owned set reads 1, 0.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesDyingOwnedBy, 1)), (Tiles{0, 1}));
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesNonDyingOwnedBy, 2)), (Tiles{5, 3}));
    // Nobody's tile (slot 0) lies outside player 1's region.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesJustOutsideRegionBorderOf, 1)), (Tiles{2}));
    // t1 touches t2, which is not player 1's. t0 has only t1 beside it and so is inside the
    // region.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesOnRegionBorderOf, 1)), (Tiles{1}));
    // The stack's own tile and its neighbour. t2 is two steps from the soldier on t0 and is not
    // threatened, although t1 between them is player 1's.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderSoldierThreatBy, 1)), (Tiles{1, 0}));
    // From t3 the threat covers t3 and t2; the other neighbour, t4, is sunk.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderSoldierThreatBy, 2)), (Tiles{2, 3}));
    EXPECT_EQ(Members(a.GetUnitSet(kTilesWithSoldiersOf, 1)), (Tiles{0}));
    EXPECT_EQ(Members(a.GetUnitSet(kTilesWithHarvestersOf, 1)), (Tiles{1}));
    EXPECT_TRUE(a.GetUnitSet(kTilesWithActiveSoldiersOf, 2).IsEmpty()); // not the current player
    EXPECT_EQ(Members(a.GetUnitSet(kTilesWithActiveSoldiersOf, 1)), (Tiles{0}));
    // Soldiers and harvesters both count: t0 holds a soldier, t1 a harvester.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesWithConstructablesOf, 1)), (Tiles{0, 1}));
    // Player slots walk in rising order, unlike the tile sets above.
    EXPECT_EQ(Members(a.GetPlayerList()), (Tiles{1, 2}));
    EXPECT_TRUE(a.GetPlayerSet(kTilesOwnedBy, 5).IsEmpty());
    EXPECT_STREQ(AiTileSetAnalysis::GetPlayerSetDescription(kTilesOwnedBy),
                 "All tiles owned by player (TilesOwnedBy)");
}

TEST(AiTileSetAnalysis, NextPlayerWrapsAndSkipsPlayersOutOfPlay)
{
    AiWorldState state(MakeAiLine(4));
    for (uint32_t slot = 1; slot <= 4; ++slot)
    {
        state.SetPlayer(slot, AiPlayer{});
    }
    SetAiTile(state, 0, 1, 1, 1);
    SetAiTile(state, 2, 1, 3, 1);
    SetAiTile(state, 3, 1, 4, 1);
    AiTileSetAnalysis& a = state.GetAnalysis();
    // Slot 2 has a player record but no tile, so it is not in play.
    EXPECT_EQ(Members(a.GetPlayerList()), (Tiles{1, 3, 4}));
    EXPECT_EQ(a.NextPlayer(1), 3u);
    EXPECT_EQ(a.NextPlayer(4), 1u);
    EXPECT_EQ(a.NextPlayer(2), 3u); // not in play: the first higher member
    EXPECT_EQ(a.NextPlayer(0), 1u);

    AiWorldState empty(MakeAiLine(2));
    empty.SetPlayer(2, AiPlayer{});
    // Nobody is in play here, since player 2 holds no tile, and slot 0 stands for no next player.
    EXPECT_EQ(empty.GetAnalysis().NextPlayer(1), 0u);
}

TEST(AiTileSetAnalysis, ReachableOnFootIsThreeStepsOverTheOwnersLand)
{
    AiWorldState state(MakeAiLine(7));
    state.SetPlayer(1, AiPlayer{});
    for (uint32_t t = 0; t < 7; ++t)
    {
        SetAiTile(state, t, 1, 1);
    }
    AiTileSetAnalysis& a = state.GetAnalysis();
    EXPECT_EQ(Members(a.GetTileSet(kTilesReachableOnFoot, 0)), (Tiles{3, 2, 1, 0}));
    // From the middle of seven tiles, three steps each way cover the whole line.
    EXPECT_EQ(Members(a.GetTileSet(kTilesReachableOnFoot, 3)).size(), 7u);

    // A tile of another owner stops the walk and is not entered itself, so t3 is cut off too. The
    // edit goes through a reference, so the answers already worked out have to be dropped with
    // ResetAnalysis.
    state.GetTile(2).owner = 2;
    state.ResetAnalysis();
    EXPECT_EQ(Members(state.GetAnalysis().GetTileSet(kTilesReachableOnFoot, 0)), (Tiles{1, 0}));
    state.GetTile(2).owner = 1;
    state.GetTile(1).layers = 0;
    state.ResetAnalysis();
    EXPECT_EQ(Members(state.GetAnalysis().GetTileSet(kTilesReachableOnFoot, 0)), (Tiles{0}));
}

TEST(AiTileSetAnalysis, CannonThreatsGrowThroughOneLayerPairs)
{
    // Player 2's cannon on t7 reaches t2..t5; the one-layer pair t2, t1 carries it to t1.
    AiWorldState state(MakeAiLine(8));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    SetAiTile(state, 0, 3, 1, 1);
    SetAiTile(state, 1, 1, 1);
    SetAiTile(state, 2, 1, 1);
    SetAiTile(state, 3, 2, 1);
    SetAiTile(state, 4, 3, 0);
    SetAiTile(state, 5, 3, 0);
    SetAiTile(state, 6, 3, 2);
    SetAiTile(state, 7, 3, 2);
    state.GetTile(7).hasCannon = 1;
    AiTileSetAnalysis& a = state.GetAnalysis();
    // From t7 the tiles two to five steps away are in range, t5 down to t2; t6 is too close. t1
    // was added last through the pair and so leads. t0 has three layers, which ends the chain.
    EXPECT_EQ(Members(a.GetTileSet(kTilesUnderCannonThreat, 7)), (Tiles{1, 5, 4, 3, 2}));
    // Only player 1's tiles remain: t4 and t5 are nobody's, and t0 was not reached.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderCannonThreatFor, 1)), (Tiles{1, 2, 3}));
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderCannonThreatFor, 2).IsEmpty());
    // The cannon has no shells yet, so it counts as a cannon threat but not as a shell threat.
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderShellThreatFor, 1).IsEmpty());

    state.GetTile(7).shells = 1;
    state.ResetAnalysis();
    AiTileSetAnalysis& b = state.GetAnalysis();
    EXPECT_EQ(Members(b.GetPlayerSet(kTilesUnderShellThreatFor, 1)), (Tiles{1, 2, 3}));
    // Shell threat on critical tiles counts as destruction threat.
    EXPECT_EQ(Members(b.GetPlayerSet(kTilesUnderDestructionThreatFor, 1)), (Tiles{1, 2}));
}

TEST(AiTileSetAnalysis, WithOnePlayerInPlayNoCannonThreatens)
{
    AiWorldState state(MakeAiLine(8));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    SetAiTile(state, 0, 1, 1);
    SetAiTile(state, 3, 1, 1);
    state.GetTile(3).hasCannon = 1;
    SetAiTile(state, 5, 1, 2); // player 2 owns land but nothing on it
    AiTileSetAnalysis& a = state.GetAnalysis();
    EXPECT_EQ(Members(a.GetPlayerList()), (Tiles{1}));
    // t0 is in range, three steps from the cannon on t3, but the cannon is player 1's own.
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderCannonThreatFor, 1).IsEmpty());
    // Player 2 is out of play, yet its land still counts as threatened: t5 is two steps from t3.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderCannonThreatFor, 2)), (Tiles{5}));
}

TEST(AiTileSetAnalysis, CompetingCannons)
{
    AiWorldState state(MakeAiLine(10));
    state.SetPlayer(1, AiPlayer{});
    for (uint32_t t = 0; t < 10; ++t)
    {
        SetAiTile(state, t, 2, 1);
    }
    state.GetTile(0).hasCannon = 1;
    state.GetTile(4).hasCannon = 1;
    AiTileSetAnalysis& a = state.GetAnalysis();
    // The cannon on t0 covers t2 to t5; the one on t4 covers t0 to t2 and t6 to t9. Only t2 is in
    // both ranges, since t3 and t5 are too close to t4.
    EXPECT_EQ(Members(a.GetTileSet(kTilesUnderCompetingCannonThreat, 0)), (Tiles{2}));
    EXPECT_EQ(Members(a.GetTileSet(kTilesUnderCompetingCannonThreat, 4)), (Tiles{2}));
    state.GetTile(4).hasCannon = 0;
    state.ResetAnalysis();
    EXPECT_TRUE(state.GetAnalysis().GetTileSet(kTilesUnderCompetingCannonThreat, 0).IsEmpty());
}

TEST(AiTileSetAnalysis, PowerHarvestThreatFollowsOneLayerChains)
{
    AiWorldState state(MakeAiLine(5));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    SetAiTile(state, 0, 3, 2);
    state.GetTile(0).hasHarvester = 1;
    SetAiTile(state, 1, 1, 1);
    SetAiTile(state, 2, 1, 1);
    SetAiTile(state, 3, 2, 1, 1);
    SetAiTile(state, 4, 1, 1);
    AiTileSetAnalysis& a = state.GetAnalysis();
    // The chain starts beside the harvester and runs over one-layer tiles. t3 has two layers and
    // stops it, so t4 is not reached although it has one layer.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderPowerHarvestThreatFor, 1)), (Tiles{1, 2}));
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesUnderDestructionThreatFor, 1)),
              (Tiles{2, 1})); // re-inserted by the union
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderPowerHarvestThreatFor, 2).IsEmpty());
}

TEST(AiTileSetAnalysis, HarvestYieldGoesRoundTheTurnOrder)
{
    AiWorldState state(MakeAiLine(5));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    SetAiTile(state, 0, 1, 0);
    SetAiTile(state, 1, 2, 1);
    // Each round takes a layer from t1 and from its standing neighbours. Layers of t0, t1, t2 go
    // from 1, 2, 3 to 0, 1, 2 for a yield of three, then t1 and t2 go to 0 and 1 for two more,
    // five in all.
    state.GetTile(1).hasHarvester = 1;
    SetAiTile(state, 2, 3, 0);
    SetAiTile(state, 3, 1, 0);
    SetAiTile(state, 4, 2, 2, 1);
    AiTileSetAnalysis& a = state.GetAnalysis();
    // Two rounds: t1, t0, t2 and then t1, t2; the harvester tile is gone before t2 is.
    EXPECT_EQ(a.GetHarvestYield(1), 5);
    EXPECT_EQ(a.GetHarvestYield(2), 0);
}

TEST(AiTileSetAnalysis, ProjectedStatesThreatsAndSupport)
{
    AiWorldState state(MakeAiLine(4));
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{0, 0, 1, 2});
    SetAiTile(state, 0, 2, 1, 3);
    SetAiTile(state, 1, 2, 1, 1);
    SetAiTile(state, 2, 2, 2, 4);
    SetAiTile(state, 3, 2, 2, 2);
    AiTileSetAnalysis& a = state.GetAnalysis();

    EXPECT_EQ(a.GetProjectedState(2).GetCurrentPlayer(), 2);
    // In the projection it is player 2's turn, so its four soldiers on t2 become active.
    EXPECT_EQ(a.GetProjectedState(2).GetTile(2).activeSoldiers, 4);
    EXPECT_EQ(a.GetProjectedState(1).GetCurrentPlayer(), 1);
    // Asking again hands back the same object, not a new projection.
    EXPECT_EQ(&a.GetProjectedState(3), &a.GetProjectedState(3));
    EXPECT_EQ(a.GetProjectedState(3).GetCurrentPlayer(), 1); // none made: the state itself

    EXPECT_EQ(a.GetEnemyThreat(1), 4);
    // Threat is seen from player 1, who is to move, whoever owns the tile. On t2 the two soldiers
    // on t3 count, not the four standing on t2 itself.
    EXPECT_EQ(a.GetEnemyThreat(2), 2);
    EXPECT_EQ(a.GetEnemyThreat(3), 4);
    EXPECT_EQ(a.GetEnemyThreat(0), 0);
    EXPECT_EQ(a.GetOwnSupport(0), 1);
    // Support comes from the neighbouring stack, here the three on t0; the soldier already on t1
    // is not added.
    EXPECT_EQ(a.GetOwnSupport(1), 3);
    EXPECT_EQ(a.GetOwnSupport(2), 1);

    // Player 2 owns a carrier: its largest stack threatens every tile of player 1.
    EXPECT_EQ(a.GetCarrierThreat(1), 4);
    // Player 1 has no carrier, so its stacks carry no such threat to player 2.
    EXPECT_EQ(a.GetCarrierThreat(2), 0);
    EXPECT_EQ(Members(a.GetBoardSet(kTilesUndefendableByActivePlayer)), (Tiles{1, 0}));
    // Without the carrier only t1 is in danger, from the four soldiers on t2. t0 has no enemy
    // beside it.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesSoldierUndefendableByActivePlayer)), (Tiles{1}));
    // t0: support 1 + 3 soldiers holds against the carrier's 4.
    EXPECT_EQ(Members(a.GetBoardSet(kTilesRetakableByActivePlayer)), (Tiles{1, 0}));
    EXPECT_EQ(Members(a.GetBoardSet(kTilesSoldierRetakableByActivePlayer)), (Tiles{1}));

    // The projection does not touch the analysed state.
    EXPECT_EQ(state.GetCurrentPlayer(), 1);
    EXPECT_EQ(state.GetTile(2).activeSoldiers, 0);
}

TEST(AiTileSetAnalysis, NobodyInPlayProjectsNothing)
{
    // Soldiers on nobody's land: slot 0 is never a player, so they threaten nothing.
    AiWorldState state(MakeAiLine(3));
    state.SetPlayer(1, AiPlayer{});
    SetAiTile(state, 0, 2, 0, 3);
    SetAiTile(state, 1, 2, 1);
    AiTileSetAnalysis& a = state.GetAnalysis();
    ASSERT_TRUE(a.GetPlayerList().IsEmpty());
    // With no player in play both slots answer with one and the same state, and the turn stays
    // with player 1.
    EXPECT_EQ(&a.GetProjectedState(0), &a.GetProjectedState(1));
    EXPECT_EQ(a.GetProjectedState(0).GetCurrentPlayer(), 1);
    EXPECT_EQ(a.GetEnemyThreat(1), 0);
    EXPECT_EQ(a.GetOwnSupport(1), 0);
}

TEST(AiTileSetAnalysis, AStateWithoutAMapAnswersEmptySets)
{
    // The braces matter: with parentheses this line would declare a function instead of a state.
    AiWorldState state{SharedPtr<TileConnectivityMap>()};
    state.SetPlayer(1, AiPlayer{});
    state.SetPlayer(2, AiPlayer{});
    AiTileSetAnalysis& a = state.GetAnalysis();
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderCannonThreatFor, 1).IsEmpty());
    EXPECT_TRUE(a.GetPlayerSet(kTilesUnderShellThreatFor, 2).IsEmpty());
    for (uint32_t kind = 0; kind < kNumTileSets; ++kind)
    {
        EXPECT_TRUE(a.GetTileSet(kind, 0).IsEmpty()) << kind;
    }
}

TEST(AiTileSetAnalysis, ReachingNonDyingLand)
{
    // Player 1's dying tiles next to the harvester reach its non-dying tile t4 within three steps.
    AiWorldState state(MakeAiLine(6));
    state.SetPlayer(1, AiPlayer{});
    SetAiTile(state, 0, 3, 1);
    state.GetTile(0).hasHarvester = 1;
    SetAiTile(state, 1, 2, 1);
    SetAiTile(state, 2, 5, 0);
    SetAiTile(state, 3, 4, 1, 1);
    SetAiTile(state, 4, 4, 1);
    SetAiTile(state, 5, 1, 2);
    AiTileSetAnalysis& a = state.GetAnalysis();
    // t2 is too high to be dying, with 5 layers against the harvester tile's 3, but it is nobody's
    // and so is not in player 1's set.
    EXPECT_EQ(Members(a.GetPlayerSet(kTilesNonDyingOwnedBy, 1)), (Tiles{4, 3}));
    // t3 is three steps from t0 and two from t1. The way there leads over nobody's t2, which does
    // not block it but is not a member itself.
    const TileSet& reaching = a.GetPlayerSet(kTilesReachingNonDyingBy, 1);
    for (uint32_t t : {0u, 1u, 3u, 4u})
    {
        EXPECT_TRUE(reaching.Contains(t)) << t;
    }
    EXPECT_FALSE(reaching.Contains(2)); // nobody's
    EXPECT_FALSE(reaching.Contains(5));
}

namespace
{
// Every answer of two analyses of equal states, asked in the same order.
void ExpectSameAnswers(AiTileSetAnalysis& a, AiTileSetAnalysis& b)
{
    // Comparing through Members makes a difference in walk order fail too, not only a difference
    // in membership.
    EXPECT_EQ(Members(a.GetPlayerList()), Members(b.GetPlayerList()));
    for (uint32_t i = 0; i < kNumBoardSets; ++i)
    {
        EXPECT_EQ(Members(a.GetBoardSet(i)), Members(b.GetBoardSet(i))) << "board set " << i;
    }
    // Takes in slot 0 and slots that hold no player, whose answers have to agree as well.
    for (uint32_t p = 0; p < kAiMaxPlayerSlots; ++p)
    {
        for (uint32_t i = 0; i < kNumPlayerSets; ++i)
        {
            EXPECT_EQ(Members(a.GetPlayerSet(i, p)), Members(b.GetPlayerSet(i, p)))
                << "player set " << i << "/" << p;
        }
        for (uint32_t i = 0; i < kNumUnitSets; ++i)
        {
            EXPECT_EQ(Members(a.GetUnitSet(i, p)), Members(b.GetUnitSet(i, p)))
                << "unit set " << i << "/" << p;
        }
        EXPECT_EQ(a.NextPlayer(p), b.NextPlayer(p));
        EXPECT_EQ(a.GetHarvestYield(p), b.GetHarvestYield(p));
        EXPECT_EQ(a.GetCarrierThreat(p), b.GetCarrierThreat(p));
        EXPECT_TRUE(a.GetProjectedState(p).Equals(b.GetProjectedState(p)));
    }
    // Runs to the fixed tile limit instead of the map's own tile count.
    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        for (uint32_t i = 0; i < kNumTileSets; ++i)
        {
            EXPECT_EQ(Members(a.GetTileSet(i, t)), Members(b.GetTileSet(i, t)))
                << "tile set " << i << "/" << t;
        }
        EXPECT_EQ(a.GetIslandNumber(t), b.GetIslandNumber(t));
        EXPECT_EQ(a.GetEnemyThreat(t), b.GetEnemyThreat(t));
        EXPECT_EQ(a.GetOwnSupport(t), b.GetOwnSupport(t));
    }
}
} // namespace

TEST(AiTileSetAnalysis, ProjectedStatesAnswerAsTheirOwnAnalysisWould)
{
    // The projected states of one turn share what does not depend on whose turn it is; each
    // must still answer exactly as a state of its own would.
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        AiWorldState state = MakeScatteredAiState(seed);
        AiTileSetAnalysis& analysis = state.GetAnalysis();
        // With fewer than two players in play there would be no other turn to project, and the
        // comparison would show little.
        ASSERT_GE(analysis.GetPlayerList().Count(), 2u) << seed;
        for (uint32_t p = 1; p <= 4; ++p)
        {
            const AiWorldState& projected = analysis.GetProjectedState(p);
            AiWorldState alone(projected);
            // Drops whatever the copy may have brought along from the projection, so its answers
            // are worked out from its own tiles.
            alone.ResetAnalysis();
            ExpectSameAnswers(projected.GetAnalysis(), alone.GetAnalysis());
        }
    }
}

TEST(AiTileSetAnalysis, ACopyOfAProjectedStateOutlivesItsSource)
{
    // Also when the player to move is in debt, so that its turn cannot end.
    for (uint32_t p = 1; p <= 8; ++p)
    {
        // Declared outside the inner block so that both copies are still there once the source
        // state and its analysis have been destroyed.
        std::unique_ptr<AiWorldState> kept;
        std::unique_ptr<AiWorldState> alone;
        {
            AiWorldState state = MakeScatteredAiState(7);
            state.GetPlayer(1).credits = p > 4 ? -1 : 10;
            kept = std::make_unique<AiWorldState>(state.GetAnalysis().GetProjectedState((p - 1) % 4 + 1));
            alone = std::make_unique<AiWorldState>(*kept);
            alone->ResetAnalysis();
        }
        // Runs after the source is gone, so anything in the kept copy that still pointed into it
        // would be dangling here.
        ExpectSameAnswers(kept->GetAnalysis(), alone->GetAnalysis());
    }
}

TEST(AiTileSetAnalysis, OwnedSetsKeepTheOrderOfTheStandingTiles)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        AiWorldState state = MakeScatteredAiState(seed);
        AiTileSetAnalysis& analysis = state.GetAnalysis();
        // The slots are asked out of order, with nobody's slot 0 in between, so the result may not
        // depend on which owner is asked for first.
        for (uint32_t p : {3u, 0u, 1u, 4u, 2u})
        {
            TileSet expected(analysis.GetBoardSet(kTilesAlive));
            // Filtering a copy of the standing set keeps its walk order, which gives the order the
            // owned set must have.
            expected.Filter([&state, p](uint32_t t) { return state.GetTile(t).owner == p; });
            EXPECT_EQ(Members(analysis.GetPlayerSet(kTilesOwnedBy, p)), Members(expected))
                << seed << "/" << p;
        }
    }
}
