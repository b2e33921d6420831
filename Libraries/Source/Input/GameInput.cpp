#include "Input/GameInput.h"

void GameInput::SetActionState(uint32_t action, bool down, bool pressed)
{
    if (action < kNumActions)
    {
        m_down[action] = down;
        m_pressed[action] = pressed;
    }
}

void GameInput::SetViewportSize(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
}
