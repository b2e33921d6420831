#pragma once
// The overlay that shows the match-making queue's state over every screen. It starts hidden; the
// queue's signals that show it come with the queue.

#include "ui/QueueHud.h"

#include <memory>

class GameInput;
class RenderDevice;
class UiSystem;
class Window;

class QueueHudController
{
public:
    // Replaces an overlay made before.
    static void Create(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device);
    // Null outside Create ... Destroy.
    static QueueHudController* Instance();
    static void Destroy();

    void Update(float dt);
    void Display();

    UiSystem* GetUiSystem() const { return m_uiSystem; }
    Window* GetWindow() const { return m_window; }
    GameInput* GetInput() const { return m_input; }
    RenderDevice* GetDevice() const { return m_device; }
    // Null without a user-interface system.
    QueueHud* GetOverlay() const { return m_overlay.get(); }

private:
    QueueHudController(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device);

    UiSystem* m_uiSystem;
    Window* m_window;
    GameInput* m_input;
    RenderDevice* m_device;
    std::unique_ptr<QueueHud> m_overlay;
};
