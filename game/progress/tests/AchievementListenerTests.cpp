/*
 * Checks which achievement listeners a match gets and when each of them unlocks. The tests set up
 * a match in a Rig, create the listener and call its hooks by hand; no match is played, so a case
 * must change the board itself wherever the listener would look at it. The outcome is read from
 * rig.services, where unlocked is the set of ids now held and unlocks the list of unlock calls in
 * order. Most tests walk a table of cases, each with a fresh rig and its name in the failure
 * message.
 */
#include "model/Board.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "progress/MatchListeners.h"
#include "progress/tests/ListenerRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using listener_rig::Rig;

// Keeps the order of the children, so a comparison with a list checks the order as well as the
// members.
std::vector<uint32_t> AchievementSetIds(const AchievementListenerSet& set)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < set.GetNumChildren(); ++i)
    {
        ids.push_back(set.GetChild(i)->GetAchievementId());
    }
    return ids;
}

// The set picks its listeners when it is constructed, so each case prepares the mode, the
// opponents and the store first and then only reads the ids.
TEST(AchievementListenerSet, HoldsTheListenersOfTheMatchInOrder)
{
    struct Case
    {
        const char* name;
        GameMode mode;
        uint32_t players;
        int32_t map;
        bool aiCheck;
        // Runs after the configuration and the campaign map are set but before the listener set
        // exists; a change made later would not affect the choice.
        std::function<void(Rig&)> setUp;
        std::vector<uint32_t> expected;
    };
    const auto none = [](Rig&) {};
    // Read the rows in pairs. Four players get 1 and 0, which two players lack; a level 0 opponent
    // leaves only 4 while the check is on and costs nothing when it is off. On campaign maps one
    // id from 5 to 8 depends on the map, and 9 and 4 follow.
    const Case cases[] = {
        {"four players against levels 1 and 2",
         kGameModeLocal,
         4,
         0,
         true,
         [](Rig& r) { r.SetComputer(2, kComputerSkilled); },
         {10, 3, 2, 11, 1, 0, 4}},
        {"two players", kGameModeLocal, 2, 0, true, none, {10, 3, 2, 11, 4}},
        {"an opponent of level 0",
         kGameModeLocal,
         4,
         0,
         true,
         [](Rig& r) { r.SetComputer(3, kComputerBeginner); },
         {4}},
        {"an opponent of level 0, no check",
         kGameModeLocal,
         4,
         0,
         false,
         [](Rig& r) { r.SetComputer(3, kComputerBeginner); },
         {10, 3, 2, 11, 1, 0, 4}},
        {"a human opponent", kGameModeLocal, 3, 0, true, [](Rig& r) { r.SetRemote(1); }, {4}},
        {"some already unlocked",
         kGameModeLocal,
         4,
         0,
         true,
         [](Rig& r) {
             // Of the seven ids in the first row, these three drop out and the other four keep
             // their order.
             r.services.unlocked = {10, 1, 4};
         },
         {3, 2, 11, 0}},
        {"online", kGameModeOnline, 4, 0, false, none, {4}},
        {"tutorial", kGameModeTutorial, 2, 0, false, none, {4}},
        {"Freemen", kGameModeCampaign, 4, 5, true, none, {8, 9, 4}},
        {"Empire", kGameModeCampaign, 2, 18, true, none, {5, 9, 4}},
        {"Pirates", kGameModeCampaign, 3, 6, true, none, {7, 9, 4}},
        {"Cartel", kGameModeCampaign, 2, 17, true, none, {6, 9, 4}},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.mode, c.players);
        rig.config.session.m_enableAiCheckForTrophies = c.aiCheck;
        rig.match.Session().SetCampaignMap(c.map);
        c.setUp(rig);
        AchievementListenerSet set(&rig.view, rig.Services());
        EXPECT_EQ(AchievementSetIds(set), c.expected) << c.name;
    }
}

