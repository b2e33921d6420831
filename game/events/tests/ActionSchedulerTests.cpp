/*
 * Drives an ActionScheduler frame by frame and checks which entries begin, step, hold the lock and
 * get reported. StartEvent normally puts an action in the list and returns its id; beginning and
 * stepping wait for Update, which walks the list from front to back. A ProbeScript sets how a
 * probe action behaves, and a ProbeLog, which several probes may share, counts what happened to
 * it. Reports and the turn timer belong to the match, so schedulers of different slots meet there.
 * Later tests post real events to see which action plays them and whose sounds a collapse borrows.
 */
#include "EventsTestSupport.h"
#include "events/ActionCommands.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/CollapseActions.h"
#include "events/DropActions.h"
#include "events/EventTypes.h"
#include "events/FireShellAction.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"

#include <gtest/gtest.h>

namespace
{
class ActionSchedulerTest : public ::testing::Test
{
protected:
    // Must stay declared before the scheduler, whose initializer takes match.controller; members
    // are built in this order and destroyed in reverse.
    EventsTestMatch match{2, 3, 3};
    ActionScheduler scheduler{match.controller, 0};
};

// A default probe begins, updates once and leaves the list within one frame, so the second probe
// of the first half is gone, lock included, before the second half posts its own two.
TEST_F(ActionSchedulerTest, SecondTopLevelActionWaitsForTheLock)
{
    // The first action does not let later entries run: the second is not even tried.
    ProbeLog first, second;
    ProbeScript slow;
    slow.updatesToFinish = 3;
    scheduler.StartEvent(Probe(slow, first), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, second), 0);
    scheduler.Update();
    scheduler.Update();
    EXPECT_EQ(second.begins, 0);
    scheduler.Update(); // the first finishes and is removed; the walk goes on to the second
    EXPECT_EQ(second.beginsStarted, 1);

    // The first lets later entries run but holds the lock: the second is tried every frame in vain.
    ProbeLog holder, waiter;
    ProbeScript lets;
    lets.letLaterEntriesRun = true;
    lets.updatesToFinish = 3;
    scheduler.StartEvent(Probe(lets, holder), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, waiter), 0);
    scheduler.Update();
    scheduler.Update();
    EXPECT_EQ(waiter.begins, 2);
    EXPECT_EQ(waiter.beginsStarted, 0);
    scheduler.Update(); // the holder finishes and gives the lock back before the waiter's try
    EXPECT_EQ(waiter.begins, 3);
    EXPECT_EQ(waiter.beginsStarted, 1);
}

// The lock follows the effect, not the action's stay in the list. With 4 updates to finish and the
// effect done 3 early, the effect ends in update 4 - 3 = 1, and the next action starts in that
// same walk while the first still has three updates to go.
TEST_F(ActionSchedulerTest, EffectFinishedEarlyLetsTheNextActionStart)
{
    ProbeLog first, second;
    ProbeScript early;
    early.letLaterEntriesRun = true;
    early.updatesToFinish = 4;
    early.effectFinishedEarly = 3; // effect finished in its first update
    scheduler.StartEvent(Probe(early, first), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, second), 0);
    scheduler.Update();
    EXPECT_EQ(second.beginsStarted, 1);
    EXPECT_EQ(match.controller.reported.size(), 2u); // both effects reported, once each
}

// Each child goes directly in front of its parent and so behind the siblings posted earlier. The
// list a, b, c, parent then gives the step order 1, 2, 3, 9.
TEST_F(ActionSchedulerTest, ChildrenStandBeforeTheirParentInPostingOrder)
{
    std::vector<uint32_t> order;
    ProbeLog parentLog, childLog;
    parentLog.order = &order;
    childLog.order = &order;
    ProbeScript parentScript;
    parentScript.updatesToFinish = 2;
    const uint32_t parentId = scheduler.StartEvent(Probe(parentScript, parentLog, kProbeType, 9), 0);
    scheduler.Update();
    ProbeScript child;
    child.letLaterEntriesRun = true;
    const uint32_t a = scheduler.StartEvent(Probe(child, childLog, kProbeType, 1), parentId);
    const uint32_t b = scheduler.StartEvent(Probe(child, childLog, kProbeType, 2), parentId);
    const uint32_t c = scheduler.StartEvent(Probe(child, childLog, kProbeType, 3), parentId);

    std::vector<uint32_t> ids;
    for (ActionEntry* entry = scheduler.GetFirstEntry(); entry != nullptr; entry = entry->next)
    {
        ids.push_back(entry->action->GetRunningId());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{a, b, c, parentId}));

    order.clear();
    scheduler.Update();
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 9}));
}

