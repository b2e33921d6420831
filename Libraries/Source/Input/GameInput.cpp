/*
 * Turns mouse and keyboard state into numbered actions, a pointer position in pixels, wheel
 * movement and a cursor. Device signals add and remove one action map per device in
 * InputDeviceHub, and each map is filled by RegisterDefaultBindings through the virtual
 * CreateActionMap. Forward updates the devices first and then runs OnFrame, where GameInput sets
 * the cursor. Action queries go over the maps and accept the first that agrees, after GameInput
 * has filtered out the mouse-button actions while the pointer is over the interface. Pointer and
 * wheel queries skip the maps and read the mouse's axes directly.
 */
#include "Input/GameInput.h"

#include "Core/Signal.h"
#include "Input/InputActionMap.h"
#include "Input/InputDevice.h"
#include "Input/InputManager.h"
#include "Input/InputPlatform.h"

#include <cmath>

namespace
{
// Movement has to exceed this to count, so tiny rounding differences in an axis do not read as
// motion.
constexpr float kMovementEpsilon = 1.1920929e-5f;

// Returns null without a manager or a mouse, so callers must check. The axis is looked up on each
// call and not kept, since the mouse can come and go. Codes 0 and 1 are used below for x and y, 2
// for the wheel.
const PointerAxisControl* MouseAxis(uint32_t code)
{
    const InputManager* manager = InputManager::Instance();
    return manager != nullptr && manager->HasMouse() ? manager->GetMouse()->GetPointerAxis(code) : nullptr;
}
} // namespace

// --- InputDeviceHub

InputDeviceHub::InputDeviceHub()
{
    // The delegates are kept in members because the destructor needs the same ones to disconnect.
    // OnDeviceAdded calls a pure virtual method, so no device may be announced before the derived
    // constructor has begun.
    m_added = MakeDelegate(this, &InputDeviceHub::OnDeviceAdded);
    m_removed = MakeDelegate(this, &InputDeviceHub::OnDeviceRemoved);
    DeviceAddedSignal().Connect(m_added);
    DeviceRemovedSignal().Connect(m_removed);
}

InputDeviceHub::~InputDeviceHub()
{
    // Disconnecting comes first, so that no device signal can reach the hub once its maps are
    // gone.
    DeviceAddedSignal().Disconnect(m_added);
    DeviceRemovedSignal().Disconnect(m_removed);
    m_controllers.clear();
}

void InputDeviceHub::Forward(float frameTime)
{
    // The devices must be updated before OnFrame, or the cursor would follow the previous frame's
    // pointer.
    UpdateInput();
    OnFrame(frameTime);
}

void InputDeviceHub::OnDeviceAdded(InputDevice* device)
{
    const int32_t kind = device->GetKind();
    if (kind != kDeviceMouse && kind != kDeviceKeyboard)
    {
        return;
    }
    // The map gets its bindings from CreateActionMap before the device is attached. The kind is
    // stored beside it.
    std::shared_ptr<InputActionMap> map = CreateActionMap();
    map->AttachDevice(device);
    m_controllers.push_back({map, kind});
}

void InputDeviceHub::OnDeviceRemoved(InputDevice* device)
{
    const int32_t kind = device->GetKind();
    if (kind != kDeviceMouse && kind != kDeviceKeyboard)
    {
        return;
    }
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it)
    {
        // An index is compared only between devices of the same kind, as a mouse and a keyboard
        // may share one. HasDeviceOfKind guards the lookup that is dereferenced next.
        if (it->map->HasDeviceOfKind(kind) && it->map->FindDeviceOfKind(kind)->GetIndex() == device->GetIndex())
        {
            m_controllers.erase(it);
            // Erasing invalidates the iterator, so the loop must not go on.
            return;
        }
    }
}

bool InputDeviceHub::AnyActionPressed(uint32_t action) const
{
    for (const ControllerRecord& record : m_controllers)
    {
        // IsBound is asked first, so the state is fetched only from a map that knows the action.
        if (record.map->IsBound(action) && record.map->GetActionState(action).IsPressed())
        {
            return true;
        }
    }
    return false;
}

// One map reporting the release is enough, even if another map still holds the same action down.
bool InputDeviceHub::AnyActionReleased(uint32_t action) const
{
    for (const ControllerRecord& record : m_controllers)
    {
        if (record.map->IsBound(action) && record.map->GetActionState(action).IsReleased())
        {
            return true;
        }
    }
    return false;
}

