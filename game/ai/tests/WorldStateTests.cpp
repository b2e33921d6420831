/*
 * Checks the world state the planner works on: its defaults, the player count, sharing between
 * copies, the two kinds of equality and the hash. Copies share the map and the analysis, and a
 * change made by AiAction::Apply gives the changed copy an analysis of its own. Equals compares
 * what matters for play, EqualsStructure also ignores the tiles' activity fields, and Hash looks
 * only at the seed, the current player and the credits. The tables hold one change or one input
 * per row, so a failure names its cause.
 */
#include "ai/AiWorldState.h"

#include "AiFixtures.h"
#include "ai/AiAction.h"
#include "ai/AiTileSetAnalysis.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

TEST(AiWorldState, StartsEmptyWithDefaultPlayers)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(3);
    AiWorldState state(map);
    EXPECT_EQ(state.GetCurrentPlayer(), 1);
    EXPECT_EQ(state.GetRound(), 0);
    EXPECT_EQ(state.GetPlayerCount(), 0u);
    EXPECT_EQ(state.GetMap().Get(), map.Get());
    for (uint32_t slot = 0; slot < kAiMaxPlayerSlots; ++slot)
    {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        EXPECT_TRUE((state.GetPlayer(slot) == AiPlayer{0, 0, 0, 2}));
    }
    for (uint32_t t = 0; t < kAiMaxTiles; ++t)
    {
        for (uint32_t b = 0; b < 13; ++b)
        {
            // Reads the tile's fields through the table of member pointers. ASSERT ends the test
            // at the first wrong one instead of reporting each tile and field.
            ASSERT_EQ(state.GetTile(t).*AiTile::kFields[b], 0);
        }
    }
}

// The count is the highest slot set plus one, with slot 0 included, so setting slot 2 alone gives
// 3. It does not fall when a lower slot is set later, and slot 5 is out of range and ignored.
TEST(AiWorldState, SetPlayerRaisesThePlayerCount)
{
    AiWorldState state(MakeAiLine(2));
    state.SetPlayer(2, AiPlayer{7, 1, 2, 0});
    EXPECT_EQ(state.GetPlayerCount(), 3u);
    state.SetPlayer(1, AiPlayer{});
    EXPECT_EQ(state.GetPlayerCount(), 3u);
    state.SetPlayer(4, AiPlayer{});
    EXPECT_EQ(state.GetPlayerCount(), 5u);
    state.SetPlayer(5, AiPlayer{});
    EXPECT_EQ(state.GetPlayerCount(), 5u);
    EXPECT_EQ(state.GetPlayer(2).credits, 7);
}

TEST(AiWorldState, CopySharesMapAndAnalysisUntilChanged)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(3);
    AiWorldState source(map);
    source.SetPlayer(1, AiPlayer{100, 0, 0, 2});
    SetAiTile(source, 0, 2, 1, 3);
    source.ResetAnalysis();
    AiWorldState copy(map);
    copy.CopyFrom(source);
    // The three owners are the local pointer, the source and the copy.
    EXPECT_EQ(map.GetSharedCount()->GetUseCount(), 3u);
    // The analysis is first asked for after the copy was made, yet both states return the same
    // object below. What they share is therefore in place before it is built.
    EXPECT_EQ(source.GetAnalysis().GetPlayerList().Count(), 1u); // built once, seen by both
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_EQ(&copy.GetAnalysis(), &source.GetAnalysis());
    EXPECT_EQ(copy.GetMap().Get(), source.GetMap().Get());

    // The copy pays for the barrack and changes its tile, while the source must keep its 100
    // credits and its bare tile.
    ASSERT_TRUE(AiAction::Apply(AiAction{kAiBuildBarrack, 1, 0, 0}, copy));
    EXPECT_NE(&copy.GetAnalysis(), &source.GetAnalysis());
    EXPECT_FALSE(copy.Equals(source));
    EXPECT_EQ(source.GetTile(0).hasBarrack, 0);
    EXPECT_EQ(source.GetPlayer(1).credits, 100);

    AiWorldState assigned = copy;
    EXPECT_TRUE(assigned.Equals(copy));
    // Lets go of the map, so this state no longer has one; the other states keep theirs.
    assigned.ReleaseShared();
    EXPECT_FALSE(assigned.GetMap());
}

