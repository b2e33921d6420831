/*
 * Plays short input scripts against an action map and checks what its actions report after each
 * frame. A MapRig has already played script frame 1 when a test gets it, so the next Frame call
 * plays the lines of frame 2. Bindings can be added before or after their device is attached, but
 * an action counts as bound only while that device is there. Action states change with the frame's
 * update, so they are read after it.
 */
#include "InputTestSupport.h"

#include "Input/InputActionMap.h"
#include "Input/InputDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kAction = 5;

// A map of its own beside the front's, with the rig's devices attached.
struct MapRig
{
    explicit MapRig(const std::string& script) : rig(script)
    {
        rig.Frame();
        map = std::make_unique<InputActionMap>();
    }
    void AttachAll()
    {
        map->AttachDevice(rig.Manager().GetMouse());
        map->AttachDevice(rig.Manager().GetKeyboard());
    }
    // Declared before the map so that it is destroyed after it: the map is attached to devices
    // that the rig's manager hands out.
    InputRig rig;
    std::unique_ptr<InputActionMap> map;
};

// Spells a state for comparison: PD is the frame of the press, D a held frame, R- the frame of the
// release and - an idle one.
std::string Read(const ButtonLike& state)
{
    return std::string(state.IsPressed() ? "P" : "") + (state.IsReleased() ? "R" : "") + (state.IsDown() ? "D" : "-");
}
} // namespace