// The poster adds its event from inside its own update, and the running walk still reaches it. The
// new probe begins, updates once and is removed, so one Update leaves the list empty.
TEST_F(ActionSchedulerTest, EntryAppendedDuringTheWalkIsSteppedTheSameFrame)
{
    ProbeLog posterLog, postedLog;
    ProbeScript poster;
    poster.onUpdate = [&](GameAction& action)
    { action.GetScheduler()->StartEvent(Probe(ProbeScript{}, postedLog), 0); };
    scheduler.StartEvent(Probe(poster, posterLog), 0);
    scheduler.Update();
    EXPECT_EQ(postedLog.updates, 1);
    EXPECT_EQ(scheduler.GetFirstEntry(), nullptr);
}

// The probe carries the very type it asks to cancel and is the only entry, so the refusal comes
// from its being stepped; between frames a running event of this type can be cancelled.
TEST_F(ActionSchedulerTest, AnEntryCannotCancelItselfWhileItIsStepped)
{
    ProbeLog log;
    ProbeScript canceller;
    // Starts as true, so the false expected below shows that the callback ran and its request was
    // refused.
    bool cancelled = true;
    canceller.onUpdate = [&](GameAction& action)
    { cancelled = action.GetScheduler()->CancelEventOfType(kWaitCommand); };
    scheduler.StartEvent(Probe(canceller, log, kWaitCommand), 0);
    scheduler.Update();
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(log.updates, 1);
}

// The parent id 123456 belongs to no entry. The event still gets an id, but the queries differ on
// it: IsActionFinished and IsActionGone say yes, IsKnownActionFinished says no. Callers must
// choose by whether a dropped event should count as finished.
TEST_F(ActionSchedulerTest, ChildOfAGoneParentIsDropped)
{
    ProbeLog log;
    const uint32_t id = scheduler.StartEvent(Probe(ProbeScript{}, log), 123456);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(scheduler.GetFirstEntry(), nullptr);
    EXPECT_TRUE(scheduler.IsActionFinished(id));
    EXPECT_FALSE(scheduler.IsKnownActionFinished(id));
    EXPECT_TRUE(scheduler.IsActionGone(id));
}

// An action that finishes while beginning is still reported, removed and parted from the lock
// within the same Update call; only its own update is skipped.
TEST_F(ActionSchedulerTest, FinishInsideBeginIsReportedAndRemovedWithoutUpdate)
{
    ProbeLog log;
    ProbeScript instant;
    instant.finishInBegin = true;
    scheduler.StartEvent(Probe(instant, log), 0);
    scheduler.Update();
    EXPECT_EQ(log.updates, 0);
    EXPECT_EQ(match.controller.reported, (std::vector<uint32_t>{kProbeType}));
    EXPECT_EQ(scheduler.GetFirstEntry(), nullptr);
    EXPECT_EQ(scheduler.GetLockHolder(), nullptr);
}

// The holder is not blocking, so the stopped timer of the first three frames is due to the waiter
// alone, which is tried and refused each time. A blocking action thus stops the clock while it is
// still waiting to begin, and the end of its effect lets the clock run again.
TEST_F(ActionSchedulerTest, BlockingActionKeepsTheTurnTimerStoppedWhileItWaits)
{
    match.Session().ControlTurnTimer(kTurnTimerRun, kTimeLimitUnlimited);
    ProbeLog holderLog, waiterLog;
    ProbeScript holder;
    holder.blocking = false;
    holder.letLaterEntriesRun = true;
    holder.updatesToFinish = 4;
    scheduler.StartEvent(Probe(holder, holderLog), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, waiterLog), 0); // blocking, waits for the lock
    for (int frame = 0; frame < 3; ++frame)
    {
        scheduler.Update();
        EXPECT_TRUE(match.Session().IsTurnTimerStopped()) << frame;
        EXPECT_EQ(waiterLog.beginsStarted, 0);
    }
    scheduler.Update(); // holder done; the waiter starts
    scheduler.Update(); // the waiter's effect ends
    EXPECT_EQ(waiterLog.beginsStarted, 1);
    EXPECT_FALSE(match.Session().IsTurnTimerStopped());
}

