/*
 * Drives the queue overlay from the queue's signals and carries the overlay's button presses back
 * to the queue. Listen connects both directions; the handlers for rooms and seats read the queue
 * afresh through RefreshSlots, and ShowRoomFull adds the full-room presentation on top. Update
 * polls the countdown and the unreachable service, then advances the overlay. RefreshSlots picks
 * its cue by whether the overlay is still closed, so it has to run before ShowRoomFull opens it.
 * One controller exists at a time, held in s_instance between Create and Destroy.
 */
#include "menus/QueueHudController.h"

#include "Audio/AudioProperties.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Core/Delegate.h"
#include "Core/HashedName.h"
#include "Render/Window.h"
#include "lobby/OnlineQueue.h"

#include <cstdio>
#include <cstring>

namespace
{
QueueHudController* s_instance = nullptr;

void PlayOverlayCue(const char* name)
{
    SharedPtr<SoundContainer> cue(new SoundContainer1D(FindSound1D(HashedName(name)), true, kSoundGroupInterface));
    PlaySound(cue, false, 1.0f, 0.0f);
}

// Never null, because SetCuePlayer turns null into the default; RefreshSlots calls it unchecked.
QueueHudController::CuePlayer s_cuePlayer = &PlayOverlayCue;

bool OverlayClipIs(const String& clip, const char* name)
{
    return std::strcmp(clip.Text(), name) == 0;
}

// Forwards each call to the game's queue. It keeps a plain reference, so the OnlineQueue has to
// outlive the controller that owns this wrapper.
class GameOverlayQueue final : public OverlayQueue
{
public:
    explicit GameOverlayQueue(OnlineQueue& queue) : m_queue(queue) {}

    bool IsInGameRoom() const override { return m_queue.IsInGameRoom(); }
    bool IsRoomFull() const override { return m_queue.IsRoomFull(); }
    uint32_t CountOpenSlots() const override { return m_queue.CountOpenSlots(); }
    uint32_t CountOccupiedSlots() const override { return m_queue.CountOccupiedSlots(); }
    bool IsSlotReady(uint32_t index) const override { return m_queue.IsSlotReady(index); }
    int32_t GetMap() const override { return m_queue.GetMap(); }
    int32_t GetReadySecondsLeft() const override { return m_queue.GetReadySecondsLeft(); }
    bool IsServiceUnreachable() const override { return m_queue.IsServiceUnreachable(); }
    void SetReady(bool ready) override { m_queue.SetReady(ready); }
    void Leave() override { m_queue.Leave(); }

    void ConnectQueueJoined(const SignalListener<>& listener) override { m_queue.ConnectQueueJoined(listener); }
    void ConnectRoomEntered(const SignalListener<>& listener) override { m_queue.ConnectRoomEntered(listener); }
    void ConnectRoomLeft(const SignalListener<>& listener) override { m_queue.ConnectRoomLeft(listener); }
    void ConnectQueueLeft(const SignalListener<>& listener) override { m_queue.ConnectQueueLeft(listener); }
    void ConnectMembersChanged(const SignalListener<>& listener) override
    {
        m_queue.ConnectMembersChanged(listener);
    }
    void ConnectSlotChanged(const SignalListener<int32_t>& listener) override
    {
        m_queue.ConnectSlotChanged(listener);
    }
    void ConnectSlotEvent(const SignalListener<>& listener) override { m_queue.ConnectSlotEvent(listener); }

private:
    OnlineQueue& m_queue;
};

// The queue counts in signed seconds and the overlay takes unsigned ones: -1 is shown as 0 instead
// of wrapping to 4294967295.
uint32_t SecondsShown(int32_t seconds)
{
    return seconds > 0 ? static_cast<uint32_t>(seconds) : 0u;
}
} // namespace

std::unique_ptr<OverlayQueue> MakeOverlayQueue(OnlineQueue& queue)
{
    return std::make_unique<GameOverlayQueue>(queue);
}

