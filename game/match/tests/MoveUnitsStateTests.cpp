// Moving soldiers by pointer, wheel, keys and HUD buttons, over a started two-player match: the
// local player 0 starts on tile 0 with its soldiers; tile 1 beside it is free land (player 1 starts on tile 4).

#include "StateTestSupport.h"

#include "match/MoveUnitsState.h"
#include "model/ActionTargetSet.h"
#include "model/Rules.h"

namespace
{

// Select tile 0, then hover tile 1, each once the game reads input again.
const char* const kChooseZeroThenOne = "frame 1 wait turn\nframe 2 pointer tile 0\nframe 3 button down left\n"
                                        "frame 4 button up left\nframe 5 wait idle\nframe 6 pointer tile 1\n"
                                        "frame 7 wait idle\n";

// The appended lines must number their frames from 8 on, since the shared opening already uses 1
// to 7 and ends with tile 0 selected, tile 1 hovered and the game idle.
std::string Then(const std::string& more)
{
    return std::string(kChooseZeroThenOne) + more;
}

// Looks the state up by its index, not as the current one, so a phase read here does not show that
// the machine is in this state. The cast holds only while a MoveUnitsState is registered under
// kInteractionMoveUnits.
MoveUnitsPhase PhaseOf(StateRig& rig)
{
    return static_cast<MoveUnitsState*>(rig.Machine().GetState(kInteractionMoveUnits))->GetPhase();
}

} // namespace

