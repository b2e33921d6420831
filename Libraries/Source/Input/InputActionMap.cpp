/*
 * Turns button and axis readings into the state of numbered actions. An action owns alternative
 * bindings; each fills its inputs as devices of the right kinds are attached, and once complete it
 * gives the controls to its chord and its repeater to the action's state. Actions read repeaters
 * rather than controls, so a change in a chord shows only after the repeater's next update.
 * Analogue actions skip all this and read one device axis through a source object. Devices are
 * held by plain pointer, so a removal signal takes a lost device out of the lists, inputs and
 * sources of the map.
 */
#include "Input/InputActionMap.h"

#include "Core/Timer.h"
#include "Input/InputManager.h"
#include "Input/InputPlatform.h"

#include <algorithm>
#include <cmath>

namespace
{
template <typename T> bool Contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Keeps a plain pointer into the device, so the owning binding has to drop the source when the
// device is detached.
class AxisSource final : public AxisValueSource
{
public:
    AxisSource(const AxisControl* axis, bool invert) : m_axis(axis), m_invert(invert) {}
    float GetValue() const override { return m_invert ? Flip(m_axis->GetValue()) : m_axis->GetValue(); }
    float GetPrevious() const override { return m_invert ? Flip(m_axis->GetPrevious()) : m_axis->GetPrevious(); }
    float GetMinimum() const override { return m_axis->GetMinimum(); }
    float GetMaximum() const override { return m_axis->GetMaximum(); }

private:
    // Mirrors about the middle of the range, so the bounds stay valid: 0.25 becomes -0.25 on an
    // axis from -1 to 1, and 0.75 on one from 0 to 1. Plain negation would put the second below
    // its minimum.
    float Flip(float value) const { return m_axis->GetMinimum() + m_axis->GetMaximum() - value; }
    const AxisControl* m_axis;
    bool m_invert;
};

class PointerSource final : public AxisValueSource
{
public:
    PointerSource(const PointerAxisControl* axis, bool invert) : m_axis(axis), m_invert(invert) {}
    float GetValue() const override { return m_axis->GetValue(); }
    // Inversion turns round the movement only; the position from GetValue stays as the device
    // reports it.
    float GetDelta() const override { return m_invert ? -m_axis->GetDelta() : m_axis->GetDelta(); }

private:
    const PointerAxisControl* m_axis;
    bool m_invert;
};
} // namespace

// The order of entries does not matter. Sizes are compared first, so a chord of two controls does
// not match a chord of three that contains it. Thresholds are compared exactly: 0.5 and 0.501 on
// one axis are different bindings.
bool BindingDescription::operator==(const BindingDescription& other) const
{
    if (digital.size() != other.digital.size() || thresholds.size() != other.thresholds.size())
    {
        return false;
    }
    for (const Digital& entry : digital)
    {
        if (std::none_of(other.digital.begin(), other.digital.end(),
                         [&](const Digital& o) { return o.kind == entry.kind && o.code == entry.code; }))
        {
            return false;
        }
    }
    for (const Threshold& entry : thresholds)
    {
        if (std::none_of(other.thresholds.begin(), other.thresholds.end(), [&](const Threshold& o) {
                return o.kind == entry.kind && o.code == entry.code && o.threshold == entry.threshold;
            }))
        {
            return false;
        }
    }
    return true;
}

void ThresholdInput::Attach(InputDevice* device)
{
    BindingInput::Attach(device);
    // The button reads an axis of this very device, so it can only be built here and is built anew
    // for each device.
    m_button = std::make_unique<AxisThresholdButton>(device->GetAxis(m_code), m_threshold);
}

void ThresholdInput::Detach()
{
    // The button points at the device's axis and must not outlast the attachment.
    m_button.reset();
    BindingInput::Detach();
}

// --- ChordState

bool ChordState::IsDown() const
{
    // all_of is true for an empty list, so without the first test a binding with no devices would
    // read as held.
    return !m_controls.empty() &&
           std::all_of(m_controls.begin(), m_controls.end(), [](const ButtonLike* c) { return c->IsDown(); });
}

bool ChordState::IsPressed() const
{
    // One control going down is enough while the rest are down: with the first held since earlier
    // and the second pressed now, the chord is pressed in this frame.
    return IsDown() && std::any_of(m_controls.begin(), m_controls.end(), [](const ButtonLike* c) { return c->IsPressed(); });
}

