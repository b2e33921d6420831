#pragma once
// The quick-match queue's small overlay: an indicator panel that opens and closes, four player
// slots, a status line, the map's minimap, a countdown, a message and the Ready, Leave and Close
// buttons. Updated before the menus (it takes the pointer first) and drawn after them.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Render/RenderDevice.h"
#include "ui/ButtonEventHandler.h"
#include "ui/MenuView.h"

#include <cstdint>
#include <memory>

class GameInput;
class UiSystem;

enum QueueSlotState : int32_t
{
    kQueueSlotFilled = 0,
    kQueueSlotEmpty = 1,
    kQueueSlotReady = 2,
    kQueueSlotInactive = 3,
};

class QueueHud
{
public:
    using ButtonListener = SignalListener<const String&>;
    static constexpr uint32_t kSlots = 4;

    // Loads "queueHUD\queueHUD" through the interface system.
    QueueHud(UiSystem& ui, GameInput* input, RenderDevice* device);
    // Over a given view (tests).
    QueueHud(std::unique_ptr<MenuView> view, GameInput* input, RenderDevice* device);
    ~QueueHud();
    QueueHud(const QueueHud&) = delete;
    QueueHud& operator=(const QueueHud&) = delete;

    // Takes the pointer (when visible) and advances the movie (always).
    void Update(float seconds);
    void Display();
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    bool IsOpen() const { return m_open; }
    // Open and the drawer come to rest: its buttons stay where they are drawn. While it slides
    // down, a press aimed at Ready can land where the button no longer is. Without a movie there is
    // no drawer, and open is at rest.
    bool IsOpenAtRest() const;
    void Open();
    void Close();
    // 0 "Searching", 1 "InGameRoom" (waiting for players), 2 "RoomFull"; any other value sends an
    // empty label.
    void ShowStatus(int32_t status);
    // While searching: the service cannot be reached, said in place of "Searching".
    void ShowServiceUnreachable(bool unreachable);
    bool IsShowingServiceUnreachable() const { return m_unreachable; }
    void SetSlotState(uint32_t slot, QueueSlotState state);
    QueueSlotState GetSlotState(uint32_t slot) const { return m_slotStates[slot]; }
    void ShowMinimap(int32_t level);
    void SetTimeLeft(uint32_t seconds);
    void SetTimeVisible(bool visible);
    void SetMessage(uint32_t players);
    void SetReadyButtonSet(bool set);
    void SetCloseButtonSet(bool set);
    void ConnectButtonListener(ButtonListener listener) { m_released.Connect(listener); }
    void DisconnectButtonListener(ButtonListener listener) { m_released.Disconnect(listener); }
    // Sends the viewport and the panel positions again, as after a display-mode change.
    void UpdateViewport();
    void Reset();

    MenuView& GetView() const { return *m_view; }
    const MenuButton& GetReadyButton() const { return m_ready; }
    const MenuButton& GetCloseButton() const { return m_close; }
    // What the overlay's button handler does with a button command, for views without a movie.
    void OnButtonCommand(const char* command, const String& clip);

private:
    class ResetListener final : public DeviceListener
    {
    public:
        ResetListener(RenderDevice& device, QueueHud& owner) : DeviceListener(device), m_owner(owner) {}
        void OnDeviceReset(RenderDevice&) override { m_owner.UpdateViewport(); }

    private:
        QueueHud& m_owner;
    };

    void Construct();
    void RefreshButton(const MenuButton& button);

    std::unique_ptr<MenuView> m_view;
    bool m_visible = true;
    GameInput* m_input;
    RenderDevice* m_device;
    bool m_open = false;
    bool m_unreachable = false;
    MenuButton m_ready;
    MenuButton m_leave;
    MenuButton m_close;
    ButtonSignal m_pressed;
    ButtonSignal m_rolledOver;
    ButtonSignal m_rolledOut;
    ButtonSignal m_released;
    SharedPtr<ButtonEventHandler> m_handler;
    QueueSlotState m_slotStates[kSlots];
    std::unique_ptr<ResetListener> m_resetListener;
};