TEST(MoveUnits, AClickOverNothingSelectsNothing)
{
    // The pointer goes to a raw position instead of a named tile. The test relies on no tile lying
    // there, which the empty command list bears out: not even a focus is posted.
    StateRig rig("frame 1 wait turn\nframe 2 pointer 600 500\nframe 3 button down left\nframe 4 button up left\n"
                 "frame 5 wait idle\n",
                 2, 5);
    rig.Start({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.Play());
    EXPECT_EQ(rig.Commands(), Texts{});
    EXPECT_EQ(PhaseOf(rig), kMoveChooseSource);
}

TEST(MoveUnits, SelectHoverAndClickMovesAndStaysReadyForTheNext)
{
    StateRig rig(Then("frame 8 button down left\nframe 9 button up left\nframe 10 wait idle\nframe 11 wait idle\n"), 2, 5);
    rig.Start({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.Play());
    const Texts commands = rig.Commands();
    // Guards the fixed positions read below; the exact count is left open.
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(Texts(commands.begin(), commands.begin() + 3), (Texts{"focus 0 0", "select 0", "focus 1 0"}));
    EXPECT_EQ(commands[3], "target 1");
    // The move is searched for, not indexed, so commands posted between the target and the move
    // may change without breaking the test.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "move"), commands.end());
    EXPECT_EQ(rig.TileAt(1).GetOwner(), 0);
    EXPECT_EQ(PhaseOf(rig), kMoveChooseSource);
    // The phase alone would not show this: after the move the machine must still be in the move
    // state, ready for the next source tile.
    EXPECT_EQ(rig.Machine().GetCurrentIndex(), kInteractionMoveUnits);
    EXPECT_EQ(rig.cues.back(), "interface_cannonmode_deselect");
}

// A second digit is joined to the first only if the result can still move. After "1", the "3"
// gives 13, which fits 14 soldiers but not 9, so with 9 it is read as a plain 3.
TEST(MoveUnits, DigitKeysMakeOneOrTwoDigitAmounts)
{
    struct Case
    {
        uint32_t soldiers;
        Texts amounts;
    };
    // All that may move first (End); then with 14 on the tile "1" waits for a second digit, with
    // 9 the "3" starts a new amount.
    const Case cases[] = {
        {14, {"amount 14 sound", "amount 1 sound", "amount 13 single sound"}},
        {9, {"amount 9 sound", "amount 1 sound", "amount 3 single sound"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.soldiers);
        StateRig rig(Then("frame 8 key down End\nframe 9 key up End\nframe 10 wait idle\nframe 11 key down 1\n"
                          "frame 12 key up 1\nframe 13 wait idle\nframe 14 key down 3\nframe 15 key up 3\n"
                          "frame 16 wait idle\n"),
                     2, c.soldiers);
        rig.Start({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.Play());
        // Setting amounts must not move anyone, so the hovered tile is still free.
        EXPECT_FALSE(rig.TileAt(1).HasOwner());
        Texts amounts;
        for (const std::string& command : rig.Commands())
        {
            // Searching from position 0 only makes this a prefix test; it drops the focus, select
            // and target commands posted by the opening.
            if (command.rfind("amount", 0) == 0)
            {
                amounts.push_back(command);
            }
        }
        EXPECT_EQ(amounts, c.amounts);
    }
}

// Each case lists every amount command its input may post, so a step past either end shows up as
// an extra entry. Among these cases "single" appears only for an amount strictly between 1 and the
// maximum: 2 of 3 carries it, while 1, 3 and 5 do not.
TEST(MoveUnits, WheelAndStepKeysWithinTheMovableAmount)
{
    struct Case
    {
        const char* what;
        uint32_t soldiers;
        // Played after the shared opening, so the frames start at 8, and they must stay below the
        // closing frame 20 added to every case.
        std::string lines;
        Texts amounts;
    };
    const Case cases[] = {
        // One movable soldier: the wheel and the step keys do nothing.
        {"one", 1, "frame 8 wheel -120\nframe 9 key down Minus\nframe 10 key up Minus\nframe 11 wheel 120\n", {}},
        // At the maximum already: scrolling up posts nothing.
        {"past the top", 3, "frame 8 key down End\nframe 9 key up End\nframe 10 wait idle\nframe 11 wheel 120\n"
                            "frame 12 wait idle\nframe 13 key down Plus\n",
         {"amount 3 sound"}},
        {"down", 3, "frame 8 key down End\nframe 9 key up End\nframe 10 wait idle\nframe 11 wheel -120\n"
                    "frame 12 wait idle\nframe 13 key down Minus\n",
         {"amount 3 sound", "amount 2 single sound", "amount 1 sound"}},
        {"end and home", 5, "frame 8 key down End\nframe 9 key up End\nframe 10 wait idle\nframe 11 key down Home\n",
         {"amount 5 sound", "amount 1 sound"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The closing wait lets the last key or wheel step be handled before the commands are
        // read.
        StateRig rig(Then(c.lines + "frame 20 wait idle\n"), 2, c.soldiers);
        rig.Start({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.Play());
        Texts amounts;
        for (const std::string& command : rig.Commands())
        {
            if (command.rfind("amount", 0) == 0)
            {
                amounts.push_back(command);
            }
        }
        EXPECT_EQ(amounts, c.amounts);
    }
}

// The amount is valid when it is chosen and too large when the click comes. The click must then
// post no move, and must still clear the selection instead of leaving the player stuck on the
// target.
TEST(MoveUnits, AClickOnATargetThatCannotTakeTheAmountGoesBackWithoutAMove)
{
    StateRig rig(Then("frame 8 key down End\nframe 9 key up End\nframe 10 wait idle\nframe 11 button down left\n"
                      "frame 12 button up left\nframe 13 wait idle\nframe 14 wait idle\n"),
                 2, 5);
    rig.Start({kSeatHuman, kSeatComputer});
    // Stops between the End key and the click of frame 11, once the amount has been applied, so
    // that the tile can be changed in between.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.GetFrame() >= 10 && rig.Machine().WouldUpdateState(); }));
    // Without the full 5 chosen here, the cut to one soldier below would not make the amount too
    // large.
    ASSERT_EQ(rig.Current().GetNumSoldiersToMove(), 5u);
    // The soldiers were taken away after the amount was set.
    rig.TileAt(0).SetNumActiveSoldiers(1);
    // Plays the rest of the script: the click now asks for 5 soldiers from a tile that has 1
    // active.
    ASSERT_TRUE(rig.Play());
    const Texts commands = rig.Commands();
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "move"), commands.end());
    EXPECT_FALSE(rig.TileAt(1).HasOwner());
    EXPECT_EQ(rig.cues.back(), "interface_cannonmode_deselect");
    EXPECT_EQ(PhaseOf(rig), kMoveChooseSource);
    // Leaving the target choice clears the selection.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "deselect"), commands.end());
    EXPECT_FALSE(rig.Current().HasSourceTile());
}

TEST(MoveUnits, RightClickOrEscapeUndoesTheTargetChoiceAndEscapePausesOtherwise)
{
    struct Case
    {
        const char* lines;
    };
    const Case cases[] = {
        {"frame 8 button down right\nframe 9 button up right\nframe 10 wait idle\nframe 11 wait idle\n"},
        {"frame 8 key down Escape\nframe 9 key up Escape\nframe 10 wait idle\nframe 11 wait idle\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines);
        StateRig rig(Then(c.lines), 2, 5);
        rig.Start({kSeatHuman, kSeatComputer});
        ASSERT_TRUE(rig.Play());
        // The whole cue list is compared, so the undo must sound exactly once and the selecting
        // and hovering before it must stay silent.
        EXPECT_EQ(rig.cues, Texts{"interface_generic_undo"});
        EXPECT_EQ(PhaseOf(rig), kMoveChooseSource);
        // Matters for the Escape case: the key that undoes the choice must not open the pause
        // screen as well.
        EXPECT_FALSE(rig.rig.screens.IsActive());
        EXPECT_FALSE(rig.Current().HasSourceTile());
    }

    // With no source selected there is nothing to undo, so the same key pauses. The run ends when
    // the script is used up, with no closing idle wait, because pausing disables the machine.
    StateRig rig("frame 1 wait turn\nframe 2 key down Escape\nframe 3 key up Escape\n", 2, 5);
    rig.Start({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.devices.source.IsFinished(); }));
    EXPECT_TRUE(rig.rig.screens.IsActive());
    EXPECT_EQ(rig.rig.screens.GetCurrentScreen(), kScreenPause);
    EXPECT_FALSE(rig.Machine().IsEnabled());
}

TEST(MoveUnits, TheHudsAmountButtonsStepWithinTheMovableAmount)
{
    StateRig rig(kChooseZeroThenOne, 2, 3);
    rig.Start({kSeatHuman, kSeatComputer});
    ASSERT_TRUE(rig.Play());
    const auto press = [&](const char* button) {
        // Emits the HUD's release signal directly, so no pointer movement disturbs the hovered
        // target.
        rig.rig.ui.GetReleasedSignal().Emit(String(button));
        // Each press has to be worked off before the next one, or the steps could not be counted
        // one by one.
        EXPECT_TRUE(rig.RunUntil([&] { return rig.Machine().WouldUpdateState(); }));
    };
    // The steps start from 1 of 3: decrease is refused, two increases give 2 and 3, the third is
    // refused, and the last decrease gives 2. That makes two "cannot" cues and three amount
    // commands.
    ASSERT_EQ(rig.Current().GetNumSoldiersToMove(), 1u);
    press("btnMoveAmountDecrease");
    press("btnMoveAmountIncrease");
    press("btnMoveAmountIncrease");
    press("btnMoveAmountIncrease");
    EXPECT_EQ(rig.Current().GetNumSoldiersToMove(), 3u);
    press("btnMoveAmountDecrease");
    EXPECT_EQ(rig.Current().GetNumSoldiersToMove(), 2u);
    EXPECT_EQ(rig.cues, (Texts{"interface_generic_cannot", "interface_generic_cannot"}));
    Texts amounts;
    for (const std::string& command : rig.Commands())
    {
        if (command.rfind("amount", 0) == 0)
        {
            amounts.push_back(command);
        }
    }
    EXPECT_EQ(amounts, (Texts{"amount 2 single sound", "amount 3 sound", "amount 2 single sound"}));
}

TEST(MoveUnits, HoveringACarrierOnlyTargetTakesEverythingMovableWithoutASound)
{
    // With a carrier the far corner of the board is reachable only by carrier.
    StateRig rig("frame 1 wait turn\nframe 2 pointer tile 0\nframe 3 button down left\nframe 4 button up left\n"
                 "frame 5 wait idle\nframe 6 pointer tile 15\nframe 7 wait idle\n",
                 2, 5);
    rig.Start({kSeatHuman, kSeatComputer});
    // Set after the start and before the script plays, so the carrier is already there when tile 0
    // is selected.
    rig.Current().SetNumTaxis(1);
    rig.Current().SetNumActiveTaxis(1);
    ASSERT_TRUE(rig.Play());
    ASSERT_EQ(rig.Session().GetActionTargets()->Get(15), kTargetByTaxi);
    const uint32_t maximum = GetMovableSoldiers(0, rig.TileAt(0), rig.TileAt(15));
    // With a maximum of 1, taking everything would look the same as the usual starting amount.
    ASSERT_GT(maximum, 1u);
    const Texts commands = rig.Commands();
    ASSERT_GE(commands.size(), 2u);
    // The amount must follow its target, as the last command, and without the "sound" mark that
    // key and button steps carry.
    EXPECT_EQ(Texts(commands.end() - 2, commands.end()),
              (Texts{"target 15", "amount " + std::to_string(maximum) + " single"}));
    EXPECT_EQ(rig.Current().GetNumSoldiersToMove(), maximum);
    EXPECT_EQ(rig.cues, Texts{});
}
