// What the input devices read from the system: held keys by virtual key, mouse buttons, the pointer,
// game pads, a clock for auto-repeat and cursors. Messages (buttons, wheel, Enter keys, characters,
// focus) arrive separately, as window messages through the window's listeners.
// Two implementations: the system's own (SDL2) and a scripted source of timed lines for tests.
#pragma once

#include <cstddef>
#include <cstdint>

class Timer;
class Window;

// One pad's state as the pad layer reports it: the button word, trigger bytes and stick values,
// y positive upwards.
struct PadState
{
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
};

// The lParam of a focus message an input source sends itself.
constexpr intptr_t kOwnFocusMark = 0x464F4355;

class InputPlatform
{
public:
    virtual ~InputPlatform() = default;

    // Before the keyboard reads its keys in a frame.
    virtual void BeginKeyPoll() {}
    // The key with this virtual key value is held now.
    virtual bool IsKeyHeld(int virtualKey) = 0;
    // Mouse button 0 left, 1 middle, 2 right, held now.
    virtual bool IsMouseButtonHeld(int button) = 0;
    // The pointer relative to the window's client area and that area's size, in the same units;
    // false when there is nothing to read.
    virtual bool GetPointer(const Window* window, int& x, int& y, int& width, int& height) = 0;
    virtual void SetPointer(const Window* window, int x, int y) = 0;
    // The pad at user index 0 to 3; false when none is there.
    virtual bool GetPadState(uint32_t index, PadState& out) = 0;
    virtual void EnablePads(bool enable) { (void)enable; }
    // The focus messages that count: the system's, or only those marked kOwnFocusMark (a script
    // plays into a window whatever the system's focus; several games on one screen share it).
    virtual bool FollowsOwnFocus() const { return false; }
    // A new stopped timer for auto-repeat.
    virtual Timer* CreateTimer() = 0;
    // Cursors by resource id; null when the cursor cannot be loaded. Showing null hides the cursor.
    virtual void* LoadCursor(uint32_t resourceId) { (void)resourceId; return nullptr; }
    virtual void FreeCursor(void* cursor) { (void)cursor; }
    virtual void ShowCursor(void* cursor) { (void)cursor; }
};

// The system's implementation (SDL2); lives as long as the program.
InputPlatform& GetSystemInputPlatform();

// The executable's cursors: PNG bytes under a resource id, registered before the game's input front
// loads them. The bytes must stay valid. The hot spot is the image's point (2, 2).
void RegisterCursorImage(uint32_t resourceId, const uint8_t* png, std::size_t size);
