/*
 * Checks the rules that decide what a player may do and when a match ends: battles, moving,
 * buying, tile actions, defeat and turn settings. The rule functions read the installed rule
 * records together with the state of tiles, players and session, so tests that depend on prices or
 * limits create a RulesConfig first and then a small match. Table cases rebuild the match for each
 * row, so one row's changes can't reach the next. Limits are probed at the exact value and one
 * step beyond.
 */
#include "ModelTestSupport.h"
#include "model/Rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Soldiers cancel one for one and the larger side keeps the difference, so 16 against 15 leaves 1
// attacker. Equal numbers, including 0 against 0, are a draw with nobody left, and a single
// attacker takes an empty tile.
TEST(Rules, ResolveBattle)
{
    struct Case
    {
        uint32_t attackers;
        uint32_t defenders;
        BattleResult expected;
    };
    const Case cases[] = {
        {5, 3, {2, 0, kBattleAttackerWins}},   {3, 5, {0, 2, kBattleDefenderHolds}},
        {4, 4, {0, 0, kBattleDraw}},           {1, 0, {1, 0, kBattleAttackerWins}},
        {0, 0, {0, 0, kBattleDraw}},           {0, 7, {0, 7, kBattleDefenderHolds}},
        {16, 15, {1, 0, kBattleAttackerWins}},
    };
    for (const Case& c : cases)
    {
        const BattleResult r = ResolveBattle(c.attackers, c.defenders);
        EXPECT_EQ(r.attackersLeft, c.expected.attackersLeft) << c.attackers << " vs " << c.defenders;
        EXPECT_EQ(r.defendersLeft, c.expected.defendersLeft) << c.attackers << " vs " << c.defenders;
        EXPECT_EQ(r.outcome, c.expected.outcome) << c.attackers << " vs " << c.defenders;
    }
}

// Source tile 0 of player 0 with 10 active soldiers; destination tile 1 as each case sets it.
TEST(Rules, MovableSoldiers)
{
    RulesConfig config;
    struct Case
    {
        const char* what;
        int destinationOwner;
        uint32_t destinationSoldiers;
        TileState destinationState;
        uint32_t expected;
    };
    // On an own tile the answer is the smaller of the active soldiers and the free room: 16 - 12 =
    // 4. With 20 soldiers already there, the unsigned room 16 - 20 would wrap to a huge number, so
    // it must count as 0. Enemy and unowned tiles have no such cap, since the soldiers arrive to
    // fight or occupy.
    const Case cases[] = {
        {"own tile with 12 takes 4", 0, 12, kTileStanding, 4},
        {"own tile with 16 takes none", 0, 16, kTileStanding, 0},
        {"own tile above 16 takes none (no wrap)", 0, 20, kTileStanding, 0},
        {"own empty tile limited by the source", 0, 0, kTileStanding, 10},
        {"enemy tile takes every active soldier", 1, 30, kTileStanding, 10},
        {"unowned tile takes every active soldier", kNoOwner, 0, kTileStanding, 10},
        {"collapsed destination", kNoOwner, 0, kTileCollapsed, 0},
        {"collapsing destination", 0, 0, kTileCollapsing, 0},
    };
    for (const Case& c : cases)
    {
        TestMatch match(1, 3);
        Tile& source = match.Land(0, 0);
        // Total and active differ on purpose: an answer of 12 would mean that soldiers unable to
        // act were counted.
        source.SetNumTotalSoldiers(12);
        source.SetNumActiveSoldiers(10);
        Tile& destination = match.Land(1, c.destinationOwner);
        destination.SetNumTotalSoldiers(c.destinationSoldiers);
        // The state goes last because Land has just made the tile standing.
        destination.SetState(c.destinationState);
        EXPECT_EQ(GetMovableSoldiers(0, source, destination), c.expected) << c.what;
    }

    TestMatch match(1, 3);
    Tile& source = match.Land(0, 0);
    source.SetNumActiveSoldiers(3);
    Tile& other = match.Land(1);
    EXPECT_EQ(GetMovableSoldiers(1, source, other), 0u) << "source of another player";
    // Source and destination are the same tile here, which would otherwise pass as an own tile
    // with room.
    EXPECT_EQ(GetMovableSoldiers(0, source, source), 0u) << "onto itself";
    EXPECT_EQ(GetMovableSoldiers(0, match.At(2), other), 0u) << "unowned source";
    // With 3 movable soldiers, a count from 1 to 3 is accepted. Zero is refused although it is
    // below the limit.
    EXPECT_TRUE(CanMoveSoldiers(0, source, other, 3));
    EXPECT_FALSE(CanMoveSoldiers(0, source, other, 4));
    EXPECT_FALSE(CanMoveSoldiers(0, source, other, 0));
}

