// The input devices: mouse, keyboard and game pads, each a set of numbered controls updated once a
// frame from the input platform and the window's messages.
#pragma once

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Input/InputControls.h"
#include "Input/IntKeyMap.h"

#include <cstdint>
#include <vector>

class InputPlatform;
class Window;
class WindowMessage;
struct PadState;

enum DeviceKind : int32_t
{
    kDeviceMouse = 0,
    kDeviceKeyboard = 1,
    kDevicePad = 2,
};

class InputDevice
{
public:
    InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;
    virtual ~InputDevice();
    virtual DeviceKind GetKind() const = 0;
    virtual uint32_t GetIndex() const { return 0; }
    virtual void Poll() = 0;

    // Only codes the device created are asked for; others answer null.
    ButtonControl* GetButton(uint32_t code) const;
    AxisControl* GetAxis(uint32_t code) const;
    PointerAxisControl* GetPointerAxis(uint32_t code) const;
    void AddButton(uint32_t code, ButtonControl* control);
    void AddAxis(uint32_t code, AxisControl* control);
    void AddPointerAxis(uint32_t code, PointerAxisControl* control);

    // End of frame for buttons and axes, then a poll when enabled.
    void Update(bool enabled);

protected:
    // True at the first poll after frames without one.
    bool IsFirstPollAfterPause() const { return m_resumed; }

private:
    IntKeyMap<ButtonControl*> m_buttons;
    IntKeyMap<AxisControl*> m_axes;
    IntKeyMap<PointerAxisControl*> m_pointerAxes;
    bool m_paused = false;
    bool m_resumed = false;
};

// Pad buttons 0-13 and axes 0-5 (triggers, then left and right stick x and y).
class GamePad final : public InputDevice
{
public:
    GamePad(InputPlatform& platform, uint32_t index);
    DeviceKind GetKind() const override { return kDevicePad; }
    uint32_t GetIndex() const override { return m_index; }
    void Poll() override;

    static constexpr uint32_t kButtonCount = 14;
    static const uint16_t kButtonBits[kButtonCount];

private:
    void Apply(const PadState& state, bool create);

    InputPlatform& m_platform;
    uint32_t m_index;
};

// A trigger byte as 0 to 1 with the press threshold of 30.
float TriggerValue(uint8_t value);
// A stick through its radial dead zone.
void FilterStick(int16_t x, int16_t y, int32_t deadZone, float& outX, float& outY);
constexpr int32_t kLeftStickDeadZone = 7849;
constexpr int32_t kRightStickDeadZone = 8689;

// Buttons 0 left, 1 middle, 2 right; pointer axes 0 x, 1 y (-1 to 1), 2 wheel (notches).
class MouseDevice final : public InputDevice
{
public:
    MouseDevice(InputPlatform& platform, Window* window);
    ~MouseDevice() override;
    DeviceKind GetKind() const override { return kDeviceMouse; }
    void Poll() override;
    void SetCentreMode() { m_centreMode = true; }
    void ClearCentreMode() { m_centreMode = false; }

    // The program-wide queue of mouse messages.
    static void ClearQueue();

private:
    void OnMessage(WindowMessage& message);

    InputPlatform& m_platform;
    Window* m_window;
    SharedPtr<Delegate<void(WindowMessage&)>> m_listener;
    bool m_centreMode = false;
    // A button pressed and released between two polls: its release is read at the next poll.
    bool m_releaseAtNextPoll[3] = {};
};

// Buttons 0-105, one per keyboard code.
class KeyboardDevice final : public InputDevice
{
public:
    static constexpr uint32_t kCodeCount = 106;
    static constexpr uint32_t kMainEnter = 2;
    static constexpr uint32_t kPadEnter = 105;

    KeyboardDevice(InputPlatform& platform, Window* window);
    ~KeyboardDevice() override;
    DeviceKind GetKind() const override { return kDeviceKeyboard; }
    void Poll() override;

    using CharacterListener = SharedPtr<Delegate<void(uint16_t)>>;
    void AddCharacterListener(const CharacterListener& listener) { m_characters.Connect(listener); }
    void RemoveCharacterListener(const CharacterListener& listener) { m_characters.Disconnect(listener); }

    // The virtual key a code reads; -1 for the numeric-pad Enter and codes outside 0-104.
    static int VirtualKeyOf(int code);
    static void ClearQueues();

private:
    void OnMessage(WindowMessage& message);

    InputPlatform& m_platform;
    Window* m_window;
    SharedPtr<Delegate<void(WindowMessage&)>> m_listener;
    Signal<uint16_t> m_characters;
};
