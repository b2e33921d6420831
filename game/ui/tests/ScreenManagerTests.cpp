// The screen manager: switching with the pending sound, the active gate, the cursor, the widescreen
// flag, the highlight frames and the refused switch to an empty slot.
#include "ui/ScreenManager.h"

#include "Input/tests/InputTestSupport.h"
#include "ui/tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The recorder is a plain function with no state of its own, so its sounds land in this file-wide
// list. It carries over from one test to the next, which is why a test clears it before the switch
// it wants to judge.
std::vector<int32_t> g_switchSounds;

void RecordSwitchSound(int32_t index)
{
    g_switchSounds.push_back(index);
}

// Each case builds a fresh rig, manager and log, makes one switch and checks four results: the
// sound, the pending index, the current screen and the Leave/Enter order. The same mouse release
// sounds towards the pause screen but not towards the tutorial info, while Escape sounds there
// too.
TEST(ScreenManager, PlaysThePendingSoundOnlyForAClickOrABackPressAndThenForgetsIt)
{
    // The release and the key press both fall on frame 3, the last frame run below, so they are
    // that frame's news when SwitchScreen looks at the input. Fewer or more frames would test a
    // different moment.
    const char* const kRelease = "frame 2 button down left\nframe 3 button up left\n";
    const char* const kEscape = "frame 3 key down Escape\n";
    const struct
    {
        const char* script;
        ScreenId target;
        bool played;
    } cases[] = {
        {kRelease, kScreenPause, true},
        {kRelease, kScreenTutorialInfo, false},
        {kEscape, kScreenTutorialInfo, true},
        {kEscape, kScreenEmpty, true},
        {"", kScreenPause, false},
        // A held button is no release.
        {"frame 2 button down left\n", kScreenPause, false},
    };
    for (const auto& c : cases)
    {
        InputRig rig(c.script);
        rig.Frames(3);
        ScreenManager screens(nullptr, rig.input.get(), nullptr);
        screens.SetMenuSoundPlayer(RecordSwitchSound);
        std::vector<std::string> log;
        FillCountingScreens(screens, &log);
        g_switchSounds.clear();
        // 0 differs from the 1 expected after the switch, so the check on the pending sound can
        // tell a reset from a value left alone. It holds for the silent cases as well: a sound
        // that was not played is dropped, not kept for later.
        screens.SetPendingMenuSound(0);
        screens.SwitchScreen(c.target);
        EXPECT_EQ(g_switchSounds, c.played ? std::vector<int32_t>{0} : std::vector<int32_t>{})
            << c.script << " to " << c.target;
        EXPECT_EQ(screens.GetPendingMenuSound(), 1);
        EXPECT_EQ(screens.GetCurrentScreen(), c.target);
        // The old screen (the splash, current at construction) is left before the new one enters.
        EXPECT_EQ(log, (std::vector<std::string>{"Leave 0", "Enter " + std::to_string(c.target)}));
    }
}

TEST(ScreenManager, ASwitchToAnEmptySlotChangesNothing)
{
    // Escape goes down on the last frame run, so a switch that was taken would sound. Without it
    // the empty sound list below would prove nothing about the refusal.
    InputRig rig("frame 2 key down Escape\n");
    rig.Frames(2);
    ScreenManager screens(nullptr, rig.input.get(), nullptr);
    screens.SetMenuSoundPlayer(RecordSwitchSound);
    std::vector<std::string> log;
    screens.SetScreen(kScreenPause, SharedPtr<Screen>(new CountingScreen(kScreenPause, &log)));
    // This switch is taken: it writes to the log, counts as the 1 expected from GetScreenSwitches
    // and resets the pending sound. The log, the sounds and the pending index are therefore set
    // afresh before the refused ones.
    screens.SwitchScreen(kScreenPause);
    log.clear();
    g_switchSounds.clear();
    screens.SetPendingMenuSound(0);
    // kScreenGameRoom is an ordinary slot that got no screen here, and kScreenCount is one past
    // the last slot, so the refusal has to cover ids outside the table too.
    for (ScreenId empty : {kScreenGameRoom, kScreenNone, kScreenCount})
    {
        screens.SwitchScreen(empty);
        EXPECT_EQ(screens.GetCurrentScreen(), kScreenPause);
    }
    EXPECT_TRUE(log.empty()) << "the old screen is not left";
    EXPECT_TRUE(g_switchSounds.empty());
    // A refused switch leaves the pending sound for the next one that is taken, unlike a silent
    // switch, which resets it to 1.
    EXPECT_EQ(screens.GetPendingMenuSound(), 0);
    EXPECT_EQ(screens.GetScreenSwitches(), 1u);

    // Said once a switch, where there are menus; a manager with no screen at all (a run without
    // menus, as the headless match runner's) stays quiet.
    testing::internal::CaptureStderr();
    // The loop above has already refused this slot, and the message still comes, so it is not
    // limited to the first refusal.
    screens.SwitchScreen(kScreenGameRoom);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("menu screen"), std::string::npos);
    ScreenManager bare(nullptr, rig.input.get(), nullptr);
    testing::internal::CaptureStderr();
    bare.SwitchScreen(kScreenPostGameFinished);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bare.GetScreenSwitches(), 0u);
}