TEST(InputActionMap, ChordOrders)
{
    struct Row
    {
        const char* name;
        const char* script;
        std::vector<std::string> frames; // from frame 2
    };
    const Row rows[] = {
        {"control then R, control released first",
         "frame 2 key down LeftControl\nframe 3 key down R\nframe 5 key up LeftControl\nframe 6 key up R\n",
         {"-", "PD", "D", "R-", "-"}},
        {"both in one frame", "frame 2 key down LeftControl\nframe 2 key down R\n", {"PD", "D"}},
        {"R alone", "frame 2 key down R\n", {"-", "-"}},
        {"R then control", "frame 2 key down R\nframe 3 key down LeftControl\nframe 4 key up R\n", {"-", "PD", "R-"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MapRig rig(row.script);
        BindingDescription chord;
        // The chord is down only while both keys are. In the first row it starts at frame 3 with R
        // and ends at frame 5 when control goes up, though R stays held until frame 6.
        chord.Button(kDeviceKeyboard, 89).Button(kDeviceKeyboard, 45);
        rig.map->AddComboBinding(kAction, chord);
        EXPECT_FALSE(rig.map->IsBound(kAction));
        rig.AttachAll();
        ASSERT_TRUE(rig.map->IsBound(kAction));
        // The chord is found whichever order its buttons are given in.
        EXPECT_TRUE(rig.map->HasBinding(kAction, BindingDescription().Button(kDeviceKeyboard, 45).Button(kDeviceKeyboard, 89)));
        for (const std::string& expected : row.frames)
        {
            rig.rig.Frame();
            EXPECT_EQ(Read(rig.map->GetActionState(kAction)), expected) << "frame " << rig.rig.source.GetFrame();
        }
    }
}

TEST(InputActionMap, KeyboardBindingNeedsAKeyboard)
{
    MapRig rig("frame 2 key down Escape\n");
    rig.map->AttachDevice(rig.rig.Manager().GetMouse());
    rig.map->AddBinding(kAction, kDeviceKeyboard, 5);
    EXPECT_FALSE(rig.map->IsBound(kAction));
    EXPECT_FALSE(rig.map->IsBound(kAction + 1));
    // Attaching the keyboard is enough to bring the earlier binding to life; it is not added
    // again.
    rig.map->AttachDevice(rig.rig.Manager().GetKeyboard());
    EXPECT_TRUE(rig.map->IsBound(kAction));
    EXPECT_EQ(rig.map->FindDeviceOfKind(kDeviceKeyboard), rig.rig.Manager().GetKeyboard());
    rig.rig.Frame();
    EXPECT_TRUE(rig.map->GetActionState(kAction).IsPressed());
    // Removing the binding removes the action with it; a binding it never had changes nothing.
    rig.map->RemoveBinding(kAction, BindingDescription().Button(kDeviceKeyboard, 6));
    EXPECT_TRUE(rig.map->IsBound(kAction));
    rig.map->RemoveBinding(kAction, BindingDescription().Button(kDeviceKeyboard, 5));
    EXPECT_FALSE(rig.map->IsBound(kAction));
}

TEST(InputActionMap, RepeatGivesPressesAfterTheDelayInReleaseAndHoldSteps)
{
    // A frame of 10 ms on the script's clock, Space held for one second.
    MapRig rig("frametime 0.01\nframe 2 key down Space\nframe 102 key up Space\n");
    rig.AttachAll();
    RepeatSettings repeat;
    // The first press lasts the 0.25 s delay, then comes 0.1 s of release, so the second press
    // falls at 0.35. Each later one follows 0.1 s of hold and 0.1 s of release, 0.2 s apart, until
    // the key goes up at 1.0.
    repeat.Set(0.25f, 0.1f, 0.1f);
    rig.map->AddBindingWithRepeat(kAction, BindingDescription().Button(kDeviceKeyboard, 6), repeat);
    std::vector<double> presses;
    for (int frame = 2; frame <= 103; ++frame)
    {
        rig.rig.Frame();
        if (rig.map->GetActionState(kAction).IsPressed())
        {
            presses.push_back(static_cast<double>(frame - 2) * 0.01);
        }
    }
    const std::vector<double> expected{0.0, 0.35, 0.55, 0.75, 0.95};
    ASSERT_EQ(presses.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // A press may land one 10 ms frame off; the extra 0.0001 absorbs rounding.
        EXPECT_NEAR(presses[i], expected[i], 0.0101) << i;
    }
}

TEST(InputActionMap, AnalogueAndThresholdBindingsOnAPad)
{
    MapRig rig("frame 1 pad 0 connect\nframe 4 pad 0 lefttrigger 255\nframe 4 pad 0 leftx -32768\n");
    rig.rig.Frame();
    GamePad* pad = rig.rig.Manager().GetPad(0);
    ASSERT_NE(pad, nullptr);
    rig.map->AddAxisBinding(8, kDevicePad, 0, true);
    rig.map->AddAxisBinding(9, kDevicePad, 2);
    // A resting axis of 0 already meets a threshold of 0, so action 10 is down at frame 3. A
    // negative threshold is met from below: 0 does not reach -0.5, but -1 at frame 4 does.
    rig.map->AddThresholdBinding(10, kDevicePad, 0, 0.0f);
    rig.map->AddThresholdBinding(11, kDevicePad, 2, -0.5f);
    EXPECT_FALSE(rig.map->HasAxisAction(8));
    rig.map->AttachDevice(pad);
    ASSERT_TRUE(rig.map->HasAxisAction(8));
    // Inverted trigger: 1 at rest.
    EXPECT_EQ(rig.map->GetAxisSource(8).GetValue(), 1.0f);
    // Action states follow at the next update.
    rig.rig.Frame();
    EXPECT_TRUE(rig.map->GetActionState(10).IsDown());
    EXPECT_FALSE(rig.map->GetActionState(11).IsDown());
    rig.rig.Frame();
    EXPECT_EQ(rig.map->GetAxisSource(8).GetValue(), 0.0f);
    EXPECT_EQ(rig.map->GetAxisSource(8).GetPrevious(), 1.0f);
    EXPECT_EQ(rig.map->GetAxisSource(9).GetValue(), -1.0f);
    EXPECT_TRUE(rig.map->GetActionState(11).IsPressed());
}

TEST(InputActionMap, PointerBindingReadsTheMouse)
{
    MapRig rig("size 100 100\nframe 2 pointer 75 50\n");
    rig.AttachAll();
    rig.map->AddPointerBinding(12, kDeviceMouse, 0, true);
    ASSERT_TRUE(rig.map->HasPointerAction(12));
    rig.rig.Frame();
    // Pixel 75 of 100 reads 0.5 on a scale from -1 to 1, while the delta is expected with the
    // opposite sign.
    EXPECT_EQ(rig.map->GetPointerSource(12).GetValue(), 0.5f);
    EXPECT_EQ(rig.map->GetPointerSource(12).GetDelta(), -0.5f);
}

TEST(InputActionMap, RemovedDeviceLeavesTheMapAndItsActionsReadUp)
{
    MapRig rig("frame 2 key down Escape\n");
    rig.AttachAll();
    rig.map->AddBinding(kAction, kDeviceKeyboard, 5);
    rig.rig.Frame();
    ASSERT_TRUE(rig.map->GetActionState(kAction).IsDown());
    rig.rig.Manager().RemoveDevice(rig.rig.Manager().GetKeyboard());
    // Removal from the manager reaches the map at once, before another frame, although the script
    // still holds Escape.
    EXPECT_FALSE(rig.map->HasDeviceOfKind(kDeviceKeyboard));
    EXPECT_FALSE(rig.map->IsBound(kAction));
    rig.rig.Frame();
    EXPECT_FALSE(rig.map->IsBound(kAction));
}
