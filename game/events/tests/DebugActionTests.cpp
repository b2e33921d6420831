// The debug menu's tile-state family and value edits in a scripted match.

#include "FlowTestSupport.h"
#include "events/DebugEvents.h"

#include <gtest/gtest.h>

namespace
{
// Three local players own tiles, player 1 holding two of them (10 and 11). SetUp plays the start
// of the match to rest, so a test's own events begin from an idle queue.
class DebugFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        match.controller.frameSeconds = 0.1f;
        match.Own(5, 0, 3);
        match.Own(11, 1, 2);
        match.Own(10, 1, 1);
        match.Own(0, 2, 1);
        match.StartMatch();
        match.RunUntilIdle();
    }

    FlowMatch match{{kPlayerLocalHuman, kPlayerLocalHuman, kPlayerLocalHuman}};
};

TEST_F(DebugFlow, TileEditsWaitFourTenthsOfASecond)
{
    struct Case
    {
        const char* name;
        GameEvent* event;
        bool (*check)(const Tile&);
    };
    // The rows run in this order on the same tile 5 without a reset. Removing the barrack needs
    // the one built by the first row, since its check must be false before the event takes effect.
    const Case cases[] = {
        {"barrack", new DebugBuildBarrackEvent(5), [](const Tile& t) { return t.HasBarrack() && t.IsBarrackActive(); }},
        {"cannon", new DebugBuildCannonEvent(5), [](const Tile& t) { return t.HasCannon() && t.IsCannonActive(); }},
        {"harvester", new DebugBuildHarvesterEvent(5),
         [](const Tile& t) { return t.HasHarvester() && t.IsHarvesterActive(); }},
        {"remove barrack", new DebugRemoveBarrackEvent(5), [](const Tile& t) { return !t.HasBarrack(); }},
        {"give away", new DebugSetTileOwnerEvent(5, 1), [](const Tile& t) { return t.GetOwner() == 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        match.Post(0, SharedPtr<GameEvent>(c.event));
        // Three frames make 0.3 s, so the edit must still be pending; two more pass the 0.4 s mark
        // and leave the match idle for the next row.
        match.RunFrames(3);
        EXPECT_FALSE(c.check(match.At(5)));
        // 0.4 s at 0.1 s a frame, counted as the timer reaches it.
        match.RunFrames(2);
        EXPECT_TRUE(c.check(match.At(5)));
        EXPECT_TRUE(match.Idle());
    }
}

TEST_F(DebugFlow, RaisingATileMovesEveryMarkerFocussedOnIt)
{
    // Players 0 and 2 focus the raised tile and player 1 does not. Player 2's marker must
    // therefore sit 0.1 above the tile, at 13.6, while player 1's records no move.
    match.GetPlayer(0).SetFocussedTile(&match.At(5), 0);
    match.GetPlayer(2).SetFocussedTile(&match.At(5), 0);
    match.Post(0, SharedPtr<GameEvent>(new DebugRaiseTileEvent(5)));
    match.Frame();
    // Rising from a layer below: (3 - 0.75) x 6.
    EXPECT_FLOAT_EQ(match.Node(5).GetHeight(), 13.5f);
    EXPECT_FLOAT_EQ(match.scene->GetPlayerSelectionVisual(2).GetMarkerHeight(), 13.6f);
    EXPECT_EQ(match.scene->GetPlayerSelectionVisual(1).GetMarkerMoves(), 0u);
    match.RunUntilIdle();
    EXPECT_EQ(match.At(5).GetNumLayers(), 3u);
    EXPECT_FLOAT_EQ(match.Node(5).GetHeight(), 18.0f);
}

TEST_F(DebugFlow, AKillEmptiesThePlayersTilesAndItsEliminationClearsThem)
{
    match.Post(0, SharedPtr<GameEvent>(new DebugKillPlayerEvent(1)));
    // After half a second the kill has emptied tile 11 but left its owner and both layers.
    // Ownership goes only once the elimination has played out, so the two stages are checked
    // separately.
    match.RunFrames(5);
    EXPECT_TRUE(match.GetPlayer(1).IsKilled());
    EXPECT_EQ(match.At(11).GetOwner(), 1);
    EXPECT_EQ(match.At(11).GetNumTotalSoldiers(), 0u);
    EXPECT_EQ(match.At(11).GetState(), kTileStanding);
    EXPECT_EQ(match.At(11).GetNumLayers(), 2u);
    match.RunUntilIdle();
    EXPECT_TRUE(match.GetPlayer(1).IsEliminated());
    EXPECT_FALSE(match.At(11).HasOwner());
    EXPECT_FALSE(match.At(10).HasOwner());
    EXPECT_EQ(match.hooks->log, (std::vector<std::string>{"eliminated 1:1"}));
}

TEST_F(DebugFlow, ValueEdits)
{
    match.At(5).AddCannon();
    match.At(5).SetNumTotalShells(4);
    match.At(5).SetNumActiveShells(4);
    // A request for 5000 credits ends at 999. The shell and soldier edits take the active count
    // before the total: (5, 1, 2) leaves 1 active shell of 2 on tile 5.
    match.Post(0, SharedPtr<GameEvent>(new DebugCreditsEvent(1, 5000)));
    match.Post(0, SharedPtr<GameEvent>(new DebugShellsEvent(5, 1, 2)));
    match.Post(0, SharedPtr<GameEvent>(new DebugSoldiersEvent(5, 7, 9)));
    match.Post(0, SharedPtr<GameEvent>(new DebugTileDestructibleEvent(5, false)));
    match.RunUntilIdle();
    EXPECT_EQ(match.GetPlayer(1).GetCredits(), 999u);
    EXPECT_EQ(match.At(5).GetNumActiveShells(), 1u);
    EXPECT_EQ(match.At(5).GetNumTotalShells(), 2u);
    EXPECT_EQ(match.ui.GetTileTotalShells(5), 2u);
    EXPECT_EQ(match.At(5).GetNumActiveSoldiers(), 7u);
    EXPECT_EQ(match.At(5).GetNumTotalSoldiers(), 9u);
    EXPECT_TRUE(match.Node(5).HasWalkerModel());
    EXPECT_FALSE(match.At(5).IsDestructible());
}
} // namespace
