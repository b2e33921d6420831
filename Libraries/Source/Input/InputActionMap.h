// Numbered actions bound to chords of device inputs (with optional auto-repeat), and to one
// absolute or pointer axis each for analogue reading. A binding becomes live when devices of its
// kinds are attached to the map; a removed device leaves every map that holds it.
#pragma once

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Input/InputControls.h"
#include "Input/InputDevice.h"
#include "Input/IntKeyMap.h"

#include <cstdint>
#include <memory>
#include <vector>

// A declaration is enough here because the repeater's constructor and destructor, which need the
// full type, are in the .cpp.
class Timer;

// The controls that must be held together for one binding, and also the key by which a binding is
// found and removed.
struct BindingDescription
{
    struct Digital
    {
        int32_t kind;
        uint32_t code;
    };
    struct Threshold
    {
        int32_t kind;
        uint32_t code;
        float threshold;
    };
    std::vector<Digital> digital;
    std::vector<Threshold> thresholds;

    // Returns the object itself so that calls can be chained: Button(0, 3).Button(0, 7) describes
    // one chord of two buttons, not two alternatives.
    BindingDescription& Button(int32_t kind, uint32_t code)
    {
        digital.push_back({kind, code});
        return *this;
    }
    BindingDescription& AxisThreshold(int32_t kind, uint32_t code, float threshold)
    {
        thresholds.push_back({kind, code, threshold});
        return *this;
    }
    bool operator==(const BindingDescription& other) const;
};

// Repeat is off by default, and the times are then ignored. They are in the units of the
// repeater's timer.
struct RepeatSettings
{
    bool enabled = false;
    float delay = 0.0f;
    float releaseTime = 0.0f;
    float holdTime = 0.0f;

    void Clear() { *this = RepeatSettings(); }
    // Turns repeat on whatever the times are, zeros included; Clear is the way to turn it off
    // again.
    void Set(float delayTime, float release, float hold)
    {
        delay = delayTime;
        releaseTime = release;
        holdTime = hold;
        enabled = true;
    }
};

// A place for one device of a given kind. It does not own the device, and whoever holds the slot
// must empty it before the device goes.
class DeviceSlot
{
public:
    explicit DeviceSlot(int32_t kind) : m_kind(kind) {}
    bool Accepts(const InputDevice* device) const
    {
        // A filled slot refuses further devices, even the one it already holds, so the first match
        // keeps its place until Detach.
        return m_device == nullptr && device != nullptr && device->GetKind() == m_kind;
    }
    // Does not check the kind or whether the slot is free; callers ask Accepts first.
    void Attach(InputDevice* device) { m_device = device; }
    void Detach() { m_device = nullptr; }
    InputDevice* GetDevice() const { return m_device; }

private:
    int32_t m_kind;
    InputDevice* m_device = nullptr;
};

// An axis read as a button: reached at or above a threshold of 0 or more, at or below a negative one.
class AxisThresholdButton final : public ButtonLike
{
public:
    AxisThresholdButton(const AxisControl* axis, float threshold) : m_axis(axis), m_threshold(threshold) {}
    bool IsDown() const override { return Reached(m_axis->GetValue()); }
    // The edge comes from two readings of the axis: with a threshold of 0.5, going from 0.4 to 0.6
    // is a press, and from 0.6 to 0.7 is not.
    bool IsPressed() const override { return Reached(m_axis->GetValue()) && !Reached(m_axis->GetPrevious()); }
    bool IsReleased() const override { return Reached(m_axis->GetPrevious()) && !Reached(m_axis->GetValue()); }
    // Raw values run against intuition, here and in the other button types: 0 is down and 1 is up.
    int GetRaw() const override { return IsDown() ? 0 : 1; }

private:
    bool Reached(float value) const { return m_threshold >= 0.0f ? value >= m_threshold : value <= m_threshold; }
    const AxisControl* m_axis;
    float m_threshold;
};