QueueHudController::CuePlayer QueueHudController::SetCuePlayer(CuePlayer player)
{
    const CuePlayer before = s_cuePlayer;
    // Null puts the real sounds back, so a caller can restore the default without knowing its
    // address.
    s_cuePlayer = player != nullptr ? player : &PlayOverlayCue;
    return before;
}

void QueueHudController::Create(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device)
{
    // The old controller must go first: its destructor takes its button listener off its own
    // overlay, and s_instance is about to be overwritten.
    Destroy();
    s_instance = new QueueHudController(uiSystem, window, input, device);
    if (uiSystem != nullptr)
    {
        s_instance->m_overlay.reset(new QueueHud(*uiSystem, input, device));
    }
    OnlineQueue* queue = OnlineQueue::Instance();
    // Without a game queue the overlay still exists and takes button presses, but no queue signal
    // ever makes it visible.
    s_instance->Listen(queue != nullptr ? MakeOverlayQueue(*queue) : nullptr);
}

void QueueHudController::Create(std::unique_ptr<QueueHud> overlay, std::unique_ptr<OverlayQueue> queue,
                                Window* window)
{
    Destroy();
    s_instance = new QueueHudController(nullptr, window, nullptr, nullptr);
    s_instance->m_overlay = std::move(overlay);
    s_instance->Listen(std::move(queue));
}

QueueHudController* QueueHudController::Instance()
{
    return s_instance;
}

// Can be called twice or before any Create: deleting null does nothing, and the pointer is cleared
// so that Instance returns null afterwards.
void QueueHudController::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

QueueHudController::QueueHudController(UiSystem* uiSystem, Window* window, GameInput* input, RenderDevice* device)
    : m_uiSystem(uiSystem), m_window(window), m_input(input), m_device(device)
{
}

QueueHudController::~QueueHudController()
{
    // Both may be missing: there is no overlay without a user-interface system, and m_buttons is
    // filled only when there is one.
    if (m_overlay != nullptr && m_buttons)
    {
        m_overlay->DisconnectButtonListener(m_buttons);
    }
    // The queue's signals hold weak references: releasing the delegates is enough.
}

// Takes ownership of the queue wrapper and is called once per controller, straight after the
// overlay is set. The delegates are kept in members because the signals hold them weakly: a
// temporary would die at the end of this call and its handler would never run.
void QueueHudController::Listen(std::unique_ptr<OverlayQueue> queue)
{
    m_queue = std::move(queue);
    if (m_overlay != nullptr)
    {
        m_overlay->SetVisible(false);
        m_buttons = MakeDelegate(this, &QueueHudController::OnButtonReleased);
        m_overlay->ConnectButtonListener(m_buttons);
    }
    // The queue handlers are connected only past this point, which is why they use m_queue without
    // a null check.
    if (m_queue == nullptr)
    {
        return;
    }
    m_queueJoined = MakeDelegate(this, &QueueHudController::OnQueueJoined);
    m_roomEntered = MakeDelegate(this, &QueueHudController::OnRoomEntered);
    m_roomLeft = MakeDelegate(this, &QueueHudController::OnRoomLeft);
    m_queueLeft = MakeDelegate(this, &QueueHudController::OnQueueLeft);
    m_membersChanged = MakeDelegate(this, &QueueHudController::OnMembersChanged);
    m_slotChanged = MakeDelegate(this, &QueueHudController::OnSlotChanged);
    m_slotEvent = MakeDelegate(this, &QueueHudController::OnSlotEvent);
    m_queue->ConnectQueueJoined(m_queueJoined);
    m_queue->ConnectRoomEntered(m_roomEntered);
    m_queue->ConnectRoomLeft(m_roomLeft);
    m_queue->ConnectQueueLeft(m_queueLeft);
    m_queue->ConnectMembersChanged(m_membersChanged);
    m_queue->ConnectSlotChanged(m_slotChanged);
    m_queue->ConnectSlotEvent(m_slotEvent);
}

