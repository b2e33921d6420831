/*
 * Checks the game's front to input: which numbered actions a key or button drives, and when each
 * reads pressed, held or released. Scripts run through an InputRig frame by frame, and two helpers
 * collect the active actions into sets, so a test also notices actions that should not have fired.
 * Frame 1 only creates the devices, so most scripts start at frame 2. Further tests cover the
 * pointer and wheel, the mouse resting on the interface, the cursor, a removed keyboard and a
 * front without any devices.
 */
#include "InputTestSupport.h"

#include "Input/InputActionMap.h"
#include "Input/InputDevice.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The scans below stop here, so an action with a higher number would go unnoticed by the set
// comparisons.
constexpr uint32_t kHighestAction = 80;

// Returns a set so that rows can list actions in any order and an unexpected extra action still
// fails the comparison.
std::set<uint32_t> Pressed(const GameInput& input)
{
    std::set<uint32_t> out;
    for (uint32_t action = 0; action <= kHighestAction; ++action)
    {
        if (input.IsActionPressed(action))
        {
            out.insert(action);
        }
    }
    return out;
}

std::set<uint32_t> Held(const GameInput& input)
{
    std::set<uint32_t> out;
    for (uint32_t action = 0; action <= kHighestAction; ++action)
    {
        if (input.IsActionDown(action))
        {
            out.insert(action);
        }
    }
    return out;
}
} // namespace

TEST(GameInput, FirstFrameHasDevicesButNoInputAndThePointerAtTheCentre)
{
    // The size given here is the game's own, while the rig's window stays at 640 by 480. Pointer
    // positions come back in the game's size, hence 400 and 300 for the centre.
    InputRig rig("frame 1 key down Escape\nframe 1 pointer 0 0\n", 800, 600);
    rig.Frame();
    ASSERT_TRUE(rig.Manager().HasMouse());
    ASSERT_TRUE(rig.Manager().HasKeyboard());
    ASSERT_EQ(rig.input->GetControllers().size(), 2u);
    EXPECT_EQ(rig.input->GetControllers()[0].kind, kDeviceMouse);
    EXPECT_EQ(rig.input->GetControllers()[1].kind, kDeviceKeyboard);
    EXPECT_TRUE(Held(*rig.input).empty());
    EXPECT_TRUE(Pressed(*rig.input).empty());
    float x = 0.0f;
    float y = 0.0f;
    rig.input->GetPointerPosition(x, y);
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(y, 300.0f);
    // Polled from the second frame on.
    rig.Frame();
    // Escape has been down since frame 1 but counts as pressed now, at its first poll. One key may
    // drive several actions, here three.
    EXPECT_EQ(Pressed(*rig.input), (std::set<uint32_t>{1, 30, 33}));
}

// Each row: a script, then per frame from frame 2 the actions pressed and held.
struct FrameRow
{
    const char* name;
    const char* script;
    // Entry i belongs to frame i + 2. The loop runs over the pressed list and indexes held with
    // it, so both lists need the same length.
    std::vector<std::set<uint32_t>> pressed;
    std::vector<std::set<uint32_t>> held;
};

TEST(GameInput, DefaultBindingsFrameByFrame)
{
    // A chord fires when its last key arrives: with Control down, R adds 74 while 72 stays held. E
    // alone drives nothing until Shift joins it for 16. Action 72 belongs to the left Control key,
    // yet 74 accepts either one. The Enter on the numeric pad adds nothing to 46.
    const std::vector<FrameRow> rows = {
        {"escape", "frame 2 key down Escape\nframe 4 key up Escape\n",
         {{1, 30, 33}, {}, {}},
         {{1, 30, 33}, {1, 30, 33}, {}}},
        {"control then R", "frame 2 key down LeftControl\nframe 3 key down R\n",
         {{72}, {74}, {}},
         {{72}, {72, 74}, {72, 74}}},
        {"right control chord", "frame 2 key down RightControl\nframe 2 key down R\n",
         {{74}},
         {{74}}},
        {"left held", "frame 2 key down Left\n",
         {{2, 40}, {}, {}},
         {{2, 40}, {2, 40}, {2, 40}}},
        {"digits and numeric pad", "frame 2 key down 7\nframe 3 key down Numpad3\n",
         {{54}, {50}},
         {{54}, {54, 50}}},
        {"numeric-pad minus drives 11 and 71", "frame 2 key down NumpadMinus\n", {{11, 71}}, {{11, 71}}},
        {"main enter from its message", "frame 2 key down Enter\nframe 3 key down NumpadEnter\n",
         {{46}, {}},
         {{46}, {46}}},
        {"shift E chord", "frame 2 key down E\nframe 3 key down RightShift\n", {{}, {16}}, {{}, {16}}},
        {"F1 and F9", "frame 2 key down F1\nframe 3 key down F9\n", {{59}, {67}}, {{59}, {59, 67}}},
        {"C drives 6 and 68", "frame 2 key down C\n", {{6, 68}}, {{6, 68}}},
        {"mouse buttons", "frame 2 button down left\nframe 3 button down middle\nframe 3 button down right\n",
         {{37}, {38, 39}},
         {{37}, {37, 38, 39}}},
    };
    for (const FrameRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        InputRig rig(row.script);
        rig.Frame();
        for (std::size_t i = 0; i < row.pressed.size(); ++i)
        {
            SCOPED_TRACE(i + 2);
            rig.Frame();
            EXPECT_EQ(Pressed(*rig.input), row.pressed[i]);
            EXPECT_EQ(Held(*rig.input), row.held[i]);
        }
    }
}