bool ChordState::IsReleased() const
{
    bool any = false;
    for (const ButtonLike* control : m_controls)
    {
        const bool released = control->IsReleased();
        // A control that is up and was not let go just now was up before, so the chord was not
        // held and cannot be released. Of two held controls, letting go of the first gives a
        // release, and letting go of the second a frame later gives none.
        if (!control->IsDown() && !released)
        {
            return false;
        }
        any = any || released;
    }
    return any;
}

// --- InputRepeater

InputRepeater::InputRepeater(const ChordState& chord, const RepeatSettings& settings)
    : m_chord(chord), m_settings(settings), m_current(chord.GetRaw()), m_previous(chord.GetRaw())
{
    InputManager* manager = InputManager::Instance();
    // With no manager the repeater still gets a timer, but it is not registered below, so nothing
    // updates it by itself.
    m_timer.reset(manager != nullptr ? manager->GetPlatform().CreateTimer() : CreateTimer(true));
    // Both values start from the chord's present state, which would hide an edge happening now;
    // these branches restore the value before the edge.
    if (m_chord.IsPressed())
    {
        m_previous = 1;
    }
    else if (m_chord.IsReleased())
    {
        m_previous = 0;
    }
    if (manager != nullptr)
    {
        manager->AddRepeater(this);
    }
}

InputRepeater::~InputRepeater()
{
    if (InputManager* manager = InputManager::Instance())
    {
        // The manager holds this address and has to forget it before the object is gone.
        manager->RemoveRepeater(this);
    }
}

void InputRepeater::Update()
{
    // Presses and releases are found by comparing the two values, so the old one is saved before
    // the new one is read. A second update in the same frame would wipe out the edge.
    m_previous = m_current;
    m_current = m_chord.GetRaw();
    if (!m_settings.enabled)
    {
        return;
    }
    if (m_chord.IsPressed())
    {
        // Each new press restarts the count, so the delay runs from the moment the last control of
        // the chord went down.
        m_timer->SetTime(0.0f);
        m_timer->SetRunning(true);
    }
    m_timer->Tick();
    if (m_chord.IsDown())
    {
        // Held until the delay has passed: a remainder of -0 at a whole period before it reads as 0.
        const float sinceDelay = m_timer->GetTime() - m_settings.delay;
        // With delay 0.5, release 0.1 and hold 0.2, the chord reads held up to 0.5. At 0.55 the
        // phase is 0.05, so it reads up; at 0.65 it is 0.15, so it reads held again, which is a
        // new press; at 0.85 it is back to 0.05. If release and hold are both 0, the result is NaN
        // or 0, both fail the test below, and the chord stays held.
        const float phase = std::fmod(sinceDelay, m_settings.releaseTime + m_settings.holdTime);
        m_current = sinceDelay >= 0.0f && phase >= 0.0f && phase < m_settings.releaseTime ? 1 : 0;
    }
}

// --- InputBinding

InputBinding::InputBinding(const BindingDescription& description, const RepeatSettings& settings)
    : m_settings(settings), m_description(description)
{
    for (const BindingDescription::Threshold& entry : description.thresholds)
    {
        m_inputs.push_back(std::make_unique<ThresholdInput>(entry.kind, entry.code, entry.threshold));
    }
    for (const BindingDescription::Digital& entry : description.digital)
    {
        m_inputs.push_back(std::make_unique<DigitalInput>(entry.kind, entry.code));
    }
    // The chord has no controls yet, so the repeater starts as up. It keeps a reference to
    // m_chord, so a binding must stay at one address, which holding it by unique_ptr ensures.
    m_repeater = std::make_unique<InputRepeater>(m_chord, m_settings);
}

bool InputBinding::IsComplete() const
{
    return !m_inputs.empty() &&
           std::all_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) { return input->IsAttached(); });
}

bool InputBinding::AnyInputAccepts(const InputDevice* device) const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [&](const auto& input) { return input->Accepts(device); });
}

// Call only after AnyInputAccepts: a binding that is already complete would take nothing from the
// device, yet would add its controls to the chord again. One device can fill several inputs, so a
// chord of two keys on one keyboard completes in a single call.
bool InputBinding::Attach(InputDevice* device)
{
    for (const auto& input : m_inputs)
    {
        if (input->Accepts(device))
        {
            input->Attach(device);
        }
    }
    // A chord over two kinds of device stops here at first: the inputs filled so far stay
    // attached, and the chord gets no controls until the other kind arrives.
    if (!IsComplete())
    {
        return false;
    }
    for (const auto& input : m_inputs)
    {
        m_chord.Controls().push_back(input->GetControl());
    }
    return true;
}

