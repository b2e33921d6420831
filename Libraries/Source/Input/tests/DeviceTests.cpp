/*
 * Tests the input layer from its containers up to the devices. The container and curve tests call
 * their functions directly. The device tests build an InputRig from a small script, where each
 * Frame() first applies the script's lines and then updates input, so a test reads states as they
 * stand after a given frame. Devices appear during the first frames and not when the rig is built,
 * which is why tests run a frame before they fetch one. Some tests also send window messages by
 * hand between two frames to check what happens between polls.
 */
#include "InputTestSupport.h"

#include "Input/InputDevice.h"
#include "Input/IntKeyMap.h"
#include "Input/PointerVector.h"

#include <gtest/gtest.h>

#include <vector>

// Each growth gives old + old / 2 + 1 slots: 0, 1, 2, 4, 7, 11. Four keys in seven slots are above
// half load, so the fifth insert grows the table to 7 + 3 + 1 = 11.
TEST(IntKeyMap, GrowsByHalfPlusOneAboveHalfLoad)
{
    IntKeyMap<uint32_t, IntKeyIdentityHash> map;
    // A miss is reported as the slot count, which is 0 for a map without slots. The load factor
    // reads 1 there, so the first insert finds the map too full and makes the first slot.
    EXPECT_EQ(map.Find(5), 0u);
    EXPECT_EQ(map.LoadFactor(), 1.0f);
    std::vector<uint32_t> sizes;
    for (uint32_t key = 0; key < 5; ++key)
    {
        map.Insert(key * 10, key);
        sizes.push_back(map.SlotCount());
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 2, 4, 7, 11}));
    // Inserting a key that is present replaces its value and leaves the count at 5.
    map.Insert(20, 99);
    EXPECT_EQ(map.Count(), 5u);
    EXPECT_EQ(map.At(map.Find(20)).value, 99u);
    // Erasing leaves a tombstone that later probes step over.
    map.Erase(map.Find(0));
    // Compare a Find result with SlotCount() to detect a miss. The number changes whenever the map
    // grows, so it cannot be kept across inserts.
    EXPECT_EQ(map.Find(0), map.SlotCount());
    EXPECT_EQ(map.At(map.Find(40)).value, 4u);
}

// 9 and 16 both leave 2 when divided by 7. The first takes slot 2 and the second moves on to slot
// 3. Two keys in seven slots stay below half load, so no growth moves them.
TEST(IntKeyMap, IdentityProbeStartsAtTheKeyModuloTheSlotCount)
{
    IntKeyMap<uint32_t, IntKeyIdentityHash> map(7);
    map.Insert(9, 1);
    map.Insert(16, 2);
    EXPECT_EQ(map.Find(9), 2u);
    EXPECT_EQ(map.Find(16), 3u);
}

TEST(PointerVector, EraseKeepsTheOrderOfTheRest)
{
    std::vector<int> values{1, 2, 3, 4};
    PointerVector::Erase(values, 1);
    EXPECT_EQ(values, (std::vector<int>{1, 3, 4}));
    uint16_t source[3] = {7, 8, 9};
    uint16_t target[3] = {};
    // The result points at the last element written, not one past it: three values end at target +
    // 2. An empty range has no last element and gives null.
    EXPECT_EQ(CopyUInt16Range(source, source + 3, target), target + 2);
    EXPECT_EQ(target[2], 9);
    EXPECT_EQ(CopyUInt16Range(source, source, target), nullptr);
}

// The threshold of 30 is taken off before scaling, so the value climbs from 0 at 30 to 1 at 255
// without a jump where the trigger starts to count.
TEST(GamePad, TriggerCurve)
{
    EXPECT_EQ(TriggerValue(0), 0.0f);
    EXPECT_EQ(TriggerValue(29), 0.0f);
    EXPECT_EQ(TriggerValue(30), 0.0f);
    EXPECT_EQ(TriggerValue(255), 1.0f);
    EXPECT_GT(TriggerValue(31), 0.0f);
}