// Guards against a second unlock from the same listener, even when the store no longer remembers
// the first.
TEST(AchievementListenerSet, AListenerThatUnlockedStaysQuiet)
{
    Rig rig(kGameModeLocal, 2);
    rig.config.session.m_enableAiCheckForTrophies = false;
    AchievementListenerSet set(&rig.view, rig.Services());
    set.OnMatchWon(0);
    // The store forgetting the unlock (an offline session) does not make the listener fire again.
    rig.services.unlocked.clear();
    set.OnMatchWon(0);
    // Compares the whole call log. Had the second win fired again, the list would hold four
    // entries, not two.
    EXPECT_EQ(rig.services.unlocks, (std::vector<uint32_t>{10, 2}));
}

// A board of 3 × 3 standing tiles for the rule cases: tile 0 the local user's (player 0), 4 player
// 1's, 8 player 2's; moves carry 5 soldiers.
struct Board3
{
    // Keeps a reference to the rig, which must outlive it. The loop asks for the number of
    // players, so the board also works in a match of two, where tile 8 still carries owner 2.
    explicit Board3(Rig& rig) : rig(rig)
    {
        rig.match.LandAll();
        rig.match.At(0).SetOwner(0);
        rig.match.At(4).SetOwner(1);
        rig.match.At(8).SetOwner(2);
        for (uint32_t p = 0; p < rig.match.Session().GetNumPlayers(); ++p)
        {
            // The strength cases rest on this figure: five attackers take an empty tile but fail
            // against nine soldiers.
            rig.match.GetPlayer(p).SetNumSoldiersToMove(5);
        }
    }
    Tile& At(uint32_t i) { return rig.match.At(i); }
    Rig& rig;
};

// play receives the board and the listener together, because many rules depend on whether the
// board changed before or after a hook.
struct RuleCase
{
    const char* name;
    uint32_t id;
    std::function<void(Board3&, AchievementListener&)> play;
    bool unlocks;
};

// Gives each case a new match and a new listener, so nothing a listener remembers leaks into the
// next case.
void RunRuleCases(const std::vector<RuleCase>& cases, uint32_t players = 3)
{
    for (const RuleCase& c : cases)
    {
        Rig rig(kGameModeLocal, players, 3, 3);
        Board3 board(rig);
        std::unique_ptr<AchievementListener> listener(
            CreateAchievementListener(&rig.view, rig.Services(), c.id));
        // A failed assertion returns from this helper only: the remaining cases are skipped, but
        // the calling test goes on.
        ASSERT_NE(listener, nullptr);
        c.play(board, *listener);
        EXPECT_EQ(rig.services.unlocked.count(c.id) != 0, c.unlocks) << c.name;
        // The set above cannot show a repeated unlock, since it holds an id once; the call log
        // can.
        EXPECT_LE(rig.services.unlocks.size(), 1u) << c.name;
    }
}