// One control of a chord, tied to a device of its kind. GetControl is only for an attached input,
// and its pointer holds until Detach.
class BindingInput
{
public:
    explicit BindingInput(int32_t kind) : m_slot(kind) {}
    virtual ~BindingInput() = default;
    bool IsAttached() const { return m_slot.GetDevice() != nullptr; }
    virtual void Attach(InputDevice* device) { m_slot.Attach(device); }
    virtual void Detach() { m_slot.Detach(); }
    bool Accepts(const InputDevice* device) const { return m_slot.Accepts(device); }
    InputDevice* GetDevice() const { return m_slot.GetDevice(); }
    virtual const ButtonLike* GetControl() const = 0;

private:
    DeviceSlot m_slot;
};

class DigitalInput final : public BindingInput
{
public:
    DigitalInput(int32_t kind, uint32_t code) : BindingInput(kind), m_code(code) {}
    // Dereferences the device without a test, so the input must be attached; InputBinding asks
    // only once all its inputs are.
    const ButtonLike* GetControl() const override { return GetDevice()->GetButton(m_code); }

private:
    uint32_t m_code;
};

class ThresholdInput final : public BindingInput
{
public:
    ThresholdInput(int32_t kind, uint32_t code, float threshold) : BindingInput(kind), m_code(code), m_threshold(threshold) {}
    void Attach(InputDevice* device) override;
    void Detach() override;
    const ButtonLike* GetControl() const override { return m_button.get(); }

private:
    uint32_t m_code;
    float m_threshold;
    // Null while no device is attached.
    std::unique_ptr<AxisThresholdButton> m_button;
};

// Held while every control of the binding is held.
class ChordState final : public ButtonLike
{
public:
    bool IsDown() const override;
    bool IsPressed() const override;
    bool IsReleased() const override;
    int GetRaw() const override { return IsDown() ? 0 : 1; }
    // Open to the binding, which fills the list when its last input attaches and empties it before
    // one detaches, so the chord never sees a partial set.
    std::vector<const ButtonLike*>& Controls() { return m_controls; }

private:
    std::vector<const ButtonLike*> m_controls;
};

// A binding's output: the chord's state, or with repeat on a held chord that reads up and held in
// turn after a delay, each return to held being a new press.
class InputRepeater final : public ButtonLike
{
public:
    InputRepeater(const ChordState& chord, const RepeatSettings& settings);
    ~InputRepeater() override;
    // The manager keeps the address of each repeater it updates, so copies are ruled out.
    InputRepeater(const InputRepeater&) = delete;
    InputRepeater& operator=(const InputRepeater&) = delete;
    bool IsDown() const override { return m_current == 0; }
    bool IsPressed() const override { return m_current == 0 && m_previous == 1; }
    bool IsReleased() const override { return m_current == 1 && m_previous == 0; }
    int GetRaw() const override { return m_current; }
    // Once a frame, from the input manager.
    void Update();

private:
    // Refers to the chord inside the owning binding, which must outlive the repeater.
    const ChordState& m_chord;
    RepeatSettings m_settings;
    std::unique_ptr<Timer> m_timer;
    // 0 for held and 1 for up, as at the last update; m_previous is the value one update earlier.
    int m_current;
    int m_previous;
};

// One way to trigger an action: a chord whose inputs may sit on different devices. It works only
// while every input has a device; otherwise its chord is empty and reads as up.
class InputBinding
{
public:
    InputBinding(const BindingDescription& description, const RepeatSettings& settings);
    bool IsComplete() const;
    bool AnyInputAccepts(const InputDevice* device) const;
    // Attaches the inputs that accept the device; true when that completed the binding.
    bool Attach(InputDevice* device);
    // Detaches the inputs on the device; true when the binding was complete.
    bool Detach(InputDevice* device);
    // Inputs without a device compare equal to null, so pass a real device.
    bool UsesDevice(const InputDevice* device) const;
    const BindingDescription& GetDescription() const { return m_description; }
    InputRepeater* GetRepeater() { return m_repeater.get(); }

private:
    std::vector<std::unique_ptr<BindingInput>> m_inputs;
    RepeatSettings m_settings;
    ChordState m_chord;
    // Declared after m_chord so that it is destroyed first, as it refers to the chord.
    std::unique_ptr<InputRepeater> m_repeater;
    BindingDescription m_description;
};

