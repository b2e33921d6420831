// The machine's switching rules over recording states and a match whose actions the test finishes.

#include "match/InteractionStateMachine.h"
#include "model/Rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Gives the machine its two answers about running actions from public fields, so a test decides
// frame by frame when a pending switch or an awaited action may proceed.
class ScriptedMatch final : public InteractionMatchView
{
public:
    bool AreCurrentPlayerActionsFinished() const override { return finished; }
    // Searches the list in order and stops at the first match, so with an empty list no action
    // counts as finished. Duplicate ids change nothing.
    bool IsActionFinished(uint32_t runningId) const override
    {
        for (uint32_t id : finishedIds)
        {
            if (id == runningId)
            {
                return true;
            }
        }
        return false;
    }

    bool finished = true;
    std::vector<uint32_t> finishedIds;
};

// Writes "enter N", "update N" and "exit N" to a shared log; an exit may defer the next entry.
class RecordingState final : public InteractionState
{
public:
    // The log is kept by reference, so it has to outlive every write the state makes. The index is
    // used solely as the number in the log lines.
    RecordingState(InteractionStateMachine& machine, int32_t index, std::vector<std::string>& log)
        : InteractionState(nullptr, machine), m_index(index), m_log(log)
    {
    }

    void OnEnter() override { m_log.push_back("enter " + std::to_string(m_index)); }
    int32_t Update() override
    {
        m_log.push_back("update " + std::to_string(m_index));
        return 0;
    }
    void OnExit() override
    {
        m_log.push_back("exit " + std::to_string(m_index));
        if (deferOnExit)
        {
            GetMachine().SetDeferEnter();
        }
    }

    bool deferOnExit = false;

private:
    int32_t m_index;
    std::vector<std::string>& m_log;
};

// Fills every slot of the machine with a recording state whose number equals its slot, so a log
// line such as "enter 11" names the slot that was entered.
class MachineRig
{
public:
    MachineRig() : machine(nullptr, match)
    {
        for (int32_t i = 0; i < kInteractionStateCount; ++i)
        {
            auto state = std::make_unique<RecordingState>(machine, i, log);
            // The raw pointer is taken before the move, because the unique pointer is empty
            // afterwards. Since i rises from 0, states[i] is the state in slot i.
            states.push_back(state.get());
            machine.ReplaceState(i, std::move(state));
        }
        machine.EnterState(kInteractionIdle);
        // Drops the "enter 9" written by the line above, so each test's first log holds just what
        // the test itself caused.
        log.clear();
    }

    // The log of one update, cleared after.
    std::vector<std::string> Update()
    {
        machine.Update();
        std::vector<std::string> out;
        // Swapping with an empty vector hands over the lines and leaves the log empty for the next
        // update.
        out.swap(log);
        return out;
    }

    using Log = std::vector<std::string>;
    ScriptedMatch match;
    std::vector<std::string> log;
    // Declared after the match and the log, so it is built after them and destroyed before them.
    // The states it owns write to that log by reference.
    InteractionStateMachine machine;
    // Non-owning: a pointer is good for as long as the machine keeps that state in its slot.
    std::vector<RecordingState*> states;
};

} // namespace

TEST(InteractionMachine, StartsInTheEnteredStateAndUpdatesIt)
{
    MachineRig rig;
    EXPECT_EQ(rig.machine.GetCurrentIndex(), kInteractionIdle);
    EXPECT_TRUE(rig.machine.IsEnabled());
    EXPECT_EQ(rig.Update(), MachineRig::Log{"update 9"});
}