TEST_F(ActionSchedulerTest, EndOfAnyBlockingEffectRestartsTheTimer)
{
    // The stopped flag is a switch, not a count: one blocking action's end lets the timer run while
    // another blocking action of another slot still plays.
    ActionScheduler other(match.controller, 1);
    ProbeLog quickLog, slowLog;
    ProbeScript slow;
    slow.updatesToFinish = 5;
    other.StartEvent(Probe(slow, slowLog), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, quickLog), 0);
    // The order matters: slot 1 stops the timer first, then slot 0 plays its one-update action to
    // the end and switches the timer on again, with 4 of the slow action's 5 updates still to
    // come.
    other.Update();
    scheduler.Update();
    EXPECT_FALSE(match.Session().IsTurnTimerStopped());
}

// Both probes are scripted alike and differ only in type, so it is kMoveUnitsCommand itself that
// suppresses the report.
TEST_F(ActionSchedulerTest, MoveUnitsIsNeverReportedByTheScheduler)
{
    ProbeLog log;
    scheduler.StartEvent(Probe(ProbeScript{}, log, kMoveUnitsCommand), 0);
    scheduler.StartEvent(Probe(ProbeScript{}, log, kBuildBarrackCommand), 0);
    for (int frame = 0; frame < 4; ++frame)
    {
        scheduler.Update();
    }
    EXPECT_EQ(match.controller.reported, (std::vector<uint32_t>{kBuildBarrackCommand}));
}

// Builds the chain damage under fire under ai. The search with a list stops at the nearest
// ancestor of a listed type, here fire, while a single type can reach past it to ai. A type absent
// from the chain, or an action without a parent, gives null.
TEST_F(ActionSchedulerTest, FindAncestorOfTypesWalksTheParentChain)
{
    ProbeLog log;
    ProbeScript stay;
    stay.updatesToFinish = 100;
    const uint32_t ai = scheduler.StartEvent(Probe(stay, log, kAiTurnEvent), 0);
    scheduler.Update();
    const uint32_t fire = scheduler.StartEvent(Probe(stay, log, kFireShellCommand), ai);
    const uint32_t damage = scheduler.StartEvent(Probe(stay, log, kProbeType), fire);

    GameAction& top = *scheduler.FindEntry(ai)->action;
    GameAction& leaf = *scheduler.FindEntry(damage)->action;
    const uint32_t harvestOrFire[] = {kAutoHarvestEvent, kFireShellCommand, kManualHarvestCommand};
    EXPECT_EQ(scheduler.FindAncestorOfTypes(top, harvestOrFire, 3).Get(), nullptr);
    EXPECT_EQ(scheduler.FindAncestorOfTypes(leaf, harvestOrFire, 3)->GetRunningId(), fire);
    EXPECT_EQ(scheduler.FindAncestorOfType(leaf, kAiTurnEvent)->GetRunningId(), ai);
    EXPECT_EQ(scheduler.FindAncestorOfType(leaf, kEndTurnEvent).Get(), nullptr);
}

// Cancelling a running event also gives its lock back, so later events are not left waiting for
// it. A second call finds no such event and returns false.
TEST_F(ActionSchedulerTest, CancelEventOfTypeRemovesOnlyAnEventWithoutChildrenOfItsType)
{
    ProbeLog log;
    ProbeScript stay;
    stay.updatesToFinish = 100;
    const uint32_t first = scheduler.StartEvent(Probe(stay, log, kWaitCommand), 0);
    scheduler.Update();
    EXPECT_EQ(scheduler.GetLockHolder(), scheduler.FindEntry(first)->action.Get());
    EXPECT_TRUE(scheduler.CancelEventOfType(kWaitCommand));
    EXPECT_TRUE(scheduler.IsActionGone(first));
    EXPECT_EQ(scheduler.GetLockHolder(), nullptr);
    EXPECT_FALSE(scheduler.CancelEventOfType(kWaitCommand));

    // This time the event has a child of its own type, and the request is refused.
    const uint32_t parent = scheduler.StartEvent(Probe(stay, log, kAiTurnEvent), 0);
    scheduler.Update();
    scheduler.StartEvent(Probe(stay, log, kAiTurnEvent), parent);
    EXPECT_FALSE(scheduler.CancelEventOfType(kAiTurnEvent));
}