// The screen, then the movie: a screen's Update sees the frame's input before the movie moves on.
TEST(ScreenManager, UpdatesAndDrawsOnlyWhileActiveInOrderAndRestoresTheCursor)
{
    InputRig rig("");
    ScreenManager screens(nullptr, rig.input.get(), nullptr);
    auto owned = std::make_unique<RecordingMenuView>();
    // Ownership moves to the manager on the next line, so this plain pointer is good for as long
    // as `screens` lives.
    RecordingMenuView* view = owned.get();
    screens.UseMovieView(std::move(owned));
    // The screen logs into the view's own list, which puts screen and movie lines in one sequence
    // and lets the test check their order.
    screens.SetScreen(kScreenPause, SharedPtr<Screen>(new CountingScreen(kScreenPause, &view->calls)));
    screens.SwitchScreen(kScreenPause);
    view->Take();
    screens.Update(0.1f);
    screens.Display();
    EXPECT_TRUE(view->Take().empty()) << "nothing updated, advanced or drawn while inactive";

    // Activate has to remember the 4 and show cursor 0. The 7 set later, while active, must not
    // replace the remembered value, so Deactivate brings back 4.
    rig.input->SetCursor(4);
    screens.Activate();
    EXPECT_EQ(rig.input->GetCursor(), 0u);
    screens.Update(0.25f);
    screens.Display();
    EXPECT_EQ(view->Take(), (std::vector<std::string>{"Update 13", "advance 0.25", "display"}));
    rig.input->SetCursor(7);
    screens.Deactivate();
    EXPECT_EQ(rig.input->GetCursor(), 4u);
    screens.Update(0.1f);
    screens.Display();
    EXPECT_TRUE(view->Take().empty());
}

// The limit itself is not wide: 1400/1000 is exactly 1.4 and gives 0, 1401/1000 gives 1. 1280x800
// (1.6) counts as wide, 1024x768 (1.33) and 1280x1024 (1.25) do not.
TEST(ScreenManager, IsWideOnlyAboveOnePointFour)
{
    const struct
    {
        uint32_t width;
        uint32_t height;
        int32_t wide;
    } cases[] = {
        {1400, 1000, 0}, {1280, 800, 1}, {1920, 1080, 1}, {1024, 768, 0}, {1280, 1024, 0}, {1401, 1000, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ScreenManager::ComputeWidescreen(c.width, c.height), c.wide) << c.width << "x" << c.height;
    }
}

TEST(ScreenManager, ButtonCommandsReachTheirSignalsAndTheHeldButtonIsKnown)
{
    ScreenManager screens;
    std::vector<std::string> heard;
    ClipRecorder overRecorder("over", &heard);
    ClipRecorder outRecorder("out", &heard);
    ClipRecorder releasedRecorder("released", &heard);
    ClipRecorder pressedRecorder("pressed", &heard);
    const auto& over = overRecorder.listener;
    const auto& out = outRecorder.listener;
    const auto& released = releasedRecorder.listener;
    const auto& pressed = pressedRecorder.listener;
    screens.ConnectRolledOver(over);
    screens.ConnectRolledOut(out);
    screens.ConnectReleased(released);
    screens.ConnectPressed(pressed);
    screens.OnButtonCommand("ButtonRolledOver", String("btnA"));
    screens.OnButtonCommand("ButtonPressed", String("btnA"));
    EXPECT_TRUE(screens.IsButtonHeld(String("btnA")));
    // A release outside the button ends the hold but is heard as "out", not as "released".
    screens.OnButtonCommand("ButtonReleasedOutside", String("btnA"));
    EXPECT_FALSE(screens.IsButtonHeld(String("btnA")));
    screens.OnButtonCommand("ButtonReleased", String("btnB"));
    screens.DisconnectReleased(released);
    // With the listener gone, btnC must leave no line, so the expected list ends at btnB.
    screens.OnButtonCommand("ButtonReleased", String("btnC"));
    EXPECT_EQ(heard, (std::vector<std::string>{"over btnA", "pressed btnA", "out btnA", "released btnB"}));
    // The delegates point into the recorders, which are declared after `screens` and so destroyed
    // before it. Disconnecting here leaves the manager no listener whose recorder is gone.
    screens.DisconnectRolledOver(over);
    screens.DisconnectRolledOut(out);
    screens.DisconnectPressed(pressed);
}
} // namespace
