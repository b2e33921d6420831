// The game's one input front: numbered actions (pressed, released, held) over the action maps of
// every mouse and keyboard, the pointer in pixels, the wheel, analogue action values, the nine
// cursors and the flag that hides the mouse-button actions while the pointer is over the interface.
// Pads are read by the devices but drive no action; vibration requests do nothing.
#pragma once

#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Core/SharedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class InputActionMap;
class InputDevice;
class InputPlatform;

struct ControllerRecord
{
    std::shared_ptr<InputActionMap> map;
    int32_t kind;
};

// The pads' vibration as the game plays it. These defaults have no motor behind them.
class VibrationOutput
{
public:
    virtual ~VibrationOutput() = default;

    virtual bool IsVibrating() const { return false; }
    virtual bool IsVibrationPlaying(HashedName effect) const
    {
        (void)effect;
        return false;
    }
    virtual void PlayVibration(HashedName effect) { (void)effect; }
    virtual void StopVibration() {}
};

// Plays nothing: the form for a program without input devices.
class NullVibrationOutput final : public VibrationOutput
{
public:
    static NullVibrationOutput& Instance()
    {
        static NullVibrationOutput instance;
        return instance;
    }
};

// Gives each mouse and keyboard, as it arrives, a map of its own; a removed device takes its map.
class InputDeviceHub : public VibrationOutput
{
public:
    InputDeviceHub();
    ~InputDeviceHub() override;
    InputDeviceHub(const InputDeviceHub&) = delete;
    InputDeviceHub& operator=(const InputDeviceHub&) = delete;

    virtual bool IsActionPressed(uint32_t action) const = 0;
    virtual bool IsActionReleased(uint32_t action) const = 0;
    virtual bool IsActionDown(uint32_t action) const = 0;
    virtual std::shared_ptr<InputActionMap> CreateActionMap() = 0;
    virtual void OnFrame(float frameTime) { (void)frameTime; }

    // Once a frame, before anything reads input: the devices' update, then OnFrame.
    void Forward(float frameTime);

    bool AnyActionPressed(uint32_t action) const;
    bool AnyActionReleased(uint32_t action) const;
    bool AnyActionDown(uint32_t action) const;
    const std::vector<ControllerRecord>& GetControllers() const { return m_controllers; }

private:
    void OnDeviceAdded(InputDevice* device);
    void OnDeviceRemoved(InputDevice* device);

    std::vector<ControllerRecord> m_controllers;
    SharedPtr<Delegate<void(InputDevice*)>> m_added;
    SharedPtr<Delegate<void(InputDevice*)>> m_removed;
};

class GameInput final : public InputDeviceHub
{
public:
    static constexpr uint32_t kCursorCount = 9;
    static const uint32_t kCursorResources[kCursorCount];

    // After the input manager exists: its platform gives the cursors.
    GameInput(uint32_t width, uint32_t height);
    ~GameInput() override;

    bool IsActionPressed(uint32_t action) const override;
    bool IsActionReleased(uint32_t action) const override;
    bool IsActionDown(uint32_t action) const override;
    std::shared_ptr<InputActionMap> CreateActionMap() override;
    void OnFrame(float frameTime) override { (void)frameTime; UpdateCursor(); }

    void SetViewportSize(uint32_t width, uint32_t height);
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // In pixels; (0, 0) without a mouse.
    void GetPointerPosition(float& x, float& y) const;
    // Notches this frame.
    float GetWheel() const;
    bool IsPointerMoving() const;
    bool IsWheelMoving() const;
    float GetActionValue(uint32_t action) const;
    bool IsPointerInClient() const;
    uint32_t GetCursor() const { return m_cursor; }
    void SetCursor(uint32_t index) { m_cursor = index; }
    bool IsMouseOverUi() const { return m_mouseOverUi; }
    void SetMouseOverUi(bool over) { m_mouseOverUi = over; }
    // The in-match debug menu's switch for the computer opponent's diagnostics (its timing line).
    bool GetAiDiagnostics() const { return m_aiDiagnostics; }
    void SetAiDiagnostics(bool on) { m_aiDiagnostics = on; }
    void UpdateCursor();

private:
    bool HiddenByInterface(uint32_t action) const;

    uint32_t m_width;
    uint32_t m_height;
    InputPlatform* m_platform = nullptr;
    std::vector<void*> m_cursors;
    uint32_t m_cursor = 0;
    bool m_mouseOverUi = false;
    bool m_aiDiagnostics = false;
};

bool QueryAction30Pressed(const GameInput& input);
void RegisterDefaultBindings(InputActionMap& map);