bool InputBinding::UsesDevice(const InputDevice* device) const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [&](const auto& input) { return input->GetDevice() == device; });
}

// Call only when UsesDevice is true, because a complete binding empties its chord here whatever
// the device. Inputs on other devices stay attached, so a new device of the missing kind completes
// the binding again.
bool InputBinding::Detach(InputDevice* device)
{
    const bool wasComplete = IsComplete();
    if (wasComplete)
    {
        // Has to come before the inputs detach, since a threshold input then destroys the button
        // the chord points at.
        m_chord.Controls().clear();
    }
    for (const auto& input : m_inputs)
    {
        if (input->GetDevice() == device)
        {
            input->Detach();
        }
    }
    return wasComplete;
}

// --- ActionState

bool ActionState::IsDown() const
{
    return std::any_of(m_repeaters.begin(), m_repeaters.end(), [](const InputRepeater* r) { return r->IsDown(); });
}

// A press on one binding counts even while another already holds the action down, so this can be
// true for an action that was down before.
bool ActionState::IsPressed() const
{
    return std::any_of(m_repeaters.begin(), m_repeaters.end(), [](const InputRepeater* r) { return r->IsPressed(); });
}

// Likewise true when one binding is let go while another still holds the action, so a release does
// not imply that IsDown is false.
bool ActionState::IsReleased() const
{
    return std::any_of(m_repeaters.begin(), m_repeaters.end(), [](const InputRepeater* r) { return r->IsReleased(); });
}

int ActionState::GetRaw() const
{
    // Raw values are 0 for down and 1 for up, so a single held binding gives 0. With no repeaters
    // all_of is true and the action reads as up.
    return std::all_of(m_repeaters.begin(), m_repeaters.end(), [](const InputRepeater* r) { return r->GetRaw() == 1; }) ? 1 : 0;
}

// --- AnalogueBinding

void AnalogueBinding::Attach(InputDevice* device)
{
    m_slot.Attach(device);
    if (m_pointer)
    {
        m_source = std::make_unique<PointerSource>(device->GetPointerAxis(m_code), m_invert);
    }
    else
    {
        m_source = std::make_unique<AxisSource>(device->GetAxis(m_code), m_invert);
    }
}

void AnalogueBinding::Detach()
{
    // The source points at the device's axis. From here GetValueSource returns null until the next
    // Attach.
    m_source.reset();
    m_slot.Detach();
}

// --- InputActionMap

namespace
{
// Internal to the maps; the name is the program's own elsewhere too, so it stays in this file.
struct ActionEntry
{
    std::vector<std::unique_ptr<InputBinding>> bindings;
    // Devices handed to this action; a binding added later is offered the devices in this list.
    std::vector<InputDevice*> devices;
    // Points at repeaters that the bindings own, so a repeater has to leave this list before its
    // binding is destroyed.
    ActionState state;
};
} // namespace

struct InputActionMap::Body
{
    std::vector<InputDevice*> devices;
    IntKeyMap<ActionEntry*, IntKeyIdentityHash> digital;
    IntKeyMap<AnalogueBinding*, IntKeyIdentityHash> axes;
    IntKeyMap<AnalogueBinding*, IntKeyIdentityHash> pointers;
    // Kept so that the destructor can disconnect the same delegate it connected.
    SharedPtr<Delegate<void(InputDevice*)>> removal;

    ActionEntry* FindEntry(uint32_t action) const
    {
        // An index at or past SlotCount means that the action is not in the map.
        const uint32_t index = digital.Find(action);
        return index < digital.SlotCount() ? digital.At(index).value : nullptr;
    }

    static void AttachBinding(ActionEntry& entry, InputBinding& binding, InputDevice* device)
    {
        if (binding.Attach(device))
        {
            entry.state.Repeaters().push_back(binding.GetRepeater());
        }
    }

    static void AttachToEntry(ActionEntry& entry, InputDevice* device)
    {
        for (const auto& binding : entry.bindings)
        {
            if (binding->AnyInputAccepts(device))
            {
                AttachBinding(entry, *binding, device);
            }
        }
        entry.devices.push_back(device);
    }