TEST(InteractionMachine, ASecondRequestReplacesTheFirstAndOneSwitchHappens)
{
    MachineRig rig;
    rig.match.finished = false;
    rig.machine.RequestState(kInteractionMoveUnits);
    // An empty log means that the current state is not updated either while a switch waits for the
    // actions.
    EXPECT_EQ(rig.Update(), MachineRig::Log{});
    rig.machine.RequestState(kInteractionRangeView);
    EXPECT_EQ(rig.Update(), MachineRig::Log{});
    EXPECT_EQ(rig.machine.GetCurrentIndex(), kInteractionIdle);

    rig.match.finished = true;
    // The state of the first request, number 0, leaves no line at all. Exit, entry and the new
    // state's first update all fall in one call.
    EXPECT_EQ(rig.Update(), (MachineRig::Log{"exit 9", "enter 11", "update 11"}));
    EXPECT_EQ(rig.machine.GetCurrentIndex(), kInteractionRangeView);
    EXPECT_EQ(rig.Update(), MachineRig::Log{"update 11"});
}

TEST(InteractionMachine, RequestingTheCurrentStateLeavesAndEntersItAgain)
{
    MachineRig rig;
    rig.machine.RequestState(kInteractionIdle);
    // The machine does not skip a switch whose target equals the current index; 9 is left and
    // entered like any other state.
    EXPECT_EQ(rig.Update(), (MachineRig::Log{"exit 9", "enter 9", "update 9"}));
}

TEST(InteractionMachine, WaitsAndDeferredEntriesEndWhenTheActionsHaveFinished)
{
    // A remote human's actions count as finished at once (the match view answers so), so in that
    // turn every pending switch, wait and deferred entry is applied in the next update.
    MachineRig rig;
    rig.match.finished = false;
    rig.machine.RequestState(kInteractionMoveUnits);
    rig.machine.SetWaitForIdle();
    rig.machine.SetDeferEnter();
    // Two updates in a row show that the hold lasts as long as the actions do and is not a delay
    // of one frame.
    EXPECT_EQ(rig.Update(), MachineRig::Log{});
    EXPECT_EQ(rig.Update(), MachineRig::Log{});

    rig.match.finished = true;
    // Deferred: the exit, then the entry in the same update once nothing is left to play.
    EXPECT_EQ(rig.Update(), (MachineRig::Log{"exit 9", "enter 0", "update 0"}));
    // Both flags clear themselves in the update that applies them, so the caller does not have to
    // reset them.
    EXPECT_FALSE(rig.machine.IsWaitingForIdle());
    EXPECT_FALSE(rig.machine.IsEntryDeferred());
}

namespace
{
// Finished when first asked (the switch), not after (the exit has posted a command).
struct FinishesOnce final : InteractionMatchView
{
    bool AreCurrentPlayerActionsFinished() const override { return calls++ == 0; }
    bool IsActionFinished(uint32_t) const override { return true; }
    mutable int calls = 0;
};
} // namespace

TEST(InteractionMachine, AnExitThatDefersHoldsTheEntryWhileItsCommandsPlay)
{
    FinishesOnce view;
    InteractionStateMachine machine(nullptr, view);
    std::vector<std::string> log;
    auto idle = std::make_unique<RecordingState>(machine, kInteractionIdle, log);
    // Set before the move below, which leaves this pointer empty.
    idle->deferOnExit = true;
    machine.ReplaceState(kInteractionIdle, std::move(idle));
    machine.ReplaceState(kInteractionMoveUnits, std::make_unique<RecordingState>(machine, kInteractionMoveUnits, log));
    machine.EnterState(kInteractionIdle);
    machine.RequestState(kInteractionMoveUnits);
    machine.Update();
    // The first answer lets the switch begin and the exit run. The exit asks for a deferral, the
    // next answer is false, and so the entry to 0 stays out.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 9", "exit 9"}));
    EXPECT_EQ(machine.GetActiveState(), nullptr);
    // While the entry is deferred the current index still names the old state.
    EXPECT_EQ(machine.GetCurrentIndex(), kInteractionIdle);
    // Resetting the counter makes the next question answer true again, which stands for the exit's
    // commands having finished.
    view.calls = 0;
    machine.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"enter 9", "exit 9", "enter 0", "update 0"}));
    EXPECT_EQ(machine.GetCurrentIndex(), kInteractionMoveUnits);
}

