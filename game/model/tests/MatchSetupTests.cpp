/*
 * Checks how a level becomes a board and how a level or a game setup becomes a playable match.
 * Levels are built in code with TestLevel, whose Finish must run before use because it fills the
 * run-time tiles and player starts. The setup tests also install a levels list through TestLevels,
 * since BuildMatchFromGameSetup finds its level there by map number. Occupied seats are then
 * matched with session players by an order list, and the tests follow each seat's kind, character
 * and identity into its player. The last tests cover the small queries on setups, sessions and
 * level lists.
 */
#include "LevelTestSupport.h"
#include "ModelTestSupport.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Gives one tile distinct values for everything so that swapped fields show up: 5 soldiers with 3
// active, 4 shells with 2 active, an active harvester and cannon beside an inactive barrack. The
// other tiles each break one rule, and none of them may stop the board from being built.
TEST(MatchSetup, BoardFromLevel)
{
    RulesConfig config;
    TestLevel source(4, 3, 2);
    LevelTileProperties& rich = source.AddTile(1, 2, 2, 2);
    rich.SetName("rich");
    rich.SetNumTotalSoldiers(5);
    rich.SetNumActiveSoldiers(3);
    rich.SetHasHarvester(1);
    rich.SetHarvesterActive(1);
    rich.SetHasBarrack(1);
    rich.SetHasCannon(1);
    rich.SetCannonActive(1);
    rich.SetNumTotalShells(4);
    rich.SetNumActiveShells(2);
    LevelTileProperties& sunk = source.AddTile(0, 0, 0, 1);
    sunk.SetNumTotalSoldiers(7);
    LevelTileProperties& shells = source.AddTile(3, 1, 1);
    shells.SetNumTotalShells(9);
    source.AddTile(2, 0, 1, 3); // owner number without a player in a two-player match
    source.AddTile(7, 0, 1);    // off the grid
    source.AddTile(0, -1, 1);
    // Null entries in the level's tile list have to be skipped.
    source.level.m_tilePropertiesContainer.PushBack(nullptr);
    const LevelMapProperties& level = source.Finish();

    TestMatch match(1, 1);
    // The caller owns the returned board. It keeps a pointer to the level, so the level has to
    // outlive it; here source is declared first and destroyed last.
    std::unique_ptr<Board> board(BuildBoardFromLevel(match.Session(), level));
    ASSERT_EQ(board->GetNumColumns(), 4u);
    ASSERT_EQ(board->GetNumRows(), 3u);
    EXPECT_EQ(board->GetLevelMap(), &level);
    // The three are the rich tile, the one with stray shells and the one with owner number 3. The
    // tile without layers has collapsed, and the two off the grid and the null entry add nothing.
    EXPECT_EQ(board->CountStandingTiles(), 3u);

    const Tile& tile = *board->GetTileAt(TilePosition{1, 2});
    EXPECT_STREQ(tile.GetName().Text(), "rich");
    EXPECT_EQ(tile.GetState(), kTileStanding);
    EXPECT_EQ(tile.GetNumLayers(), 2u);
    EXPECT_TRUE(tile.HasOwner());
    // Owner numbers in a level count from 1 with 0 for nobody, while the board counts players from
    // 0, so owner 2 becomes player 1.
    EXPECT_EQ(tile.GetOwner(), 1);
    EXPECT_EQ(tile.GetNumTotalSoldiers(), 5u);
    EXPECT_EQ(tile.GetNumActiveSoldiers(), 3u);
    EXPECT_TRUE(tile.HasHarvester() && tile.IsHarvesterActive());
    EXPECT_TRUE(tile.HasBarrack());
    EXPECT_FALSE(tile.IsBarrackActive());
    EXPECT_TRUE(tile.HasCannon() && tile.IsCannonActive());
    EXPECT_EQ(tile.GetNumTotalShells(), 4u);
    EXPECT_EQ(tile.GetNumActiveShells(), 2u);

    // No layers: collapsed from the start whatever else the level gives it.
    const Tile& collapsed = *board->GetTile(0);
    EXPECT_EQ(collapsed.GetState(), kTileCollapsed);
    EXPECT_EQ(collapsed.GetOwner(), 0);

    // Shells alone do not create a cannon, and an owner number beyond the player count leaves the
    // tile standing without an owner.
    EXPECT_FALSE(board->GetTileAt(TilePosition{3, 1})->HasCannon());
    EXPECT_FALSE(board->GetTileAt(TilePosition{2, 0})->HasOwner());
    EXPECT_EQ(board->GetTileAt(TilePosition{2, 0})->GetState(), kTileStanding);
    // Cells the level does not list still exist on the board, collapsed and with the placeholder
    // name.
    EXPECT_STREQ(board->GetTileAt(TilePosition{3, 2})->GetName().Text(), "n/a");
    EXPECT_EQ(board->GetTileAt(TilePosition{3, 2})->GetState(), kTileCollapsed);
}

