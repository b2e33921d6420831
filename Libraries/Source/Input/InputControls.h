// The numbered controls every device exposes: buttons (raw 1 up, 0 held), absolute axes and
// pointer axes.
#pragma once

#include <cstdint>

class ButtonLike
{
public:
    virtual ~ButtonLike() = default;
    virtual bool IsDown() const = 0;
    virtual bool IsPressed() const = 0;
    virtual bool IsReleased() const = 0;
    virtual int GetRaw() const = 0;
};

// Keeps this frame's raw value beside the last one's, with 0 for held. EndFrame has to run before
// the new SetRaw: going from 1 to 0 then reads as pressed, and the next EndFrame makes both 0, so
// the button is down but no longer newly pressed.
class ButtonControl : public ButtonLike
{
public:
    bool IsDown() const override { return m_current == 0; }
    bool IsPressed() const override { return IsDown() && m_previous == 1; }
    bool IsReleased() const override { return !IsDown() && m_previous == 0; }
    int GetRaw() const override { return m_current; }
    // Looks at the previous frame alone, so a poll can still ask it after SetRaw has changed the
    // current value.
    bool WasDown() const { return m_previous == 0; }
    void EndFrame() { m_previous = m_current; }
    void SetRaw(int raw) { m_current = raw; }

private:
    int m_current = 1;
    int m_previous = 1;
};

// Not clamped by the control.
class AxisControl
{
public:
    AxisControl(float initial, float minimum, float maximum)
        : m_value(initial), m_previous(initial), m_minimum(minimum), m_maximum(maximum)
    {
    }
    float GetValue() const { return m_value; }
    float GetPrevious() const { return m_previous; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    void SetValue(float value) { m_value = value; }
    void EndFrame() { m_previous = m_value; }

private:
    float m_value;
    float m_previous;
    float m_minimum;
    float m_maximum;
};

// Has no EndFrame: the polling device writes value and delta separately, and neither is worked out
// from the other here.
class PointerAxisControl
{
public:
    float GetValue() const { return m_value; }
    float GetDelta() const { return m_delta; }
    void SetValue(float value) { m_value = value; }
    void SetDelta(float delta) { m_delta = delta; }

private:
    float m_value = 0.0f;
    float m_delta = 0.0f;
};
