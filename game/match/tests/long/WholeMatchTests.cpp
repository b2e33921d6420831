// Whole matches played to victory by input scripts with the pointer, the wheel, keys and the HUD's
// buttons, twice each: both runs must give the same board after every turn.

#include "../BoardHashes.h"
#include "../StateTestSupport.h"

#include "events/EventTypes.h"
#include "model/Rules.h"
#include "progress/GameEventListener.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{

// Player 0's turns: soldiers from tile 0 to the free tile 1 by wheel, End, a digit and a HUD
// button (the pointer rests on a button until the game reads input again: a button released while
// it waits is dropped), then the turn ended on the HUD; at its next turn everything left on tile 0 takes
// player 1's tile 4. The second player's turn (when it is a person) is ended by Shift+E.
const char* const kOpening = "frame 1 wait turn\n"
                             "frame 2 pointer tile 0\nframe 3 button down left\nframe 4 button up left\n"
                             "frame 5 wait idle\nframe 6 pointer tile 1\nframe 7 wait idle\n"
                             "frame 8 wheel 120\nframe 9 wait idle\n"
                             "frame 10 key down End\nframe 11 key up End\nframe 12 wait idle\n"
                             "frame 13 key down 4\nframe 14 key up 4\nframe 15 wait idle\n"
                             "frame 16 pointer clip btnMoveAmountDecrease\nframe 17 wait idle\n"
                             "frame 18 button down left\nframe 19 button up left\nframe 20 wait idle\n"
                             "frame 21 pointer tile 1\nframe 22 wait idle\n"
                             "frame 23 button down left\nframe 24 button up left\nframe 25 wait idle\n"
                             "frame 26 pointer clip btnEndTurn\nframe 27 wait idle\n"
                             "frame 28 button down left\nframe 29 button up left\n";
const char* const kSecondSeatEnds = "frame 30 wait turn\nframe 31 key down LeftShift\nframe 31 key down E\n"
                                    "frame 32 key up E\nframe 32 key up LeftShift\n";
const char* const kCapture = "frame 40 wait turn\n"
                             "frame 41 pointer tile 0\nframe 42 button down left\nframe 43 button up left\n"
                             "frame 44 wait idle\nframe 45 pointer tile 4\nframe 46 wait idle\n"
                             "frame 47 button down middle\nframe 48 button up middle\nframe 49 wait idle\n"
                             "frame 50 button down left\nframe 51 button up left\nframe 52 wait idle\n";

struct MatchRun
{
    std::vector<uint64_t> hashes;
    int32_t tile1Soldiers = 0;
    bool over = false;
    bool player1Defeated = false;
    bool tile4Taken = false;
};

MatchRun Play(const std::string& script, const std::vector<int32_t>& seats, uint32_t defenders)
{
    MatchRun run;
    StateRig rig(script, 2, 10);
    rig.rig.game.SetRepeatablePlans(true);
    rig.Start(seats);
    // Player 1 holds one tile, with fewer soldiers than player 0 and no barracks to buy more, on a
    // board sunk but for the two start tiles and tile 1: whatever a computer does there, the script
    // knows the board it comes back to (or the match is over before).
    rig.TileAt(4).SetNumTotalSoldiers(defenders);
    rig.TileAt(4).SetNumActiveSoldiers(0);
    for (uint32_t i = 0; i < 16; ++i)
    {
        if (i != 0 && i != 1 && i != 4)
        {
            rig.TileAt(i).SetState(kTileCollapsed);
        }
    }
    auto hashes = SharedPtr<BoardHashes>(new BoardHashes(rig.Session()));
    rig.rig.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(hashes));
    EXPECT_TRUE(rig.RunUntil([&] { return IsMatchOver(rig.Session()); }, 6000));
    EXPECT_EQ(rig.devices.source.GetMissedTargets(), 0u);
    run.hashes = hashes->hashes;
    run.tile1Soldiers = static_cast<int32_t>(rig.TileAt(1).GetNumTotalSoldiers());
    run.over = IsMatchOver(rig.Session());
    run.player1Defeated = IsPlayerDefeated(rig.Session(), 1);
    run.tile4Taken = rig.TileAt(4).HasOwner() && rig.TileAt(4).GetOwner() == 0;
    return run;
}

} // namespace

TEST(WholeMatch, HotSeatToVictoryTwiceAlike)
{
    const std::string script = std::string(kOpening) + kSecondSeatEnds + kCapture;
    const MatchRun first = Play(script, {kSeatHuman, kSeatHuman}, 3);
    ASSERT_TRUE(first.over);
    EXPECT_TRUE(first.player1Defeated);
    // Wheel to 2, End to 10, "4", the decrease button to 3: three soldiers went to tile 1.
    EXPECT_EQ(first.tile1Soldiers, 3);
    EXPECT_TRUE(first.tile4Taken);
    EXPECT_GE(first.hashes.size(), 3u);
    const MatchRun second = Play(script, {kSeatHuman, kSeatHuman}, 3);
    EXPECT_EQ(second.hashes, first.hashes);
}

