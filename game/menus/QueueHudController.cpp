#include "menus/QueueHudController.h"

namespace
{
QueueHudController* s_instance = nullptr;
} // namespace

void QueueHudController::Create(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device)
{
    Destroy();
    s_instance = new QueueHudController(uiSystem, window, input, device);
}

QueueHudController* QueueHudController::Instance()
{
    return s_instance;
}

void QueueHudController::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

QueueHudController::QueueHudController(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device)
    : m_uiSystem(uiSystem), m_window(window), m_input(input), m_device(device)
{
    if (m_uiSystem != nullptr)
    {
        m_overlay.reset(new QueueHud(*m_uiSystem, m_input, m_device));
        m_overlay->SetVisible(false);
    }
}

void QueueHudController::Update(float dt)
{
    if (m_overlay != nullptr)
    {
        m_overlay->Update(dt);
    }
}

void QueueHudController::Display()
{
    if (m_overlay != nullptr)
    {
        m_overlay->Display();
    }
}