// Player 0 buys on tile 0 (max 16 soldiers, 4 a turn, price 3; max 5 shells, 3 a turn, price 2).
TEST(Rules, BuyableSoldiersAndShells)
{
    struct Case
    {
        const char* what;
        uint32_t credits;
        std::function<void(TestMatch&, Tile&)> set;
        uint32_t soldiers;
        uint32_t shells;
    };
    // Adding a structure leaves it inactive, so buying needs the separate activation. The inactive
    // case below leaves that step out.
    const auto structures = [](Tile& tile) {
        tile.AddBarrack();
        tile.SetBarrackActive(true);
        tile.AddCannon();
        tile.SetCannonActive(true);
    };
    // The answer is the smallest of what credits pay for, what is left of the turn limit and what
    // still fits. With 10 credits, 10 / 3 gives 3 soldiers, and 10 / 2 gives 5 shells, cut to 3 by
    // the turn limit. At 14 soldiers and 4 shells, 16 - 14 = 2 and 5 - 4 = 1 decide. Amounts
    // already over a limit give 0 instead of wrapping.
    const Case cases[] = {
        {"credits 10 buy 3 soldiers and 3 shells", 10, [&](TestMatch&, Tile& t) { structures(t); }, 3, 3},
        {"credits 5 buy 1 soldier and 2 shells", 5, [&](TestMatch&, Tile& t) { structures(t); }, 1, 2},
        {"rich: the per-turn limits", 999, [&](TestMatch&, Tile& t) { structures(t); }, 4, 3},
        {"near capacity", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetNumTotalSoldiers(14);
             t.SetNumTotalShells(4);
         },
         2, 1},
        {"over capacity saturates at 0", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetNumTotalSoldiers(20);
             t.SetNumTotalShells(9);
         },
         0, 0},
        {"bought this turn", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetSoldiersBuiltThisTurn(3);
             t.SetShellsBuiltThisTurn(2);
         },
         1, 1},
        {"bought over the turn limit saturates at 0", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetSoldiersBuiltThisTurn(7);
             t.SetShellsBuiltThisTurn(5);
         },
         0, 0},
        {"inactive structures", 999,
         [&](TestMatch&, Tile& t) {
             t.AddBarrack();
             t.AddCannon();
         },
         0, 0},
        {"no structures", 999, [&](TestMatch&, Tile&) {}, 0, 0},
        {"tile of another player", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetOwner(1);
         },
         0, 0},
        {"collapsing tile", 999,
         [&](TestMatch&, Tile& t) {
             structures(t);
             t.SetCollapsing();
         },
         0, 0},
    };
    for (const Case& c : cases)
    {
        RulesConfig config;
        TestMatch match(1, 1);
        Tile& tile = match.Land(0, 0);
        c.set(match, tile);
        match.GetPlayer(0).SetCredits(c.credits);
        // Both questions are asked against the full credits, since neither call spends them. For
        // 10 credits the answers are 3 and 3, though buying both would cost 9 + 6 = 15.
        EXPECT_EQ(GetBuyableSoldiers(match.GetPlayer(0), tile), c.soldiers) << c.what;
        EXPECT_EQ(GetBuyableShells(match.GetPlayer(0), tile), c.shells) << c.what;
    }
}