// Each pair breaks a different way of computing the size: a negative side, a zero side, 70000 *
// 70000 = 4,900,000,000, which does not fit 32 bits, and 65537, which would shrink to 1 if cut to
// 16 bits. The level does list a tile at 0, 0, so the empty board comes from the dimensions and
// not from a lack of tiles.
TEST(MatchSetup, DamagedDimensionsGiveAnEmptyBoard)
{
    RulesConfig config;
    const int32_t dimensions[][2] = {{-3, 4}, {INT32_MAX, 0}, {70000, 70000}, {65537, 1}};
    for (const auto& d : dimensions)
    {
        TestLevel source(d[0], d[1], 2);
        source.AddTile(0, 0, 1, 1);
        const LevelMapProperties& level = source.Finish();
        TestMatch match(1, 1);
        std::unique_ptr<Board> board(BuildBoardFromLevel(match.Session(), level));
        EXPECT_EQ(board->GetNumTiles(), 0u) << d[0] << " x " << d[1];
    }
}

// The start's faction selects the player, not its place in the list: entry 1 reaches player 2, the
// pirates. Amounts are capped on the way, 1200 credits to 999 and 5 taxis to 3, while 2 usable
// taxis fit and stay. The firstToMove flag makes that player the current one.
TEST(MatchSetup, PlayerStartsApplyToTheirFaction)
{
    RulesConfig config;
    TestLevel source(3, 3, 3);
    source.FillAll();
    LevelMapProperties& level = source.Finish();
    // The starts exist only after Finish has run, and they have to be edited before the board is
    // built, because that is when they are applied to the players.
    LevelPlayerStart& start = *level.GetPlayerStarts().At(1).Get();
    start.faction = kFactionPirates;
    start.credits = 1200;
    start.taxis = 5;
    start.usableTaxis = 2;
    start.taxisBoughtThisTurn = 1;
    start.firstToMove = 1;

    TestMatch match(1, 1, 3);
    std::unique_ptr<Board> board(BuildBoardFromLevel(match.Session(), level));
    const Player& pirates = match.GetPlayer(2);
    EXPECT_EQ(pirates.GetCredits(), 999u);
    EXPECT_EQ(pirates.GetNumTaxis(), 3u);
    EXPECT_EQ(pirates.GetNumActiveTaxis(), 2u);
    EXPECT_EQ(pirates.GetTaxisBuiltThisTurn(), 1u);
    EXPECT_EQ(match.Session().GetCurrentPlayer(), 2u);
    EXPECT_EQ(match.GetPlayer(1).GetCredits(), 0u);
}