TEST(InteractionMachine, DisabledItSwitchesButRunsNoUpdateAndKeepsWaitAndDefer)
{
    MachineRig rig;
    rig.machine.SetEnabled(false);
    rig.machine.RequestState(kInteractionMoveUnits);
    // There is no "update 0" here, unlike in the enabled runs: disabling stops the state's update
    // and not the switch.
    EXPECT_EQ(rig.Update(), (MachineRig::Log{"exit 9", "enter 0"}));
    EXPECT_EQ(rig.machine.GetCurrentIndex(), kInteractionMoveUnits);

    rig.machine.RequestState(kInteractionRangeView);
    rig.machine.SetWaitForIdle();
    rig.machine.SetDeferEnter();
    rig.states[kInteractionMoveUnits]->deferOnExit = true;
    // The match reports its actions finished throughout this test, so it is the disabled machine
    // that keeps the entry back after the exit.
    EXPECT_EQ(rig.Update(), MachineRig::Log{"exit 0"});
    EXPECT_EQ(rig.Update(), MachineRig::Log{});
    EXPECT_TRUE(rig.machine.IsWaitingForIdle());
    EXPECT_TRUE(rig.machine.IsEntryDeferred());

    rig.machine.SetEnabled(true);
    // Enabling alone is enough: the entry that was kept goes through in the next update, without a
    // new request.
    EXPECT_EQ(rig.Update(), (MachineRig::Log{"enter 11", "update 11"}));
}

TEST(InteractionMachine, AwaitedActionsHoldTheUpdateUntilEachHasFinished)
{
    MachineRig rig;
    rig.machine.AwaitAction(4);
    rig.machine.AwaitAction(7);
    rig.match.finishedIds = {4};
    // Action 4 is finished and drops off the awaited list, while 7 still holds the update. The
    // match's general finished flag is true here, so awaited ids hold on their own account.
    EXPECT_EQ(rig.Update(), MachineRig::Log{});
    EXPECT_EQ(rig.machine.GetAwaitedCount(), 1u);
    rig.match.finishedIds = {4, 7};
    EXPECT_EQ(rig.Update(), MachineRig::Log{"update 9"});
}

TEST(InteractionMachine, SwitchStateNowDropsARequestOfTheSameFrame)
{
    MachineRig rig;
    rig.machine.SwitchStateNow(kInteractionMoveUnits);
    rig.log.clear();
    rig.machine.RequestState(kInteractionPlaceHarvester);
    rig.machine.SetWaitForIdle();
    rig.machine.SwitchStateNow(kInteractionIdle);
    // Read without an update in between, which shows that exit and entry run inside the call
    // itself.
    EXPECT_EQ(rig.log, (MachineRig::Log{"exit 0", "enter 9"}));
    rig.log.clear();
    EXPECT_FALSE(rig.machine.IsPending());
    EXPECT_FALSE(rig.machine.IsWaitingForIdle());
    // The harvester state requested earlier does not appear: the immediate switch cancelled both
    // the request and the wait that went with it.
    EXPECT_EQ(rig.Update(), MachineRig::Log{"update 9"});
    EXPECT_EQ(rig.machine.GetCurrentIndex(), kInteractionIdle);
}

TEST(InteractionMachine, EachBuildMenuActionHasItsState)
{
    // The position is the action and the value its state: action 0 gives 8, action 7 gives 0 and
    // action 9 gives 11. Several actions may share a state, as 5, 6 and 10 do with 3.
    const uint32_t states[] = {8, 1, 5, 2, 4, 3, 3, 0, 7, 11, 3};
    for (uint32_t action = 0; action < 11; ++action)
    {
        EXPECT_EQ(GetInteractionStateForAction(action), states[action]) << action;
    }
}