// StartEvent chooses the action class from the event type and the layers left on the tile, so the
// layers are set first and no Update is needed. In this table one layer leads to a collapse and
// two or more to a drop; the layer drop event also collapses a tile with no layers left.
TEST_F(ActionSchedulerTest, TileEventsArePlayedByTheLayersLeft)
{
    struct Case
    {
        uint32_t layers;
        uint32_t type;
        bool delayed;
        const char* expected;
        // Stays 0 for the classes whose delay is not read below. The damage rows post 0.7, which
        // the collapse takes over.
        float delay;
    };
    const Case cases[] = {
        {1, kTileLayerDropEvent, true, "TileCollapseAction", 0.3f},
        {1, kTileLayerDropEvent, false, "TileCollapseAction", 0.0f},
        {0, kTileLayerDropEvent, false, "TileCollapseAction", 0.0f},
        {2, kTileLayerDropEvent, true, "TileDropAction", 0.0f},
        {1, kTileDamageEvent, false, "SequencedCollapseAction", 0.7f},
        {3, kTileDamageEvent, false, "TileDamageDropAction", 0.0f},
        {1, kChainCollapseEvent, false, "ChainCollapseAction", 0.0f},
        {2, kChainCollapseEvent, false, "PowerHarvestDropAction", 0.0f},
    };
    for (const Case& c : cases)
    {
        match.Session().GetBoard()->GetTile(4)->SetNumLayers(c.layers);
        SharedPtr<GameEvent> event;
        if (c.type == kTileLayerDropEvent)
            event = SharedPtr<GameEvent>(new TileLayerDropEvent(4, 1, false, c.delayed));
        else if (c.type == kTileDamageEvent)
            event = SharedPtr<GameEvent>(new TileDamageEvent(4, true, 0.7f, 22));
        else
            event = SharedPtr<GameEvent>(new ChainCollapseEvent(4, 1, true));
        ActionScheduler local(match.controller, 0);
        const uint32_t id = local.StartEvent(event, 0);
        GameAction* action = local.FindEntry(id)->action.Get();
        std::string name;
        float delay = 0.0f;
        if (auto* a = dynamic_cast<TileCollapseAction*>(action))
        {
            name = "TileCollapseAction";
            delay = a->GetDelay();
            EXPECT_EQ(a->IsDelayed(), c.delayed);
        }
        else if (auto* s = dynamic_cast<SequencedCollapseAction*>(action))
        {
            name = "SequencedCollapseAction";
            delay = s->GetDelay();
        }
        else if (dynamic_cast<TileDropAction*>(action) != nullptr)
            name = "TileDropAction";
        else if (dynamic_cast<TileDamageDropAction*>(action) != nullptr)
            name = "TileDamageDropAction";
        else if (dynamic_cast<ChainCollapseAction*>(action) != nullptr)
            name = "ChainCollapseAction";
        else if (dynamic_cast<PowerHarvestDropAction*>(action) != nullptr)
            name = "PowerHarvestDropAction";
        EXPECT_EQ(name, c.expected) << c.type << " with " << c.layers << " layers";
        EXPECT_FLOAT_EQ(delay, c.delay) << c.type << " with " << c.layers << " layers";
    }
}

// Tiles 0 to 8 make up the 3 by 3 board, so 9 is one past its end and -1 one before its start. No
// action is made and StartEvent returns 0, unlike the child of a gone parent, which is dropped but
// gets an id.
TEST_F(ActionSchedulerTest, TileEventOffTheBoardPlaysNothing)
{
    EXPECT_EQ(scheduler.StartEvent(SharedPtr<GameEvent>(new TileLayerDropEvent(9, 1, false, false)), 0), 0u);
    EXPECT_EQ(scheduler.StartEvent(SharedPtr<GameEvent>(new TileDamageEvent(-1, true, 0.0f, 22)), 0), 0u);
    EXPECT_EQ(scheduler.GetFirstEntry(), nullptr);
}

