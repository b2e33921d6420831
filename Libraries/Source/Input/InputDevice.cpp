/*
 * Turns window messages and platform state into the values of numbered controls. Mouse and
 * keyboard listeners only queue messages as they arrive; once a frame Update closes the last frame
 * of buttons and axes and then lets Poll read the platform and empty the queues. Pads have no
 * queue and copy one state snapshot per poll. The queues are static and shared by all devices of a
 * kind, so whichever device polls first takes the messages. Each device owns its controls, which
 * stay in maps keyed by code until the destructor deletes them.
 */
#include "Input/InputDevice.h"

#include "Input/InputPlatform.h"
#include "Input/PointerVector.h"
#include "Render/Window.h"

#include <algorithm>
#include <cmath>

namespace
{
struct QueuedMouseMessage
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct QueuedKey
{
    uint32_t wParam;
    uint32_t lParam;
};

std::vector<QueuedMouseMessage>& MouseQueue()
{
    static std::vector<QueuedMouseMessage> queue;
    return queue;
}

std::vector<QueuedKey>& KeyQueue()
{
    static std::vector<QueuedKey> queue;
    return queue;
}

std::vector<uint16_t>& CharacterQueue()
{
    static std::vector<uint16_t> queue;
    return queue;
}

template <typename Control, typename Hash> void DeleteAll(IntKeyMap<Control*, Hash>& map)
{
    map.ForEach([](uint32_t, Control* control) { delete control; });
    map.FreeSlots();
}

template <typename Control, typename Hash> Control* Lookup(const IntKeyMap<Control*, Hash>& map, uint32_t code)
{
    const uint32_t index = map.Find(code);
    return index < map.SlotCount() ? map.At(index).value : nullptr;
}

// The position is the keyboard code, the value its virtual key: code 28 holds 65. VirtualKeyOf
// indexes the table and CodeOfKeyMessage searches it, so moving an entry renumbers a key for both.
// The values are not sorted (187 follows 223), which rules out a binary search.
constexpr int kVirtualKeys[105] = {
    8,   9,   13,  19,  20,  27,  32,                                    // 0-6
    33,  34,  35,  36,                                                   // 7-10
    37,  38,  39,  40,                                                   // 11-14
    44,  45,  46,                                                        // 15-17
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,                     // 18-27
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,      // 28-40
    78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,      // 41-53
    91,  92,  93,                                                        // 54-56
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105,                    // 57-66
    106, 107, 108, 109, 110, 111,                                        // 67-72
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,          // 73-84
    144, 145,                                                            // 85-86
    160, 161, 162, 163, 164, 165,                                        // 87-92
    186, 191, 192, 219, 220, 221, 222, 223,                              // 93-100
    187, 188, 189, 190,                                                  // 101-104
};
// The keyboard code of a key message: the generic Shift, Control and Alt keys are told left from
// right by the scan code or the extended-key bit. -1 for a key without a code.
int CodeOfKeyMessage(uint32_t virtualKey, uint32_t lParam)
{
    constexpr uint32_t kRightShiftScanCode = 0x36;
    const bool extended = (lParam & static_cast<uint32_t>(kKeyExtended)) != 0;
    switch (virtualKey)
    {
    // Shift is told by its scan code in bits 16 to 23, not by the extended bit: 0x36 gives 161,
    // hence code 88, and any other gives 160, code 87.
    case kKeyShift: virtualKey = ((lParam >> 16) & 0xFF) == kRightShiftScanCode ? 161 : 160; break;
    case kKeyControl: virtualKey = extended ? 163 : 162; break;
    case kKeyAlt: virtualKey = extended ? 165 : 164; break;
    default: break;
    }
    for (int code = 0; code < 105; ++code)
    {
        if (kVirtualKeys[code] == static_cast<int>(virtualKey))
        {
            return code;
        }
    }
    return -1;
}
} // namespace

// --- InputDevice

InputDevice::~InputDevice()
{
    DeleteAll(m_buttons);
    DeleteAll(m_axes);
    DeleteAll(m_pointerAxes);
}

ButtonControl* InputDevice::GetButton(uint32_t code) const
{
    return Lookup(m_buttons, code);
}

AxisControl* InputDevice::GetAxis(uint32_t code) const
{
    return Lookup(m_axes, code);
}

PointerAxisControl* InputDevice::GetPointerAxis(uint32_t code) const
{
    return Lookup(m_pointerAxes, code);
}