// Held modifiers must not swallow a plain click: 37 is pressed and released as usual while 72 and
// 73 stay down.
TEST(GameInput, ClickWithControlAndShiftHeldReleasesThirtySevenWithTheModifiersHeld)
{
    InputRig rig("frame 2 key down LeftControl\nframe 2 key down LeftShift\nframe 2 button down left\n"
                 "frame 3 button up left\n");
    rig.Frames(2);
    EXPECT_TRUE(rig.input->IsActionPressed(37));
    rig.Frame();
    EXPECT_TRUE(rig.input->IsActionReleased(37));
    EXPECT_TRUE(rig.input->IsActionDown(72));
    EXPECT_TRUE(rig.input->IsActionDown(73));
}

TEST(GameInput, WheelAndPointer)
{
    InputRig rig("frame 2 wheel 120\nframe 2 wheel -240\nframe 2 pointer 160 360\n", 1280, 720);
    rig.Frames(2);
    // 120 units are one step. The axis value adds both messages, 1 - 2 = -1, while GetWheel
    // returns -2, the step of the last message.
    EXPECT_EQ(rig.input->GetWheel(), -2.0f);
    EXPECT_EQ(rig.Manager().GetMouse()->GetPointerAxis(2)->GetValue(), -1.0f);
    EXPECT_TRUE(rig.input->IsWheelMoving());
    EXPECT_TRUE(rig.input->IsPointerMoving());
    float x = 0.0f;
    float y = 0.0f;
    rig.input->GetPointerPosition(x, y);
    // 160 of 640 is a quarter and 360 of 480 three quarters, which gives 1280 / 4 = 320 and 720 *
    // 3 / 4 = 540.
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 540.0f);
    rig.Frame();
    EXPECT_EQ(rig.input->GetWheel(), 0.0f);
    EXPECT_FALSE(rig.input->IsWheelMoving());
    EXPECT_FALSE(rig.input->IsPointerMoving());
}

TEST(GameInput, MouseOverInterfaceHidesOnlyTheMouseButtonActionsAndTheWheel)
{
    InputRig rig("frame 2 button down left\nframe 2 button down right\nframe 2 key down Space\n"
                 "frame 2 wheel 120\nframe 2 pointer 100 100\n");
    rig.Frames(2);
    // Takes effect on the queries at once, without another frame. The states underneath are kept,
    // so clearing the flag below brings the same press back.
    rig.input->SetMouseOverUi(true);
    for (uint32_t action : {37u, 38u, 39u})
    {
        EXPECT_FALSE(rig.input->IsActionPressed(action));
        EXPECT_FALSE(rig.input->IsActionDown(action));
        EXPECT_FALSE(rig.input->IsActionReleased(action));
    }
    EXPECT_TRUE(rig.input->IsActionPressed(15));
    EXPECT_TRUE(rig.input->IsActionPressed(33));
    // The wheel amount stays readable over the interface; what the flag hides is IsWheelMoving.
    EXPECT_EQ(rig.input->GetWheel(), 1.0f);
    EXPECT_TRUE(rig.input->IsPointerMoving());
    EXPECT_FALSE(rig.input->IsWheelMoving());
    rig.input->SetMouseOverUi(false);
    EXPECT_TRUE(rig.input->IsActionPressed(37));
    EXPECT_TRUE(rig.input->IsWheelMoving());
}

TEST(GameInput, CursorIsShownOnlyStrictlyInsideTheClientArea)
{
    // With a width of 640, x = 0 and x = 640 both count as outside, and x = 1 is inside. The show
    // count rises once for each frame inside: the centred first frame and frame 3.
    InputRig rig("frame 2 pointer 0 100\nframe 3 pointer 1 100\nframe 4 pointer 640 100\n");
    rig.input->SetCursor(3);
    // The first frame's pointer reads the centre.
    rig.Frame();
    EXPECT_EQ(rig.source.GetShowCount(), 1);
    rig.Frame();
    EXPECT_EQ(rig.source.GetShowCount(), 1);
    rig.Frame();
    EXPECT_EQ(rig.source.GetShowCount(), 2);
    EXPECT_NE(rig.source.GetShownCursor(), nullptr);
    rig.Frame();
    EXPECT_EQ(rig.source.GetShowCount(), 2);
}

TEST(GameInput, RemovedKeyboardTakesItsMapAndItsActionsReadUp)
{
    InputRig rig("frame 2 key down Escape\nframe 2 button down left\n");
    rig.Frames(2);
    ASSERT_TRUE(rig.input->IsActionDown(30));
    // The keyboard's action map goes with the device, so action 30 reads up without another frame,
    // although Escape was never let go.
    rig.Manager().RemoveDevice(rig.Manager().GetKeyboard());
    ASSERT_EQ(rig.input->GetControllers().size(), 1u);
    EXPECT_EQ(rig.input->GetControllers()[0].kind, kDeviceMouse);
    EXPECT_FALSE(rig.input->IsActionDown(30));
    EXPECT_TRUE(rig.input->IsActionDown(37));
}

TEST(GameInput, WithoutDevicesEverythingReadsNothing)
{
    // Built without a rig, so there is no input manager or device behind it. Each query has to
    // answer with zero or false.
    GameInput input(640, 480);
    // Nonzero start values show that the position is written as 0 and not just left alone.
    float x = 1.0f;
    float y = 1.0f;
    input.GetPointerPosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(input.GetWheel(), 0.0f);
    EXPECT_FALSE(input.IsPointerMoving());
    EXPECT_FALSE(input.IsActionPressed(30));
    EXPECT_EQ(input.GetActionValue(8), 0.0f);
    EXPECT_FALSE(QueryAction30Pressed(input));
    // Vibration requests do nothing.
    input.PlayVibration(HashedName("vibration_effect_cannon_fire"));
    EXPECT_FALSE(input.IsVibrationPlaying(HashedName("vibration_effect_cannon_fire")));
}
