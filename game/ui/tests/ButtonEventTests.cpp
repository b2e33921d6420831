// Movie button commands becoming button signals, the held button, and menu button looks.
#include "ui/ButtonEventHandler.h"

#include "Core/Delegate.h"
#include "Movie/tests/MovieTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One log is shared by the four recorders of a rig, so the text "over btnEndTurn" shows which
// signal fired, with which clip, and in what order relative to the others.
struct Recorder
{
    std::string signal;
    std::vector<std::string>* log = nullptr;
    // With a handler set, On also samples the held state in the middle of the emission. That is
    // how a test learns whether the handler changes its state before or after the listeners run.
    const ButtonEventHandler* handler = nullptr;
    std::vector<bool> heldSeen;

    void On(const String& clip)
    {
        log->push_back(signal + " " + clip.Text());
        if (handler != nullptr)
        {
            heldSeen.push_back(handler->IsButtonHeld("btnEndTurn"));
        }
    }
};

// The recorders hold the addresses of the rig's log and handler, and the handler those of its
// signals, so a rig has to stay where it was built. A copy would still write to the first rig's
// log.
struct HandlerRig
{
    HandlerRig()
    {
        // These names follow the order of the handler's constructor arguments below. Index 2 is
        // therefore the release and index 3 the press, which the tests rely on when they pick a
        // recorder or a signal by number.
        const char* names[4] = {"over", "out", "released", "pressed"};
        for (int i = 0; i < 4; ++i)
        {
            recorders[i].signal = names[i];
            recorders[i].log = &log;
            recorders[i].handler = &handler;
            listeners[i] = MakeDelegate(&recorders[i], &Recorder::On);
            signals[i].Connect(listeners[i]);
        }
    }

    void Send(const char* command, const char* clip = "btnEndTurn")
    {
        handler.Callback(nullptr, command, clip);
    }

    ButtonSignal signals[4];
    // Members are built in declaration order, so the signals exist before the handler takes their
    // addresses, and they are destroyed after it.
    ButtonEventHandler handler{&signals[0], &signals[1], &signals[2], &signals[3]};
    Recorder recorders[4];
    SharedPtr<Delegate<void(const String&)>> listeners[4];
    std::vector<std::string> log;
};
} // namespace

// Rolling out and releasing outside emit the same signal, and the held state tells them apart:
// ButtonRolledOut keeps btnEndTurn held, ButtonReleasedOutside lets it go. An unknown command
// emits nothing and leaves the hold as it was.
TEST(ButtonEvents, CommandsBecomeSignalsAndTheHeldButton)
{
    struct Case
    {
        const char* command;
        std::vector<std::string> emitted;
        bool heldAfter;
    };
    // Each case starts with btnEndTurn held.
    const Case cases[] = {
        {"ButtonRolledOver", {"over btnEndTurn"}, true},
        {"ButtonReleased", {"released btnEndTurn"}, false},
        {"ButtonPressed", {"pressed btnEndTurn"}, true},
        {"ButtonReleasedOutside", {"out btnEndTurn"}, false},
        {"ButtonRolledOut", {"out btnEndTurn"}, true},
        // Only the exact names count.
        {"ButtonReleasedX", {}, true},
        {"ButtonPressed ", {}, true},
        {"ButtonRolledOutside", {}, true},
        {"buttonreleased", {}, true},
        {"Button", {}, true},
        {"", {}, true},
    };
    for (const Case& c : cases)
    {
        HandlerRig rig;
        rig.Send("ButtonPressed");
        // Drops the "pressed btnEndTurn" line of the press that sets the case up, which would
        // otherwise come first in each comparison.
        rig.log.clear();
        rig.Send(c.command);
        EXPECT_EQ(rig.log, c.emitted) << c.command;
        EXPECT_EQ(rig.handler.IsButtonHeld("btnEndTurn"), c.heldAfter) << c.command;
        // The String overload has to agree with the plain text one above.
        EXPECT_EQ(rig.handler.IsButtonHeld(String("btnEndTurn")), c.heldAfter) << c.command;
    }
}

TEST(ButtonEvents, HeldNameIsExactAndListenersSeeTheStateBeforeTheChange)
{
    HandlerRig rig;
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnEndTurn"));
    rig.Send("ButtonPressed");
    EXPECT_TRUE(rig.handler.IsButtonHeld("btnEndTurn"));
    // A shorter name, a longer name and another letter case all fail, so the comparison covers the
    // whole name and is case-sensitive.
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnEndTur"));
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnEndTurnX"));
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnendturn"));
    // Rolling out keeps it held; released outside lets it go.
    rig.Send("ButtonRolledOut");
    EXPECT_TRUE(rig.handler.IsButtonHeld("btnEndTurn"));
    rig.Send("ButtonReleasedOutside");
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnEndTurn"));
    // Another press replaces the name.
    rig.Send("ButtonPressed", "btnOther");
    // One name is held at a time: pressing btnOther drops btnEndTurn although no release came for
    // it.
    EXPECT_FALSE(rig.handler.IsButtonHeld("btnEndTurn"));
    EXPECT_TRUE(rig.handler.IsButtonHeld("btnOther"));

    // A new rig, because the recorders of the first have already gathered samples. Here each of
    // the two lists ends with exactly one entry.
    HandlerRig order;
    order.Send("ButtonPressed");
    order.Send("ButtonReleased");
    // The press listener saw nothing held yet; the release listener still saw it held.
    EXPECT_EQ(order.recorders[3].heldSeen, std::vector<bool>{false});
    EXPECT_EQ(order.recorders[2].heldSeen, std::vector<bool>{true});
}

