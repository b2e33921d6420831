// Purchases: prices, limits, the wait for the build time and the refusals of the rules.

#include "events/BuildActions.h"
#include "events/BuildCommands.h"
#include "events/tests/EconomyTestSupport.h"

#include <functional>

namespace
{
// Plays purchase commands into a match and checks the credits, the tile and the player afterwards.
// The first test is a table: a row arranges tile 12 and player 0, builds its command, and names
// the credits left from the usual 100 plus further checks. A refused command leaves the credits as
// they were, even when part of the amount would have fitted. The other two tests follow purchases
// through time, first until the goods become active, then through the frames before a purchase
// applies.
constexpr uint32_t kTile = 12;

struct PurchaseCase
{
    const char* what;
    // Runs after the credits are set to 100, so a row may lower them.
    std::function<void(Tile&, Player&)> setUp;
    std::function<GameEvent*()> command;
    uint32_t creditsAfter;
    std::function<void(const Tile&, const Player&)> check;
};

// For rows where the credits say enough. It fills the check slot because calling an empty
// std::function would throw.
void NoChange(const Tile&, const Player&) {}

TEST_F(EconomyTest, EveryPurchaseSpendsItsPriceWithinItsLimitsOrIsRefused)
{
    // Shipped prices: barrack 10, cannon 25, harvester 5, shell 20, soldier 2, carrier 50.
    auto none = [](Tile&, Player&) {};
    // Both steps are needed: the row that only adds the cannon shows that shells for an inactive
    // one are refused.
    auto activeCannon = [](Tile& tile, Player&) {
        tile.AddCannon();
        tile.SetCannonActive(true);
    };
    auto activeBarrack = [](Tile& tile, Player&) {
        tile.AddBarrack();
        tile.SetBarrackActive(true);
    };
    const PurchaseCase cases[] = {
        {"barrack", none, [] { return new BuildBarrackCommand(0, kTile); }, 90,
         [](const Tile& t, const Player&) {
             EXPECT_TRUE(t.HasBarrack());
             EXPECT_FALSE(t.IsBarrackActive());
         }},
        {"second barrack", activeBarrack, [] { return new BuildBarrackCommand(0, kTile); }, 100,
         [](const Tile& t, const Player&) { EXPECT_TRUE(t.IsBarrackActive()); }},
        {"barrack too dear", [](Tile&, Player& p) { p.SetCredits(9); },
         [] { return new BuildBarrackCommand(0, kTile); }, 9,
         [](const Tile& t, const Player&) { EXPECT_FALSE(t.HasBarrack()); }},
        {"barrack on an enemy tile", [](Tile& t, Player&) { t.SetOwner(1); },
         [] { return new BuildBarrackCommand(0, kTile); }, 100, NoChange},
        {"barrack for a player out of turn", none, [] { return new BuildBarrackCommand(1, kTile); }, 100,
         [](const Tile& t, const Player&) { EXPECT_FALSE(t.HasBarrack()); }},
        {"barrack off the board", none, [] { return new BuildBarrackCommand(0, 999); }, 100, NoChange},
        {"cannon", none, [] { return new BuildCannonCommand(0, kTile); }, 75,
         [](const Tile& t, const Player&) {
             EXPECT_TRUE(t.HasCannon());
             EXPECT_FALSE(t.IsCannonActive());
             EXPECT_EQ(t.GetNumTotalShells(), 0u);
         }},
        {"cannon too dear", [](Tile&, Player& p) { p.SetCredits(24); },
         [] { return new BuildCannonCommand(0, kTile); }, 24,
         [](const Tile& t, const Player&) { EXPECT_FALSE(t.HasCannon()); }},
        {"harvester", none, [] { return new BuildHarvesterCommand(0, kTile); }, 95,
         [](const Tile& t, const Player&) { EXPECT_TRUE(t.HasHarvester()); }},
        {"second harvester", [](Tile& t, Player&) { t.AddHarvester(); },
         [] { return new BuildHarvesterCommand(0, kTile); }, 100, NoChange},
        {"two shells", activeCannon, [] { return new BuildShellsCommand(kTile, 2); }, 60,
         [](const Tile& t, const Player& p) {
             // 2 x 20 = 40 leaves 60 credits. The shells count toward the total at once but are
             // not active yet, and the player's counters end at 0 to build and 1 chosen.
             EXPECT_EQ(t.GetNumTotalShells(), 2u);
             EXPECT_EQ(t.GetNumActiveShells(), 0u);
             EXPECT_EQ(t.GetShellsBuiltThisTurn(), 2u);
             EXPECT_EQ(p.GetNumShellsToBuild(), 0u);
             EXPECT_EQ(p.GetChosenShellsToBuild(), 1u);
         }},
        {"shells for an inactive cannon", [](Tile& t, Player&) { t.AddCannon(); },
         [] { return new BuildShellsCommand(kTile, 1); }, 100, NoChange},
        {"shells past the cannon's 9",
         [](Tile& t, Player&) {
             t.AddCannon();
             t.SetCannonActive(true);
             // 8 + 2 = 10 exceeds 9, and the whole order is refused rather than cut down to the
             // one shell that would fit.
             t.SetNumTotalShells(8);
         },
         [] { return new BuildShellsCommand(kTile, 2); }, 100,
         [](const Tile& t, const Player&) { EXPECT_EQ(t.GetNumTotalShells(), 8u); }},
        {"shells beyond the purse",
         [](Tile& t, Player& p) {
             t.AddCannon();
             t.SetCannonActive(true);
             // Three shells cost 60. Two would be affordable with 50, yet none is bought.
             p.SetCredits(50);
         },
         [] { return new BuildShellsCommand(kTile, 3); }, 50, NoChange},
        {"no shells", activeCannon, [] { return new BuildShellsCommand(kTile, 0); }, 100, NoChange},
        {"three soldiers", activeBarrack, [] { return new BuildSoldiersCommand(0, kTile, 3); }, 94,
         [](const Tile& t, const Player& p) {
             EXPECT_EQ(t.GetNumTotalSoldiers(), 3u);
             EXPECT_EQ(t.GetNumActiveSoldiers(), 0u);
             EXPECT_EQ(t.GetSoldiersBuiltThisTurn(), 3u);
             EXPECT_EQ(p.GetChosenSoldiersToBuild(), 1u);
         }},
        {"soldiers past the barrack's 8 a turn", activeBarrack,
         [] { return new BuildSoldiersCommand(0, kTile, 9); }, 100,
         [](const Tile& t, const Player&) { EXPECT_EQ(t.GetNumTotalSoldiers(), 0u); }},
        {"soldiers past the tile's 16",
         [](Tile& t, Player&) {
             t.AddBarrack();
             t.SetBarrackActive(true);
             // 15 + 2 = 17 is one over the tile's limit, so neither soldier is added.
             t.SetNumTotalSoldiers(15);
         },
         [] { return new BuildSoldiersCommand(0, kTile, 2); }, 100,
         [](const Tile& t, const Player&) { EXPECT_EQ(t.GetNumTotalSoldiers(), 15u); }},
        {"soldiers without a barrack", none, [] { return new BuildSoldiersCommand(0, kTile, 1); }, 100, NoChange},
        {"negative soldiers", activeBarrack, [] { return new BuildSoldiersCommand(0, kTile, -3); }, 100,
         [](const Tile& t, const Player&) { EXPECT_EQ(t.GetNumTotalSoldiers(), 0u); }},
        {"carrier", none, [] { return new BuildTaxiCommand(0); }, 50,
         [](const Tile&, const Player& p) {
             EXPECT_EQ(p.GetNumTaxis(), 1u);
             EXPECT_EQ(p.GetNumActiveTaxis(), 0u);
             EXPECT_EQ(p.GetTaxisBuiltThisTurn(), 1u);
         }},
        {"fourth carrier", [](Tile&, Player& p) { p.SetNumTaxis(3); }, [] { return new BuildTaxiCommand(0); }, 100,
         [](const Tile&, const Player& p) { EXPECT_EQ(p.GetNumTaxis(), 3u); }},
        {"carrier too dear", [](Tile&, Player& p) { p.SetCredits(49); }, [] { return new BuildTaxiCommand(0); }, 49,
         [](const Tile&, const Player& p) { EXPECT_EQ(p.GetNumTaxis(), 0u); }},
    };
    for (const PurchaseCase& c : cases)
    {
        // The test framework has already run SetUp once; running it again for each row keeps the
        // goods and counters of the row before from carrying over.
        SetUp();
        Stand(kTile, 3, 0);
        P(0).SetCredits(100);
        c.setUp(T(kTile), P(0));
        Play(c.command());
        EXPECT_EQ(P(0).GetCredits(), c.creditsAfter) << c.what;
        // The row's checks do not name their row, so the trace adds it to their failure messages.
        SCOPED_TRACE(c.what);
        c.check(T(kTile), P(0));
    }
}

// 4 x 2 + 50 = 58 fits in the 100 credits, so both purchases go through. The goods are owned but
// inactive until RefreshTilesForTurn(0), called here directly instead of playing a change of turn,
// activates them.
TEST_F(EconomyTest, BoughtSoldiersAndCarriersServeFromTheBuyersNextTurn)
{
    Tile& tile = Stand(kTile, 3, 0);
    tile.AddBarrack();
    tile.SetBarrackActive(true);
    P(0).SetCredits(100);
    Play(new BuildSoldiersCommand(0, kTile, 4));
    Play(new BuildTaxiCommand(0));
    EXPECT_EQ(tile.GetNumActiveSoldiers(), 0u);
    EXPECT_EQ(P(0).GetNumActiveTaxis(), 0u);
    peer->Session().RefreshTilesForTurn(0);
    EXPECT_EQ(tile.GetNumActiveSoldiers(), 4u);
    EXPECT_EQ(P(0).GetNumActiveTaxis(), 1u);
}

TEST_F(EconomyTest, APurchaseWaitsItsBuildTimeAndAZeroTimeAppliesInTheFirstUpdate)
{
    Stand(kTile, 3, 0);
    P(0).SetCredits(100);
    // 1.5 s at 60 frames a second.
    peer->PostLocal(0, SharedPtr<GameEvent>(new BuildBarrackCommand(0, kTile)));
    // 1.5 x 60 = 90 frames. Looking after 88 and again after 92 leaves two frames of slack on
    // either side, so small rounding in the summed frame times does not decide the outcome.
    for (int frame = 0; frame < 88; ++frame)
    {
        peer->Frame();
    }
    EXPECT_FALSE(T(kTile).HasBarrack());
    for (int frame = 0; frame < 4; ++frame)
    {
        peer->Frame();
    }
    EXPECT_TRUE(T(kTile).HasBarrack());
    EXPECT_TRUE(peer->IsIdle());

    properties.harvester.m_timeForBuild = 0.0f;
    peer->PostLocal(0, SharedPtr<GameEvent>(new BuildHarvesterCommand(0, kTile)));
    // With a frame of 0 seconds no time can build up, so the harvester appears only if an elapsed
    // time of 0 already satisfies a build time of 0.
    peer->Controller().SetFrameSeconds(0.0f);
    peer->Queue().Update();
    EXPECT_TRUE(T(kTile).HasHarvester());
}
} // namespace
