/*
 * Sets up small boards by hand and checks how the computer's scripted moves are validated, listed
 * and planned, what its board searches can reach, and which tile a cannon fires at. ScriptRig
 * supplies the match, and tests then give tiles an owner, soldiers, layers and buildings.
 * BuildSoldierTable takes the soldier counts from the board, and validation and listing work on
 * that table, so it has to be built after the tiles are set. The planner and search tests use a
 * line of five tiles, where the neighbours of a tile are the indices next to its own.
 */
#include "progress/TutorialBoard.h"

#include "Core/Random.h"
#include "model/tests/ModelTestSupport.h"
#include "model/Tile.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{

constexpr int kLearnerSide = 0;
constexpr int kComputerSide = 1;

// A board with the learner as player 0 and the computer, whose turn it is, as player 1.
struct ScriptRig
{
    explicit ScriptRig(uint32_t columns = 3, uint32_t rows = 3) : match(columns, rows)
    {
        match.Session().AddPlayer(0, WideString(u"learner"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        match.Session().AddPlayer(1, WideString(u"cpu"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        // IsActionValid turns down records while the learner is on turn, so the computer has to be
        // the current player from the start.
        match.Session().SetCurrentPlayer(kComputerSide);
        match.GetPlayer(kComputerSide).SetCredits(100);
        match.LandAll();
    }

    uint32_t Next(uint32_t tile, uint32_t direction)
    {
        return match.GetBoard().GetNeighbour(&match.At(tile), direction)->GetIndex();
    }

    // Makes all the soldiers active, so all can move at once. Each call sets soldiers and layers
    // anew, with one layer unless told otherwise, but kNoOwner leaves the owner as it was instead
    // of clearing it.
    Tile& Own(uint32_t tile, int owner, uint32_t soldiers, uint32_t layers = 1)
    {
        Tile& t = match.At(tile);
        if (owner != kNoOwner)
        {
            t.SetOwner(owner);
        }
        t.SetNumTotalSoldiers(soldiers);
        t.SetNumActiveSoldiers(soldiers);
        t.SetNumLayers(layers);
        return t;
    }

    RulesConfig rules;
    TestMatch match;
};

TEST(ScriptedRecords, ValidityPerTypeAndNothingDuringTheLearnersTurn)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptRig&)> setUp;
        // Fields run type, count, from, to: {7, 3, 4, 1} moves three soldiers from tile 4 to tile
        // 1.
        ScriptedAction action;
        bool valid;
    };
    const auto barrack = [](ScriptRig& r) {
        r.Own(4, kComputerSide, 2).AddBarrack();
        r.match.At(4).SetBarrackActive(true);
    };
    const auto cannon = [](ScriptRig& r) {
        Tile& t = r.Own(4, kComputerSide, 0);
        t.AddCannon();
        t.SetCannonActive(true);
        // With two shells loaded, firing one passes and firing three does not. Adding three more
        // passes and four does not.
        t.SetNumActiveShells(2);
        t.SetNumTotalShells(2);
    };
    const auto walkers = [](ScriptRig& r) {
        r.Own(4, kComputerSide, 3);
        // 14 soldiers leave room for two: moving two makes 16 and passes, while three would make
        // 17 and is refused.
        r.Own(0, kComputerSide, 14);
    };
    const Case cases[] = {
        {"barrack on own land", [](ScriptRig& r) { r.Own(4, kComputerSide, 0); }, {0, 0, 4, 0}, true},
        {"barrack on unowned land", [](ScriptRig&) {}, {0, 0, 4, 0}, false},
        {"cannon on own land", [](ScriptRig& r) { r.Own(4, kComputerSide, 0); }, {1, 0, 4, 0}, true},
        {"harvester without credits",
         [](ScriptRig& r) {
             r.Own(4, kComputerSide, 0);
             r.match.GetPlayer(kComputerSide).SetCredits(5);
         },
         {2, 0, 4, 0},
         false},
        {"harvester on own land", [](ScriptRig& r) { r.Own(4, kComputerSide, 0); }, {2, 0, 4, 0}, true},
        {"three shells", cannon, {3, 3, 4, 0}, true},
        {"shells beyond the turn's limit", cannon, {3, 4, 4, 0}, false},
        {"no shells", cannon, {3, 0, 4, 0}, false},
        {"four soldiers", barrack, {4, 4, 4, 0}, true},
        {"soldiers beyond the turn's limit", barrack, {4, 5, 4, 0}, false},
        {"soldiers without a barrack", [](ScriptRig& r) { r.Own(4, kComputerSide, 2); }, {4, 1, 4, 0}, false},
        {"all active soldiers onto open land", walkers, {7, 3, 4, 1}, true},
        {"more than the active soldiers", walkers, {7, 4, 4, 1}, false},
        {"onto own land with room for two", walkers, {7, 3, 4, 0}, false},
        {"two onto own land", walkers, {7, 2, 4, 0}, true},
        {"onto the same tile", walkers, {7, 1, 4, 4}, false},
        {"onto sunken land",
         [&](ScriptRig& r) {
             walkers(r);
             r.match.Sink({1});
         },
         {7, 1, 4, 1},
         false},
        {"one shell", cannon, {8, 1, 4, 8}, true},
        {"more shells than loaded", cannon, {8, 3, 4, 8}, false},
        {"a shell at sunken land",
         [&](ScriptRig& r) {
             cannon(r);
             r.match.Sink({8});
         },
         {8, 1, 4, 8},
         false},
        {"a taxi", [](ScriptRig& r) { r.Own(4, kComputerSide, 2); }, {5, 1, 4, 0}, false},
        {"a record off the board", walkers, {7, 1, 4, 99}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRig rig;
        c.setUp(rig);
        const SoldierTable table = BuildSoldierTable(rig.match.GetBoard());
        EXPECT_EQ(IsActionValid(c.action, rig.match.Session(), table), c.valid);
        rig.match.Session().SetCurrentPlayer(kLearnerSide);
        EXPECT_FALSE(IsActionValid(c.action, rig.match.Session(), table));
    }
}

TEST(ScriptedRecords, SecondMoveFromATileSeesTheFirst)
{
    ScriptRig rig;
    rig.Own(4, kComputerSide, 4);
    SoldierTable table = BuildSoldierTable(rig.match.GetBoard());
    Vector<ScriptedAction> list;
    // Accepting a record also books it in the table: 4 soldiers minus 3 leave 1, so the next
    // request for 2 is refused and not listed, and the one for 1 is taken.
    EXPECT_TRUE(AddScriptedAction(list, rig.match.Session(), table, kScriptedMoveSoldiers, 3, 4, 1));
    EXPECT_FALSE(AddScriptedAction(list, rig.match.Session(), table, kScriptedMoveSoldiers, 2, 4, 7));
    EXPECT_TRUE(AddScriptedAction(list, rig.match.Session(), table, kScriptedMoveSoldiers, 1, 4, 7));
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0], (ScriptedAction{7, 3, 4, 1}));
    EXPECT_EQ(list[1], (ScriptedAction{7, 1, 4, 7}));
    EXPECT_EQ(table[4].active, 0);
    EXPECT_EQ(table[4].total, 0);
    // Soldiers that have moved count towards the total of tile 1 but not as active, so a later
    // record cannot move them on in the same turn.
    EXPECT_EQ(table[1].total, 3);
    EXPECT_EQ(table[1].active, 0);
}

