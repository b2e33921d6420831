// Automatic harvest, harvest of one tile, power harvest and the collapses and drops below them.

#include "events/ActionCommands.h"
#include "events/BoardEvents.h"
#include "events/HarvestActions.h"
#include "events/tests/EconomyTestSupport.h"

namespace
{
constexpr uint32_t kHarvester = 12; // column 2, row 2: all six neighbours on the board

struct PayoutCase
{
    uint32_t harvesterLayers, firstLayers, secondLayers;
    // Layers after, 0 for a fallen tile.
    uint32_t harvesterAfter, firstAfter, secondAfter;
};

TEST_F(EconomyTest, HarvestTakesALayerFromTheListAndPaysPerTileOnceTheDropsHaveFinished)
{
    const PayoutCase cases[] = {
        {3, 2, 1, 2, 1, 0},
        {2, 2, 2, 1, 1, 1},
        {1, 3, 3, 0, 2, 2},
    };
    for (const PayoutCase& c : cases)
    {
        SetUp();
        const uint32_t first = N(kHarvester, 0), second = N(kHarvester, 3);
        Harvester(kHarvester, c.harvesterLayers, 0);
        Stand(first, c.firstLayers);
        Stand(second, c.secondLayers, 1);
        Play(new AutoHarvestEvent);
        SCOPED_TRACE(c.harvesterLayers);
        const uint32_t tiles[] = {kHarvester, first, second};
        const uint32_t after[] = {c.harvesterAfter, c.firstAfter, c.secondAfter};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(T(tiles[i]).GetState(), after[i] == 0 ? kTileCollapsed : kTileStanding) << i;
            EXPECT_EQ(T(tiles[i]).GetNumLayers(), after[i]) << i;
            EXPECT_FALSE(T(tiles[i]).IsMarkedForDrop()) << i;
        }
        // "credits_per_layer" is 2: three tiles listed.
        EXPECT_EQ(P(0).GetCredits(), 6u);
        EXPECT_EQ(P(1).GetCredits(), 0u);
        EXPECT_EQ(T(kHarvester).HasHarvester(), c.harvesterAfter != 0);
        EXPECT_FALSE(T(second).HasOwner() && c.secondAfter == 0);
    }
}

TEST_F(EconomyTest, ASharedNeighbourIsHarvestedAndPaidOnceByTheEarlierHarvester)
{
    const uint32_t later = N(kHarvester, 3);
    uint32_t shared = 0;
    for (uint32_t d = 0; d < Board::kNumDirections; ++d)
    {
        if (AreNeighbours(later, N(kHarvester, d)) && N(kHarvester, d) != later)
        {
            shared = N(kHarvester, d);
            break;
        }
    }
    ASSERT_NE(shared, 0u);
    Harvester(kHarvester, 3, 0);
    Harvester(later, 3, 0);
    Stand(shared, 3);
    // A neighbour with another player's harvester is harvested; one with an own harvester is not.
    const uint32_t enemy = N(kHarvester, 0);
    Harvester(enemy, 3, 1);
    // An inactive own harvester neither harvests nor pays.
    const uint32_t idle = N(later, 3);
    Harvester(idle, 3, 0, false);

    Play(new AutoHarvestEvent);
    EXPECT_EQ(T(shared).GetNumLayers(), 2u);
    EXPECT_EQ(T(enemy).GetNumLayers(), 2u);
    EXPECT_EQ(T(kHarvester).GetNumLayers(), 2u);
    EXPECT_EQ(T(later).GetNumLayers(), 2u);
    EXPECT_EQ(T(idle).GetNumLayers(), 3u);
    // Earlier harvester: itself, the shared tile and the enemy's (3 x 2); later: only itself (2).
    EXPECT_EQ(P(0).GetCredits(), 8u);
}

TEST_F(EconomyTest, CreditsStopAtTheCapAndAHarvestOfNoHarvesterPaysNothing)
{
    Play(new AutoHarvestEvent);
    EXPECT_EQ(P(0).GetCredits(), 0u);
    Harvester(kHarvester, 3, 0);
    P(0).SetCredits(998);
    Play(new AutoHarvestEvent);
    EXPECT_EQ(P(0).GetCredits(), 999u);
}