// A level asking for 5 players gets 4. Everyone is a local human named after the player index,
// with the faction of the same number, and nobody is marked as local user or host.
TEST(MatchSetup, MatchFromLevelForTwoThreeAndFourPlayers)
{
    for (int32_t players : {2, 3, 4, 5})
    {
        RulesConfig config;
        TestLevel source(9, 6, players);
        source.FillAll();
        const LevelMapProperties& level = source.Finish();
        const GameMode mode = kGameModeLocal;
        std::unique_ptr<MatchSession> session(BuildMatchFromLevel(mode, level));
        const uint32_t expected = players > 4 ? 4u : static_cast<uint32_t>(players);
        ASSERT_EQ(session->GetNumPlayers(), expected);
        ASSERT_TRUE(session->HasBoard());
        EXPECT_EQ(session->GetBoard()->GetNumColumns(), 9u);
        EXPECT_EQ(session->GetCurrentPlayer(), 0u);
        const char16_t* names[] = {u"player 0", u"player 1", u"player 2", u"player 3"};
        for (uint32_t k = 0; k < expected; ++k)
        {
            const Player& player = *session->GetPlayer(k);
            EXPECT_TRUE(player.GetName() == names[k]);
            EXPECT_EQ(player.GetFaction(), static_cast<Faction>(k));
            EXPECT_TRUE(player.IsLocalHuman());
            EXPECT_FALSE(player.IsLocalUser() || player.IsHost());
            EXPECT_EQ(player.GetFriendNumber(), 0);
            ASSERT_TRUE(player.HasFocussedTile());
            // Default focus sits right of the middle, one column further for each player. On 9 x 6
            // that is columns 5, 6, 7 and 8 in row 3, so the fourth player just fits on the last
            // column.
            EXPECT_EQ(player.GetFocussedTile()->GetPosition().column, 9 / 2 + k + 1);
            EXPECT_EQ(player.GetFocussedTile()->GetPosition().row, 3u);
            EXPECT_EQ(player.GetTileFocusType(), 0);
        }
    }

    // A level too narrow for the default focus leaves the players without one.
    RulesConfig config;
    // With 3 columns the focus falls on 3 / 2 + 0 + 1 = 2 for player 0, the last column, and on 3
    // for player 1, which is off the board. No tiles were added, so a collapsed tile can hold the
    // focus too.
    TestLevel source(3, 2, 2);
    const LevelMapProperties& level = source.Finish();
    const GameMode mode = kGameModeLocal;
    std::unique_ptr<MatchSession> session(BuildMatchFromLevel(mode, level));
    EXPECT_TRUE(session->GetPlayer(0)->HasFocussedTile());
    EXPECT_FALSE(session->GetPlayer(1)->HasFocussedTile());
}

// Puts a player into one seat of the setup. The kind and the id are set afterwards because
// CreateOccupiedSlot does not take them.
void Seat(GameSetup& setup, int32_t index, int32_t kind, int32_t character, uint64_t steamId,
          int32_t title = 26)
{
    SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(index, character, WideString(u"seat"), title);
    slot.Get()->SetKind(kind);
    slot.Get()->GetPlayer()->SetSteamId(steamId);
    setup.SetSlot(static_cast<uint32_t>(index), slot);
}

// Builds the order list that matches occupied seats with session players. Empty seats are not
// counted, so a usable list for n occupied seats holds each number from 0 to n - 1 once.
Vector<int32_t> Order(std::initializer_list<int32_t> order)
{
    Vector<int32_t> out;
    for (int32_t i : order)
    {
        out.PushBack(i);
    }
    return out;
}

// Installs three 4 x 4 levels for 2, 3 and 4 players, so the map number is the player count minus
// 2.
class MatchFromSetup : public testing::Test
{
protected:
    MatchFromSetup()
    {
        for (int32_t players = 2; players <= 4; ++players)
        {
            auto level = std::make_unique<TestLevel>(4, 4, players);
            level->FillAll();
            // Cell 1, 1 is now listed twice, first by FillAll without an owner and then here with
            // three layers and owner number 1.
            level->AddTile(1, 1, 3, 1);
            // The list keeps a raw pointer to the level. Moving the unique_ptr into m_levels
            // afterwards leaves the level at the same address, so the pointer stays good.
            levels.info.m_levels.PushBack(&level->Finish());
            m_levels.push_back(std::move(level));
        }
        levels.info.AssignIndices();
    }

    RulesConfig config;
    TestLevels levels;

private:
    std::vector<std::unique_ptr<TestLevel>> m_levels;
};

