/*
 * Takes an invitation from its first dialog to an open game room, with m_state deciding which step
 * may come next. Enter picks the starting state, Update sends the join request when nothing holds
 * it back, and the answer returns through listeners on the online event hub. Success builds a
 * GameRoomScreen and switches to it, while failures end in OnJoinFailed, whose dialog waits for a
 * button. Pending requests are blocked when the join is sent and unblocked by either outcome.
 */
#include "menus/AcceptInviteScreen.h"

#include "Core/Delegate.h"
#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "menus/GameRoomScreen.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "ui/MenuView.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"

#include <cstdio>
#include <string>

namespace
{
WideString InviteText(const char* label)
{
    return Utf8ToWide(String(label));
}
} // namespace

const char* GetJoinErrorLabel(int32_t code)
{
    // The cast takes any integer, so a code the enum does not name still reaches the default
    // label.
    switch (static_cast<OnlineError>(code))
    {
    case OnlineError::SignInFailed:
        return "Label_SignInFailed";
    case OnlineError::Kicked:
        return "Label_KickedFromGameRoom";
    case OnlineError::SignedOut:
        return "Label_YouAreSignedOut";
    case OnlineError::RoomClosed:
        return "Label_GameRoomClosed";
    case OnlineError::SignInDisallowed:
        return "Label_OnlineFeaturesBlocked";
    default:
        // Every other way a join ends without a room, a refused seat (9) among them.
        return "Label_CouldNotJoin";
    }
}

void AcceptInviteScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("AcceptInvite"));
    // Nothing here answers the bar's buttons: the screen before leaves none behind.
    for (int32_t button = 0; button < 5; ++button)
    {
        SetInfoBarButton(view, button, 0);
    }
    m_firstFrame = true;
    Listen<AcceptInviteScreen>(this, nullptr, nullptr, &AcceptInviteScreen::OnButtonReleased);
    if (IsQueueActive())
    {
        ShowDialog(view, 2, InviteText("Label_CancelQueueConfirmationQuestion"));
        m_state = kInviteQueueQuestion;
    }
    else
    {
        ShowDialog(view, 3, InviteText("Label_JoiningOnlineGame"));
        m_state = kInviteReadyToJoin;
    }
}

void AcceptInviteScreen::Leave()
{
    StopListening();
    DisconnectOnlineEvents();
}

// After Enter without a queue, the first call only clears m_firstFrame and the second starts the
// join. StartJoin moves m_state on, so later frames do not send the request again.
void AcceptInviteScreen::Update()
{
    // The join waits a frame, and until the queue has really let go.
    if (m_state == kInviteReadyToJoin && !IsQueueActive() && !m_firstFrame)
    {
        StartJoin();
    }
    m_firstFrame = false;
}

bool AcceptInviteScreen::IsQueueActive() const
{
    // Without a queue object there is nothing to wait for, so that counts as inactive.
    const OnlineQueue* queue = OnlineQueue::Instance();
    return queue != nullptr && queue->IsActive();
}

void AcceptInviteScreen::StartJoin()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (online == nullptr)
    {
        OnJoinFailed(static_cast<int32_t>(OnlineError::JoinFailed));
        return;
    }
    // The listeners go in before JoinRoom is called, so that its answers find someone listening.
    ConnectOnlineEvents();
    Vector<uint8_t> request;
    CreateLocalSlotPlayer(*online, false, -1, m_game.GetSelectedTitle(), request, false);
    ShowDialog(Movie(), 3, InviteText("Label_JoiningOnlineGame"));
    m_game.SetPendingRequestBlocked(true);
    // A seat kept from an earlier attempt must not be taken for one in this room.
    m_givenSeat.Resize(0);
    online->JoinRoom(m_game.GetLobbyToJoin(), request, m_game.GetSecretToJoin());
    m_state = kInviteJoining;
}

// m_hub doubles as the sign that the listeners are connected, so a second call does not connect
// them twice. The listeners are kept as members because Disconnect needs the same ones again.
void AcceptInviteScreen::ConnectOnlineEvents()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (online == nullptr || m_hub != nullptr)
    {
        return;
    }
    m_hub = &online->GetEventHub();
    m_errorListener = MakeDelegate(this, &AcceptInviteScreen::OnJoinFailed);
    m_roomJoinedListener = MakeDelegate(this, &AcceptInviteScreen::OnRoomJoined);
    m_memberDataListener = MakeDelegate(this, &AcceptInviteScreen::OnMemberData);
    m_hub->Event<OnlineEvent::Error>().Connect(m_errorListener);
    m_hub->Event<OnlineEvent::RoomJoined>().Connect(m_roomJoinedListener);
    m_hub->Event<OnlineEvent::MemberDataReceived>().Connect(m_memberDataListener);
}