bool InputDeviceHub::AnyActionDown(uint32_t action) const
{
    for (const ControllerRecord& record : m_controllers)
    {
        if (record.map->IsBound(action) && record.map->GetActionState(action).IsDown())
        {
            return true;
        }
    }
    return false;
}

// --- GameInput

const uint32_t GameInput::kCursorResources[kCursorCount] = {114, 106, 107, 108, 109, 110, 111, 112, 115};

GameInput::GameInput(uint32_t width, uint32_t height) : m_width(width), m_height(height)
{
    // Without a manager there is no platform, and the cursor list is filled with nulls. It still
    // has nine entries, so cursor indexes stay within range.
    InputManager* manager = InputManager::Instance();
    m_platform = manager != nullptr ? &manager->GetPlatform() : nullptr;
    for (uint32_t id : kCursorResources)
    {
        m_cursors.push_back(m_platform != nullptr ? m_platform->LoadCursor(id) : nullptr);
    }
}

// The platform belongs to the input manager and is only borrowed here, so it must still exist when
// this runs.
GameInput::~GameInput()
{
    for (void* cursor : m_cursors)
    {
        if (m_platform != nullptr && cursor != nullptr)
        {
            m_platform->FreeCursor(cursor);
        }
    }
}

// Actions 37 to 39 are the ones bound to mouse buttons 0 to 2. Pressed, released and held are all
// hidden, so a button let go over the interface reports no release either. The inherited AnyAction
// methods do not apply this filter.
bool GameInput::HiddenByInterface(uint32_t action) const
{
    return m_mouseOverUi && (action == 37 || action == 38 || action == 39);
}

bool GameInput::IsActionPressed(uint32_t action) const
{
    return !HiddenByInterface(action) && AnyActionPressed(action);
}

bool GameInput::IsActionReleased(uint32_t action) const
{
    return !HiddenByInterface(action) && AnyActionReleased(action);
}

bool GameInput::IsActionDown(uint32_t action) const
{
    return !HiddenByInterface(action) && AnyActionDown(action);
}

// Called by the hub for each mouse or keyboard that arrives. Both kinds get the full binding
// table, in a map that is not shared with another device.
std::shared_ptr<InputActionMap> GameInput::CreateActionMap()
{
    auto map = std::make_shared<InputActionMap>();
    RegisterDefaultBindings(*map);
    return map;
}

void GameInput::SetViewportSize(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
}

void GameInput::GetPointerPosition(float& x, float& y) const
{
    const PointerAxisControl* axisX = MouseAxis(0);
    const PointerAxisControl* axisY = MouseAxis(1);
    // Both axes are required; with one missing, neither coordinate is computed.
    if (axisX == nullptr || axisY == nullptr)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }
    // Maps an axis value from -1..1 to 0..width. With a width of 800, a value of 0.5 becomes 0.75
    // * 800 = 600, and 0 lands in the middle.
    x = (axisX->GetValue() * 0.5f + 0.5f) * static_cast<float>(m_width);
    y = (axisY->GetValue() * 0.5f + 0.5f) * static_cast<float>(m_height);
}

// Reads the change and not the position. Unlike IsWheelMoving, it still reports movement while the
// pointer is over the interface.
float GameInput::GetWheel() const
{
    const PointerAxisControl* wheel = MouseAxis(2);
    return wheel != nullptr ? wheel->GetDelta() : 0.0f;
}

bool GameInput::IsPointerMoving() const
{
    const PointerAxisControl* axisX = MouseAxis(0);
    const PointerAxisControl* axisY = MouseAxis(1);
    return axisX != nullptr && axisY != nullptr &&
           (std::fabs(axisX->GetDelta()) > kMovementEpsilon || std::fabs(axisY->GetDelta()) > kMovementEpsilon);
}

bool GameInput::IsWheelMoving() const
{
    const PointerAxisControl* wheel = MouseAxis(2);
    return wheel != nullptr && !m_mouseOverUi && std::fabs(wheel->GetDelta()) > kMovementEpsilon;
}

float GameInput::GetActionValue(uint32_t action) const
{
    // The first map that has the axis decides, in the order the devices arrived. Values from
    // several maps are not added up.
    for (const ControllerRecord& record : GetControllers())
    {
        if (record.map->HasAxisAction(action))
        {
            return record.map->GetAxisSource(action).GetValue();
        }
    }
    return 0.0f;
}

bool GameInput::IsPointerInClient() const
{
    float x = 0.0f;
    float y = 0.0f;
    GetPointerPosition(x, y);
    // The bounds are strict, so the (0, 0) reported without a mouse counts as outside.
    return x > 0.0f && x < static_cast<float>(m_width) && y > 0.0f && y < static_cast<float>(m_height);
}