TEST_F(EconomyTest, PowerHarvestCollapsesItsTileChainsOneLayerNeighboursAndProtectsTheOthers)
{
    const uint32_t oneLayer = N(kHarvester, 0);
    const uint32_t threeLayers = N(kHarvester, 3);
    const uint32_t twoLayers = N(kHarvester, 1);
    // Beyond the one-layer neighbour: a one-layer tile the chain reaches.
    const uint32_t chained = N(oneLayer, 0);
    // Beyond a protected neighbour only: a one-layer tile no chain reaches.
    const uint32_t shielded = N(threeLayers, 3);
    ASSERT_FALSE(AreNeighbours(kHarvester, chained));
    ASSERT_FALSE(AreNeighbours(kHarvester, shielded));
    Harvester(kHarvester, 3, 0);
    Stand(oneLayer, 1, 1);
    Stand(threeLayers, 3, 1);
    Stand(twoLayers, 2);
    Stand(chained, 1);
    Stand(shielded, 1);
    P(0).SetCredits(40);

    peer->PostLocal(0, SharedPtr<GameEvent>(new ManualHarvestCommand(kHarvester)));
    // Pumped down layer by layer, then collapsed at the impact; the neighbours are protected meanwhile.
    bool sawProtection = false;
    for (int frame = 0; frame < 2000 && !peer->IsIdle(); ++frame)
    {
        peer->Frame();
        if (T(kHarvester).GetState() != kTileStanding && peer->Queue().GetScheduler(0)->GetFirstEntry() != nullptr)
        {
            const ManualHarvestAction* action = FindAction<ManualHarvestAction>();
            if (action != nullptr && action->GetStage() < 3)
            {
                sawProtection = true;
                EXPECT_FALSE(T(threeLayers).IsDestructible());
                EXPECT_FALSE(T(twoLayers).IsDestructible());
            }
        }
    }
    ASSERT_TRUE(peer->IsIdle());
    EXPECT_TRUE(sawProtection);
    EXPECT_EQ(T(kHarvester).GetState(), kTileCollapsed);
    EXPECT_FALSE(T(kHarvester).HasHarvester());
    EXPECT_EQ(T(oneLayer).GetState(), kTileCollapsed);
    EXPECT_EQ(T(chained).GetState(), kTileCollapsed);
    EXPECT_EQ(T(threeLayers).GetNumLayers(), 2u);
    EXPECT_EQ(T(twoLayers).GetNumLayers(), 1u);
    EXPECT_EQ(T(twoLayers).GetState(), kTileStanding);
    EXPECT_TRUE(T(threeLayers).IsDestructible());
    EXPECT_TRUE(T(twoLayers).IsDestructible());
    EXPECT_EQ(T(shielded).GetState(), kTileStanding);
    EXPECT_EQ(P(0).GetCredits(), 40u);
}

TEST_F(EconomyTest, PowerHarvestIsRefusedWhereTheRulesForbidIt)
{
    struct Case
    {
        const char* what;
        int32_t owner;
        bool active;
    };
    const Case cases[] = {{"enemy harvester", 1, true}, {"inactive harvester", 0, false}};
    for (const Case& c : cases)
    {
        SetUp();
        Harvester(kHarvester, 1, c.owner, c.active);
        Play(new ManualHarvestCommand(kHarvester));
        EXPECT_EQ(T(kHarvester).GetState(), kTileStanding) << c.what;
        EXPECT_FALSE(T(kHarvester).IsPowerHarvesting()) << c.what;
    }
    SetUp();
    Stand(kHarvester, 1, 0);
    Play(new ManualHarvestCommand(kHarvester));
    EXPECT_EQ(T(kHarvester).GetState(), kTileStanding);
}

TEST_F(EconomyTest, APowerHarvestOnAnIndestructibleTileComesToRest)
{
    // Pumped down to its last layer, the tile cannot fall: its node stays, and the action must not
    // wait for the node to go.
    Harvester(kHarvester, 2, 0).SetDestructible(false);
    ASSERT_TRUE(peer->Scene().HasTileNode(kHarvester));
    peer->PostLocal(0, SharedPtr<GameEvent>(new ManualHarvestCommand(kHarvester)));
    ASSERT_TRUE(peer->RunUntilIdle(5000));
    EXPECT_EQ(T(kHarvester).GetState(), kTileStanding);
    EXPECT_EQ(T(kHarvester).GetNumLayers(), 1u);
}

TEST_F(EconomyTest, ADropNeverTakesALayerAStandingTileCannotSpare)
{
    // The scheduler chose a drop when the tile had 2 layers; by the time it starts it has 1.
    Stand(kHarvester, 2);
    peer->PostLocal(0, SharedPtr<GameEvent>(new TileDamageEvent(kHarvester, false, 0.0f, 22)));
    T(kHarvester).SetNumLayers(1);
    ASSERT_TRUE(peer->RunUntilIdle());
    EXPECT_EQ(T(kHarvester).GetNumLayers(), 1u);
    EXPECT_EQ(T(kHarvester).GetState(), kTileStanding);
}

TEST_F(EconomyTest, CollapsesLeaveIndestructibleAndFallingTilesAlone)
{
    Stand(kHarvester, 1).SetDestructible(false);
    Play(new TileDamageEvent(kHarvester, true, 0.0f, 22));
    EXPECT_EQ(T(kHarvester).GetState(), kTileStanding);
    T(kHarvester).SetDestructible(true);
    // Two chains reaching one tile: the second finds it falling and ends.
    peer->PostLocal(0, SharedPtr<GameEvent>(new SequencedCollapseEvent(kHarvester, true, 0.5f)));
    peer->PostLocal(0, SharedPtr<GameEvent>(new SequencedCollapseEvent(kHarvester, true, 0.0f)));
    ASSERT_TRUE(peer->RunUntilIdle());
    EXPECT_EQ(T(kHarvester).GetState(), kTileCollapsed);
}
} // namespace