// A line of five tiles: 0 - 1 - 2 - 3 - 4.
TEST(ScriptedPlanner, AttackNeedsOneMoreThanTheDefendersBesidesTheOneLeftBehind)
{
    for (uint32_t defenders : {3u, 4u})
    {
        SCOPED_TRACE(defenders);
        ScriptRig rig(5, 1);
        rig.Own(1, kComputerSide, 5);
        rig.Own(2, kLearnerSide, defenders);
        // One of the five soldiers stays, which leaves 4 to attack. Three defenders need 3 + 1 =
        // 4, so all 4 go; four would need 5, and no move is made.
        const Vector<ScriptedAction> turn = PlanTurn(rig.match.Session(), kComputerSide, kPlanAttack);
        if (defenders == 3)
        {
            ASSERT_EQ(turn.Size(), 1u);
            EXPECT_EQ(turn[0], (ScriptedAction{7, 4, 1, 2}));
        }
        else
        {
            EXPECT_EQ(turn.Size(), 0u);
        }
    }
}

TEST(ScriptedPlanner, ExpandsOnlyWhenNothingWasAttackedAndNeverWithOneSoldier)
{
    ScriptRig rig(5, 1);
    rig.Own(0, kComputerSide, 1);
    rig.Own(2, kComputerSide, 3);
    rig.Own(3, kLearnerSide, 1);
    // Tile 2 can send 3 - 1 = 2, just enough against one defender. Open tile 1 is next to it as
    // well, but the attack rules out expanding.
    const Vector<ScriptedAction> turn = PlanTurn(rig.match.Session(), kComputerSide, kPlanAttack | kPlanExpand);
    ASSERT_EQ(turn.Size(), 1u);
    EXPECT_EQ(turn[0], (ScriptedAction{7, 2, 2, 3}));

    // Tile 2 still has its three soldiers, as planning returns records and does not move anything
    // on the board. Without the attack flag both spare soldiers go to open tile 1; the single
    // soldier on tile 0 stays.
    const Vector<ScriptedAction> expand = PlanTurn(rig.match.Session(), kComputerSide, kPlanExpand);
    ASSERT_EQ(expand.Size(), 1u);
    EXPECT_EQ(expand[0], (ScriptedAction{7, 2, 2, 1}));
}