void GameInput::UpdateCursor()
{
    if (IsPointerInClient() && m_platform != nullptr)
    {
        // An index past the list, which SetCursor does not reject, passes null instead of reading
        // out of bounds. Outside the client area the cursor is left untouched.
        m_platform->ShowCursor(m_cursor < m_cursors.size() ? m_cursors[m_cursor] : nullptr);
    }
}

bool QueryAction30Pressed(const GameInput& input)
{
    return input.IsActionPressed(30);
}

// An action may have several bindings, and a key may serve several actions: key 5 drives 1, 30 and
// 33. Changing a key here therefore means checking the other groups for the same number.
void RegisterDefaultBindings(InputActionMap& map)
{
    constexpr int32_t key = kDeviceKeyboard;
    constexpr int32_t mouse = kDeviceMouse;
    // 1.
    map.AddBinding(17, key, 83);
    map.AddBinding(6, key, 30);
    map.AddBinding(7, key, 33);
    map.AddBinding(4, key, 12);
    map.AddBinding(5, key, 14);
    map.AddBinding(2, key, 11);
    map.AddBinding(3, key, 13);
    // 2.
    map.AddBinding(37, mouse, 0);
    map.AddBinding(38, mouse, 1);
    map.AddBinding(39, mouse, 2);
    // 3.
    map.AddBinding(40, key, 28);
    map.AddBinding(41, key, 31);
    map.AddBinding(42, key, 50);
    map.AddBinding(43, key, 46);
    // Second keys for actions 40 to 43. The same four keys, 11 to 14, also drive actions 2 to 5
    // above.
    map.AddBinding(40, key, 11);
    map.AddBinding(41, key, 13);
    map.AddBinding(42, key, 12);
    map.AddBinding(43, key, 14);
    // 4.
    map.AddBinding(15, key, 6);
    map.AddBinding(1, key, 5);
    map.AddBinding(30, key, 5);
    map.AddBinding(46, key, 2);
    // 5.
    map.AddComboBinding(74, BindingDescription().Button(key, 89).Button(key, 45));
    // An alternative for the same action: button 90 in place of 89, again together with 45.
    map.AddComboBinding(74, BindingDescription().Button(key, 90).Button(key, 45));
    // 6.
    for (uint32_t n = 0; n < 10; ++n)
    {
        // Actions 47 to 56 on keys 18 to 27, in step: n = 9 binds action 56 to key 27.
        map.AddBinding(47 + n, key, 18 + n);
    }
    for (uint32_t n = 0; n < 10; ++n)
    {
        // The same ten actions again on a second run of keys, 57 to 66, so either run triggers
        // them.
        map.AddBinding(47 + n, key, 57 + n);
    }
    // 7.
    map.AddBinding(11, key, 103);
    map.AddBinding(11, key, 70);
    map.AddBinding(12, key, 101);
    map.AddBinding(12, key, 68);
    // A third key for action 11, and the next line does the same for 12.
    map.AddBinding(11, key, 8);
    map.AddBinding(12, key, 7);
    // 8.
    map.AddBinding(57, key, 10);
    map.AddBinding(58, key, 9);
    // 9.
    for (uint32_t n = 0; n < 9; ++n)
    {
        // Actions 59 to 67 on keys 73 to 81. The action numbers stop just short of 68, which is
        // bound separately below.
        map.AddBinding(59 + n, key, 73 + n);
    }
    // 10.
    map.AddBinding(70, key, 68);
    // These four keys are in use above as well: 68 and 70 for actions 12 and 11, 83 for 17 and 30
    // for 6.
    map.AddBinding(71, key, 70);
    map.AddBinding(69, key, 83);
    map.AddBinding(68, key, 30);
    // 11.
    map.AddComboBinding(16, BindingDescription().Button(key, 87).Button(key, 32));
    map.AddComboBinding(16, BindingDescription().Button(key, 88).Button(key, 32));
    // 12.
    map.AddBinding(33, key, 6);
    map.AddBinding(33, key, 5);
    // Keys 89 and 87 are also the first buttons of combinations for 74 and 16, so they have a
    // meaning alone and one as part of a pair.
    map.AddBinding(72, key, 89);
    map.AddBinding(73, key, 87);
    // F12: the in-match audio test (a developer's tool, where the debug menu may open).
    map.AddBinding(75, key, 84);
}
