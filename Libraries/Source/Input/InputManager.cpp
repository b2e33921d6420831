/*
 * Drives the input devices once a frame and keeps the one global manager. Update ends the frame
 * and polls the devices, runs the repeaters, and last creates or removes devices, so a new device
 * gets its first poll at the next update. Activation messages of the window switch m_enabled;
 * while it is off, polling stops and the message queues are emptied instead. Devices in the list
 * belong to the manager, and two signals tell listeners when one joins or is taken out.
 */
#include "Input/InputManager.h"

#include "Input/InputActionMap.h"
#include "Input/InputDevice.h"
#include "Input/InputPlatform.h"
#include "Input/PointerVector.h"
#include "Render/Window.h"

#include <algorithm>
#include <new>

namespace
{
InputManager* g_instance = nullptr;
} // namespace

Signal<InputDevice*>& DeviceAddedSignal()
{
    static Signal<InputDevice*> signal;
    return signal;
}

Signal<InputDevice*>& DeviceRemovedSignal()
{
    static Signal<InputDevice*> signal;
    return signal;
}

InputManager::InputManager(Window* window, InputPlatform& platform) : m_window(window), m_platform(platform)
{
    m_activation = MakeDelegate(this, &InputManager::OnActivate);
    if (m_window != nullptr)
    {
        m_window->AddListener(m_activation);
    }
    m_platform.EnablePads(true);
}

InputManager::~InputManager()
{
    if (m_window != nullptr)
    {
        m_window->RemoveListener(m_activation);
    }
    for (GamePad*& pad : m_pads)
    {
        if (pad != nullptr)
        {
            RemoveDevice(pad);
            pad = nullptr;
        }
    }
    m_platform.EnablePads(false);
    if (m_keyboard != nullptr)
    {
        RemoveDevice(m_keyboard);
        m_keyboard = nullptr;
    }
    if (m_mouse != nullptr)
    {
        RemoveDevice(m_mouse);
        m_mouse = nullptr;
    }
    m_activation = SharedPtr<Delegate<void(WindowMessage&)>>();
    // What is left was added from outside through AddDevice; it is deleted without a removal
    // signal.
    for (InputDevice* device : m_devices)
    {
        delete device;
    }
    m_devices.clear();
    if (g_instance == this)
    {
        g_instance = nullptr;
    }
}

InputManager* InputManager::Instance()
{
    return g_instance;
}

void InputManager::Update()
{
    // No listener may add or remove a device while this loop walks the vector, as that would
    // invalidate its iterators.
    for (InputDevice* device : m_devices)
    {
        device->Update(m_enabled);
    }
    for (InputRepeater* repeater : m_repeaters)
    {
        repeater->Update();
    }
    UpdateDevices();
}

void InputManager::UpdateDevices()
{
    if (m_firstUpdate)
    {
        // Stored before AddDevice, so listeners of the added signal already find the mouse through
        // GetMouse.
        m_mouse = new MouseDevice(m_platform, m_window);
        AddDevice(m_mouse);
        m_keyboard = new KeyboardDevice(m_platform, m_window);
        AddDevice(m_keyboard);
        m_firstUpdate = false;
    }
    if (m_enabled)
    {
        ScanPads();
    }
    else
    {
        // Messages that came in while inactive must not be replayed at the first poll afterwards.
        MouseDevice::ClearQueue();
        KeyboardDevice::ClearQueues();
    }
}

void InputManager::ScanPads()
{
    for (uint32_t index = 0; index < 4; ++index)
    {
        PadState state;
        const bool present = m_platform.GetPadState(index, state);
        if (!present && m_pads[index] != nullptr)
        {
            // Listeners of the removal still find the pad in its slot.
            RemoveDevice(m_pads[index]);
            m_pads[index] = nullptr;
        }
        else if (present && m_pads[index] == nullptr)
        {
            m_pads[index] = new GamePad(m_platform, index);
            AddDevice(m_pads[index]);
        }
    }
}

// Switches the platform's pads only; m_enabled, and with it the polling, stays as it is.
void InputManager::Enable()
{
    m_platform.EnablePads(true);
}

void InputManager::Disable()
{
    m_platform.EnablePads(false);
}

void InputManager::AddDevice(InputDevice* device)
{
    m_devices.push_back(device);
    DeviceAddedSignal().Emit(device);
}

// A pointer that is not in the list is neither announced nor deleted. Otherwise the signal goes
// out first, while the device is whole, and the delete comes last, after the list and the
// accessors have let go of it.
void InputManager::RemoveDevice(InputDevice* device)
{
    const auto found = std::find(m_devices.begin(), m_devices.end(), device);
    if (found == m_devices.end())
    {
        return;
    }
    DeviceRemovedSignal().Emit(device);
    // Found again: a listener may have changed the list.
    const auto position = std::find(m_devices.begin(), m_devices.end(), device);
    if (position != m_devices.end())
    {
        PointerVector::Erase(m_devices, static_cast<std::size_t>(position - m_devices.begin()));
    }
    // The accessors never hand out a deleted device.
    if (device == m_mouse)
    {
        m_mouse = nullptr;
    }
    if (device == m_keyboard)
    {
        m_keyboard = nullptr;
    }
    for (GamePad*& pad : m_pads)
    {
        if (pad == device)
        {
            pad = nullptr;
        }
    }
    delete device;
}

// The manager does not own repeaters: the caller has to remove one before deleting it, or Update
// would call a dead object.
void InputManager::AddRepeater(InputRepeater* repeater)
{
    m_repeaters.push_back(repeater);
}

void InputManager::RemoveRepeater(InputRepeater* repeater)
{
    const auto found = std::find(m_repeaters.begin(), m_repeaters.end(), repeater);
    if (found != m_repeaters.end())
    {
        m_repeaters.erase(found);
    }
}

// Enables on 1 or 2 and disables on 0. Only a message that changes the flag is marked handled, so
// a repeated one stays open to other listeners.
void InputManager::OnActivate(WindowMessage& message)
{
    if (message.IsHandled() || message.GetMessage() != kWindowMessageActivate ||
        (m_platform.FollowsOwnFocus() && message.GetLParam() != kOwnFocusMark))
    {
        return;
    }
    const uintptr_t state = message.GetWParam();
    if (state == 1 || state == 2)
    {
        if (!m_enabled)
        {
            m_enabled = true;
            message.SetHandled();
        }
    }
    else if (state == 0)
    {
        if (m_enabled)
        {
            m_enabled = false;
            message.SetHandled();
        }
    }
}

void CreateInputManager(Window* window, InputPlatform* platform)
{
    if (g_instance != nullptr)
    {
        return;
    }
    // A failed allocation leaves g_instance null, and UpdateInput then does nothing.
    g_instance = new (std::nothrow) InputManager(window, platform != nullptr ? *platform : GetSystemInputPlatform());
}

void CreateInputManagerForWindow(Window* window)
{
    CreateInputManager(window);
}

// g_instance keeps its value until the devices are gone, so listeners of the removals can still
// reach the manager through Instance.
void DestroyInputManager()
{
    InputManager* instance = g_instance;
    delete instance;
    g_instance = nullptr;
}

void DestroyInputManagerAtExit()
{
    DestroyInputManager();
}

void UpdateInput()
{
    if (g_instance != nullptr)
    {
        g_instance->Update();
    }
}