    static void DetachFromEntry(ActionEntry& entry, InputDevice* device)
    {
        // The device must be in the list, since erasing at end() is undefined; Detach checks this
        // before calling.
        entry.devices.erase(std::find(entry.devices.begin(), entry.devices.end(), device));
        for (const auto& binding : entry.bindings)
        {
            if (!binding->UsesDevice(device))
            {
                continue;
            }
            // The repeater stays with its binding for a later device; only its place in the
            // action's list is given up.
            InputRepeater* repeater = binding->GetRepeater();
            if (binding->Detach(device))
            {
                std::vector<InputRepeater*>& repeaters = entry.state.Repeaters();
                repeaters.erase(std::remove(repeaters.begin(), repeaters.end(), repeater), repeaters.end());
            }
        }
    }

    void Detach(InputDevice* device)
    {
        devices.erase(std::find(devices.begin(), devices.end(), device));
        digital.ForEach([&](uint32_t, ActionEntry* entry) {
            if (Contains(entry->devices, device))
            {
                DetachFromEntry(*entry, device);
            }
        });
        const auto detachAnalogue = [&](uint32_t, AnalogueBinding* binding) {
            if (binding->GetDevice() == device)
            {
                binding->Detach();
            }
        };
        axes.ForEach(detachAnalogue);
        pointers.ForEach(detachAnalogue);
    }

    void OnDeviceRemoved(InputDevice* device)
    {
        // The signal can name a device this map does not hold, and Detach erases without checking,
        // so such devices are turned away here.
        if (Contains(devices, device))
        {
            Detach(device);
        }
    }

    void AddAnalogue(IntKeyMap<AnalogueBinding*, IntKeyIdentityHash>& map, uint32_t action, AnalogueBinding* binding)
    {
        const uint32_t index = map.Find(action);
        if (index < map.SlotCount())
        {
            // An action has one binding in each analogue map. The map stores plain pointers, so
            // the old binding is deleted before its slot is reused.
            delete map.At(index).value;
        }
        map.Insert(action, binding);
        for (InputDevice* device : devices)
        {
            if (binding->Accepts(device))
            {
                binding->Attach(device);
                // The slot is now taken, so the device attached to the map earliest wins.
                break;
            }
        }
    }
};

InputActionMap::InputActionMap() : m_body(std::make_unique<Body>())
{
    // The delegate carries a plain pointer to the body, so it has to be disconnected before the
    // body is destroyed.
    m_body->removal = MakeDelegate(m_body.get(), &Body::OnDeviceRemoved);
    DeviceRemovedSignal().Connect(m_body->removal);
}

InputActionMap::~InputActionMap()
{
    // Each Detach removes the front device, so the loop ends, and the bindings let go of their
    // controls while they still exist.
    while (!m_body->devices.empty())
    {
        m_body->Detach(m_body->devices.front());
    }
    m_body->digital.ForEach([](uint32_t, ActionEntry* entry) { delete entry; });
    m_body->digital.FreeSlots();
    const auto remove = [](uint32_t, AnalogueBinding* binding) { delete binding; };
    m_body->axes.ForEach(remove);
    m_body->pointers.ForEach(remove);
    DeviceRemovedSignal().Disconnect(m_body->removal);
}

void InputActionMap::AddBinding(uint32_t action, int32_t kind, uint32_t code)
{
    AddBindingWithRepeat(action, BindingDescription().Button(kind, code), RepeatSettings());
}

void InputActionMap::AddThresholdBinding(uint32_t action, int32_t kind, uint32_t code, float threshold)
{
    AddBindingWithRepeat(action, BindingDescription().AxisThreshold(kind, code, threshold), RepeatSettings());
}

void InputActionMap::AddComboBinding(uint32_t action, const BindingDescription& description)
{
    AddBindingWithRepeat(action, description, RepeatSettings());
}

// Bindings add up as alternatives, with no check for duplicates: adding one description twice
// gives two bindings. HasBinding can be asked first.
void InputActionMap::AddBindingWithRepeat(uint32_t action, const BindingDescription& description,
                                          const RepeatSettings& settings)
{
    ActionEntry* entry = m_body->FindEntry(action);
    if (entry == nullptr)
    {
        entry = new ActionEntry();
        m_body->digital.Insert(action, entry);
        // A new action gets the devices already in the map, so its first binding can go live at
        // once.
        for (InputDevice* device : m_body->devices)
        {
            Body::AttachToEntry(*entry, device);
        }
    }
    auto binding = std::make_unique<InputBinding>(description, settings);
    for (InputDevice* device : entry->devices)
    {
        if (binding->AnyInputAccepts(device))
        {
            Body::AttachBinding(*entry, *binding, device);
        }
    }
    entry->bindings.push_back(std::move(binding));
}

