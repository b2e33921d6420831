// What the economy actions tell the match's listeners, and the eliminations they cause.

#include "events/ActionCommands.h"
#include "events/BoardEvents.h"
#include "events/BuildCommands.h"
#include "events/EventTypes.h"
#include "events/tests/EconomyTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Turns the callbacks into text lines in one shared vector, so a single comparison covers both
// what was reported and in which order.
class EconomyLog : public GameEventListener
{
public:
    void OnCollapseCaused(int32_t collapsed, int32_t cause, uint32_t causeKind, int32_t player) override
    {
        Add("collapsed " + std::to_string(collapsed) + " by " + std::to_string(cause) + " type " +
            std::to_string(causeKind) + " player " + std::to_string(player));
    }
    void OnShellFired(int32_t source, int32_t target) override { Add("fired", source, target); }
    void OnShellImpact(int32_t source, int32_t target) override { Add("shell over", source, target); }
    void OnHarvesterBuilt(int32_t tile) override { Add("harvester", tile); }
    void OnShellsBuilt(int32_t tile) override { Add("shells", tile); }
    void OnCannonBuilt(int32_t tile) override { Add("cannon", tile); }
    void OnBarrackBuilt(int32_t tile) override { Add("barrack", tile); }
    void OnPowerHarvest(int32_t player) override { Add("power over", player); }
    void OnAutoHarvestStarting(int32_t player) override { Add("harvest", player); }
    void OnAutoHarvestDone(int32_t player) override { Add("harvest over", player); }
    void OnPlayerEliminated(int32_t player, int32_t eliminated) override { Add("eliminated", player, eliminated); }

    std::vector<std::string> log;

private:
    void Add(const std::string& line) { log.push_back(line); }
    void Add(const char* what, int32_t a) { Add(std::string(what) + " " + std::to_string(a)); }
    void Add(const char* what, int32_t a, int32_t b)
    {
        Add(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

class EconomyHookTest : public EconomyTest
{
protected:
    void SetUp() override
    {
        EconomyTest::SetUp();
        // The shared pointer in the listener list owns the log; the raw member is for reading it
        // and is valid while peer keeps that list. The base SetUp has to come first because it
        // creates peer.
        log = new EconomyLog;
        peer->Listeners().Add(SharedPtr<GameEventListener>(log));
    }
    EconomyLog* log = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(EconomyHookTest, PurchasesHarvestsAndShellsReportToTheListeners)
{
    Stand(12, 3, 0);
    P(0).SetCredits(200);
    Play(new BuildBarrackCommand(0, 12));
    Play(new BuildCannonCommand(0, 12));
    Play(new BuildHarvesterCommand(0, 12));
    // Activity is set directly, so no turns have to be played between buying the cannon and buying
    // its shell.
    T(12).SetCannonActive(true);
    Play(new BuildShellsCommand(12, 1));
    Play(new BuildTaxiCommand(0));
    // Five purchases leave four lines, because the taxi reports nothing through these callbacks.
    EXPECT_EQ(log->log, (Lines{"barrack 12", "cannon 12", "harvester 12", "shells 12"}));

    log->log.clear();
    // A harvester on a one-layer tile collapses its own tile: the cause is the harvest of that tile.
    T(12).SetHarvesterActive(true);
    T(12).SetNumLayers(1);
    Play(new AutoHarvestEvent);
    EXPECT_EQ(log->log, (Lines{"harvest 0", "collapsed 12 by 12 type 1 player 0", "harvest over 0"}));
}

TEST_F(EconomyHookTest, AShotThatLeavesAPlayerNothingEliminatesIt)
{
    Tile& cannon = Stand(2, 3, 0);
    cannon.AddCannon();
    cannon.SetCannonActive(true);
    cannon.SetNumTotalShells(1);
    cannon.SetNumActiveShells(1);
    // Player 1's barrack stands on one layer: the shell takes the tile and the barrack with it.
    T(29).SetState(kTileCollapsed);
    T(29).Clear();
    // Tile 29 held the barrack that the base fixture gave player 1. With it gone, tile 17 is that
    // player's last holding and losing it is fatal.
    Tile& last = Stand(17, 1, 1);
    last.AddBarrack();
    Play(new FireShellCommand(0, 2, 17));
    EXPECT_EQ(T(17).GetState(), kTileCollapsed);
    EXPECT_TRUE(P(1).IsKilled());
    EXPECT_TRUE(P(1).IsEliminated());
    // The collapse is reported before the shell is over, and the elimination after both. Type 31
    // is the fire command's event id, and the last line puts the acting player before the
    // eliminated one.
    const Lines expected = {"fired 2 17", "collapsed 17 by 17 type 31 player 0", "shell over 2 17", "eliminated 0 1"};
    EXPECT_EQ(log->log, expected);
}

TEST_F(EconomyHookTest, APowerHarvestReportsItsCollapsesAndItsEnd)
{
    Harvester(12, 1, 0);
    Stand(N(12, 0), 1);
    Play(new ManualHarvestCommand(12));
    // Both tiles stand on one layer, so both fall. The neighbour was given no owner, yet its line
    // still names player 0 and tile 12 as the cause, with the manual harvest's id 37 as type.
    const Lines expected = {"collapsed 12 by 12 type 37 player 0",
                            "collapsed " + std::to_string(N(12, 0)) + " by 12 type 37 player 0", "power over 0"};
    EXPECT_EQ(log->log, expected);
}

TEST_F(EconomyHookTest, ACollapseNoHarvestShellOrPowerHarvestCausedFiresNothing)
{
    Stand(12, 1, 0);
    // Posted on its own, the collapse has no harvest or shot behind it. The tile must still fall,
    // which shows that the empty log is not due to an event that did nothing.
    Play(new TileCollapseEvent(12, 0, false));
    EXPECT_EQ(T(12).GetState(), kTileCollapsed);
    EXPECT_TRUE(log->log.empty());
}
} // namespace