TEST(AchievementListeners, WinConditionsFollowTheMatch)
{
    // The common lead-in for id 0: the local user owns a harvester when his turn starts, keeps it
    // through the round and then collapses his own tile 0. In the collapse hook the arguments are
    // the sunk tile, the tile it came from, the cause and the player whose turn it is. The cases
    // here use 37 for a power harvest, 31 for a shell and 1 for an automatic harvest.
    const auto powerHarvestOwnTile = [](Board3& b, AchievementListener& l)
    {
        b.At(0).AddHarvester();
        l.OnTurnStarted(0);
        l.OnTurnStarted(1);
        l.OnCollapseCaused(0, 0, 37, 0);
    };
    // The default of three players gives the user two opponents, which the cases of id 1 need.
    RunRuleCases({
        {"power-harvested own tile, never lost", 0,
         [&](Board3& b, AchievementListener& l)
         {
             powerHarvestOwnTile(b, l);
             l.OnMatchWon(0);
         },
         true},
        {"another player wins", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // The same play as before with another winner: meeting the conditions counts only if
             // the local user wins.
             powerHarvestOwnTile(b, l);
             l.OnMatchWon(1);
         },
         false},
        {"a harvester tile taken by an enemy move", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // Tile 1 is empty of soldiers, so player 1's five attackers from tile 4 would take it
             // and its harvester. The move hook alone is enough to spoil the win.
             b.At(1).SetOwner(0);
             b.At(1).AddHarvester();
             powerHarvestOwnTile(b, l);
             l.OnUnitsMoving(4, 1, false);
             l.OnMatchWon(0);
         },
         false},
        {"an enemy move that cannot take the harvester", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // Nine soldiers hold against five, so the announced move loses no harvester.
             b.At(1).SetOwner(0);
             b.At(1).AddHarvester();
             b.At(1).SetNumTotalSoldiers(9);
             powerHarvestOwnTile(b, l);
             l.OnUnitsMoving(4, 1, false);
             l.OnMatchWon(0);
         },
         true},
        {"an own harvester tile sunk by a shell", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // Tile 1 gets its harvester after the lead-in, which shows that harvesters added
             // later are protected by the rule too. It sinks in player 1's turn, from a shell
             // fired at tile 4's side.
             powerHarvestOwnTile(b, l);
             b.At(1).SetOwner(0);
             b.At(1).AddHarvester();
             l.OnCollapseCaused(1, 4, 31, 1);
             l.OnMatchWon(0);
         },
         false},
        {"a whole round without a harvester", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // No harvester stands when the user's turn starts or when the next player's does.
             // Building one after that is too late.
             l.OnTurnStarted(0);
             l.OnTurnStarted(1);
             b.At(0).AddHarvester();
             l.OnCollapseCaused(0, 0, 37, 0);
             l.OnMatchWon(0);
         },
         false},
        {"a harvester built in the bare turn", 0,
         [&](Board3& b, AchievementListener& l)
         {
             // Begins as bare as the case above, but the harvester is on the board and reported
             // before player 1's turn starts, so the round does not count as one without.
             l.OnTurnStarted(0);
             b.At(0).AddHarvester();
             l.OnHarvesterBuilt(0);
             l.OnTurnStarted(1);
             l.OnCollapseCaused(0, 0, 37, 0);
             l.OnMatchWon(0);
         },
         true},

        {"one opponent after the other", 1,
         [](Board3& b, AchievementListener& l)
         {
             // Tile 4 belongs to player 1 and tile 8 to player 2. The elimination is reported and
             // marked on the player before the second opponent is attacked.
             l.OnUnitsMoving(0, 4, false);
             l.OnShellFired(0, 4);
             l.OnPlayerEliminated(0, 1);
             b.rig.match.GetPlayer(1).SetEliminated();
             l.OnUnitsMoving(0, 8, false);
             l.OnMatchWon(0);
         },
         true},
        {"a second opponent while the first stands", 1,
         [](Board3&, AchievementListener& l)
         {
             // The shell goes to player 2 while player 1, attacked first, is still in the match. A
             // shot counts as an attack just as a move does.
             l.OnUnitsMoving(0, 4, false);
             l.OnShellFired(0, 8);
             l.OnMatchWon(0);
         },
         false},
        {"the target eliminated by another player", 1,
         [](Board3&, AchievementListener& l)
         {
             // Player 2 finishes off player 1, whom the user had attacked. Who strikes the last
             // blow does not matter as long as it was the user's target.
             l.OnUnitsMoving(0, 4, false);
             l.OnPlayerEliminated(2, 1);
             l.OnMatchWon(0);
         },
         true},
        {"someone else eliminated by another player", 1,
         [](Board3&, AchievementListener& l)
         {
             // Here the user has attacked only player 1, but player 2 drops out by player 1's
             // hand, so the order is broken without any act of the user.
             l.OnUnitsMoving(0, 4, false);
             l.OnPlayerEliminated(1, 2);
             l.OnMatchWon(0);
         },
         false},
        {"an elimination hook naming no player of the match", 1,
         [](Board3&, AchievementListener& l)
         {
             // The players are 0 to 2, so 7 and -1 name nobody. Neither report may spoil the win.
             l.OnUnitsMoving(0, 4, false);
             l.OnPlayerEliminated(1, 7);
             l.OnPlayerEliminated(-1, 1);
             l.OnMatchWon(0);
         },
         true},

        {"a carrier move by the local user", 5,
         [](Board3&, AchievementListener& l)
         {
             // The last argument marks a carrier move. The hook names no player, so the mover is
             // known from the owner of the source tile, here tile 0.
             l.OnUnitsMoving(0, 1, true);
             l.OnMatchWon(0);
         },
         false},
        {"carrier moves by others only", 5,
         [](Board3&, AchievementListener& l)
         {
             // The carrier starts from player 1's tile 4 and the user's own move goes without one,
             // so the win still counts.
             l.OnUnitsMoving(4, 1, true);
             l.OnUnitsMoving(0, 1, false);
             l.OnMatchWon(0);
         },
         true},

        {"no turn timed out", 10,
         [](Board3&, AchievementListener& l)
         {
             // The expired turn is player 1's; only the local user's time matters.
             l.OnTurnTimeExpired(1);
             l.OnMatchWon(0);
         },
         true},
        {"a turn of the local user timed out", 10,
         [](Board3&, AchievementListener& l)
         {
             l.OnTurnTimeExpired(0);
             l.OnMatchWon(0);
         },
         false},
    });
}

