#pragma once
// The overlay that shows the match-making queue's state over every screen. So far it holds what it
// draws with and draws nothing: nothing queues yet.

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

private:
    QueueHudController(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device)
        : m_uiSystem(uiSystem), m_window(window), m_input(input), m_device(device)
    {
    }

    UiSystem* m_uiSystem;
    Window* m_window;
    GameInput* m_input;
    RenderDevice* m_device;
};