// The zone is a circle: the length of the pair is tested, not each axis alone. That is why 5550 on
// both axes still reads as rest, while 7849 on one axis is already outside.
TEST(GamePad, RadialDeadZones)
{
    struct Row
    {
        int16_t x, y;
        int32_t zone;
        float outX, outY;
    };
    const float dn = 7849.0f / 32767.0f;
    const float full = (1.0f - dn) / (1.0f - dn);
    // In the corner both axes reach -1, so a diagonal push is not shortened to length 1.
    const float corner = -1.0f * ((1.0f - dn) / (1.0f - dn));
    const Row rows[] = {
        {7848, 0, kLeftStickDeadZone, 0.0f, 0.0f},
        {0, -7848, kLeftStickDeadZone, 0.0f, 0.0f},
        {32767, 0, kLeftStickDeadZone, full, 0.0f},
        {-32768, -32768, kLeftStickDeadZone, corner, corner},
        {8688, 0, kRightStickDeadZone, 0.0f, 0.0f},
        // 5550² + 5550² is just below 7849².
        {5550, 5550, kLeftStickDeadZone, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
        // A start value that no row expects, so the checks also show that both outputs are written
        // when the stick is at rest.
        float x = 9.0f;
        float y = 9.0f;
        FilterStick(row.x, row.y, row.zone, x, y);
        EXPECT_EQ(x, row.outX);
        EXPECT_EQ(y, row.outY);
    }
    EXPECT_EQ(full, 1.0f);
    // Just outside the zone the result starts near zero, with the components' signs.
    float x = 0.0f;
    float y = 0.0f;
    // Without rescaling, the edge would read 7849 / 32767, about 0.24. The bounds leave room for a
    // rounding remainder above zero.
    FilterStick(7849, 0, kLeftStickDeadZone, x, y);
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1e-3f);
}

// Pad 2 connects in frame 2 and leaves in frame 4. Its buttons are down in frame 2 and up again by
// frame 3, the first frame that polls them, so that press does not show up at all.
TEST(GamePad, HotPlugAddsAndRemovesThroughTheSignals)
{
    InputRig rig("frame 2 pad 2 connect\nframe 2 pad 2 buttons 0x1010\nframe 2 pad 2 lefttrigger 255\n"
                 "frame 2 pad 2 lefty 32767\nframe 3 pad 2 buttons 0\nframe 4 pad 2 disconnect\n");
    std::vector<InputDevice*> added;
    std::vector<InputDevice*> removed;
    struct Recorder
    {
        std::vector<InputDevice*>* list;
        // Pads only: whether the manager's slot still held the pad when it was announced.
        std::vector<bool> inSlot;
        // One function serves both signals. It asks the manager for the slot during the call,
        // because afterwards the answer may differ.
        void Record(InputDevice* device)
        {
            list->push_back(device);
            if (device->GetKind() == kDevicePad)
            {
                inSlot.push_back(InputManager::Instance()->GetPad(device->GetIndex()) == device);
            }
        }
    };
    Recorder onAdded{&added, {}};
    Recorder onRemoved{&removed, {}};
    auto addedListener = MakeDelegate(&onAdded, &Recorder::Record);
    auto removedListener = MakeDelegate(&onRemoved, &Recorder::Record);
    // Connected before the first frame so that the mouse and keyboard are recorded too; the pad is
    // therefore third in the list.
    DeviceAddedSignal().Connect(addedListener);
    DeviceRemovedSignal().Connect(removedListener);
    rig.Frames(2);
    ASSERT_TRUE(rig.Manager().HasPad(2));
    GamePad* pad = rig.Manager().GetPad(2);
    EXPECT_EQ(pad->GetIndex(), 2u);
    ASSERT_EQ(added.size(), 3u); // mouse, keyboard, pad
    EXPECT_EQ(added[2], pad);
    // Made at the end of the frame: the axes hold the first read, the buttons wait for a poll.
    EXPECT_EQ(pad->GetAxis(0)->GetValue(), 1.0f);
    EXPECT_EQ(pad->GetAxis(3)->GetValue(), 1.0f);
    EXPECT_FALSE(pad->GetButton(0)->IsDown());
    rig.Frame();
    EXPECT_FALSE(pad->GetButton(0)->IsDown());
    rig.Frame();
    EXPECT_FALSE(rig.Manager().HasPad(2));
    ASSERT_EQ(removed.size(), 1u);
    // The manager has let go of the pad by now, so its pointer is compared but not followed.
    EXPECT_EQ(removed[0], pad);
    // Listeners see the pad in its slot, arriving and leaving alike.
    EXPECT_EQ(onAdded.inSlot, std::vector<bool>{true});
    EXPECT_EQ(onRemoved.inSlot, std::vector<bool>{true});
    // The listeners refer to recorders local to this test. The rig is declared first and so torn
    // down last, after the recorders are gone, which means they must be disconnected here.
    DeviceAddedSignal().Disconnect(addedListener);
    DeviceRemovedSignal().Disconnect(removedListener);
}