// Seats 0, 2 and 3 become session players 0, 1 and 2, closing the gap at seat 1. The friend number
// keeps the original seat, which is why the computer player reports 2 and the remote one 3. After
// the order list the call names the local seat 0, and further on the match identifier and the host
// seat 3.
TEST_F(MatchFromSetup, ThreePlayersWithAGapAndAnOpenSeat)
{
    GameSetup setup;
    setup.SetMap(1);
    setup.SetGameType(1);
    Seat(setup, 0, kSlotLocalHuman, 2, 100, 7);
    Seat(setup, 2, kSlotComputerExpert, 4, 0);
    Seat(setup, 3, kSlotPublicOnline, 3, 300);
    SkillRatings ratings;
    ratings.Set(1, SkillRating(1500, 50, 3));
    setup.GetSlot(3).GetPlayer()->SetRatings(ratings);

    const GameMode mode = kGameModeOnline;
    std::unique_ptr<MatchSession> session(
        BuildMatchFromGameSetup(mode, setup, Order({0, 1, 2}), 0, false, 0x1234, 3, 0));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetMatchIdentifier(), 0x1234u);
    ASSERT_EQ(session->GetNumPlayers(), 3u);
    ASSERT_TRUE(session->HasBoard());
    EXPECT_EQ(session->GetBoard()->GetLevelMap(), levels.info.m_levels.At(1));

    const Player& local = *session->GetPlayer(0);
    EXPECT_TRUE(local.IsLocalHuman());
    EXPECT_TRUE(local.IsLocalUser());
    EXPECT_FALSE(local.IsHost());
    EXPECT_EQ(local.GetFaction(), kFactionKangaroo);
    EXPECT_EQ(local.GetNetworkId(), 100u);
    EXPECT_EQ(local.GetRankTitle(), 7);
    EXPECT_EQ(local.GetComputerLevel(), kComputerNone);
    EXPECT_EQ(local.GetFriendNumber(), 0);
    EXPECT_FALSE(local.HasSkillRatings());

    const Player& computer = *session->GetPlayer(1);
    EXPECT_TRUE(computer.IsComputer());
    EXPECT_EQ(computer.GetComputerLevel(), kComputerExpert);
    EXPECT_EQ(computer.GetFaction(), kFactionPirates);
    EXPECT_EQ(computer.GetNetworkId(), 0u);
    EXPECT_EQ(computer.GetFriendNumber(), 2);

    const Player& remote = *session->GetPlayer(2);
    EXPECT_TRUE(remote.IsRemoteHuman());
    EXPECT_TRUE(remote.IsHost());
    EXPECT_FALSE(remote.IsLocalUser());
    EXPECT_EQ(remote.GetFaction(), kFactionKartel);
    EXPECT_EQ(remote.GetNetworkId(), 300u);
    // This seat kept the default title of 26 and ends up without a rank title, while the local
    // seat's 7 carries over.
    EXPECT_FALSE(remote.HasRankTitle());
    EXPECT_EQ(remote.GetFriendNumber(), 3);
    ASSERT_TRUE(remote.HasSkillRatings());
    EXPECT_EQ(remote.GetSkillRatings().Get(1).GetPoints(), 1500);

    // The level's tile of owner number 1 belongs to session player 0.
    EXPECT_EQ(session->GetBoard()->GetTileAt(TilePosition{1, 1})->GetOwner(), 0);
}

// The local seat is 1. With asStored false a stored local human in any other seat is seen as
// remote, since it is local only on its own machine. With asStored true the stored kinds stand,
// and only the private online seat 2 is remote.
TEST_F(MatchFromSetup, KindsAsSeenFromTheLocalSlot)
{
    struct Case
    {
        bool asStored;
        PlayerType expected[4];
    };
    // Every seat holds a stored kind 1 except seat 2, a private online seat.
    const Case cases[] = {
        {false, {kPlayerRemoteHuman, kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerRemoteHuman}},
        {true, {kPlayerLocalHuman, kPlayerLocalHuman, kPlayerRemoteHuman, kPlayerLocalHuman}},
    };
    for (const Case& c : cases)
    {
        GameSetup setup;
        setup.SetMap(2);
        for (int32_t s = 0; s < 4; ++s)
        {
            Seat(setup, s, s == 2 ? kSlotPrivateOnline : kSlotLocalHuman, s + 1, 10 + static_cast<uint64_t>(s));
        }
        const GameMode mode = kGameModeLocal;
        std::unique_ptr<MatchSession> session(
            BuildMatchFromGameSetup(mode, setup, Order({0, 1, 2, 3}), 1, c.asStored, 0, 0, 0));
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->GetNumPlayers(), 4u);
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(session->GetPlayer(i)->GetType(), c.expected[i]) << "seat " << i << " stored " << c.asStored;
        }
    }
}