TEST(AchievementListeners, FinanciallyIndependentNeedsAnIncomeNoCollapseChanges)
{
    struct Case
    {
        const char* name;
        // Pairs of a tile count and the income from that count on. With {0, 5, 9, 8}, nine tiles
        // earn 8 and eight earn 5, so a collapse lowers the income. With {0, 5, 4, 8} both earn 8.
        // With {0, 5, 10, 8, 20, 9} both earn 5, yet a collapse still fails, because two
        // thresholds lie above the board; a single one, as in the last row, is allowed.
        std::vector<int32_t> income;
        int collapses;
        bool unlocks;
    };
    // Nine standing tiles.
    const Case cases[] = {
        {"flat income, a collapse", {0, 5, 4, 8}, 1, true},
        {"income drops with the collapse", {0, 5, 9, 8}, 1, false},
        {"steep table, no collapse", {0, 5, 10, 8, 20, 9}, 0, true},
        {"steep table, a collapse", {0, 5, 10, 8, 20, 9}, 1, false},
        {"one threshold above the board is not steep", {0, 5, 2, 8, 20, 9}, 1, true},
    };
    for (const Case& c : cases)
    {
        Rig rig(kGameModeLocal, 2, 3, 3);
        Board3 board(rig);
        // Emptied first, so that the case's numbers are the only steps in the table.
        rig.config.session.m_turnIncome = StepTable();
        for (int32_t v : c.income)
        {
            rig.config.session.m_turnIncome.PushBack(v);
        }
        std::unique_ptr<AchievementListener> listener(
            CreateAchievementListener(&rig.view, rig.Services(), 2));
        // Both first turns are reported after the table is filled, the local user's last.
        listener->OnFirstTurnStarted(1);
        listener->OnFirstTurnStarted(0);
        for (int i = 0; i < c.collapses; ++i)
        {
            // Only the hook is called: tile 4 stays on the board, which still counts nine tiles.
            // The loss has to be taken from the report.
            listener->OnCollapseCaused(4, 4, 1, 1);
        }
        listener->OnMatchWon(0);
        EXPECT_EQ(rig.services.unlocked.count(2) != 0, c.unlocks) << c.name;
    }
}

