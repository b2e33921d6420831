#include "ModelTestSupport.h"
#include "model/ActionTargets.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
using TargetMap = std::map<uint32_t, uint32_t>;

TargetMap ToMap(const ActionTargetSet* set)
{
    TargetMap map;
    ActionTargetSet& targets = const_cast<ActionTargetSet&>(*set);
    for (ActionTargetSet::Iterator it = targets.begin(); it != targets.end(); ++it)
    {
        map[it.Key()] = it.Value();
    }
    return map;
}

TargetMap Targets(TestMatch& match, uint32_t source, uint32_t type)
{
    std::unique_ptr<ActionTargetSet> set(GetActionTargets(match.Session(), match.At(source), type));
    EXPECT_NE(set, nullptr);
    return set ? ToMap(set.get()) : TargetMap();
}

// A line of seven tiles (one column): 'o' own, 'e' enemy, 'u' unowned, 'x' sunk, 'c' collapsing;
// the source is always tile 3, owned by player 0.
void BuildLine(TestMatch& match, const char* line)
{
    for (uint32_t i = 0; i < 7; ++i)
    {
        switch (line[i])
        {
        case 'o':
            match.Land(i, 0);
            break;
        case 'e':
            match.Land(i, 1);
            break;
        case 'u':
            match.Land(i);
            break;
        case 'c':
            match.Land(i, 0).SetCollapsing();
            break;
        default:
            break;
        }
    }
}

TEST(ActionTargets, SoldierMovementOnALine)
{
    struct Case
    {
        int32_t range;
        const char* line;
        TargetMap expected;
    };
    const Case cases[] = {
        // Range 1: only the source's neighbours, own and enemy alike; the rest by taxi.
        {1, "ooooeou", {{0, 1}, {1, 1}, {2, 0}, {4, 0}, {5, 1}, {6, 1}}},
        // Range 2: own tiles two steps along own land; never an enemy beyond the first ring.
        {2, "ooooeou", {{0, 1}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {6, 1}}},
        {2, "eooooeo", {{0, 1}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {6, 1}}},
        // A sunk or collapsing tile is no target and breaks the walk.
        {3, "uoxooou", {{0, 1}, {1, 1}, {4, 0}, {5, 0}, {6, 1}}},
        {3, "uocooou", {{0, 1}, {1, 1}, {4, 0}, {5, 0}, {6, 1}}},
        // Range 0 makes range - 1 wrap: the walk along own land is unbounded.
        {0, "ooooooo", {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}}},
        // Alone on the sea: nothing.
        {2, "xxxoxxx", {}},
    };
    for (const Case& c : cases)
    {
        RulesConfig config;
        config.soldier.m_freeRoamingRange = c.range;
        TestMatch match(1, 7);
        BuildLine(match, c.line);
        match.Land(3, 0);
        EXPECT_EQ(Targets(match, 3, kRangeSoldierMovement), c.expected) << c.line << " range " << c.range;
    }
}

TEST(ActionTargets, SoldierMovementOnHexes)
{
    for (int32_t range : {1, 2})
    {
        RulesConfig config;
        config.soldier.m_freeRoamingRange = range;
        TestMatch match(5, 5);
        match.LandAll(0);
        const TargetMap targets = Targets(match, 12, kRangeSoldierMovement);
        EXPECT_EQ(targets.size(), 24u);
        for (const auto& [index, value] : targets)
        {
            const int distance = HexDistance(match.GetBoard(), 12, index);
            EXPECT_EQ(value, distance <= range ? 0u : 1u) << "tile " << index << " range " << range;
        }
    }
}

// A 5 x 5 board around source 12 with sunk, collapsing and never-raised cells.
void BuildHoledBoard(TestMatch& match)
{
    match.LandAll(1);
    match.Sink({7, 13, 0, 24});
    match.At(17).SetCollapsing();
    match.Land(12, 0);
}