// The current player 0 on its own standing tile 0 with 100 credits, changed by each case.
TEST(Rules, CanPerformActionForEveryKind)
{
    // A row names an action kind, prepares the tile or the credits, and states whether the action
    // must be allowed. The reason is just text for the failure message.
    struct Case
    {
        uint32_t kind;
        const char* reason; // why it is refused, or "allowed"
        std::function<void(TestMatch&, Tile&)> set;
        bool expected;
    };
    const auto none = [](TestMatch&, Tile&) {};
    // These helpers return a function that runs later, so they capture their parameters by value;
    // references would dangle once the helper has returned.
    const auto poor = [](uint32_t credits) { return [=](TestMatch& m, Tile&) { m.GetPlayer(0).SetCredits(credits); }; };
    const auto harvester = [](bool active) {
        return [=](TestMatch&, Tile& t) {
            t.AddHarvester();
            t.SetHarvesterActive(active);
        };
    };
    // Bought shells count against the turn limit, total shells against the capacity, and active
    // shells decide whether the cannon can shoot. Keeping them separate lets a row break one
    // condition at a time.
    const auto cannon = [](bool active, uint32_t total, uint32_t bought, uint32_t activeShells) {
        return [=](TestMatch&, Tile& t) {
            t.AddCannon();
            t.SetCannonActive(active);
            t.SetNumTotalShells(total);
            t.SetShellsBuiltThisTurn(bought);
            t.SetNumActiveShells(activeShells);
        };
    };
    // Soldiers are the total on the tile, checked against 16, and bought is this turn's purchase,
    // checked against 4.
    const auto barrack = [](bool active, uint32_t soldiers, uint32_t bought) {
        return [=](TestMatch&, Tile& t) {
            t.AddBarrack();
            t.SetBarrackActive(active);
            t.SetNumTotalSoldiers(soldiers);
            t.SetSoldiersBuiltThisTurn(bought);
        };
    };
    // Allowed rows sit just inside the limits: 4 of 5 shells with 2 of 3 bought, or 15 of 16
    // soldiers with 3 of 4 bought. Refused rows change one thing, such as 9 credits for a price of
    // 10. A structure can't be built twice even while inactive, and moving looks at active
    // soldiers, so 5 soldiers with none active are not enough.
    const Case cases[] = {
        {kActionSelfDestruct, "allowed", harvester(true), true},
        {kActionSelfDestruct, "harvester inactive", harvester(false), false},
        {kActionSelfDestruct, "no harvester", none, false},
        {kActionHarvester, "allowed", none, true},
        {kActionHarvester, "allowed at exactly the price", poor(10), true},
        {kActionHarvester, "already has a harvester", harvester(true), false},
        {kActionHarvester, "credits below the price", poor(9), false},
        {kActionAmmunition, "allowed", cannon(true, 4, 2, 0), true},
        {kActionAmmunition, "no cannon", none, false},
        {kActionAmmunition, "cannon inactive", cannon(false, 0, 0, 0), false},
        {kActionAmmunition, "cannon full", cannon(true, 5, 0, 0), false},
        {kActionAmmunition, "turn limit reached", cannon(true, 0, 3, 0), false},
        {kActionAmmunition, "credits below the shell price",
         [&](TestMatch& m, Tile& t) {
             cannon(true, 0, 0, 0)(m, t);
             m.GetPlayer(0).SetCredits(1);
         },
         false},
        {kActionCannon, "allowed", none, true},
        {kActionCannon, "already has a cannon", cannon(false, 0, 0, 0), false},
        {kActionCannon, "credits below the price", poor(19), false},
        {kActionWalker, "allowed", barrack(true, 15, 3), true},
        {kActionWalker, "no barrack", none, false},
        {kActionWalker, "barrack inactive", barrack(false, 0, 0), false},
        {kActionWalker, "tile full", barrack(true, 16, 0), false},
        {kActionWalker, "turn limit reached", barrack(true, 0, 4), false},
        {kActionWalker, "credits below the soldier price",
         [&](TestMatch& m, Tile& t) {
             barrack(true, 0, 0)(m, t);
             m.GetPlayer(0).SetCredits(2);
         },
         false},
        {kActionBarracks, "allowed", none, true},
        {kActionBarracks, "already has a barrack", barrack(false, 0, 0), false},
        {kActionBarracks, "credits below the price", poor(14), false},
        {kActionTaxi, "taxis are bought through the build menu", none, false},
        {kActionMove, "allowed", [](TestMatch&, Tile& t) { t.SetNumActiveSoldiers(1); }, true},
        {kActionMove, "no active soldiers", [](TestMatch&, Tile& t) { t.SetNumTotalSoldiers(5); }, false},
        {kActionShoot, "allowed", cannon(true, 2, 0, 1), true},
        {kActionShoot, "no active shells", cannon(true, 2, 0, 0), false},
        {kActionShoot, "cannon inactive", cannon(false, 2, 0, 2), false},
        {kActionShoot, "no cannon", none, false},
        {kActionRangeInformation, "never an action", none, false},
        {10, "unknown kind", none, false},
    };
    for (const Case& c : cases)
    {
        RulesConfig config;
        TestMatch match(1, 2);
        match.GetPlayer(0).SetCredits(100);
        Tile& tile = match.Land(0, 0);
        // Runs after the 100 credits are set, so that a row about low credits can replace them.
        c.set(match, tile);
        EXPECT_EQ(CanPerformAction(match.Session(), tile, c.kind), c.expected) << "kind " << c.kind << ": " << c.reason;
    }

    // Refused for every kind on a tile that is not a standing tile of the current player.
    struct TileCase
    {
        const char* reason;
        std::function<void(Tile&)> set;
    };
    const TileCase tileCases[] = {
        {"tile of another player", [](Tile& t) { t.SetOwner(1); }},
        {"unowned tile", [](Tile& t) { t.Clear(); }},
        {"collapsing tile", [](Tile& t) { t.SetCollapsing(); }},
        {"collapsed tile", [](Tile& t) { t.SetState(kTileCollapsed); }},
    };
    for (const TileCase& c : tileCases)
    {
        for (uint32_t kind = 0; kind <= kActionRangeInformation; ++kind)
        {
            RulesConfig config;
            TestMatch match(1, 1);
            match.GetPlayer(0).SetCredits(999);
            Tile& tile = match.Land(0, 0);
            // With plenty of credits, an active harvester and active soldiers, kinds such as self
            // destruct, cannon, barracks and move would pass on this tile, so the refusal comes
            // from the ownership or state that is set last.
            harvester(true)(match, tile);
            tile.SetNumActiveSoldiers(3);
            c.set(tile);
            EXPECT_FALSE(CanPerformAction(match.Session(), tile, kind)) << "kind " << kind << ": " << c.reason;
        }
    }

    // Whose tile counts follows the current player.
    RulesConfig config;
    TestMatch match(1, 1);
    Tile& tile = match.Land(0, 1);
    match.GetPlayer(1).SetCredits(100);
    // Player 1 owns the tile and can pay, but a new session starts with player 0 as the current
    // player. The same call passes once the turn changes, with nothing else altered.
    EXPECT_FALSE(CanPerformAction(match.Session(), tile, kActionCannon));
    match.Session().SetCurrentPlayer(1);
    EXPECT_TRUE(CanPerformAction(match.Session(), tile, kActionCannon));
}