// These listeners unlock in the hook itself; no case here reports a won match.
TEST(AchievementListeners, ImmediateConditions)
{
    // Gives player 1 credits and a carrier. His land is tile 4, which Board3 has already given
    // him, so all three conditions hold afterwards.
    const auto richLoser = [](Board3& b)
    {
        b.rig.match.GetPlayer(1).SetCredits(5);
        b.rig.match.GetPlayer(1).SetNumTaxis(1);
    };
    const auto enemyOccupied = [](Board3& b) { b.At(4).SetNumTotalSoldiers(2); };
    RunRuleCases({
        {"eliminating a player with credits, a carrier and land", 3,
         [&](Board3& b, AchievementListener& l)
         {
             richLoser(b);
             l.OnEliminationBonus(0, 1);
         },
         true},
        {"someone else eliminating him", 3,
         [&](Board3& b, AchievementListener& l)
         {
             // The first argument is the player who eliminates. Player 2 takes the rich loser
             // here, so the user gets nothing.
             richLoser(b);
             l.OnEliminationBonus(2, 1);
         },
         false},
        {"no credits", 3,
         [&](Board3& b, AchievementListener& l)
         {
             richLoser(b);
             // This case and the next two each take away one of the three conditions and leave the
             // others, to show that none can be missing.
             b.rig.match.GetPlayer(1).SetCredits(0);
             l.OnEliminationBonus(0, 1);
         },
         false},
        {"no carrier", 3,
         [&](Board3& b, AchievementListener& l)
         {
             richLoser(b);
             b.rig.match.GetPlayer(1).SetNumTaxis(0);
             l.OnEliminationBonus(0, 1);
         },
         false},
        {"no land", 3,
         [&](Board3& b, AchievementListener& l)
         {
             richLoser(b);
             // Tile 4 is player 1's only tile, so clearing it leaves him without land.
             b.At(4).Clear();
             l.OnEliminationBonus(0, 1);
         },
         false},

        {"an occupied enemy tile sunk after a shell", 8,
         [&](Board3& b, AchievementListener& l)
         {
             enemyOccupied(b);
             // The sunk tile 4 differs from the source tile 3, so it went down as a consequence of
             // the shell and not as its target.
             l.OnCollapseCaused(4, 3, 31, 0);
         },
         true},
        {"the same by a power harvest", 8,
         [&](Board3& b, AchievementListener& l)
         {
             // A barrack makes the tile occupied even with no soldiers on it.
             b.At(4).AddBarrack();
             l.OnCollapseCaused(4, 1, 37, 0);
         },
         true},
        {"the same by an automatic harvest", 8,
         [&](Board3& b, AchievementListener& l)
         {
             enemyOccupied(b);
             // The same tiles and the same turn as in the first shell case; only the cause
             // differs.
             l.OnCollapseCaused(4, 3, 1, 0);
         },
         false},
        {"the shell's own target", 8,
         [&](Board3& b, AchievementListener& l)
         {
             enemyOccupied(b);
             // Source and sunk tile are the same, which is how a direct hit shows in this hook.
             l.OnCollapseCaused(4, 4, 31, 0);
         },
         false},
        {"in another player's turn", 8,
         [&](Board3& b, AchievementListener& l)
         {
             enemyOccupied(b);
             // The last argument names player 1, so the collapse is not the local user's doing.
             l.OnCollapseCaused(4, 3, 31, 1);
         },
         false},
        {"an empty enemy tile", 8, [](Board3&, AchievementListener& l) { l.OnCollapseCaused(4, 3, 31, 0); },
         false},
        {"an own tile", 8,
         [](Board3& b, AchievementListener& l)
         {
             // The tile is occupied but belongs to the local user, so sinking it earns nothing.
             b.At(0).SetNumTotalSoldiers(3);
             l.OnCollapseCaused(0, 3, 31, 0);
         },
         false},
    });
}

