// The system's pads: an SDL virtual controller plugged in and pulled out while the game runs.
#include "Input/InputDevice.h"
#include "Input/InputManager.h"
#include "Input/InputPlatform.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the pads that the two signals report, in order and with repeats, so that the test can
// count arrivals and departures. Devices of another kind are dropped and cannot upset the counts.
struct Recorder
{
    std::vector<InputDevice*> added;
    std::vector<InputDevice*> removed;
    void Added(InputDevice* device)
    {
        if (device->GetKind() == kDevicePad)
        {
            added.push_back(device);
        }
    }
    void Removed(InputDevice* device)
    {
        // The kind is read from the device itself, so the device must still be alive while the
        // removal signal runs.
        if (device->GetKind() == kDevicePad)
        {
            removed.push_back(device);
        }
    }
};
} // namespace

TEST(SystemPads, VirtualControllerComesAndGoesOnce)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Recorder recorder;
    auto added = MakeDelegate(&recorder, &Recorder::Added);
    auto removed = MakeDelegate(&recorder, &Recorder::Removed);
    // Connected before the manager is created, so that a pad reported during its creation is
    // recorded too.
    DeviceAddedSignal().Connect(added);
    DeviceRemovedSignal().Connect(removed);
    CreateInputManager(nullptr);
    InputManager& manager = *InputManager::Instance();
    manager.Update();
    manager.Update();
    // A real controller reported by the manager would fail the test here, before the virtual one
    // is attached.
    EXPECT_TRUE(recorder.added.empty());

    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // The button and axes are set before the next update, so the pad already has input when it is
    // first reported.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    manager.Update();
    ASSERT_EQ(recorder.added.size(), 1u);
    ASSERT_TRUE(manager.HasPad(0));
    GamePad* pad = manager.GetPad(0);
    EXPECT_EQ(pad->GetIndex(), 0u);
    // Up on the stick reads positive, as the pad layer reports it.
    EXPECT_EQ(pad->GetAxis(3)->GetValue(), 1.0f);
    EXPECT_EQ(pad->GetAxis(1)->GetValue(), 1.0f);
    manager.Update();
    EXPECT_TRUE(pad->GetButton(0)->IsPressed());
    EXPECT_EQ(recorder.added.size(), 1u);

    // Our own handle is closed before the device is detached by its index.
    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    manager.Update();
    // The second update would show a removal that is reported again.
    manager.Update();
    EXPECT_FALSE(manager.HasPad(0));
    ASSERT_EQ(recorder.removed.size(), 1u);
    // Only the pointers are compared; the removed device is not read here.
    EXPECT_EQ(recorder.removed[0], recorder.added[0]);
    EXPECT_EQ(recorder.added.size(), 1u);

    DestroyInputManager();
    DeviceAddedSignal().Disconnect(added);
    DeviceRemovedSignal().Disconnect(removed);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