namespace
{
struct Disconnecter
{
    ButtonSignal* signal = nullptr;
    SharedPtr<Delegate<void(const String&)>> victim;
    int calls = 0;
    void On(const String&)
    {
        ++calls;
        // This runs while Emit is still going through its listeners, so the signal's list changes
        // under the running emission.
        signal->Disconnect(victim);
    }
};

struct Counter
{
    int calls = 0;
    void On(const String&) { ++calls; }
};
} // namespace

TEST(ButtonEvents, AListenerDisconnectingAnotherDuringAnEmissionDoesNotStopIt)
{
    ButtonSignal signal;
    Counter counter;
    Disconnecter first;
    first.signal = &signal;
    SharedPtr<Delegate<void(const String&)>> second = MakeDelegate(&counter, &Counter::On);
    first.victim = second;
    SharedPtr<Delegate<void(const String&)>> firstListener = MakeDelegate(&first, &Disconnecter::On);
    // The disconnecter is connected ahead of its victim. Were the counter called first, its count
    // of 1 would say nothing about a removal during the emission.
    signal.Connect(firstListener);
    signal.Connect(second);
    signal.Emit(String("btnOk"));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(counter.calls, 1);
    // Gone from the next emission on; disconnecting it again changes nothing.
    signal.Emit(String("btnOk"));
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(counter.calls, 1);
}

namespace
{
// A screen that takes its handler off the movie when one of its buttons is pressed, as a screen
// closing on a click does.
struct Closer
{
    GFxMovieView* view = nullptr;
    void On(const String&) { view->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>()); }
};
} // namespace

// The press travels from Invoke to the handler's Callback and on to signals[3], where Closer drops
// the movie's reference while Callback is still running. The handler has to survive until that
// call returns.
TEST(ButtonEvents, AListenerThatTakesTheHandlerOffItsMovieEndsTheCallSafely)
{
    MovieTest::Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(MovieTest::Movie(""));
    ASSERT_TRUE(view);
    ButtonSignal signals[4];
    // The movie holds the only reference.
    view->SetState(GFxState_FSCommandHandler, SharedPtr<GFxState>(new ButtonEventHandler(
                                                  &signals[0], &signals[1], &signals[2], &signals[3])));
    Closer closer{view.Get()};
    SharedPtr<Delegate<void(const String&)>> listener = MakeDelegate(&closer, &Closer::On);
    signals[3].Connect(listener);
    Counter counter;
    SharedPtr<Delegate<void(const String&)>> other = MakeDelegate(&counter, &Counter::On);
    // Connected after the closer, so it is there to show that the emission goes on once the
    // handler is off the movie.
    signals[3].Connect(other);

    GFxValue press[] = {GFxValue("ButtonPressed"), GFxValue("btnClose")};
    ASSERT_TRUE(view->Invoke("fscommand", nullptr, press, 2));
    EXPECT_EQ(counter.calls, 1) << "the other listeners of the emission still hear it";
    EXPECT_EQ(view->GetState(GFxState_FSCommandHandler), nullptr);
    // The next press reaches nobody.
    ASSERT_TRUE(view->Invoke("fscommand", nullptr, press, 2));
    EXPECT_EQ(counter.calls, 1);
}

// Availability outranks the set state, so a set but unavailable button reads "Unavailable". The
// mark has no say in the label: marked and not set still gives "NotSet".
TEST(MenuButtons, FrameLabelsAndDefaults)
{
    const MenuButton fresh;
    EXPECT_STREQ(fresh.GetName().Text(), "");
    EXPECT_FALSE(fresh.IsMarked());
    EXPECT_FALSE(fresh.IsSet());
    EXPECT_TRUE(fresh.IsAvailable());
    struct Case
    {
        bool marked;
        bool set;
        bool available;
        const char* label;
    };
    const Case cases[] = {
        {false, false, true, "NotSet"},      {false, true, true, "Set"},
        {true, false, true, "NotSet"},       {false, false, false, "Unavailable"},
        {false, true, false, "Unavailable"},
    };
    for (const Case& c : cases)
    {
        const MenuButton button = MenuButton::MenuButtonFrom(
            String("_root.indicator.indicatorPanel.btnReady"), c.marked, c.set, c.available);
        EXPECT_STREQ(button.GetFrameLabel(), c.label) << c.marked << c.set << c.available;
    }
    MapButton map;
    map.SetSet(true);
    // Making the button unavailable covers the set state without clearing it, which is why "Set"
    // comes back at the end.
    map.SetAvailable(false);
    EXPECT_FALSE(map.IsAvailable());
    EXPECT_STREQ(map.GetButton().GetFrameLabel(), "Unavailable");
    map.SetAvailable(true);
    EXPECT_STREQ(map.GetButton().GetFrameLabel(), "Set");
}