TEST(AchievementListeners, MovingThroughTheRanksAndGlobalWarfareReadTheProgress)
{
    struct Case
    {
        uint32_t id;
        uint32_t amount;
        bool unlocks;
    };
    // Each limit is tested at its value and one below: 9 for id 4 and 24 for id 9.
    const Case cases[] = {{4, 9, true}, {4, 8, false}, {9, 24, true}, {9, 23, false}};
    for (const Case& c : cases)
    {
        Rig rig(kGameModeCampaign);
        for (uint32_t i = 0; i < c.amount; ++i)
        {
            // Counts down from 24 and sets both kinds of progress, so one loop serves both ids.
            // With an amount of 24 the last title is 24 - 23 = 1, so the unsigned subtraction
            // cannot wrap.
            rig.Progress().UnlockTitle(24 - i);
            rig.Progress().SetEmoPointsRewardedForLevel(static_cast<int32_t>(i), 6);
        }
        std::unique_ptr<AchievementListener> listener(
            CreateAchievementListener(&rig.view, rig.Services(), c.id));
        // A win by player 1 comes first and must unlock nothing, although the progress may already
        // be sufficient.
        listener->OnMatchWon(1);
        EXPECT_TRUE(rig.services.unlocked.empty());
        listener->OnMatchWon(0);
        EXPECT_EQ(rig.services.unlocked.count(c.id) != 0, c.unlocks) << c.id << " " << c.amount;
    }
}

// With cannon: tile 4 is player 1's cannon with shells; the local user moves in from tile 0.
TEST(AchievementListeners, WithCannonFollowsTheCannonsOfTheBoard)
{
    // The cannon and its shell stand before the first turn is reported, which is when the listener
    // can learn of cannons it got no building hook for.
    const auto loadedEnemyCannon = [](Board3& b, AchievementListener& l)
    {
        b.At(4).AddCannon();
        b.At(4).SetNumTotalShells(1);
        l.OnFirstTurnStarted(0);
    };
    // The hook comes before the change of owner. In the other order the listener would find the
    // attacker's own tile and could not tell whom the cannon was taken from.
    const auto capture = [](Board3& b, AchievementListener& l, uint32_t from, uint32_t cannon)
    {
        l.OnUnitsMoving(static_cast<int32_t>(from), static_cast<int32_t>(cannon), false);
        b.At(cannon).SetOwner(b.At(from).GetOwner());
    };
    RunRuleCases({
        {"the last shell of a captured cannon at an unowned tile", 6,
         [&](Board3& b, AchievementListener& l)
         {
             // Tile 5 has no owner in Board3, so the captured shell hits nobody.
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             l.OnShellFired(4, 5);
         },
         false},
        {"the same at the former owner's tile", 6,
         [&](Board3& b, AchievementListener& l)
         {
             // Tile 5 now belongs to player 1, the former owner of the cannon: his own shell comes
             // back at him.
             b.At(5).SetOwner(1);
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             l.OnShellFired(4, 5);
         },
         true},
        {"at a third player", 6,
         [&](Board3& b, AchievementListener& l)
         {
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             // Tile 8 is player 2's, but the cannon was taken from player 1.
             l.OnShellFired(4, 8);
         },
         false},
        {"the last shell spent on a third player first", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             // Uses up the one captured shell. The board's shell count is not lowered here, so the
             // listener has to keep its own count for the second shot to fail.
             l.OnShellFired(4, 8);
             l.OnShellFired(4, 5);
         },
         false},
        {"captured empty", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             loadedEnemyCannon(b, l);
             // Emptied after the first turn but before the capture. The shell built later is the
             // user's own and does not count as a captured one.
             b.At(4).SetNumTotalShells(0);
             capture(b, l, 0, 4);
             b.At(4).SetNumTotalShells(1);
             l.OnShellsBuilt(4);
             l.OnShellFired(4, 5);
         },
         false},
        {"a cannon built and loaded during the match", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             l.OnFirstTurnStarted(0);
             // The cannon is missing at the first turn, so the listener can know it only from the
             // building hooks, each called after the board has changed.
             b.At(4).AddCannon();
             l.OnCannonBuilt(4);
             b.At(4).SetNumTotalShells(1);
             l.OnShellsBuilt(4);
             capture(b, l, 0, 4);
             l.OnShellFired(4, 5);
         },
         true},
        {"built but never loaded", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             l.OnFirstTurnStarted(0);
             b.At(4).AddCannon();
             l.OnCannonBuilt(4);
             capture(b, l, 0, 4);
             // The shell appears on the board after the capture and without a report, so the
             // cannon was taken empty.
             b.At(4).SetNumTotalShells(1);
             l.OnShellFired(4, 5);
         },
         false},
        {"a collapse clears the tile's entry", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             // The captured cannon sinks, and what was remembered about tile 4 must go with it; a
             // later shot from that index earns nothing.
             l.OnCollapseCaused(4, 4, 31, 2);
             l.OnShellFired(4, 5);
         },
         false},
        {"recaptured by a third player, then taken back", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(5).SetOwner(1);
             loadedEnemyCannon(b, l);
             capture(b, l, 0, 4);
             // Player 2 takes the cannon from the user, so when the user regains it the former
             // owner is player 2 and no longer player 1.
             capture(b, l, 8, 4);
             capture(b, l, 0, 4);
             l.OnShellFired(4, 5); // at player 1: no longer the one it was taken from
         },
         false},
        {"recaptured, taken back and fired at the last owner", 6,
         [&](Board3& b, AchievementListener& l)
         {
             b.At(4).AddCannon();
             b.At(4).SetNumTotalShells(2);
             l.OnFirstTurnStarted(0);
             capture(b, l, 0, 4);
             capture(b, l, 8, 4);
             capture(b, l, 0, 4);
             // The counterpart of the case above: tile 8 belongs to player 2, from whom the cannon
             // was last taken.
             l.OnShellFired(4, 8);
         },
         true},
        {"hook indices outside the board", 6,
         [&](Board3& b, AchievementListener& l)
         {
             loadedEnemyCannon(b, l);
             // The board has tiles 0 to 8, so 9, 1000 and -1 all lie outside it. The hooks must
             // ignore them without touching a tile.
             l.OnUnitsMoving(0, 9, false);
             l.OnShellFired(-1, 4);
             l.OnCannonBuilt(1000);
             l.OnShellsBuilt(9);
             l.OnCollapseCaused(9, 0, 31, 0);
         },
         false},
    });
}