TEST(Rules, CanBuildTaxi)
{
    RulesConfig config;
    TestMatch match(1, 1);
    Player& player = match.GetPlayer(0);
    // Exactly the price of 25 is enough, and 24 is not.
    player.SetCredits(25);
    EXPECT_TRUE(CanBuildTaxi(player));
    player.SetCredits(24);
    EXPECT_FALSE(CanBuildTaxi(player)) << "credits below the price";
    player.SetCredits(100);
    player.SetTaxisBuiltThisTurn(1);
    EXPECT_FALSE(CanBuildTaxi(player)) << "turn limit reached";
    // Clears the turn limit again, so that owning 3 taxis, the maximum, is the one remaining
    // reason for refusal.
    player.SetTaxisBuiltThisTurn(0);
    player.SetNumTaxis(3);
    EXPECT_FALSE(CanBuildTaxi(player)) << "owns the most taxis";
}

TEST(Rules, SpendCreditsNeverWrapsToTheMaximum)
{
    RulesConfig config;
    TestMatch match(1, 1);
    Player& player = match.GetPlayer(0);
    player.SetCredits(30);
    SpendCredits(player, 12);
    EXPECT_EQ(player.GetCredits(), 18u);
    // Spending 20 of 18 would wrap the unsigned credits to a value that SetCredits then caps at
    // 999, making the player rich. The result must stop at 0 instead.
    SpendCredits(player, 20);
    EXPECT_EQ(player.GetCredits(), 0u);
}