// Only seats 1 and 3 are taken, so the order list {1, 0} swaps two players although the seat
// numbers go up to 3. Map 0 picks the level from the installed list; the campaign map index 13 is
// carried separately and need not be a position in that list.
TEST_F(MatchFromSetup, TwoPlayersInShuffledOrderOnACampaignMap)
{
    GameSetup setup;
    setup.SetMap(0);
    Seat(setup, 1, kSlotLocalHuman, 1, 5);
    Seat(setup, 3, kSlotComputerSkilled, 0, 0);
    const GameMode mode = kGameModeCampaign;
    std::unique_ptr<MatchSession> session(
        BuildMatchFromGameSetup(mode, setup, Order({1, 0}), 1, false, 0, 1, 13));
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->GetNumPlayers(), 2u);
    // Seat 1 became session player 1, seat 3 session player 0.
    EXPECT_TRUE(session->GetPlayer(1)->IsLocalUser());
    EXPECT_EQ(session->GetPlayer(1)->GetIndex(), 1);
    EXPECT_EQ(session->GetPlayer(1)->GetFaction(), kFactionEmpire);
    EXPECT_TRUE(session->GetPlayer(0)->IsComputer());
    EXPECT_EQ(session->GetPlayer(0)->GetComputerLevel(), kComputerSkilled);
    EXPECT_EQ(session->GetPlayer(0)->GetFaction(), kFactionEmpire) << "no character reads as Empire";
    EXPECT_EQ(session->GetPlayer(0)->GetFriendNumber(), 3);
    EXPECT_TRUE(session->IsCampaign());
    EXPECT_EQ(session->GetCampaignMapIndex(), 13);
    EXPECT_EQ(session->GetBoard()->GetTileAt(TilePosition{1, 1})->GetOwner(), 0);
}

// The list holds three levels, so maps -1, 3 and 1000 have none. The order lists fail in turn for
// being too short, naming player 2 of two, repeating a player and going negative. Refusal is a
// null result.
TEST_F(MatchFromSetup, RefusesWhatCannotMakeAMatch)
{
    GameSetup setup;
    Seat(setup, 0, kSlotLocalHuman, 1, 5);
    Seat(setup, 1, kSlotComputerBeginner, 2, 0);
    const GameMode mode = kGameModeOnline;
    const int32_t badMaps[] = {-1, 3, 1000};
    for (int32_t map : badMaps)
    {
        setup.SetMap(map);
        EXPECT_EQ(BuildMatchFromGameSetup(mode, setup, Order({0, 1}), 0, false, 0, 0, 0), nullptr) << map;
    }
    setup.SetMap(0);
    EXPECT_EQ(BuildMatchFromGameSetup(mode, setup, Order({0}), 0, false, 0, 0, 0), nullptr);
    EXPECT_EQ(BuildMatchFromGameSetup(mode, setup, Order({0, 2}), 0, false, 0, 0, 0), nullptr);
    EXPECT_EQ(BuildMatchFromGameSetup(mode, setup, Order({1, 1}), 0, false, 0, 0, 0), nullptr);
    EXPECT_EQ(BuildMatchFromGameSetup(mode, setup, Order({0, -1}), 0, false, 0, 0, 0), nullptr);
    // The same setup with a proper order succeeds, which shows that the refusals above came from
    // the order lists alone.
    std::unique_ptr<MatchSession> session(
        BuildMatchFromGameSetup(mode, setup, Order({0, 1}), 0, false, 0, 0, 0));
    EXPECT_NE(session, nullptr);
}

