/*
 * Checks the step from a live match to the snapshot the computer opponent plans on. A fixture sets
 * up a small session, BuildSessionConnectivity turns its board into a shared map, and
 * AiWorldState::FillFromGame copies tiles, players and turn into a state bound to that map. The
 * map has to exist first, since the state is constructed from it. The last test runs a planning
 * job on one snapshot while further snapshots are filled from the same session.
 */
#include "ai/AiWorldState.h"

#include "AiFixtures.h"
#include "ai/AiThreadJob.h"
#include "ai/AiTileSetAnalysis.h"
#include "ai/ObserverLink.h"
#include "app/Game.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/tests/GamePropertiesFixture.h"

#include <gtest/gtest.h>

namespace
{
// A 3 x 3 board named so that AI index = board index, three players, player 1 (slot 2) to move.
class LiveMatch : public ::testing::Test
{
protected:
    LiveMatch() : session(kGameModeLocal, 3)
    {
        properties.session.m_maximumTaxies = 3;
        session.AddPlayer(0, WideString(u"a"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        session.AddPlayer(1, WideString(u"b"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        session.AddPlayer(2, WideString(u"c"), static_cast<Faction>(2), kPlayerComputer, false, false, 0);
        Board* board = new Board(3, 3, nullptr);
        for (uint32_t i = 0; i < 9; ++i)
        {
            board->GetTile(i)->SetName(AiTileName(i));
        }
        session.SetBoard(board);
        session.SetCurrentPlayer(1);
        // The low 32 bits come back as the AI seed, 0x9ABCDEF0, so the two halves differ to show
        // which one is used.
        session.SetMatchIdentifier(0x123456789ABCDEF0ull);
        session.GetPlayer(0)->SetCredits(100);
        Player& mover = *session.GetPlayer(1);
        mover.SetCredits(40);
        mover.SetNumTaxis(2);
        mover.SetNumActiveTaxis(1);
        mover.SetComputerLevel(kComputerSkilled);
        session.GetPlayer(2)->SetComputerLevel(kComputerBeginner);
    }

    Tile& At(uint32_t i) { return *session.GetBoard()->GetTile(i); }

    // Puts a standing tile on the board. The owner is a session player index from 0; a negative
    // value leaves the tile unowned.
    Tile& Land(uint32_t i, uint32_t layers, int32_t owner)
    {
        Tile& tile = At(i);
        tile.SetState(kTileStanding);
        tile.SetNumLayers(layers);
        if (owner >= 0)
        {
            tile.SetOwner(owner);
        }
        return tile;
    }

    // Declared before the session, so the properties are in place when it is constructed and
    // outlive it on destruction.
    ScopedGameProperties properties;
    MatchSession session;
};

// Totals, active counts and purchases mostly get different values, so a field copied into the
// wrong place shows up in the byte comparison.
void FillArmedTile(Tile& tile)
{
    tile.SetNumTotalSoldiers(5);
    tile.SetNumActiveSoldiers(3);
    tile.SetSoldiersBuiltThisTurn(2);
    tile.AddBarrack();
    tile.SetBarrackActive(true);
    tile.AddHarvester();
    tile.AddCannon();
    tile.SetCannonActive(true);
    tile.SetNumTotalShells(4);
    tile.SetNumActiveShells(3);
}
} // namespace

TEST_F(LiveMatch, SessionMapIsBuiltOrRefusedAtSetUp)
{
    const SharedPtr<TileConnectivityMap> map = BuildSessionConnectivity(session);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetNumTiles(), 9);
    // The shortest way is 0, 3, 7, 8: two column steps that gain one row, then one step down.
    EXPECT_EQ(map->GetDistances().GetDistance(0, 8), 3u);
    EXPECT_EQ(session.GetBoard()->GetAiTileIndexMapEntry(4), 4);

    MatchSession unnamed(kGameModeLocal, 2);
    unnamed.SetBoard(new Board(2, 2, nullptr));
    // The cells were given no names, so no index can be derived and the result is an empty
    // pointer. A session without a board ends the same way.
    EXPECT_FALSE(BuildSessionConnectivity(unnamed));
    MatchSession boardless(kGameModeLocal, 2);
    EXPECT_FALSE(BuildSessionConnectivity(boardless));
}

TEST_F(LiveMatch, FillsTilesPlayersAndTurn)
{
    FillArmedTile(Land(0, 3, 1));           // the current player's
    FillArmedTile(Land(1, 2, 0));           // another player's
    Land(2, 0, 2).SetState(kTileCollapsed); // sunk, with an owner still recorded
    Land(4, 1, -1);
    const SharedPtr<TileConnectivityMap> map = BuildSessionConnectivity(session);
    ASSERT_TRUE(map);
    AiWorldState state(map);
    // A leftover value the fill has to overwrite.
    state.SetTimeElapsed(12.5);
    state.FillFromGame(session);

    EXPECT_EQ(state.GetCurrentPlayer(), 2);
    EXPECT_EQ(state.GetTimeElapsed(), 0.0); // the match clock; no controller runs one here
    // Slot 0 stands for no player, so three players make four slots and session player i becomes
    // AI player i + 1.
    EXPECT_EQ(state.GetPlayerCount(), 4u);
    EXPECT_EQ(state.GetAiSeed(), static_cast<int32_t>(0x9ABCDEF0u));
    EXPECT_EQ(state.GetRound(), 0);
    EXPECT_TRUE((state.GetPlayer(1) == AiPlayer{100, 0, 0, 3}));
    EXPECT_TRUE((state.GetPlayer(2) == AiPlayer{40, 1, 2, 1}));
    EXPECT_TRUE((state.GetPlayer(3) == AiPlayer{0, 0, 0, 0}));
    EXPECT_TRUE((state.GetPlayer(0) == AiPlayer{0, 0, 0, 2}));

    const AiTile& mine = state.GetTile(0);
    // The first two bytes are layers and owner: session player 1 is stored as 2 because 0 means
    // unowned. For the opponent's tile below, the totals of 5 soldiers and 4 shells stay visible
    // while the active counts drop to 0.
    const uint8_t expectedMine[13] = {3, 2, 3, 0, 1, 1, 3, 5, 1, 1, 1, 4, 2};
    for (uint32_t b = 0; b < 13; ++b)
    {
        EXPECT_EQ(mine.*AiTile::kFields[b], expectedMine[b]) << "byte " << b;
    }
    // Another player's tile: no activity, nothing ready, nothing bought.
    const AiTile& theirs = state.GetTile(1);
    const uint8_t expectedTheirs[13] = {2, 1, 0, 0, 0, 0, 0, 5, 1, 1, 1, 4, 0};
    for (uint32_t b = 0; b < 13; ++b)
    {
        EXPECT_EQ(theirs.*AiTile::kFields[b], expectedTheirs[b]) << "byte " << b;
    }
    // A collapsed tile counts as nobody's, with no layers, even though the board still records
    // player 2 as its owner.
    EXPECT_EQ(state.GetTile(2).owner, 0);
    EXPECT_EQ(state.GetTile(2).layers, 0);
    EXPECT_EQ(state.GetTile(4).layers, 1);
    EXPECT_EQ(state.GetTile(4).owner, 0);

    // Positions for the observer: X = row * 0.866 * 25, Z = ((columns - column) - (row mod 2) * 0.5) * 25.
    const float* p5 = map->GetRecord(5).position; // column 1, row 2
    EXPECT_EQ(p5[0], 2.0f * 0.866f * 25.0f);
    EXPECT_EQ(p5[2], 50.0f);
    const float* p1 = map->GetRecord(1).position; // column 0, row 1
    EXPECT_EQ(p1[0], 0.866f * 25.0f);
    EXPECT_EQ(p1[2], 62.5f);

    // Player 3 is missing from the list: the one tile recorded for it has collapsed.
    EXPECT_EQ(Members(state.GetAnalysis().GetPlayerList()), (std::vector<uint32_t>{1, 2}));
}

TEST_F(LiveMatch, RefillingStartsAfresh)
{
    Land(0, 3, 1).SetNumTotalSoldiers(2);
    Land(8, 2, 0).SetNumTotalSoldiers(1);
    const SharedPtr<TileConnectivityMap> map = BuildSessionConnectivity(session);
    ASSERT_TRUE(map);
    AiWorldState state(map);
    state.FillFromGame(session);
    AiTileSetAnalysis* first = &state.GetAnalysis();
    AiWorldState again(map);
    again.FillFromGame(session);
    // Two states filled from the same unchanged session must agree in content and hash.
    EXPECT_TRUE(again.Equals(state));
    EXPECT_EQ(again.Hash(), state.Hash());

    session.SetCurrentPlayer(0);
    state.FillFromGame(session);
    // Refilling replaces the analysis object, so a reference obtained before FillFromGame must not
    // be used after it. The old pointer is only compared here.
    EXPECT_NE(&state.GetAnalysis(), first);
    EXPECT_EQ(state.GetCurrentPlayer(), 1);
    // Only the total was set on tile 8, so no soldier is active even now that its owner is to
    // move.
    EXPECT_EQ(state.GetTile(8).activeSoldiers, 0);
    EXPECT_FALSE(again.Equals(state));
}

// The main thread refills the shared map's positions and prints them for the observer while a
// turn is planned on its thread from the same map: the planner reads no position, so the two
// share nothing that either writes (the ThreadSanitizer build checks it).
TEST_F(LiveMatch, ReportingWhileATurnIsPlannedSharesNothingWritten)
{
    for (uint32_t i = 0; i < 9; ++i)
    {
        Land(i, 3, static_cast<int32_t>(i % 2)).SetNumTotalSoldiers(1 + i % 3);
    }
    session.SetCurrentPlayer(0);
    const SharedPtr<TileConnectivityMap> map = BuildSessionConnectivity(session);
    ASSERT_TRUE(map);
    AiWorldState snapshot(map);
    snapshot.FillFromGame(session);

    Game game;
    game.SetAiYields(false);
    game.SetAiTimeLimit(1e9f);
    // Declared last, so the job is destroyed before the game and the snapshot it was given.
    AiThreadJob job(*game.GetBrain(0), snapshot, game, true);
    job.Start();
    uint32_t reports = 0;
    // At least 20 reports are written even if planning ends early, and the loop does not end
    // before the job is done, so the action list below is read only after planning has finished.
    while (!job.IsDone() || reports < 20)
    {
        AiWorldState report(map);
        report.FillFromGame(session);
        EXPECT_GT(WriteWorldStateXml(report).size(), 1u);
        ++reports;
    }
    EXPECT_FALSE(game.GetBrain(0)->GetActionList().empty());
}