// The pad connects in frame 1, so frame 2 can poll it. The word 0x1201 has bits 0, 9 and 12 set
// and comes out as codes 0, 6 and 13: bit positions are not button codes, and a table lies between
// them.
TEST(GamePad, PollTurnsTheButtonWordIntoButtons)
{
    InputRig rig("frame 1 pad 0 connect\nframe 2 pad 0 buttons 0x1201\n");
    rig.Frames(2);
    GamePad* pad = rig.Manager().GetPad(0);
    ASSERT_NE(pad, nullptr);
    for (uint32_t code = 0; code < GamePad::kButtonCount; ++code)
    {
        const bool held = code == 0 || code == 6 || code == 13;
        EXPECT_EQ(pad->GetButton(code)->IsPressed(), held) << code;
    }
}

// Pixels map to -1 at the left or top edge and 1 at the right or bottom: 50 of 200 gives 50 / 100
// - 1 = -0.5. Clamping comes before the difference is taken, so the jump from 200 to -50 is a
// delta of -2, not -2.5.
TEST(Mouse, PointerIsClampedAndEdgesReadExactly)
{
    InputRig rig("size 200 100\nframe 2 pointer 200 100\nframe 3 pointer -50 500\nframe 4 pointer 50 25\n");
    rig.Frames(2);
    MouseDevice* mouse = rig.Manager().GetMouse();
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetValue(), 1.0f);
    EXPECT_EQ(mouse->GetPointerAxis(1)->GetValue(), 1.0f);
    rig.Frame();
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetValue(), -1.0f);
    EXPECT_EQ(mouse->GetPointerAxis(1)->GetValue(), 1.0f);
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetDelta(), -2.0f);
    rig.Frame();
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetValue(), -0.5f);
    EXPECT_EQ(mouse->GetPointerAxis(1)->GetValue(), -0.5f);
}

