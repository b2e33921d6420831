// The one owner of the input devices: the mouse and keyboard (created at the end of the first
// update), up to four pads found by a scan every frame, and the auto-repeaters of the action maps.
// Polling stops while the window is inactive.
#pragma once

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"

#include <cstdint>
#include <vector>

class GamePad;
class InputDevice;
class InputPlatform;
class InputRepeater;
class KeyboardDevice;
class MouseDevice;
class Window;
class WindowMessage;

// Announced right after a device joins the list, and right before one leaves it and is deleted.
Signal<InputDevice*>& DeviceAddedSignal();
Signal<InputDevice*>& DeviceRemovedSignal();

class InputManager
{
public:
    InputManager(Window* window, InputPlatform& platform);
    virtual ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    static InputManager* Instance();

    // Devices end their frame (and poll when enabled), repeaters update, then UpdateDevices.
    void Update();
    virtual void UpdateDevices();
    virtual void Enable();
    virtual void Disable();

    void AddDevice(InputDevice* device);
    void RemoveDevice(InputDevice* device);
    void AddRepeater(InputRepeater* repeater);
    void RemoveRepeater(InputRepeater* repeater);
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled() { m_enabled = true; }
    void ClearEnabled() { m_enabled = false; }

    bool HasMouse() const { return m_mouse != nullptr; }
    bool HasKeyboard() const { return m_keyboard != nullptr; }
    bool HasPad(uint32_t index) const { return index < 4 && m_pads[index] != nullptr; }
    MouseDevice* GetMouse() const { return m_mouse; }
    KeyboardDevice* GetKeyboard() const { return m_keyboard; }
    GamePad* GetPad(uint32_t index) const { return index < 4 ? m_pads[index] : nullptr; }
    InputPlatform& GetPlatform() const { return m_platform; }
    const std::vector<InputDevice*>& GetDevices() const { return m_devices; }

private:
    void OnActivate(WindowMessage& message);
    void ScanPads();

    std::vector<InputDevice*> m_devices;
    std::vector<InputRepeater*> m_repeaters;
    bool m_enabled = true;
    bool m_firstUpdate = true;
    Window* m_window;
    InputPlatform& m_platform;
    SharedPtr<Delegate<void(WindowMessage&)>> m_activation;
    MouseDevice* m_mouse = nullptr;
    KeyboardDevice* m_keyboard = nullptr;
    GamePad* m_pads[4] = {};
};

// Null platform: the system's own.
void CreateInputManager(Window* window, InputPlatform* platform = nullptr);
void CreateInputManagerForWindow(Window* window);
void DestroyInputManager();
void DestroyInputManagerAtExit();
void UpdateInput();