void QueueHudController::Update(float dt)
{
    if (m_overlay == nullptr)
    {
        return;
    }
    // The countdown is refreshed every update only in a full room; elsewhere the overlay keeps the
    // last value it was given.
    if (m_queue != nullptr && m_queue->IsInGameRoom() && m_queue->IsRoomFull())
    {
        m_overlay->SetTimeLeft(SecondsShown(m_queue->GetReadySecondsLeft()));
    }
    // Inside a room the search is over, so an unreachable service is reported only while no room
    // is entered.
    const bool unreachable = m_queue != nullptr && !m_queue->IsInGameRoom() && m_queue->IsServiceUnreachable();
    // Compared with what the overlay already shows, so the notice is switched once per change and
    // not on every update.
    if (unreachable != m_overlay->IsShowingServiceUnreachable())
    {
        m_overlay->ShowServiceUnreachable(unreachable);
    }
    m_overlay->Update(dt);
}

void QueueHudController::Display()
{
    if (m_overlay != nullptr)
    {
        m_overlay->Display();
    }
}

bool QueueHudController::IsReadyOffered() const
{
    return m_overlay != nullptr && m_queue != nullptr && m_overlay->IsVisible() &&
           m_overlay->IsOpenAtRest() && m_queue->IsInGameRoom() && m_queue->IsRoomFull();
}

void QueueHudController::OnQueueJoined()
{
    if (m_overlay == nullptr)
    {
        return;
    }
    m_overlay->Reset();
    m_overlay->SetVisible(true);
    // Puts back the close button that OnButtonReleased took away when the player left an earlier
    // queue.
    m_overlay->SetCloseButtonSet(true);
    m_overlay->ShowStatus(0);
}

void QueueHudController::OnRoomEntered()
{
    if (m_overlay == nullptr)
    {
        return;
    }
    // Set ahead of RefreshSlots, which changes the status only for counts it accepts; with bad
    // counts the overlay still stops saying it is searching.
    m_overlay->ShowStatus(1);
    const bool full = m_queue->IsRoomFull();
    // RefreshSlots stands first so that it runs for a room that is not full too; the presentation
    // needs both good counts and a full room.
    if (RefreshSlots(full) && full)
    {
        ShowRoomFull();
    }
}

void QueueHudController::OnRoomLeft()
{
    if (m_overlay == nullptr)
    {
        return;
    }
    // The overlay closes over the seats as they were before they empty.
    if (m_overlay->IsOpen())
    {
        m_overlay->Close();
    }
    // With every seat inactive, players found in the next room count as newcomers again and get
    // their cue.
    for (uint32_t seat = 0; seat < QueueHud::kSlots; ++seat)
    {
        m_overlay->SetSlotState(seat, kQueueSlotInactive);
    }
    m_overlay->ShowStatus(0);
}

void QueueHudController::OnQueueLeft()
{
    if (m_overlay != nullptr)
    {
        m_overlay->SetVisible(false);
    }
}

// Reads all seats again after the membership changed. A full room gets the presentation even if
// the overlay is already open, so the Ready button and the countdown come back; a room that is no
// longer full closes it. Bad counts leave everything as it is.
void QueueHudController::OnMembersChanged()
{
    if (m_overlay == nullptr)
    {
        return;
    }
    const bool full = m_queue->IsRoomFull();
    if (!RefreshSlots(full))
    {
        return;
    }
    if (full)
    {
        ShowRoomFull();
    }
    else if (m_overlay->IsOpen())
    {
        m_overlay->Close();
    }
}

void QueueHudController::OnSlotChanged(int32_t seat)
{
    if (m_overlay == nullptr)
    {
        return;
    }
    // -1 is the queue's word for a member without a seat: the seats are read afresh all the same.
    if (seat < -1 || seat >= static_cast<int32_t>(QueueHud::kSlots))
    {
        std::fprintf(stderr, "vellmoor: queue overlay: seat %d changed, outside 0-3; ignored\n", seat);
        return;
    }
    // A member hears of the last joiner before the host's seat list places it: its room fills on a
    // seat change, and without the presentation it could never say Ready.
    const bool full = m_queue->IsRoomFull();
    // Only the change from closed to full counts. A player turning ready in an open, full room
    // must not run ShowRoomFull again, as that would bring back the Ready button and countdown
    // already put away by a press.
    const bool filling = full && !m_overlay->IsOpen();
    if (RefreshSlots(full) && filling)
    {
        ShowRoomFull();
    }
}