void InputActionMap::AddAxisBinding(uint32_t action, int32_t kind, uint32_t code, bool invert)
{
    m_body->AddAnalogue(m_body->axes, action, new AnalogueBinding(false, kind, code, invert));
}

void InputActionMap::AddPointerBinding(uint32_t action, int32_t kind, uint32_t code, bool invert)
{
    m_body->AddAnalogue(m_body->pointers, action, new AnalogueBinding(true, kind, code, invert));
}

bool InputActionMap::HasBinding(uint32_t action, const BindingDescription& description) const
{
    const ActionEntry* entry = m_body->FindEntry(action);
    return entry != nullptr && std::any_of(entry->bindings.begin(), entry->bindings.end(),
                                           [&](const auto& binding) { return binding->GetDescription() == description; });
}

// An action can exist and still not be bound: at least one of its bindings must have all its
// devices.
bool InputActionMap::IsBound(uint32_t action) const
{
    ActionEntry* entry = m_body->FindEntry(action);
    return entry != nullptr && !entry->state.Repeaters().empty();
}

const ActionState& InputActionMap::GetActionState(uint32_t action) const
{
    return m_body->FindEntry(action)->state;
}

bool InputActionMap::HasAxisAction(uint32_t action) const
{
    const uint32_t index = m_body->axes.Find(action);
    // A binding without a device has no source, and GetAxisSource dereferences the source, so this
    // has to be true before that call.
    return index < m_body->axes.SlotCount() && m_body->axes.At(index).value->IsAttached();
}

bool InputActionMap::HasPointerAction(uint32_t action) const
{
    return m_body->pointers.Find(action) < m_body->pointers.SlotCount();
}

const AxisValueSource& InputActionMap::GetAxisSource(uint32_t action) const
{
    return *m_body->axes.At(m_body->axes.Find(action)).value->GetValueSource();
}

const AxisValueSource& InputActionMap::GetPointerSource(uint32_t action) const
{
    return *m_body->pointers.At(m_body->pointers.Find(action)).value->GetValueSource();
}

// Removes the first match only. When the last binding goes, the action goes too, and a reference
// from GetActionState is then no longer valid.
void InputActionMap::RemoveBinding(uint32_t action, const BindingDescription& description)
{
    ActionEntry* entry = m_body->FindEntry(action);
    if (entry == nullptr)
    {
        return;
    }
    for (auto it = entry->bindings.begin(); it != entry->bindings.end(); ++it)
    {
        if ((*it)->GetDescription() == description)
        {
            std::vector<InputRepeater*>& repeaters = entry->state.Repeaters();
            // Has to precede the erase below, which destroys the repeater this pointer names.
            repeaters.erase(std::remove(repeaters.begin(), repeaters.end(), (*it)->GetRepeater()), repeaters.end());
            entry->bindings.erase(it);
            break;
        }
    }
    if (entry->bindings.empty())
    {
        RemoveAction(action);
    }
}

// Deleting the entry destroys its bindings, and their repeaters unregister from the manager as
// they go. Axis and pointer bindings under the same number are untouched.
void InputActionMap::RemoveAction(uint32_t action)
{
    const uint32_t index = m_body->digital.Find(action);
    if (index < m_body->digital.SlotCount())
    {
        delete m_body->digital.At(index).value;
        m_body->digital.Erase(index);
    }
}

void InputActionMap::AttachDevice(InputDevice* device)
{
    m_body->devices.push_back(device);
    m_body->digital.ForEach([&](uint32_t, ActionEntry* entry) {
        if (std::any_of(entry->bindings.begin(), entry->bindings.end(),
                        [&](const auto& binding) { return binding->AnyInputAccepts(device); }))
        {
            Body::AttachToEntry(*entry, device);
        }
    });
    // A binding whose slot is taken refuses the device, so a second device of the same kind
    // changes nothing for it.
    const auto attach = [&](uint32_t, AnalogueBinding* binding) {
        if (binding->Accepts(device))
        {
            binding->Attach(device);
        }
    };
    m_body->axes.ForEach(attach);
    m_body->pointers.ForEach(attach);
}

void InputActionMap::DetachDevice(InputDevice* device)
{
    if (Contains(m_body->devices, device))
    {
        m_body->Detach(device);
    }
}

// With several devices of one kind, gives the one attached earliest; null when there is none.
InputDevice* InputActionMap::FindDeviceOfKind(int32_t kind) const
{
    for (InputDevice* device : m_body->devices)
    {
        if (device->GetKind() == kind)
        {
            return device;
        }
    }
    return nullptr;
}