TEST(WholeMatch, AgainstAComputerToVictoryTwiceAlike)
{
    const std::string script = std::string(kOpening) + kCapture;
    const MatchRun first = Play(script, {kSeatHuman, kSeatComputer}, 3);
    ASSERT_TRUE(first.over);
    EXPECT_TRUE(first.player1Defeated);
    EXPECT_GE(first.hashes.size(), 3u);
    const MatchRun second = Play(script, {kSeatHuman, kSeatComputer}, 3);
    EXPECT_EQ(second.hashes, first.hashes);
}

namespace
{

// An input script written step by step, one frame after another.
class ScriptWriter
{
public:
    ScriptWriter& Do(const std::string& what)
    {
        m_text += "frame " + std::to_string(++m_frame) + " " + what + "\n";
        return *this;
    }
    ScriptWriter& Idle() { return Do("wait idle"); }
    ScriptWriter& Point(int32_t tile) { return Do("pointer tile " + std::to_string(tile)).Idle(); }
    ScriptWriter& Click() { return Do("button down left").Do("button up left").Idle(); }
    ScriptWriter& ClickTile(int32_t tile) { return Point(tile).Click(); }
    ScriptWriter& Key(const std::string& key) { return Do("key down " + key).Do("key up " + key).Idle(); }
    ScriptWriter& Button(const std::string& clip) { return Do("pointer clip " + clip).Idle().Click(); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    int32_t m_frame = 0;
};

// Three turns of player 0 using every action, the last ending with the capture of player 1's only
// tile. Tile 0 (ten soldiers) gets the cannon and the barracks, tile 1 the soldiers moved there and
// the harvester (power-harvested once it works); tile 2, in the cannon's reach, takes the shell.
// Structures and shells work from the owner's next turn.
std::string EveryActionScript()
{
    ScriptWriter s;
    s.Do("wait turn");
    // Four soldiers to tile 1 (a digit), then the three structures, then a look at tile 2's reach.
    s.ClickTile(0).Point(1).Key("4").Click();
    s.Key("F1").ClickTile(1);
    s.Key("F3").ClickTile(0);
    s.Key("F6").ClickTile(0);
    s.Key("C").Point(2).Point(4).Key("C");
    s.Button("btnEndTurn");

    // A carrier; two soldiers (digit) and two shells (wheel) at tile 0; tile 1's power harvest.
    s.Do("wait turn");
    s.Key("F8");
    s.Key("F7").Point(0).Key("2").Click();
    s.Key("F4").Point(0).Do("wheel 120").Idle().Click();
    s.Key("F2").ClickTile(1);
    s.Do("key down LeftShift").Do("key down E").Do("key up E").Do("key up LeftShift");

    // A shell at tile 2, and everything left on tile 0 takes tile 4.
    s.Do("wait turn");
    s.Key("F5").ClickTile(0).Point(2).Idle().Click();
    s.ClickTile(0).Point(4).Key("End").Click();
    return s.Text();
}

struct EveryActionRun
{
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> actions;
    bool player1Defeated = false;
};

EveryActionRun PlayEveryAction()
{
    EveryActionRun run;
    StateRig rig(EveryActionScript(), 2, 10);
    rig.rig.game.SetRepeatablePlans(true);
    rig.Start({kSeatHuman, kSeatComputer});
    // Deep land where the structures stand, so that harvests and shells sink nothing at once; the
    // rest of the board sunk but for the shell's target. Player 1 has nothing to buy with.
    for (uint32_t i = 0; i < 16; ++i)
    {
        if (i != 0 && i != 1 && i != 2 && i != 4)
        {
            rig.TileAt(i).SetState(kTileCollapsed);
        }
        rig.TileAt(i).SetNumLayers(3);
    }
    rig.TileAt(4).SetNumTotalSoldiers(3);
    rig.TileAt(4).SetNumActiveSoldiers(0);
    rig.Session().GetPlayer(0)->SetCredits(500);
    rig.Session().GetPlayer(1)->SetCredits(0);
    rig.rig.controller->onActionFinished = [&run](const GameEvent& event) {
        run.actions.push_back(event.GetEventType());
    };
    auto hashes = SharedPtr<BoardHashes>(new BoardHashes(rig.Session()));
    rig.rig.controller->GetListenerGroup()->Add(SharedPtr<GameEventListener>(hashes));
    EXPECT_TRUE(rig.RunUntil([&] { return IsMatchOver(rig.Session()); }, 20000));
    EXPECT_EQ(rig.devices.source.GetMissedTargets(), 0u);
    run.hashes = hashes->hashes;
    run.player1Defeated = IsPlayerDefeated(rig.Session(), 1);
    return run;
}

} // namespace

TEST(WholeMatch, EveryActionByMouseAndKeysToVictoryAgainstAComputerTwiceAlike)
{
    const EveryActionRun first = PlayEveryAction();
    EXPECT_TRUE(first.player1Defeated);
    EXPECT_GE(first.hashes.size(), 5u);
    for (uint32_t command : {kMoveUnitsCommand, kBuildHarvesterCommand, kBuildCannonCommand, kBuildBarrackCommand,
                             kShowRangeInfoCommand, kBuildTaxiCommand, kBuildSoldiersCommand, kBuildShellsCommand,
                             kFireShellCommand, kManualHarvestCommand})
    {
        EXPECT_NE(std::find(first.actions.begin(), first.actions.end(), command), first.actions.end()) << command;
    }
    const EveryActionRun second = PlayEveryAction();
    EXPECT_EQ(second.hashes, first.hashes);
}