// Seats count as occupied by their kind: the total of 3 is seat 0 plus the two online seats that
// were only given a kind, while the closed seat is left out despite its player. Characters go by
// the player instead, so 2 and 4 are both taken and 0, 1 and 3 remain.
TEST(MatchSetup, SetupQueries)
{
    GameSetup setup;
    EXPECT_EQ(CountOccupiedSlots(setup), 0u);
    Seat(setup, 0, kSlotLocalHuman, 2, 1);
    Seat(setup, 1, kSlotClosed, 4, 2); // a closed seat with a player still takes its character
    setup.GetSlot(2).SetKind(kSlotPublicOnline);
    setup.GetSlot(3).SetKind(kSlotPrivateOnline);
    EXPECT_EQ(CountOccupiedSlots(setup), 3u);
    EXPECT_EQ(CountOnlineSlots(setup), 2u);
    Vector<int32_t> free;
    ListFreeCharacters(setup, free);
    EXPECT_EQ(std::vector<int32_t>(free.begin(), free.end()), (std::vector<int32_t>{0, 1, 3}));

    // Filters 1 to 3 stand for 2 to 4 players; anything else gives 0.
    const int32_t counts[][2] = {{1, 2}, {2, 3}, {3, 4}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : counts)
    {
        EXPECT_EQ(GetPlayerCountForFilter(c[0]), c[1]) << c[0];
    }
    // Each row holds a player count and the results of two conversions that differ only outside 2
    // to 4: the first answers 0, the second hands the number back, so 5 gives 0 and 5.
    const int32_t filters[][3] = {{2, 1, 1}, {3, 2, 2}, {4, 3, 3}, {1, 0, 1}, {5, 0, 5}, {0, 0, 0}};
    for (const auto& f : filters)
    {
        EXPECT_EQ(GetFilterForPlayerCount(f[0]), f[1]) << f[0];
        EXPECT_EQ(PlayerCountToFilterAmount(f[0]), f[2]) << f[0];
    }
    // Indexed by slot kind; only kinds 3 and 4 differ from beginner, and kinds that are no
    // computer at all also read as beginner.
    const ComputerLevel levels[] = {kComputerBeginner, kComputerBeginner, kComputerBeginner,
                                    kComputerSkilled,  kComputerExpert,   kComputerBeginner};
    for (int32_t kind = 0; kind < 6; ++kind)
    {
        EXPECT_EQ(GetComputerLevelForSlotKind(kind), levels[kind]) << kind;
    }
    for (int32_t n = -1; n < 6; ++n)
    {
        EXPECT_EQ(ClampFactionIndex(n), n >= 0 && n <= 3 ? static_cast<Faction>(n) : kFactionNeutral) << n;
    }
}

// The first player flagged as local user wins, so 1 is found and 2 is not. Without such a player
// the result is 0, which a caller cannot tell from a match where player 0 is the local user.
TEST(MatchSetup, FindLocalUserPlayer)
{
    MatchSession session(kGameModeLocal, 3);
    session.AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerRemoteHuman, false, false, 0);
    session.AddPlayer(1, WideString(u"b"), kFactionEmpire, kPlayerLocalHuman, true, false, 1);
    session.AddPlayer(2, WideString(u"c"), kFactionEmpire, kPlayerLocalHuman, true, false, 2);
    EXPECT_EQ(FindLocalUserPlayer(session), 1);
    MatchSession none(kGameModeLocal, 1);
    none.AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerComputer, false, false, 0);
    EXPECT_EQ(FindLocalUserPlayer(none), 0);
}

TEST(MatchSetup, LevelListsLookAtTheFirst36Levels)
{
    TestLevels levels;
    std::vector<std::unique_ptr<TestLevel>> owned;
    for (int32_t i = 0; i < 40; ++i)
    {
        // 12 two-player levels, 12 three-player, 12 four-player, then four more two-player ones.
        const int32_t players = i < 36 ? 2 + i / 12 : 2;
        owned.push_back(std::make_unique<TestLevel>(2, 2, players));
        levels.info.m_levels.PushBack(&owned.back()->Finish());
    }
    // Filter 1 wants two-player levels, of which there are 16, but those at 36 to 39 lie past the
    // limit and only 0 to 11 are listed. Filter 2 gives 12 to 23 and filter 3 gives 24 to 35.
    for (int32_t filter = 1; filter <= 3; ++filter)
    {
        Vector<int32_t> list;
        ListAllLevelsForPlayerCount(list, filter);
        ASSERT_EQ(list.Size(), 12u) << filter;
        EXPECT_EQ(list.At(0), (filter - 1) * 12);
        EXPECT_EQ(list.At(11), (filter - 1) * 12 + 11);
    }
    Vector<int32_t> none;
    // Filter 0 matches no player count and adds nothing to the list.
    ListAllLevelsForPlayerCount(none, 0);
    EXPECT_EQ(none.Size(), 0u);
}
} // namespace