// Takes over the control, which has to come from new since the destructor deletes it.
void InputDevice::AddButton(uint32_t code, ButtonControl* control)
{
    m_buttons.Insert(code, control);
}

void InputDevice::AddAxis(uint32_t code, AxisControl* control)
{
    m_axes.Insert(code, control);
}

void InputDevice::AddPointerAxis(uint32_t code, PointerAxisControl* control)
{
    m_pointerAxes.Insert(code, control);
}

// The frame ends before the poll, so the values just read are compared with last frame's. It ends
// even when disabled, so a press or release is reported for one frame only, while a held button
// stays held. Disabled frames set m_paused; the first enabled one carries it into m_resumed, which
// is true only during that one Poll.
void InputDevice::Update(bool enabled)
{
    m_buttons.ForEach([](uint32_t, ButtonControl* control) { control->EndFrame(); });
    m_axes.ForEach([](uint32_t, AxisControl* control) { control->EndFrame(); });
    if (!enabled)
    {
        m_paused = true;
        return;
    }
    m_resumed = m_paused;
    m_paused = false;
    Poll();
    m_resumed = false;
}

// --- GamePad

const uint16_t GamePad::kButtonBits[kButtonCount] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0020, 0x0010, 0x0001,
                                                     0x0002, 0x0004, 0x0008, 0x0040, 0x0080, 0x0100, 0x0200};

// The travel past the threshold is rescaled and then multiplied by t once more, which softens the
// start: 30 gives 0, 128 about 0.22 and 255 gives 1.
float TriggerValue(uint8_t value)
{
    const float t = static_cast<float>(value) / 255.0f;
    const float threshold = 30.0f / 255.0f;
    if (t < threshold)
    {
        return 0.0f;
    }
    return t * (t - threshold) / (225.0f / 255.0f);
}

void FilterStick(int16_t x, int16_t y, int32_t deadZone, float& outX, float& outY)
{
    // Summed in 64 bits: with both values at -32768 the squares reach 2147483648, one more than
    // int32_t holds.
    const int64_t squared = int64_t{x} * x + int64_t{y} * y;
    if (squared < int64_t{deadZone} * deadZone)
    {
        outX = 0.0f;
        outY = 0.0f;
        return;
    }
    // Each side is divided by its own limit, so -32768 gives -1 and 32767 gives 1.
    const auto normalise = [](int16_t v) { return v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f; };
    const float nx = normalise(x);
    const float ny = normalise(y);
    const float m = std::min(1.0f, std::sqrt(nx * nx + ny * ny));
    const float dn = static_cast<float>(deadZone) / 32767.0f;
    // The length beyond the dead zone, rescaled to 0 to 1, multiplies the already normalised x and
    // y. With x 20000, y 0 and a dead zone of 7849, nx is 0.610, dn 0.240 and s 0.488, so outX is
    // about 0.298. Capping m at 1 keeps s from passing 1 in the corners.
    const float s = (m - dn) / (1.0f - dn);
    outX = nx * s;
    outY = ny * s;
}

GamePad::GamePad(InputPlatform& platform, uint32_t index) : m_platform(platform), m_index(index)
{
    for (uint32_t code = 0; code < kButtonCount; ++code)
    {
        AddButton(code, new ButtonControl());
    }
    PadState state;
    m_platform.GetPadState(m_index, state);
    // Axes start at the state read now, with value and previous equal, so no movement is reported.
    // The buttons stay up, so one already held reads as pressed at the first poll.
    Apply(state, true);
}

void GamePad::Poll()
{
    PadState state;
    if (!m_platform.GetPadState(m_index, state))
    {
        return;
    }
    Apply(state, false);
}

void GamePad::Apply(const PadState& state, bool create)
{
    if (!create)
    {
        for (uint32_t code = 0; code < kButtonCount; ++code)
        {
            GetButton(code)->SetRaw((state.buttons & kButtonBits[code]) != 0 ? 0 : 1);
        }
    }
    float values[6];
    values[0] = TriggerValue(state.leftTrigger);
    values[1] = TriggerValue(state.rightTrigger);
    FilterStick(state.leftX, state.leftY, kLeftStickDeadZone, values[2], values[3]);
    FilterStick(state.rightX, state.rightY, kRightStickDeadZone, values[4], values[5]);
    for (uint32_t code = 0; code < 6; ++code)
    {
        if (create)
        {
            AddAxis(code, new AxisControl(values[code], code < 2 ? 0.0f : -1.0f, 1.0f));
        }
        else
        {
            GetAxis(code)->SetValue(values[code]);
        }
    }
}