// A 1-layer tile beside a harvested one, with a safe higher tile of its own two steps along.
struct CollapsingRig : ScriptRig
{
    // Tile 1 can reinforce either neighbour, both being the computer's: tile 0 with the harvester
    // or tile 2 with three layers.
    CollapsingRig() : ScriptRig(5, 1)
    {
        Own(0, kComputerSide, 0).AddHarvester();
        Own(1, kComputerSide, 5);
        Own(2, kComputerSide, 0, 3);
    }
};

TEST(ScriptedPlanner, ReinforcementLeavesACollapsingTileWhollyOnlyWhenAvoiding)
{
    {
        CollapsingRig rig;
        const Vector<ScriptedAction> turn =
            PlanTurn(rig.match.Session(), kComputerSide, kPlanReinforce | kPlanAvoidCollapse);
        ASSERT_EQ(turn.Size(), 1u);
        // All five leave for the high tile; keeping one back, as the other moves do, would strand
        // it on the tile that collapses.
        EXPECT_EQ(turn[0], (ScriptedAction{7, 5, 1, 2}));
    }
    std::set<int32_t> targets;
    // The fixed seed makes the 20 random plans repeatable. Each may send 1 to 4 soldiers to either
    // neighbour, and both targets have to turn up for the last check to hold.
    Core::srand(1);
    for (int plan = 0; plan < 20; ++plan)
    {
        CollapsingRig rig;
        const Vector<ScriptedAction> turn = PlanTurn(rig.match.Session(), kComputerSide, kPlanReinforce);
        ASSERT_EQ(turn.Size(), 1u);
        EXPECT_EQ(turn[0].from, 1);
        EXPECT_GE(turn[0].count, 1);
        EXPECT_LE(turn[0].count, 4);
        targets.insert(turn[0].to);
    }
    EXPECT_EQ(targets, (std::set<int32_t>{0, 2}));
}