// Leave calls this even when no join was started; m_hub is then null and nothing happens. Clearing
// m_hub at the end lets a later join connect afresh.
void AcceptInviteScreen::DisconnectOnlineEvents()
{
    if (m_hub == nullptr)
    {
        return;
    }
    m_hub->Event<OnlineEvent::MemberDataReceived>().Disconnect(m_memberDataListener);
    m_hub->Event<OnlineEvent::RoomJoined>().Disconnect(m_roomJoinedListener);
    m_hub->Event<OnlineEvent::Error>().Disconnect(m_errorListener);
    m_memberDataListener = SignalListener<uint64_t, ByteReader&, bool&>();
    m_roomJoinedListener = SignalListener<ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>&>();
    m_errorListener = SignalListener<int32_t>();
    m_hub = nullptr;
}

// Serves both the hub's error event and the failures found in this class. It stays on the screen:
// the new state is what lets btnRight lead back to the main menu.
void AcceptInviteScreen::OnJoinFailed(int32_t code)
{
    m_state = kInviteJoinFailed;
    m_game.SetPendingRequestBlocked(false);
    ShowDialog(Movie(), 0, InviteText(GetJoinErrorLabel(code)));
}

void AcceptInviteScreen::OnRoomJoined(ByteReader& roomData, uint64_t localId,
                                      const Vector<SharedPtr<RoomMember>>& members)
{
    GameSetupHolder holder;
    int32_t seat = -1;
    const bool read = BuildRoomSetupFromData(localId, roomData, members, holder, seat);
    // The room's data may read well and still name no seat for us. The bytes kept by OnMemberData
    // are then tried: if they hold exactly one slot, with our id and index 2, the seat becomes 2
    // and that slot is put into the setup. Anything else leaves the seat at -1, and the room is
    // given up below.
    if (read && seat < 0 && !m_givenSeat.IsEmpty())
    {
        ByteReader given = ReaderOf(m_givenSeat);
        Vector<SharedPtr<GameSetupSlot>> slots;
        if (ReadRoomSlots(given, slots) && slots.Size() == 1 && slots[0]->HasPlayer() &&
            slots[0]->GetPlayer()->GetSteamId() == localId)
        {
            seat = slots[0]->GetIndex();
            holder.Get()->SetSlot(static_cast<uint32_t>(seat), slots[0]);
        }
    }
    if (!read || seat < 0)
    {
        // A room we cannot show is one we cannot play in.
        std::fprintf(stderr, "vellmoor: invitation: the room's data does not read or gives us no seat; leaving it\n");
        // The online side has already joined by now, so the room is left before the failure is
        // shown; otherwise we would stay a member of a room with no screen.
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->LeaveRoom();
        }
        OnJoinFailed(static_cast<int32_t>(OnlineError::JoinFailed));
        return;
    }
    m_game.SetPendingRequestBlocked(false);
    HideLargeDialog(Movie());
    auto* room = new GameRoomScreen(m_game);
    SharedPtr<Screen> held(room);
    room->Init(m_game, holder.Release(), false, seat, false, true);
    // The room screen is registered under its id first, because the switch goes by that id.
    Screens().SetScreen(kScreenGameRoom, held);
    Screens().SwitchScreen(kScreenGameRoom);
}

void AcceptInviteScreen::OnMemberData(uint64_t id, ByteReader& data, bool&)
{
    const OnlineSystem* online = m_game.GetOnlineSystem();
    // Only data about the local player counts, and only once a join has been tried. A failed state
    // is accepted as well as a joining one.
    if ((m_state != kInviteJoining && m_state != kInviteJoinFailed) || online == nullptr || id != online->GetLocalId())
    {
        return;
    }
    // Each message replaces the one before. The bytes are stored unparsed, since OnRoomJoined
    // needs them only when the room's data gives no seat.
    m_givenSeat.Resize(0);
    for (size_t i = 0; i < data.GetSize(); ++i)
    {
        m_givenSeat.PushBack(data.GetData()[i]);
    }
}

// The same buttons mean different things by state. While the join is under way neither does
// anything, so the player waits for its outcome.
void AcceptInviteScreen::OnButtonReleased(const String& clip)
{
    const std::string name = clip.Text();
    if (m_state == kInviteQueueQuestion)
    {
        if (name == "btnRight")
        {
            if (OnlineQueue* queue = OnlineQueue::Instance())
            {
                queue->Leave();
            }
            // The join is not started here: the queue may still be active after Leave, so Update
            // keeps checking until it is not.
            m_state = kInviteReadyToJoin;
        }
        else if (name == "btnLeft")
        {
            HideLargeDialog(Movie());
            Screens().SwitchScreen(kScreenMainMenu);
        }
    }
    else if (m_state == kInviteJoinFailed && name == "btnRight")
    {
        HideLargeDialog(Movie());
        Screens().SwitchScreen(kScreenMainMenu);
    }
}