// Each row changes one thing in a fresh copy of the base and says whether Equals and
// EqualsStructure still hold. Round, seed and time count for neither. The six tile fields from
// active soldiers to soldiers bought count only for Equals, but a player's active taxis count for
// both.
TEST(AiWorldState, EqualityTables)
{
    SharedPtr<TileConnectivityMap> map = MakeAiLine(4);
    AiWorldState base(map);
    base.SetPlayer(1, AiPlayer{10, 1, 1, 2});
    // Slots 1 and 2 make the count 3 and the map has four tiles, so the rows that touch slot 4 and
    // tile 4 lie outside what is compared.
    base.SetPlayer(2, AiPlayer{20, 0, 0, 1});
    SetAiTile(base, 0, 3, 1, 4);
    SetAiTile(base, 3, 2, 2, 1);

    struct Case
    {
        const char* what;
        std::function<void(AiWorldState&)> change;
        bool equal;
        bool equalStructure;
    };
    const Case cases[] = {
        {"round", [](AiWorldState& s) { s.SetRound(9); }, true, true},
        {"seed", [](AiWorldState& s) { s.SetAiSeed(77); }, true, true},
        {"time", [](AiWorldState& s) { s.SetTimeElapsed(12.5); }, true, true},
        {"current player", [](AiWorldState& s) { s.SetCurrentPlayer(2); }, false, false},
        {"player count", [](AiWorldState& s) { s.SetPlayer(3, AiPlayer{}); }, false, false},
        {"credits", [](AiWorldState& s) { s.GetPlayer(2).credits = 21; }, false, false},
        {"active taxis", [](AiWorldState& s) { s.GetPlayer(1).activeTaxis = 0; }, false, false},
        {"computer level", [](AiWorldState& s) { s.GetPlayer(2).computerLevel = 0; }, false, false},
        {"slot beyond the count", [](AiWorldState& s) { s.GetPlayer(4).credits = 5; }, true, true},
        {"tile beyond the map", [](AiWorldState& s) { s.GetTile(4).layers = 3; }, true, true},
        {"layers", [](AiWorldState& s) { s.GetTile(0).layers = 2; }, false, false},
        {"owner", [](AiWorldState& s) { s.GetTile(3).owner = 1; }, false, false},
        {"soldiers", [](AiWorldState& s) { s.GetTile(0).soldiers = 5; }, false, false},
        {"has harvester", [](AiWorldState& s) { s.GetTile(0).hasHarvester = 1; }, false, false},
        {"has barrack", [](AiWorldState& s) { s.GetTile(0).hasBarrack = 1; }, false, false},
        {"has cannon", [](AiWorldState& s) { s.GetTile(0).hasCannon = 1; }, false, false},
        {"shells", [](AiWorldState& s) { s.GetTile(0).shells = 1; }, false, false},
        {"active soldiers", [](AiWorldState& s) { s.GetTile(0).activeSoldiers = 0; }, false, true},
        {"harvester active", [](AiWorldState& s) { s.GetTile(0).harvesterActive = 1; }, false, true},
        {"barrack active", [](AiWorldState& s) { s.GetTile(0).barrackActive = 1; }, false, true},
        {"cannon active", [](AiWorldState& s) { s.GetTile(0).cannonActive = 1; }, false, true},
        {"shells ready", [](AiWorldState& s) { s.GetTile(0).shellsReady = 1; }, false, true},
        {"soldiers bought", [](AiWorldState& s) { s.GetTile(0).soldiersBought = 1; }, false, true},
    };
    for (const Case& c : cases)
    {
        AiWorldState other(base);
        c.change(other);
        EXPECT_EQ(base.Equals(other), c.equal) << c.what;
        // Compared both ways, so a check that looks at one side's count or map alone would show.
        EXPECT_EQ(other.Equals(base), c.equal) << c.what;
        EXPECT_EQ(base.EqualsStructure(other), c.equalStructure) << c.what;
    }

    // Maps of different sizes never compare equal.
    AiWorldState larger(MakeAiLine(5));
    // CopyFrom takes the map along with the values, so this state now has four tiles and equals
    // the base.
    larger.CopyFrom(base);
    AiWorldState onOtherMap(MakeAiLine(5));
    EXPECT_TRUE(larger.Equals(base));
    AiWorldState fiveTiles(MakeAiLine(5));
    AiWorldState fourTiles(MakeAiLine(4));
    // Both states are otherwise untouched, so only the map size can tell them apart.
    EXPECT_FALSE(fiveTiles.Equals(fourTiles));
    EXPECT_FALSE(fiveTiles.EqualsStructure(fourTiles));
}

// The seed plus the current player is multiplied by credits + 5 for each slot, then the result
// shifted right by 16 is folded in. The second row gives 8 * 5 * 15 * 5 * 5 * 5 = 75000, whose
// shifted value is 1, hence 75001. In the last row the sum wraps to 0x80000000, the factor 5
// leaves it there, and folding in 0xffff8000 gives 0x7fff8000.
TEST(AiWorldState, HashTable)
{
    struct Case
    {
        int32_t seed;
        int32_t current;
        std::vector<int32_t> credits; // one per slot from 0; the count is their number
        int32_t hash;
    };
    const Case cases[] = {
        {7, 1, {}, 8},
        // Four players: five slots, slot 0 contributing the factor 5.
        {7, 1, {0, 10, 0, 0, 0}, 75001},
        {0, 0, {0}, 0},
        {3, 2, {0, 1}, 5 * 5 * 6},
        // Wrap-around and the arithmetic shift of a negative value.
        {INT_MAX, 1, {0}, 2147450880},
    };
    for (const Case& c : cases)
    {
        AiWorldState state(MakeAiLine(2));
        state.SetAiSeed(c.seed);
        state.SetCurrentPlayer(c.current);
        // An empty list sets no player, so the count stays 0 and no factor is applied: 7 + 1 = 8.
        for (uint32_t slot = 0; slot < c.credits.size(); ++slot)
        {
            state.SetPlayer(slot, AiPlayer{c.credits[slot], 0, 0, 2});
        }
        EXPECT_EQ(state.Hash(), c.hash) << c.seed << " " << c.current;
    }

    // Only the seed, whose turn it is and the credits count.
    AiWorldState a(MakeAiLine(3));
    a.SetPlayer(2, AiPlayer{40, 0, 0, 2});
    AiWorldState b(a);
    // Soldiers, round and taxis differ from here on and must leave the hash alone. StateWithCoin
    // in the planner tests relies on credits changing it.
    SetAiTile(b, 1, 3, 2, 9);
    b.SetRound(5);
    b.GetPlayer(2).taxis = 3;
    EXPECT_EQ(a.Hash(), b.Hash());
    b.GetPlayer(2).credits = 41;
    EXPECT_NE(a.Hash(), b.Hash());
}