// An empty scheduler counts as finished. The wait does not let later entries run, so the command
// behind it is not even tried at first. Once player 1 is current, a single Update ends the wait
// and carries the command through its one update.
TEST_F(ActionSchedulerTest, WaitForTurnHoldsTheSlotUntilItsPlayerIsCurrent)
{
    EXPECT_TRUE(scheduler.AllFinished());
    ActionScheduler slot1(match.controller, 1);
    ProbeLog log;
    slot1.StartEvent(SharedPtr<GameEvent>(new WaitForTurnEvent(1)), 0);
    slot1.StartEvent(Probe(ProbeScript{}, log, kBuildBarrackCommand), 0);
    slot1.Update();
    slot1.Update();
    EXPECT_EQ(log.begins, 0);
    EXPECT_FALSE(slot1.AllFinished());
    match.Session().SetCurrentPlayer(1);
    slot1.Update(); // finishes in its first step, and the command behind it starts
    EXPECT_EQ(log.beginsStarted, 1);
    EXPECT_TRUE(slot1.AllFinished());
}
} // namespace

namespace
{
// The comparison is by address: these events return the very object GameEvent::Descriptor() gives,
// so the descriptor cannot tell them apart.
TEST(GameEventTest, LocalEventsAndPlainCommandsAnswerTheGameEventDescriptor)
{
    const SharedPtr<GameEvent> local[] = {
        SharedPtr<GameEvent>(new EndTurnEvent),
        SharedPtr<GameEvent>(new EndTurnRequestEvent),
        SharedPtr<GameEvent>(new NextPlayerEvent),
        SharedPtr<GameEvent>(new TileDamageEvent(1, true, 0.0f, 22)),
        SharedPtr<GameEvent>(new WaitCommand(0.5f)),
    };
    for (const SharedPtr<GameEvent>& event : local)
    {
        EXPECT_EQ(&event->GetClassDescriptor(), &GameEvent::Descriptor()) << event->GetEventType();
    }
    // Every command class has a nameless descriptor of its own below the GameEvent one.
    const ResetSelectionCommand reset;
    EXPECT_NE(&reset.GetClassDescriptor(), &GameEvent::Descriptor());
    EXPECT_EQ(reset.GetClassDescriptor().GetParent(), &GameEvent::Descriptor());
    EXPECT_EQ(reset.GetClassDescriptor().GetName(), nullptr);
    EXPECT_EQ(GameEvent::Descriptor().GetParent(), &ReflectedObject::Descriptor());
}
} // namespace

namespace
{
// Only the parent chain matters here: no Update runs, so none of the actions has begun. From the
// collapse the lookup passes the damage probe and ends at the shell action's own HarvestSounds,
// returned by address; without such an ancestor it gives null.
TEST(EnclosingHarvestOrFireTest, CollapsesBorrowTheSoundsOfTheirNearestHarvestOrShell)
{
    EventsTestMatch match(2, 3, 3);
    ActionScheduler scheduler(match.controller, 0);
    ProbeLog log;
    ProbeScript stay;
    stay.updatesToFinish = 100;
    stay.takesLock = false;
    const uint32_t ai = scheduler.StartEvent(Probe(stay, log, kAiTurnEvent), 0);
    const uint32_t fire = scheduler.StartEvent(SharedPtr<GameEvent>(new FireShellCommand(0, 1, 2)), ai);
    const uint32_t damage = scheduler.StartEvent(Probe(stay, log), fire);
    const uint32_t collapse = scheduler.StartEvent(Probe(stay, log), damage);

    auto* fireAction = dynamic_cast<FireShellAction*>(scheduler.FindEntry(fire)->action.Get());
    ASSERT_NE(fireAction, nullptr);
    EXPECT_EQ(GetEnclosingHarvestOrFireData(*scheduler.FindEntry(collapse)->action),
              &fireAction->GetHarvestSounds());
    EXPECT_EQ(GetEnclosingHarvestOrFireData(*scheduler.FindEntry(ai)->action), nullptr);

    // A probe that only carries a harvest's type id has no sounds to lend.
    const uint32_t fake = scheduler.StartEvent(Probe(stay, log, kManualHarvestCommand), 0);
    const uint32_t child = scheduler.StartEvent(Probe(stay, log), fake);
    EXPECT_EQ(GetEnclosingHarvestOrFireData(*scheduler.FindEntry(child)->action), nullptr);
}
} // namespace
