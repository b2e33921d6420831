#pragma once
// The game's input actions (Escape, left mouse button ...) by action id, down and pressed this
// frame. No device feeds it yet: the platform layer will report action states through
// SetActionState once per frame.

#include <cstdint>

class GameInput
{
public:
    static constexpr uint32_t kNumActions = 64;

    GameInput(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}

    // Ids outside the table are never down.
    bool IsActionDown(uint32_t action) const { return action < kNumActions && m_down[action]; }
    bool IsActionPressed(uint32_t action) const { return action < kNumActions && m_pressed[action]; }
    void SetActionState(uint32_t action, bool down, bool pressed);

    void SetViewportSize(uint32_t width, uint32_t height);
    void SetMouseOverUi(bool over) { m_mouseOverUi = over; }
    bool IsMouseOverUi() const { return m_mouseOverUi; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // Pad vibration by effect name: no pad here vibrates, so these keep their empty defaults.
    bool IsVibrationPlaying(const char* effect) const
    {
        (void)effect;
        return false;
    }
    void PlayVibration(const char* effect) { (void)effect; }
    void StopVibration() {}

private:
    uint32_t m_width;
    uint32_t m_height;
    bool m_mouseOverUi = false;
    bool m_down[kNumActions] = {};
    bool m_pressed[kNumActions] = {};
};