// Island of doom on a 7 × 7 sea: the target tile 24 (column 3, row 3) of player 1 with a soldier,
// one neighbour n beside it, the local user's tile in the corner.
TEST(AchievementListeners, IslandOfDoomNeedsASmallIslandTakenAndBuiltOnInOneTurn)
{
    struct Case
    {
        const char* name;
        // Runs after the plain two-tile island has been laid and before the listener is created,
        // so a case states only how it departs from that island.
        std::function<void(Rig&, Tile& target, Tile& neighbour)> shape;
        bool turnBetween;
        bool unlocks;
    };
    // The neighbour decides most rows. Two layers rule the island out when the tile has an owner
    // but not when it has none, while three layers do so even without an owner. A single tile is
    // too small to count, and an island that reaches a third tile is too large.
    const Case cases[] = {
        {"a two-tile island", [](Rig&, Tile&, Tile&) {}, false, true},
        {"a turn between taking and building", [](Rig&, Tile&, Tile&) {}, true, false},
        {"a neighbour of three layers", [](Rig&, Tile&, Tile& n) { n.SetNumLayers(3); }, false, false},
        {"a harvester on the island", [](Rig&, Tile&, Tile& n) { n.AddHarvester(); }, false, false},
        {"a taller island tile of an owner",
         [](Rig&, Tile&, Tile& n)
         {
             // The owner is what sets this row apart from the next one, which has the same height
             // and unlocks.
             n.SetOwner(1);
             n.SetNumLayers(2);
         },
         false, false},
        {"a taller unowned tile", [](Rig&, Tile&, Tile& n) { n.SetNumLayers(2); }, false, true},
        {"the island reaches on",
         [](Rig& r, Tile&, Tile& n) { r.match.Land(r.match.GetBoard().GetNeighbour(&n, 0)->GetIndex()); },
         false, false},
        {"a tile alone", [](Rig&, Tile&, Tile& n) { n.Collapse(); }, false, false},
        {"nobody there", [](Rig&, Tile& t, Tile&) { t.SetNumTotalSoldiers(0); }, false, false},
        {"too strong to take", [](Rig&, Tile& t, Tile&) { t.SetNumTotalSoldiers(9); }, false, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(kGameModeCampaign, 2, 7, 7);
        rig.match.GetPlayer(0).SetNumSoldiersToMove(5);
        rig.match.Land(0, 0);
        Tile& target = rig.match.Land(24, 1);
        // One defender against the five attackers set above: somebody is there to be beaten, and
        // the tile can be taken.
        target.SetNumTotalSoldiers(1);
        Tile& neighbour = *rig.match.GetBoard().GetNeighbour(&target, 0);
        // Landed without naming an owner, so the neighbour starts unowned.
        rig.match.Land(neighbour.GetIndex());
        c.shape(rig, target, neighbour);
        std::unique_ptr<AchievementListener> listener(
            CreateAchievementListener(&rig.view, rig.Services(), 7));
        // Tile 0 lies in the corner with sea between it and the target, hence the carrier. Index
        // 24 is 3 * 7 + 3, the centre of the board.
        listener->OnUnitsMoving(0, 24, true);
        listener->OnTurnStarted(7); // no player of this match: not a turn at all
        if (c.turnBetween)
        {
            // A real turn between the landing and the building makes the listener forget the taken
            // tile, whereas the report for player 7 just before must not.
            listener->OnTurnStarted(1);
        }
        // Building on the neighbour is not enough and does not spoil the chance either: the
        // harvester has to stand on tile 24, the one taken.
        listener->OnHarvesterBuilt(static_cast<int32_t>(neighbour.GetIndex()));
        EXPECT_TRUE(rig.services.unlocked.empty()) << c.name;
        listener->OnHarvesterBuilt(24);
        EXPECT_EQ(rig.services.unlocked.count(7) != 0, c.unlocks) << c.name;
    }
}

// Got it covered on one column of eight (hex distance = row distance; cannon range 2 to 3): cannon A
// at row 0, B at row 2, each with a shell to fire; standing tiles rows 0, 2, 3 and the case's.
TEST(AchievementListeners, GotItCoveredNeedsEveryStandingTileInReachOfAnotherCannon)
{
    struct Case
    {
        const char* name;
        // -1 adds no tile; otherwise the row gets one more standing tile, owned by player 1.
        int32_t extraRow;
        bool bLoaded;
        bool unlocks;
    };
    // With range 2 to 3, A at row 0 reaches rows 2 and 3, and B at row 2 reaches row 0, so the
    // three tiles are covered. Row 5 is 3 from B and passes; row 7 is 5 from B and 7 from A and
    // fails. Without B's shell nothing covers row 0, since A is at distance 0 from itself.
    const Case cases[] = {
        {"all covered", -1, true, true},
        {"a fifth row within B's reach", 5, true, true},
        {"a seventh row out of reach", 7, true, false},
        {"A's tile covered by B only while B can fire", -1, false, false},
    };
    for (const Case& c : cases)
    {
        Rig rig(kGameModeLocal, 2, 1, 8);
        for (uint32_t row : {0u, 2u, 3u})
        {
            rig.match.Land(row, 0);
        }
        if (c.extraRow >= 0)
        {
            rig.match.Land(static_cast<uint32_t>(c.extraRow), 1);
        }
        for (uint32_t row : {0u, 2u})
        {
            rig.match.At(row).AddCannon();
            rig.match.At(row).SetNumTotalShells(1);
            // Only the active shells differ. B keeps its one shell in total even when it cannot
            // fire, so a listener counting total shells would wrongly pass the last row.
            rig.match.At(row).SetNumActiveShells(row == 2 && !c.bLoaded ? 0 : 1);
        }
        std::unique_ptr<AchievementListener> listener(
            CreateAchievementListener(&rig.view, rig.Services(), 11));
        // The start of player 1's turn must not unlock anything; the board is judged when the
        // local user's turn starts.
        listener->OnTurnStarted(1);
        EXPECT_TRUE(rig.services.unlocked.empty());
        listener->OnTurnStarted(0);
        EXPECT_EQ(rig.services.unlocked.count(11) != 0, c.unlocks) << c.name;
    }
}
} // namespace