TEST(ScriptedPlanner, ReinforcementNeedsTwoMovableSoldiers)
{
    ScriptRig rig(5, 1);
    rig.Own(1, kComputerSide, 1);
    rig.Own(2, kComputerSide, 0);
    EXPECT_FALSE(PlanReinforcement(rig.match.Session(), BuildSoldierTable(rig.match.GetBoard()), 1, false));
    rig.Own(1, kComputerSide, 2);
    // The table is built again after the tile changed, since the earlier one holds the old count.
    // Of two soldiers one stays, so one moves, and tile 2 is the only own neighbour it can go to.
    const std::optional<ScriptedAction> move =
        PlanReinforcement(rig.match.Session(), BuildSoldierTable(rig.match.GetBoard()), 1, false);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(*move, (ScriptedAction{7, 1, 1, 2}));
}

TEST(TutorialSearch, TestsAndExpansions)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptRig&)> setUp;
        int32_t test;
        int32_t expand;
        bool found;
    };
    // The computer's tile at the far end of the line; the search starts at 0.
    const auto farTile = [](uint32_t soldiers) {
        // The count is captured by value because the returned function runs after farTile has
        // returned and its parameter is gone.
        return [soldiers](ScriptRig& r) { r.Own(4, kComputerSide, soldiers); };
    };
    // The searched tile is at the end of the line, so one blocked tile, such as 2, is enough to
    // hide it.
    const Case cases[] = {
        {"owned, across open land", farTile(0), kSearchOwned, kExpandAll, true},
        {"owned, past a sunken tile",
         [&](ScriptRig& r) {
             farTile(0)(r);
             r.match.Sink({2});
         },
         kSearchOwned, kExpandAll, false},
        {"owned, one layer only, past a high tile",
         [&](ScriptRig& r) {
             farTile(0)(r);
             r.match.At(2).SetNumLayers(2);
         },
         kSearchOwned, kExpandOneLayer, false},
        {"owned, one layer only", farTile(0), kSearchOwned, kExpandOneLayer, true},
        {"owned, over owned land only, past open land", farTile(0), kSearchOwned, kExpandOwned, false},
        {"owned, over the learner's land",
         [&](ScriptRig& r) {
             farTile(0)(r);
             // kExpandOwned passes over land of either side, not just the computer's: with tiles 1
             // to 3 the learner's, tile 4 is found.
             for (uint32_t i : {1u, 2u, 3u})
             {
                 r.Own(i, kLearnerSide, 0);
             }
         },
         kSearchOwned, kExpandOwned, true},
        {"soldiers, none there", farTile(0), kSearchOwnedWithSoldiers, kExpandAll, false},
        {"soldiers", farTile(2), kSearchOwnedWithSoldiers, kExpandAll, true},
        {"beside a harvested tile",
         [](ScriptRig& r) { r.Own(4, kComputerSide, 0).AddHarvester(); },
         kSearchNextToHarvested, kExpandAll, true},
        {"beside a lower harvested tile",
         [](ScriptRig& r) {
             r.Own(4, kComputerSide, 0).AddHarvester();
             // Raises the rest to two layers while the harvested tile keeps one, so its neighbour
             // 3 stands higher and no longer counts.
             for (uint32_t i : {0u, 1u, 2u, 3u})
             {
                 r.match.At(i).SetNumLayers(2);
             }
         },
         kSearchNextToHarvested, kExpandAll, false},
        {"as strong as the learner's start, weaker",
         [&](ScriptRig& r) {
             r.Own(0, kLearnerSide, 3);
             farTile(2)(r);
         },
         kSearchStrongEnough, kExpandAll, false},
        {"as strong as the learner's start",
         [&](ScriptRig& r) {
             // Three soldiers equal the learner's three on the start tile and are enough; the two
             // in the row above are not.
             r.Own(0, kLearnerSide, 3);
             farTile(3)(r);
         },
         kSearchStrongEnough, kExpandAll, true},
        {"from open land, any soldiers", farTile(1), kSearchStrongEnough, kExpandAll, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRig rig(5, 1);
        c.setUp(rig);
        EXPECT_EQ(SearchFrom(rig.match.GetBoard(), kComputerSide, 0, c.test, c.expand), c.found);
    }
}