// Movement on the holed board with a few own tiles among the enemy's, against a reference walk
// that finds neighbours by hex distance: own standing tiles within the range along own standing
// land and the source's standing neighbours on foot, every other standing tile by carrier.
TEST(ActionTargets, SoldierMovementOnAHoledHexBoard)
{
    for (int32_t range : {1, 2, 3, 0})
    {
        RulesConfig config;
        config.soldier.m_freeRoamingRange = range;
        TestMatch match(5, 5);
        BuildHoledBoard(match);
        for (uint32_t own : {6u, 11u, 16u, 18u, 23u, 2u})
        {
            match.At(own).SetOwner(0);
        }
        const Board& board = match.GetBoard();
        const auto standing = [&](uint32_t i) { return match.At(i).GetState() == kTileStanding; };
        const auto own = [&](uint32_t i) { return standing(i) && match.At(i).GetOwner() == 0; };

        std::vector<int> steps(25, -1);
        steps[12] = 0;
        std::vector<uint32_t> frontier = {12};
        for (int depth = 1; !frontier.empty(); ++depth)
        {
            std::vector<uint32_t> next;
            for (uint32_t from : frontier)
            {
                for (uint32_t to = 0; to < 25; ++to)
                {
                    if (steps[to] < 0 && own(to) && HexDistance(board, from, to) == 1)
                    {
                        steps[to] = depth;
                        next.push_back(to);
                    }
                }
            }
            frontier = next;
        }
        TargetMap expected;
        for (uint32_t i = 0; i < 25; ++i)
        {
            if (i == 12 || !standing(i))
            {
                continue;
            }
            const bool walk = steps[i] > 0 && (range == 0 || steps[i] <= range);
            expected[i] = walk || HexDistance(board, 12, i) == 1 ? kTargetOnFoot : kTargetByTaxi;
        }
        EXPECT_EQ(Targets(match, 12, kRangeSoldierMovement), expected) << "range " << range;
    }
}

TEST(ActionTargets, CannonRangeCountsStepsThroughAnyTile)
{
    struct Case
    {
        int32_t minimum;
        int32_t maximum;
        int lowest;
        int highest;
    };
    const Case cases[] = {{2, 3, 2, 3}, {0, 1, 0, 1}, {1, 1, 1, 1}, {3, 0, 3, 100}, {2, 2, 2, 2}};
    for (const Case& c : cases)
    {
        RulesConfig config;
        config.cannon.m_minimumRange = c.minimum;
        config.cannon.m_maximumRange = c.maximum;
        TestMatch match(5, 5);
        BuildHoledBoard(match);
        TargetMap expected;
        for (uint32_t i = 0; i < 25; ++i)
        {
            const int distance = HexDistance(match.GetBoard(), 12, i);
            if (match.At(i).GetState() == kTileStanding && distance >= c.lowest && distance <= c.highest)
            {
                expected[i] = kTargetInCannonRange;
            }
        }
        for (uint32_t type : {kRangeCannon, kRangeCannonAlias3, kRangeCannonAlias6})
        {
            EXPECT_EQ(Targets(match, 12, type), expected) << c.minimum << ".." << c.maximum << " type " << type;
        }
    }

    // Across a gap: on a line, tile 3 is three steps from tile 0 over two sunk tiles.
    RulesConfig config;
    TestMatch line(1, 5);
    line.Land(0, 0);
    line.Land(3, 1);
    line.Land(4, 1);
    EXPECT_EQ(Targets(line, 0, kRangeCannon), (TargetMap{{3, 2}}));
}

TEST(ActionTargets, AdjacentTiles)
{
    RulesConfig config;
    TestMatch match(3, 3);
    match.LandAll(1);
    match.Sink({3});
    match.At(7).SetCollapsing();
    EXPECT_EQ(Targets(match, 4, kRangeAdjacent), (TargetMap{{1, 3}, {2, 3}, {5, 3}, {8, 3}}));
    EXPECT_EQ(Targets(match, 0, kRangeAdjacent), (TargetMap{{1, 3}}));
}