// Changes visibility alone: seats, status and open state stay until another handler touches them.
void QueueHudController::OnSlotEvent()
{
    if (m_overlay != nullptr)
    {
        m_overlay->SetVisible(false);
    }
}

void QueueHudController::OnButtonReleased(const String& clip)
{
    // The buttons are connected even without a queue. The overlay needs no check, since the press
    // came from it.
    if (m_queue == nullptr)
    {
        return;
    }
    if (OverlayClipIs(clip, "btnReady"))
    {
        // The room may have lost a player between drawing the button and the press; such a press
        // is dropped and the button stays.
        if (!m_queue->IsInGameRoom() || !m_queue->IsRoomFull())
        {
            return;
        }
        m_overlay->SetReadyButtonSet(false);
        m_overlay->SetTimeVisible(false);
        // Ready is passed on before the seats are read, so the refresh shows whatever the queue
        // reports after the call.
        m_queue->SetReady(true);
        RefreshSlots(true);
    }
    else if (OverlayClipIs(clip, "btnLeave") || OverlayClipIs(clip, "btnClose"))
    {
        // Taken away before leaving so that it cannot be pressed again; hiding the overlay is left
        // to OnQueueLeft.
        m_overlay->SetCloseButtonSet(false);
        m_queue->Leave();
    }
}

// Seats fill from the front: with 3 open slots and 2 players, seats 0 and 1 are filled or ready,
// seat 2 is empty and seat 3 is inactive. Counts above four are refused before anything is drawn,
// so the old picture stays whole.
bool QueueHudController::RefreshSlots(bool roomFull)
{
    const uint32_t open = m_queue->CountOpenSlots();
    const uint32_t occupied = m_queue->CountOccupiedSlots();
    if (open > QueueHud::kSlots || occupied > QueueHud::kSlots)
    {
        std::fprintf(stderr, "vellmoor: queue overlay: %u seats with %u players, more than 4; ignored\n", open,
                     occupied);
        return false;
    }
    bool joined = false;
    for (uint32_t seat = 0; seat < QueueHud::kSlots; ++seat)
    {
        QueueSlotState state = kQueueSlotInactive;
        if (seat < occupied)
        {
            state = m_queue->IsSlotReady(seat) ? kQueueSlotReady : kQueueSlotFilled;
        }
        else if (seat < open)
        {
            state = kQueueSlotEmpty;
        }
        // Read before the new state is written. Only a change from empty or inactive to filled is
        // a join; a ready seat falling back to filled is not.
        const QueueSlotState before = m_overlay->GetSlotState(seat);
        if (state == kQueueSlotFilled && (before == kQueueSlotEmpty || before == kQueueSlotInactive))
        {
            joined = true;
        }
        m_overlay->SetSlotState(seat, state);
    }
    // A room is found for the player only once it is full; until then it waits for players.
    m_overlay->ShowStatus(roomFull ? 2 : 1);
    // One cue at most: when the last player fills a closed overlay's room, the room cue replaces
    // the joining one.
    if (roomFull && !m_overlay->IsOpen())
    {
        s_cuePlayer("interface_room_ready");
    }
    else if (joined)
    {
        s_cuePlayer("interface_player_joined");
    }
    return true;
}

// Expects RefreshSlots to have succeeded, as it opens the overlay and so ends the chance of the
// room cue.
void QueueHudController::ShowRoomFull()
{
    if (m_window != nullptr)
    {
        m_window->FlashUntilFocused();
    }
    m_overlay->Open();
    m_overlay->ShowMinimap(m_queue->GetMap());
    // Set before the time is made visible, so no stale countdown appears until the next Update.
    m_overlay->SetTimeLeft(SecondsShown(m_queue->GetReadySecondsLeft()));
    m_overlay->SetTimeVisible(true);
    m_overlay->SetMessage(m_queue->CountOpenSlots());
    m_overlay->SetReadyButtonSet(true);
}