// The centre of 200 by 100 is (100, 50). A pointer at 150 is 50 of 100 to the right, which gives a
// delta of 0.5. The axis value stays at 0 because the pointer is put back, so each frame measures
// from the centre again.
TEST(Mouse, CentreModeReportsTheOffsetAndRecentres)
{
    InputRig rig("size 200 100\nframe 3 pointer 150 50\n");
    rig.Frame();
    rig.Manager().GetMouse()->SetCentreMode();
    rig.Frames(2);
    MouseDevice* mouse = rig.Manager().GetMouse();
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetDelta(), 0.5f);
    EXPECT_EQ(mouse->GetPointerAxis(0)->GetValue(), 0.0f);
    int x = 0, y = 0, w = 0, h = 0;
    rig.source.GetPointer(nullptr, x, y, w, h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

// Windows gives both Enter keys one virtual key, so polling cannot tell them apart; the extended
// bit of the message can.
TEST(Keyboard, TheTwoEnterKeysComeFromTheirMessages)
{
    InputRig rig("frame 2 key down NumpadEnter\nframe 3 key down Enter\nframe 3 key up Enter\n"
                 "frame 4 key up NumpadEnter\n");
    rig.Frames(2);
    KeyboardDevice* keyboard = rig.Manager().GetKeyboard();
    EXPECT_TRUE(keyboard->GetButton(KeyboardDevice::kPadEnter)->IsPressed());
    EXPECT_FALSE(keyboard->GetButton(KeyboardDevice::kMainEnter)->IsDown());
    // Down and up within one frame leave the state of the last message.
    rig.Frame();
    EXPECT_FALSE(keyboard->GetButton(KeyboardDevice::kMainEnter)->IsDown());
    rig.Frame();
    EXPECT_TRUE(keyboard->GetButton(KeyboardDevice::kPadEnter)->IsReleased());
    // -1 stands for a code without a virtual key to poll, as for the numeric pad's Enter, and also
    // answers a code out of range.
    EXPECT_EQ(KeyboardDevice::VirtualKeyOf(105), -1);
    EXPECT_EQ(KeyboardDevice::VirtualKeyOf(-1), -1);
    EXPECT_EQ(KeyboardDevice::VirtualKeyOf(104), 190);
}

// A tap shorter than a frame (a slow frame on the software rasteriser, or a tool's click) counts:
// held for the frame it came in, released at the next.
TEST(Input, APressAndReleaseBetweenTwoPollsReadHeldForOneFrame)
{
    struct Case
    {
        const char* script;
        uint32_t action;
    };
    // Actions 37 and 39 come from the mouse, 16 from a chord and 30 from a single key, so the rule
    // is checked for message-driven buttons, key combinations and plain keys.
    const Case cases[] = {
        {"frame 2 button down left\nframe 2 button up left\n", 37},
        {"frame 2 button down right\nframe 2 button up right\n", 39},
        // Shift+E: both keys of the chord tapped in one frame.
        {"frame 2 key down LeftShift\nframe 2 key down E\nframe 2 key up E\nframe 2 key up LeftShift\n", 16},
        {"frame 2 key down Escape\nframe 2 key up Escape\n", 30},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own rig, and with it a new input manager, so no held state carries
        // over from the case before.
        InputRig rig(c.script);
        rig.Frames(2);
        EXPECT_TRUE(rig.input->IsActionPressed(c.action)) << c.script;
        EXPECT_TRUE(rig.input->IsActionDown(c.action)) << c.script;
        // The key has been up since frame 2, yet the release is reported here, one frame after the
        // press. Code that waits for a release therefore sees the tap end.
        rig.Frame();
        EXPECT_TRUE(rig.input->IsActionReleased(c.action)) << c.script;
        rig.Frame();
        EXPECT_FALSE(rig.input->IsActionDown(c.action)) << c.script;
        EXPECT_FALSE(rig.input->IsActionReleased(c.action)) << c.script;
    }
}

TEST(Keyboard, GenericModifierKeysTapTheirOwnSide)
{
    // The window sends Shift and Control as one key each, the side in the scan code or
    // the extended-key bit; the platform reads them up again by the poll.
    struct Case
    {
        uintptr_t key;
        intptr_t lParam;
        uint32_t code;
    };
    // In a Windows key message the scan code sits from bit 16 up. Shift differs by scan code, 0x2A
    // on the left and 0x36 on the right. Both Control keys send 0x1D, and the extended bit marks
    // the right one.
    const Case cases[] = {
        {kKeyShift, 1 | (intptr_t{0x2A} << 16), 87},
        {kKeyShift, 1 | (intptr_t{0x36} << 16), 88},
        {kKeyControl, 1 | (intptr_t{0x1D} << 16), 89},
        {kKeyControl, 1 | (intptr_t{0x1D} << 16) | kKeyExtended, 90},
    };
    for (const Case& c : cases)
    {
        InputRig rig("");
        // The first frame creates the keyboard; polling begins with the second, which is where the
        // tap must show.
        rig.Frame();
        Window::Dispatch(&rig.window, kWindowMessageKeyDown, c.key, c.lParam);
        // Sent before the next poll, so the press is known from the messages alone.
        Window::Dispatch(&rig.window, kWindowMessageKeyUp, c.key, c.lParam | kKeyWasDown | kKeyReleased);
        rig.Frame();
        KeyboardDevice* keyboard = rig.Manager().GetKeyboard();
        // Checks all four modifier codes, so a tap that also pressed the other side, or the other
        // modifier, would fail.
        for (uint32_t code = 87; code <= 90; ++code)
        {
            EXPECT_EQ(keyboard->GetButton(code)->IsPressed(), code == c.code) << c.code << " " << code;
        }
        rig.Frame();
        EXPECT_TRUE(keyboard->GetButton(c.code)->IsReleased()) << c.code;
    }
}

TEST(Keyboard, CharactersReachTheListenersInOrder)
{
    // The last two units are a surrogate pair. Listeners receive UTF-16 units one at a time, so
    // joining a pair is up to them.
    InputRig rig("frame 2 char 72\nframe 2 char 0xD83D\nframe 2 char 0xDE00\n");
    std::vector<uint16_t> seen;
    struct Recorder
    {
        std::vector<uint16_t>* seen;
        void Take(uint16_t c) { seen->push_back(c); }
    } recorder{&seen};
    rig.Frame();
    auto listener = MakeDelegate(&recorder, &Recorder::Take);
    rig.Manager().GetKeyboard()->AddCharacterListener(listener);
    rig.Frame();
    EXPECT_EQ(seen, (std::vector<uint16_t>{72, 0xD83D, 0xDE00}));
    // The listener points at locals of this test, which go before the rig does, so it is taken off
    // first.
    rig.Manager().GetKeyboard()->RemoveCharacterListener(listener);
}

TEST(InputManager, AScriptedGameFollowsOnlyItsScriptsFocus)
{
    // Another window on the screen takes the system's focus; the script's own focus lines count.
    InputRig rig("frame 3 key down Space\nframe 4 focus out\nframe 5 focus in\n");
    rig.Frame();
    // Sent straight to the window, as the system would. With a scripted source, the window's
    // activation messages must not switch input off here, nor back on further down.
    Window::Dispatch(&rig.window, kWindowMessageActivate, kWindowInactive, 0);
    EXPECT_TRUE(rig.Manager().IsEnabled());
    rig.Frames(2);
    EXPECT_TRUE(rig.input->IsActionPressed(15));
    rig.Frame();
    EXPECT_FALSE(rig.Manager().IsEnabled());
    Window::Dispatch(&rig.window, kWindowMessageActivate, kWindowActive, 0);
    EXPECT_FALSE(rig.Manager().IsEnabled());
    rig.Frame();
    EXPECT_TRUE(rig.Manager().IsEnabled());
}

TEST(InputManager, FocusLossStopsPollingAndDropsMessages)
{
    // Escape held across the focus change; the left button released while inactive.
    InputRig rig("frame 2 key down Escape\nframe 2 button down left\n"
                 "frame 3 focus out\nframe 4 button up left\nframe 4 wheel 120\nframe 4 key down Space\n"
                 "frame 5 focus in\n");
    rig.Frames(2);
    ASSERT_TRUE(rig.input->IsActionPressed(30));
    ASSERT_TRUE(rig.input->IsActionDown(37));
    rig.Frame();
    EXPECT_FALSE(rig.Manager().IsEnabled());
    // Held states stay as they were, with no press or release.
    EXPECT_TRUE(rig.input->IsActionDown(30));
    EXPECT_FALSE(rig.input->IsActionPressed(30));
    EXPECT_TRUE(rig.input->IsActionDown(37));
    rig.Frame();
    EXPECT_TRUE(rig.input->IsActionDown(37));
    // Space went down in this frame, but nothing is polled while input is disabled.
    EXPECT_FALSE(rig.input->IsActionPressed(15));
    rig.Frame();
    EXPECT_TRUE(rig.Manager().IsEnabled());
    // Keys read right at the first poll; the discarded button release is read again from the
    // button state; the discarded wheel message stays lost.
    EXPECT_TRUE(rig.input->IsActionDown(30));
    // Escape kept its held state through the pause, so finding it down again is no new press.
    // Space was up before the pause and does count as one.
    EXPECT_FALSE(rig.input->IsActionPressed(30));
    EXPECT_TRUE(rig.input->IsActionPressed(15));
    EXPECT_TRUE(rig.input->IsActionReleased(37));
    EXPECT_EQ(rig.input->GetWheel(), 0.0f);
}