TEST(TutorialSearch, EnemyTilesReachable)
{
    ScriptRig rig(5, 1);
    rig.Own(0, kComputerSide, 0);
    rig.Own(4, kLearnerSide, 0);
    rig.match.Sink({2});
    // The learner's tile holds nothing: nothing needs reaching.
    EXPECT_TRUE(AreEnemyTilesReachable(rig.match.GetBoard(), kComputerSide, {{kSearchOwned, kExpandAll}}));
    rig.Own(4, kLearnerSide, 1);
    EXPECT_FALSE(AreEnemyTilesReachable(rig.match.GetBoard(), kComputerSide, {{kSearchOwned, kExpandAll}}));
    // A computer tile beyond the gap restores the reach. It has no soldiers, so the first pair in
    // the list fails and the second finds it: one matching pair is enough.
    rig.Own(3, kComputerSide, 0);
    EXPECT_TRUE(AreEnemyTilesReachable(rig.match.GetBoard(), kComputerSide,
                                       {{kSearchOwnedWithSoldiers, kExpandAll}, {kSearchOwned, kExpandAll}}));
}

TEST(TutorialBoard, IsolatedAndAboutToCollapse)
{
    ScriptRig rig(5, 1);
    EXPECT_FALSE(IsTileIsolated(rig.match.GetBoard(), rig.match.At(2)));
    rig.match.Sink({1, 3});
    EXPECT_TRUE(IsTileIsolated(rig.match.GetBoard(), rig.match.At(2)));

    rig.match.At(4).AddHarvester();
    EXPECT_TRUE(IsTileAboutToCollapse(rig.match.GetBoard(), rig.match.At(4)));
    EXPECT_FALSE(IsTileAboutToCollapse(rig.match.GetBoard(), rig.match.At(0)));
    // A second layer saves the harvested tile: it counts as about to collapse only on its last.
    rig.match.At(4).SetNumLayers(2);
    EXPECT_FALSE(IsTileAboutToCollapse(rig.match.GetBoard(), rig.match.At(4)));
}

// The cannon on tile 0 of a line reaches tiles 2 and 3.
TEST(ShellTarget, Choice)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptRig&)> setUp;
        // A set, because one row leaves the choice open between two tiles; an empty one means that
        // no target may be returned.
        std::set<uint32_t> allowed;
    };
    const Case cases[] = {
        {"the learner's 1-layer tile first",
         [](ScriptRig& r) {
             // Five soldiers on tile 2 do not outweigh the single layer of tile 3, so the layer
             // rule comes first.
             r.Own(2, kLearnerSide, 5, 2);
             r.Own(3, kLearnerSide, 1, 1);
         },
         {3}},
        {"else the learner's tile with most soldiers",
         [](ScriptRig& r) {
             r.Own(2, kLearnerSide, 1, 2);
             r.Own(3, kLearnerSide, 4, 2);
         },
         {3}},
        {"else any tile of the learner's or open land",
         [](ScriptRig& r) { r.Own(3, kLearnerSide, 0, 2); },
         {2, 3}},
        {"nothing of the learner's or open in range",
         [](ScriptRig& r) {
             r.Own(2, kComputerSide, 1);
             r.Own(3, kComputerSide, 1);
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Seeded once per row, outside the loop, so the eight shots move on through the random
        // sequence but each run repeats them.
        Core::srand(1);
        for (int shot = 0; shot < 8; ++shot)
        {
            ScriptRig rig(5, 1);
            Tile& cannon = rig.Own(0, kComputerSide, 0);
            cannon.AddCannon();
            cannon.SetCannonActive(true);
            c.setUp(rig);
            const std::optional<uint32_t> target = ChooseShellTarget(rig.match.Session(), 0, kLearnerSide);
            if (c.allowed.empty())
            {
                EXPECT_FALSE(target.has_value());
            }
            else
            {
                ASSERT_TRUE(target.has_value());
                EXPECT_TRUE(c.allowed.count(*target) == 1) << *target;
            }
        }
    }
}

} // namespace
