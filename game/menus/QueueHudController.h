#pragma once
// The overlay that shows the match-making queue's state over every screen: hidden until the queue
// is joined, "Searching" until a room is entered, the seats and the countdown in a room, open while
// the room is full. It plays the cues of a joining player and a full room and flashes the window.

#include "Core/Signal.h"
#include "ui/QueueHud.h"

#include <cstdint>
#include <memory>

class GameInput;
class OnlineQueue;
class RenderDevice;
class UiSystem;
class Window;

// What the overlay reads from the queue and asks of it; the game's queue in play, a scripted one in
// tests.
class OverlayQueue
{
public:
    virtual ~OverlayQueue() = default;
    virtual bool IsInGameRoom() const = 0;
    virtual bool IsRoomFull() const = 0;
    virtual uint32_t CountOpenSlots() const = 0;
    virtual uint32_t CountOccupiedSlots() const = 0;
    virtual bool IsSlotReady(uint32_t index) const = 0;
    virtual int32_t GetMap() const = 0;
    virtual int32_t GetReadySecondsLeft() const = 0;
    // Searching waits for an online service that cannot be reached.
    virtual bool IsServiceUnreachable() const = 0;
    virtual void SetReady(bool ready) = 0;
    virtual void Leave() = 0;

    virtual void ConnectQueueJoined(const SignalListener<>& listener) = 0;
    virtual void ConnectRoomEntered(const SignalListener<>& listener) = 0;
    virtual void ConnectRoomLeft(const SignalListener<>& listener) = 0;
    virtual void ConnectQueueLeft(const SignalListener<>& listener) = 0;
    virtual void ConnectMembersChanged(const SignalListener<>& listener) = 0;
    virtual void ConnectSlotChanged(const SignalListener<int32_t>& listener) = 0;
    virtual void ConnectSlotEvent(const SignalListener<>& listener) = 0;
};

// The game's queue seen through OverlayQueue.
std::unique_ptr<OverlayQueue> MakeOverlayQueue(OnlineQueue& queue);

class QueueHudController
{
public:
    // The interface cues (1-D sounds by name); tests hand in their own. Returns the one replaced.
    using CuePlayer = void (*)(const char* name);
    static CuePlayer SetCuePlayer(CuePlayer player);

    // Replaces an overlay made before. Listens to the game's queue when there is one.
    static void Create(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device);
    // Over a given overlay and queue (tests); either may be null.
    static void Create(std::unique_ptr<QueueHud> overlay, std::unique_ptr<OverlayQueue> queue, Window* window);
    // Null outside Create ... Destroy.
    static QueueHudController* Instance();
    static void Destroy();

    ~QueueHudController();
    QueueHudController(const QueueHudController&) = delete;
    QueueHudController& operator=(const QueueHudController&) = delete;

    void Update(float dt);
    void Display();

    UiSystem* GetUiSystem() const { return m_uiSystem; }
    Window* GetWindow() const { return m_window; }
    GameInput* GetInput() const { return m_input; }
    RenderDevice* GetDevice() const { return m_device; }
    // Null without a user-interface system.
    QueueHud* GetOverlay() const { return m_overlay.get(); }
    // The room is full and the overlay shows, open and at rest: a press of its Ready button lands
    // where the button is drawn and counts.
    bool IsReadyOffered() const;

private:
    QueueHudController(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device);
    void Listen(std::unique_ptr<OverlayQueue> queue);

    void OnQueueJoined();
    void OnRoomEntered();
    void OnRoomLeft();
    void OnQueueLeft();
    void OnMembersChanged();
    void OnSlotChanged(int32_t seat);
    void OnSlotEvent();
    void OnButtonReleased(const String& clip);

    // False (with a log line) for seat counts the overlay cannot show.
    bool RefreshSlots(bool roomFull);
    void ShowRoomFull();

    UiSystem* m_uiSystem;
    Window* m_window;
    GameInput* m_input;
    RenderDevice* m_device;
    std::unique_ptr<QueueHud> m_overlay;
    std::unique_ptr<OverlayQueue> m_queue;
    SignalListener<> m_queueJoined;
    SignalListener<> m_roomEntered;
    SignalListener<> m_roomLeft;
    SignalListener<> m_queueLeft;
    SignalListener<> m_membersChanged;
    SignalListener<int32_t> m_slotChanged;
    SignalListener<> m_slotEvent;
    QueueHud::ButtonListener m_buttons;
};