// An action over its complete bindings.
class ActionState final : public ButtonLike
{
public:
    bool IsDown() const override;
    bool IsPressed() const override;
    bool IsReleased() const override;
    int GetRaw() const override;
    // Holds the repeaters of complete bindings only. The pointers are not owned; the map adds and
    // removes them as devices come and go.
    std::vector<InputRepeater*>& Repeaters() { return m_repeaters; }

private:
    std::vector<InputRepeater*> m_repeaters;
};

// A common view of both kinds of axis. What a kind lacks stays at 0: an absolute axis gives no
// delta, and a pointer axis gives no range or previous value.
class AxisValueSource
{
public:
    virtual ~AxisValueSource() = default;
    virtual float GetValue() const = 0;
    virtual float GetPrevious() const { return 0.0f; }
    virtual float GetMinimum() const { return 0.0f; }
    virtual float GetMaximum() const { return 0.0f; }
    virtual float GetDelta() const { return 0.0f; }
};

// One analogue binding: an absolute axis (pointer = false) or a pointer axis.
class AnalogueBinding
{
public:
    AnalogueBinding(bool pointer, int32_t kind, uint32_t code, bool invert)
        : m_pointer(pointer), m_slot(kind), m_code(code), m_invert(invert)
    {
    }
    bool IsAttached() const { return m_slot.GetDevice() != nullptr; }
    void Attach(InputDevice* device);
    void Detach();
    bool Accepts(const InputDevice* device) const { return m_slot.Accepts(device); }
    InputDevice* GetDevice() const { return m_slot.GetDevice(); }
    const AxisValueSource* GetValueSource() const { return m_source.get(); }

private:
    bool m_pointer;
    DeviceSlot m_slot;
    uint32_t m_code;
    bool m_invert;
    // Exists only while a device is attached, so GetValueSource can return null.
    std::unique_ptr<AxisValueSource> m_source;
};

// Buttons, axes and pointers are kept in separate tables, so one action number can have an entry
// in each. Devices are not owned and may be attached before or after the bindings are added.
class InputActionMap
{
public:
    InputActionMap();
    ~InputActionMap();
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    void AddBinding(uint32_t action, int32_t kind, uint32_t code);
    void AddThresholdBinding(uint32_t action, int32_t kind, uint32_t code, float threshold);
    void AddComboBinding(uint32_t action, const BindingDescription& description);
    void AddBindingWithRepeat(uint32_t action, const BindingDescription& description, const RepeatSettings& settings);
    // Replaces the action's earlier axis binding, whereas the button calls above add a further
    // alternative. A reference from GetAxisSource to the old one is then invalid.
    void AddAxisBinding(uint32_t action, int32_t kind, uint32_t code, bool invert = false);
    void AddPointerBinding(uint32_t action, int32_t kind, uint32_t code, bool invert = false);

    bool HasBinding(uint32_t action, const BindingDescription& description) const;
    bool IsBound(uint32_t action) const;
    // Only after IsBound.
    const ActionState& GetActionState(uint32_t action) const;
    bool HasAxisAction(uint32_t action) const;
    bool HasPointerAction(uint32_t action) const;
    const AxisValueSource& GetAxisSource(uint32_t action) const;
    const AxisValueSource& GetPointerSource(uint32_t action) const;
    void RemoveBinding(uint32_t action, const BindingDescription& description);
    void RemoveAction(uint32_t action);

    void AttachDevice(InputDevice* device);
    void DetachDevice(InputDevice* device);
    bool HasDeviceOfKind(int32_t kind) const { return FindDeviceOfKind(kind) != nullptr; }
    InputDevice* FindDeviceOfKind(int32_t kind) const;

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};