// --- MouseDevice

MouseDevice::MouseDevice(InputPlatform& platform, Window* window) : m_platform(platform), m_window(window)
{
    for (uint32_t code = 0; code < 3; ++code)
    {
        AddButton(code, new ButtonControl());
        AddPointerAxis(code, new PointerAxisControl());
    }
    m_listener = MakeDelegate(this, &MouseDevice::OnMessage);
    if (m_window != nullptr)
    {
        m_window->AddListener(m_listener);
    }
}

MouseDevice::~MouseDevice()
{
    if (m_window != nullptr)
    {
        m_window->RemoveListener(m_listener);
    }
    ClearQueue();
}

void MouseDevice::ClearQueue()
{
    MouseQueue().clear();
}

// Touches no control, so buttons change at polls alone. Ids 513 to 522 without 515, 518 and 521
// are queued and marked handled; the rest, and messages handled already, pass untouched.
void MouseDevice::OnMessage(WindowMessage& message)
{
    const uint32_t id = message.GetMessage();
    if (message.IsHandled() || id < 513 || id > 522 || id == 515 || id == 518 || id == 521)
    {
        return;
    }
    MouseQueue().push_back({id, message.GetWParam(), message.GetLParam()});
    message.SetHandled();
}

void MouseDevice::Poll()
{
    PointerAxisControl* wheel = GetPointerAxis(2);
    wheel->SetDelta(0.0f);
    // Releases that came while the window was inactive were thrown away: read the buttons again.
    if (IsFirstPollAfterPause())
    {
        for (int code = 0; code < 3; ++code)
        {
            GetButton(static_cast<uint32_t>(code))->SetRaw(m_platform.IsMouseButtonHeld(code) ? 0 : 1);
        }
    }
    // Done before the queue is read, so that a new down message in this poll can set the button to
    // 0 again.
    for (int code = 0; code < 3; ++code)
    {
        if (m_releaseAtNextPoll[code])
        {
            GetButton(static_cast<uint32_t>(code))->SetRaw(1);
            m_releaseAtNextPoll[code] = false;
        }
    }
    // A click shorter than a frame (a slow frame, or a click sent by a tool) reads as held for
    // this frame and released at the next, so that it is not lost.
    bool wentDown[3] = {};
    // For a button that was up, down then up in one queue leaves raw at 0 and marks the release;
    // the next poll sets 1. A further down takes the mark back, since the button is held after
    // all. If the button was down last frame, up, down, up ends at 1 at once, as that hold has
    // already been seen.
    const auto setButton = [&](int code, bool down) {
        if (down)
        {
            wentDown[code] = true;
            m_releaseAtNextPoll[code] = false;
            GetButton(static_cast<uint32_t>(code))->SetRaw(0);
        }
        else if (wentDown[code] && !GetButton(static_cast<uint32_t>(code))->WasDown())
        {
            m_releaseAtNextPoll[code] = true;
        }
        else
        {
            GetButton(static_cast<uint32_t>(code))->SetRaw(1);
        }
    };
    for (const QueuedMouseMessage& queued : MouseQueue())
    {
        switch (queued.message)
        {
        case kWindowMessageLeftButtonDown:
        case kWindowMessageLeftButtonUp:
            setButton(0, queued.message == kWindowMessageLeftButtonDown);
            break;
        case kWindowMessageRightButtonDown:
        case kWindowMessageRightButtonUp:
            setButton(2, queued.message == kWindowMessageRightButtonDown);
            break;
        case kWindowMessageMiddleButtonDown:
        case kWindowMessageMiddleButtonUp:
            setButton(1, queued.message == kWindowMessageMiddleButtonDown);
            break;
        case kWindowMessageMouseWheel:
        {
            // The high word is signed: 0xFF88 reads as -120 and gives -1.0.
            const int16_t notches = static_cast<int16_t>((queued.wParam >> 16) & 0xFFFF);
            const float delta = static_cast<float>(notches) / 120.0f;
            wheel->SetDelta(delta);
            wheel->SetValue(wheel->GetValue() + delta);
            break;
        }
        default:
            break;
        }
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (m_platform.GetPointer(m_window, x, y, width, height) && width > 0 && height > 0)
    {
        // Maps 0 to width onto -1 to 1: x 600 in a width of 800 gives 0.5. The clamp covers a
        // pointer outside the client area.
        const float values[2] = {
            std::clamp(static_cast<float>(x) / static_cast<float>(width) * 2.0f - 1.0f, -1.0f, 1.0f),
            std::clamp(static_cast<float>(y) / static_cast<float>(height) * 2.0f - 1.0f, -1.0f, 1.0f)};
        for (uint32_t code = 0; code < 2; ++code)
        {
            PointerAxisControl* axis = GetPointerAxis(code);
            if (m_centreMode)
            {
                // The pointer is put back to the middle after each centred poll, so its offset
                // from there is the movement itself.
                axis->SetDelta(values[code]);
                axis->SetValue(0.0f);
            }
            else
            {
                // Taken before SetValue, while the control still holds the last position.
                axis->SetDelta(values[code] - axis->GetValue());
                axis->SetValue(values[code]);
            }
        }
        if (m_centreMode)
        {
            m_platform.SetPointer(m_window, width / 2, height / 2);
        }
    }
    MouseQueue().clear();
}

// --- KeyboardDevice

KeyboardDevice::KeyboardDevice(InputPlatform& platform, Window* window) : m_platform(platform), m_window(window)
{
    for (uint32_t code = 0; code < kCodeCount; ++code)
    {
        AddButton(code, new ButtonControl());
    }
    m_listener = MakeDelegate(this, &KeyboardDevice::OnMessage);
    if (m_window != nullptr)
    {
        m_window->AddListener(m_listener);
    }
}

KeyboardDevice::~KeyboardDevice()
{
    if (m_window != nullptr)
    {
        m_window->RemoveListener(m_listener);
    }
    ClearQueues();
}

int KeyboardDevice::VirtualKeyOf(int code)
{
    return code >= 0 && code < 105 ? kVirtualKeys[code] : -1;
}

void KeyboardDevice::ClearQueues()
{
    KeyQueue().clear();
    CharacterQueue().clear();
}

void KeyboardDevice::OnMessage(WindowMessage& message)
{
    if (message.IsHandled())
    {
        return;
    }
    const uint32_t id = message.GetMessage();
    if (id == kWindowMessageKeyDown || id == kWindowMessageKeyUp)
    {
        // The message id is not kept: Poll tells presses from releases by bits of lParam.
        // Characters go to a queue of their own, so the order between keys and characters is lost.
        KeyQueue().push_back({static_cast<uint32_t>(message.GetWParam()), static_cast<uint32_t>(message.GetLParam())});
        message.SetHandled();
    }
    else if (id == kWindowMessageChar)
    {
        CharacterQueue().push_back(static_cast<uint16_t>(message.GetWParam() & 0xFFFF));
        message.SetHandled();
    }
}

void KeyboardDevice::Poll()
{
    m_platform.BeginKeyPoll();
    for (uint32_t code = 0; code < kCodeCount; ++code)
    {
        // Both Enter keys share one virtual key, so the held state cannot tell them apart; the
        // queued messages below set them, and without one they keep their value.
        if (code == kMainEnter || code == kPadEnter)
        {
            continue;
        }
        GetButton(code)->SetRaw(m_platform.IsKeyHeld(VirtualKeyOf(static_cast<int>(code))) ? 0 : 1);
    }
    for (const QueuedKey& key : KeyQueue())
    {
        if (key.wParam != kKeyReturn)
        {
            // A key that went down since the last poll but reads up again (a tap shorter than a
            // frame) reads down for this frame; the next poll reads it up.
            const int code = CodeOfKeyMessage(key.wParam, key.lParam);
            // A fresh press has neither bit set; auto-repeat messages carry the first and releases
            // the second.
            const bool press = (key.lParam & (kKeyWasDown | kKeyReleased)) == 0;
            if (press && code >= 0 && !GetButton(static_cast<uint32_t>(code))->WasDown())
            {
                GetButton(static_cast<uint32_t>(code))->SetRaw(0);
            }
            continue;
        }
        // Bit 24, the extended-key flag, marks the numeric-pad Enter; bit 31 is set on release.
        const uint32_t code = (key.lParam & (1u << 24)) != 0 ? kPadEnter : kMainEnter;
        GetButton(code)->SetRaw((key.lParam & (1u << 31)) != 0 ? 1 : 0);
    }
    KeyQueue().clear();
    std::vector<uint16_t> characters;
    // Taken out of the shared queue first: a listener that causes a new message or clears the
    // queues cannot then disturb this loop.
    characters.swap(CharacterQueue());
    for (uint16_t character : characters)
    {
        m_characters.Emit(character);
    }
}
