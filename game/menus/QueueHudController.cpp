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

void QueueHudController::Update(float)
{
}

void QueueHudController::Display()
{
}