TEST(ActionTargets, HarvestChains)
{
    struct Case
    {
        uint32_t type;
        uint32_t layers[7]; // 0 leaves the cell sunk
        TargetMap expected;
    };
    const Case cases[] = {
        // Power harvest: every standing neighbour, then one-layer land joined to them.
        {kRangePowerHarvestChain, {1, 1, 2, 3, 1, 1, 2}, {{2, 3}, {4, 3}, {5, 3}}},
        {kRangePowerHarvestChain, {1, 1, 1, 3, 0, 1, 1}, {{0, 3}, {1, 3}, {2, 3}}},
        {kRangePowerHarvestChain, {2, 2, 0, 2, 0, 2, 2}, {}},
        // Harvest: one-layer land joined to a one-layer source.
        {kRangeHarvestChain, {1, 1, 2, 1, 1, 1, 1}, {{4, 3}, {5, 3}, {6, 3}}},
        {kRangeHarvestChain, {1, 1, 1, 1, 1, 0, 1}, {{0, 3}, {1, 3}, {2, 3}, {4, 3}}},
        {kRangeHarvestChain, {1, 1, 1, 2, 1, 1, 1}, {}},
    };
    for (const Case& c : cases)
    {
        RulesConfig config;
        TestMatch match(1, 7);
        for (uint32_t i = 0; i < 7; ++i)
        {
            if (c.layers[i] != 0)
            {
                match.Land(i, 0, c.layers[i]);
            }
        }
        EXPECT_EQ(Targets(match, 3, c.type), c.expected) << "type " << c.type << " case " << (&c - cases);
    }

    // On hexes the power harvest takes the whole first ring whatever its layers.
    RulesConfig config;
    TestMatch match(3, 3);
    match.LandAll(0, 2);
    EXPECT_EQ(Targets(match, 4, kRangePowerHarvestChain).size(), 6u);
    EXPECT_TRUE(Targets(match, 4, kRangeHarvestChain).empty());
}

TEST(ActionTargets, OtherRangeTypesGiveNoSet)
{
    RulesConfig config;
    TestMatch match(1, 3);
    match.LandAll(0);
    for (uint32_t type : {0u, 8u, 100u})
    {
        EXPECT_EQ(GetActionTargets(match.Session(), match.At(1), type), nullptr) << type;
    }
}

TEST(ActionTargets, SessionDropsTaxiTargetsWithoutUsableTaxis)
{
    RulesConfig config;
    config.soldier.m_freeRoamingRange = 1;
    TestMatch match(1, 7);
    BuildLine(match, "ooooeou");
    EXPECT_FALSE(match.Session().HasActionTargets());
    EXPECT_FALSE(match.Session().IsActionTarget(2));

    match.Session().ShowRangeInfo(3, kRangeSoldierMovement);
    ASSERT_TRUE(match.Session().HasActionTargets());
    EXPECT_EQ(ToMap(match.Session().GetActionTargets()), (TargetMap{{2, 0}, {4, 0}}));
    EXPECT_TRUE(match.Session().IsActionTarget(4));
    EXPECT_FALSE(match.Session().IsActionTarget(5));

    match.GetPlayer(0).SetNumActiveTaxis(1);
    match.Session().ShowRangeInfo(3, kRangeSoldierMovement);
    EXPECT_EQ(ToMap(match.Session().GetActionTargets()).size(), 6u);
    EXPECT_TRUE(match.Session().IsActionTarget(5));

    // An unknown type leaves the session without targets.
    match.Session().ShowRangeInfo(3, 0);
    EXPECT_FALSE(match.Session().HasActionTargets());
    match.Session().ShowRangeInfo(3, kRangeAdjacent);
    EXPECT_TRUE(match.Session().HasActionTargets());
    match.Session().ClearActionTargets();
    EXPECT_FALSE(match.Session().HasActionTargets());
}

TEST(ActionTargets, OutOfRangeList)
{
    RulesConfig config;
    config.soldier.m_freeRoamingRange = 1;
    TestMatch match(1, 7);
    BuildLine(match, "oxooeou");
    Player& player = match.GetPlayer(0);
    player.SetSourceTile(&match.At(3));
    match.Session().ShowRangeInfo(3, kRangeSoldierMovement);
    match.Session().ComputeOutOfRangeTilesForTargets(player);
    ASSERT_TRUE(match.Session().HasOutOfRangeTiles());
    const Vector<uint32_t>& list = *match.Session().GetOutOfRangeTiles();
    // Standing tiles in board order, without the source and the targets 2 and 4; 1 is sunk.
    const std::vector<uint32_t> expected = {0, 5, 6};
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), expected);

    std::unique_ptr<ActionTargetSet> cannon(GetActionTargets(match.Session(), match.At(3), kRangeCannon));
    match.Session().ComputeOutOfRangeTiles(player, cannon.get());
    const Vector<uint32_t>& outside = *match.Session().GetOutOfRangeTiles();
    EXPECT_EQ(std::vector<uint32_t>(outside.begin(), outside.end()), (std::vector<uint32_t>{2, 4}));
    match.Session().ClearOutOfRangeTiles();
    EXPECT_FALSE(match.Session().HasOutOfRangeTiles());
}
} // namespace