// A player stays in play while not killed and owning a tile with soldiers or a structure. The
// steps build on each other: player 1 starts defeated, comes back with a barrack, and is finally
// killed.
TEST(Rules, DefeatAndPlayersInPlay)
{
    RulesConfig config;
    TestMatch match(3, 3, 3);
    match.Land(0, 0).SetNumTotalSoldiers(2);
    match.Land(1, 1); // an empty own tile does not keep a player in the game
    match.Land(2, 2).AddHarvester();

    EXPECT_FALSE(IsPlayerDefeated(match.Session(), 0));
    EXPECT_TRUE(IsPlayerDefeated(match.Session(), 1));
    EXPECT_FALSE(IsPlayerDefeated(match.Session(), 2));
    EXPECT_EQ(CountPlayersInPlay(match.Session()), 2u);
    EXPECT_FALSE(IsMatchOver(match.Session()));

    // Any tile state counts for defeat: a collapsing tile with a barrack still holds.
    match.Land(3, 1).AddBarrack();
    match.At(3).SetCollapsing();
    EXPECT_FALSE(IsPlayerDefeated(match.Session(), 1));
    EXPECT_EQ(CountPlayersInPlay(match.Session()), 3u);

    // Being killed overrides possessions: player 2 still owns the tile with the harvester.
    match.GetPlayer(2).SetKilled(true);
    EXPECT_TRUE(IsPlayerDefeated(match.Session(), 2));
    EXPECT_EQ(CountPlayersInPlay(match.Session()), 2u);
    EXPECT_FALSE(HasFewerThanTwoActivePlayers(match.Session()));
    match.GetPlayer(1).SetKilled(true);
    // One player in play is enough to end the match; the empty board below shows that none at all
    // ends it too.
    EXPECT_TRUE(IsMatchOver(match.Session()));
    EXPECT_TRUE(HasFewerThanTwoActivePlayers(match.Session()));

    // No tiles at all and not killed: defeated.
    TestMatch empty(2, 2);
    EXPECT_TRUE(IsPlayerDefeated(empty.Session(), 0));
    EXPECT_EQ(CountPlayersInPlay(empty.Session()), 0u);
    EXPECT_TRUE(IsMatchOver(empty.Session()));
}

// Being left depends on the eliminated flag, not on possessions: the board has no land, yet all
// four players count as left at the start.
TEST(Rules, PlayersLeft)
{
    RulesConfig config;
    TestMatch match(1, 1, 4);
    // The last player is the highest index not eliminated, so removing 3 and 1 gives 2.
    EXPECT_EQ(GetLastPlayerLeft(match.Session()), 3);
    EXPECT_TRUE(AnyPlayerLeft(match.Session()));
    match.GetPlayer(3).SetEliminated();
    match.GetPlayer(1).SetEliminated();
    EXPECT_EQ(GetLastPlayerLeft(match.Session()), 2);
    EXPECT_FALSE(HasFewerThanTwoPlayersLeft(match.Session()));
    match.GetPlayer(2).SetEliminated();
    EXPECT_TRUE(HasFewerThanTwoPlayersLeft(match.Session()));
    EXPECT_EQ(GetLastPlayerLeft(match.Session()), 0);
    match.GetPlayer(0).SetEliminated();
    EXPECT_FALSE(AnyPlayerLeft(match.Session()));
    // With nobody left the result is also 0, the same as when player 0 is the one remaining.
    // Callers must ask AnyPlayerLeft to tell the two apart.
    EXPECT_EQ(GetLastPlayerLeft(match.Session()), 0);
}

TEST(Rules, SmallMappings)
{
    EXPECT_EQ(GetTurnDuration(kTimeLimit60), 60u);
    EXPECT_EQ(GetTurnDuration(kTimeLimit75), 75u);
    EXPECT_EQ(GetTurnDuration(kTimeLimit90), 90u);
    // A value that is not one of the named limits is returned as the duration itself.
    EXPECT_EQ(GetTurnDuration(7), 7u);

    // Indexed by action kind, so the order matters. Kinds 5, 6, 10 and 11 share state 3.
    const uint32_t states[] = {8, 1, 5, 2, 4, 3, 3, 0, 7, 11, 3, 3};
    for (uint32_t kind = 0; kind < 12; ++kind)
    {
        EXPECT_EQ(GetInteractionStateForAction(kind), states[kind]) << kind;
    }
    EXPECT_EQ(Min3(3, 1, 2), 1u);
    // Guards the unsigned comparison: read as signed, UINT32_MAX would be -1 and win as the
    // smallest.
    EXPECT_EQ(Min3(UINT32_MAX, 5, 9), 5u);
    EXPECT_EQ(Min3(4, 4, 0), 0u);
}

TEST(Rules, CurrentPlayerFocus)
{
    TestMatch match(2, 2, 2);
    EXPECT_FALSE(CurrentPlayerHasFocussedTile(match.Session()));
    // Player 1 gets a focused tile while player 0 is still the current player, so the session
    // reports none until the turn changes.
    match.GetPlayer(1).SetFocussedTile(&match.At(3), 1);
    EXPECT_FALSE(CurrentPlayerHasFocussedTile(match.Session()));
    match.Session().SetCurrentPlayer(1);
    EXPECT_TRUE(CurrentPlayerHasFocussedTile(match.Session()));
    // Compares addresses: the result must be the board's own tile, not an equal copy.
    EXPECT_EQ(GetCurrentPlayerFocussedTile(match.Session()), &match.At(3));
}
} // namespace
